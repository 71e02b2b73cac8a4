/*
 * Finds USB tty devices through udev and keeps that list current. A scan enumerates the devices,
 * sorts them by kernel name and returns their device nodes, while a monitor reports later changes.
 * WatchedPortLister joins the two: it serves a stored list and scans again only when TakeChanges
 * has drained an event, so the list goes stale unless TakeChanges is called when the descriptor
 * turns readable. Without a monitor, SystemPortLister hands out the plain scanner.
 */
#include "link/port_list.h"

#include <fcntl.h>
#include <libudev.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace vantrel {

bool NaturalLess(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) &&
        std::isdigit(static_cast<unsigned char>(b[j]))) {
      size_t ie = i, je = j;
      while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie]))) ++ie;
      while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je]))) ++je;
      // Compare digit runs by value: strip leading zeros, then length, then digits.
      size_t is = i, js = j;
      while (is + 1 < ie && a[is] == '0') ++is;
      while (js + 1 < je && b[js] == '0') ++js;
      // With the zeros gone a longer run is the larger number: "2" against "10" compares lengths 1
      // and 2, so ttyUSB2 comes first. No conversion to an integer means long runs cannot
      // overflow.
      if (ie - is != je - js) return ie - is < je - js;
      const int c = a.compare(is, ie - is, b, js, je - js);
      if (c != 0) return c < 0;
      // Each index jumps to the end of its own run, as runs of equal value can differ in length
      // ("1" and "01").
      i = ie;
      j = je;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  // One name is used up: the one with less left sorts first, and names equal up to leading zeros
  // order neither way.
  return a.size() - i < b.size() - j;
}

std::vector<std::string> UdevPortLister::ListVirtualPorts() {
  std::vector<std::pair<std::string, std::string>> found;  // kernel name, device node
  udev* u = udev_new();
  if (!u) return {};
  udev_enumerate* e = udev_enumerate_new(u);
  if (e) {
    udev_enumerate_add_match_subsystem(e, "tty");
    udev_enumerate_add_match_property(e, "ID_BUS", "usb");
    udev_enumerate_scan_devices(e);
    for (udev_list_entry* it = udev_enumerate_get_list_entry(e); it;
         it = udev_list_entry_get_next(it)) {
      udev_device* d = udev_device_new_from_syspath(u, udev_list_entry_get_name(it));
      if (!d) continue;
      const char* node = udev_device_get_devnode(d);
      const char* name = udev_device_get_sysname(d);
      const char* bus = udev_device_get_property_value(d, "ID_BUS");
      // The strings are copied here because node and name belong to d and die with the unref
      // below.
      if (node && name && bus && std::strcmp(bus, "usb") == 0) found.emplace_back(name, node);
      udev_device_unref(d);
    }
    udev_enumerate_unref(e);
  }
  udev_unref(u);
  std::sort(found.begin(), found.end(),
            [](const auto& x, const auto& y) { return NaturalLess(x.first, y.first); });
  std::vector<std::string> paths;
  for (const auto& f : found) {
    // The cut comes after the sort, so the names dropped are the last in natural order, whatever
    // order udev listed them in.
    if (paths.size() == kMaxCandidates) break;
    paths.push_back(f.second);
  }
  return paths;
}

namespace {

constexpr int kEventsPerDrain = 256;

class UdevTtyEvents : public DeviceEvents {
 public:
  // Takes over the caller's references to both; the destructor gives them back.
  UdevTtyEvents(udev* u, udev_monitor* monitor) : udev_(u), monitor_(monitor) {}
  ~UdevTtyEvents() override {
    udev_monitor_unref(monitor_);
    udev_unref(udev_);
  }
  UdevTtyEvents(const UdevTtyEvents&) = delete;
  UdevTtyEvents& operator=(const UdevTtyEvents&) = delete;
  int Descriptor() const override { return udev_monitor_get_fd(monitor_); }
  bool Drain() override {
    bool any = false;
    // The socket does not block: the loop ends when nothing more is waiting, or after a
    // bounded number of events (the rest keep the descriptor readable for the next call).
    for (int n = 0; n < kEventsPerDrain; ++n) {
      udev_device* d = udev_monitor_receive_device(monitor_);
      if (!d) break;
      // The device itself is not looked at: any event counts, and TakeChanges finds out by
      // comparing lists whether it mattered.
      any = true;
      udev_device_unref(d);
    }
    return any;
  }

 private:
  udev* udev_;
  udev_monitor* monitor_;
};

}  // namespace

std::unique_ptr<DeviceEvents> WatchTtyDevices() {
  udev* u = udev_new();
  if (!u) return nullptr;
  udev_monitor* monitor = udev_monitor_new_from_netlink(u, "udev");
  // The filter goes in before receiving starts, so other subsystems' events are not queued.
  // O_NONBLOCK is added to the flags already set; without it Drain would block once the queue is
  // empty.
  if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor, "tty", nullptr) < 0 ||
      udev_monitor_enable_receiving(monitor) < 0 || udev_monitor_get_fd(monitor) < 0 ||
      ::fcntl(udev_monitor_get_fd(monitor), F_SETFL,
              ::fcntl(udev_monitor_get_fd(monitor), F_GETFL) | O_NONBLOCK) != 0) {
    if (monitor) udev_monitor_unref(monitor);
    udev_unref(u);
    return nullptr;
  }
  return std::make_unique<UdevTtyEvents>(u, monitor);
}

WatchedPortLister::WatchedPortLister(std::unique_ptr<PortLister> scanner,
                                     std::unique_ptr<DeviceEvents> events)
    : scanner_(std::move(scanner)), events_(std::move(events)) {
  // SystemPortLister starts the monitor before this first scan, so a device that appears in
  // between leaves an event waiting instead of being missed.
  ports_ = scanner_->ListVirtualPorts();
}

bool WatchedPortLister::TakeChanges() {
  // Draining before scanning matters: a change during the scan leaves a new event for the next
  // call.
  if (!events_->Drain()) return false;
  std::vector<std::string> now = scanner_->ListVirtualPorts();
  if (now == ports_) return false;
  ports_ = std::move(now);
  return true;
}

std::unique_ptr<PortLister> SystemPortLister() {
  auto scanner = std::make_unique<UdevPortLister>();
  // The scanner is moved only when there are events to watch, so the fallback below still owns it.
  if (std::unique_ptr<DeviceEvents> events = WatchTtyDevices())
    return std::make_unique<WatchedPortLister>(std::move(scanner), std::move(events));
  return scanner;
}

std::vector<std::string> FixedPortLister::ListVirtualPorts() {
  std::vector<std::string> paths = paths_;
  if (paths.size() > kMaxCandidates) paths.resize(kMaxCandidates);
  return paths;
}

}  // namespace vantrel
