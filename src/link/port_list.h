#pragma once
// Candidate ports for discovery: the USB serial devices present, in natural order of their
// kernel names, at most 32.

#include <memory>
#include <string>
#include <vector>

namespace vantrel {

inline constexpr size_t kMaxCandidates = 32;

class PortLister {
 public:
  virtual ~PortLister() = default;
  virtual std::vector<std::string> ListVirtualPorts() = 0;
  // A lister that keeps its list between changes of the system's devices: a descriptor that
  // becomes readable when devices may have come or gone (-1: none, every listing looks
  // afresh), and TakeChanges() to call then, true when the list changed.
  virtual int ChangeDescriptor() const { return -1; }
  virtual bool TakeChanges() { return false; }
};

// Where a watched lister learns that devices came or went.
class DeviceEvents {
 public:
  virtual ~DeviceEvents() = default;
  // Readable when events are waiting.
  virtual int Descriptor() const = 0;
  // Reads every waiting event without blocking; true when any of them may change the list.
  virtual bool Drain() = 0;
};

// udev's tty devices coming and going (a udev monitor: events after udev has named the
// device and set its properties). Null when no monitor can be had.
std::unique_ptr<DeviceEvents> WatchTtyDevices();

// The list of another lister, looked up once at the start and again after each change the
// events tell of, instead of at every listing.
class WatchedPortLister : public PortLister {
 public:
  WatchedPortLister(std::unique_ptr<PortLister> scanner, std::unique_ptr<DeviceEvents> events);
  std::vector<std::string> ListVirtualPorts() override { return ports_; }
  int ChangeDescriptor() const override { return events_->Descriptor(); }
  bool TakeChanges() override;

 private:
  std::unique_ptr<PortLister> scanner_;
  std::unique_ptr<DeviceEvents> events_;
  std::vector<std::string> ports_;
};

// The lister of the program: udev's USB serial devices, watched when a udev monitor can be
// had, else looked up at every listing.
std::unique_ptr<PortLister> SystemPortLister();

// libudev: tty devices whose ID_BUS is usb (ttyUSB*, ttyACM*).
class UdevPortLister : public PortLister {
 public:
  std::vector<std::string> ListVirtualPorts() override;
};

// A fixed list (tests, demo mode, --port).
class FixedPortLister : public PortLister {
 public:
  explicit FixedPortLister(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  std::vector<std::string> ListVirtualPorts() override;
  void SetPaths(std::vector<std::string> paths) { paths_ = std::move(paths); }

 private:
  std::vector<std::string> paths_;
};

// "ttyUSB2" < "ttyUSB10": digit runs compare by value.
bool NaturalLess(const std::string& a, const std::string& b);

}  // namespace vantrel
