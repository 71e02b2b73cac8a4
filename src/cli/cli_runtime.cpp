#include "cli/cli_runtime.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/text.h"
#include "base/trace.h"
#include "base/utf8.h"
#include "device/discovery.h"
#include "link/port_list.h"
#include "sim/simulated_instrument.h"

namespace vantrel::cli {

void PrintError(const std::string& message) {
  // Messages carry outside text (a database driver's lines, names typed or read from files):
  // each of its lines is shown cleaned of control characters, escape sequences among them.
  std::string_view rest = TrimEnd(message, "\n\r");
  std::string shown = "vantrel-cli: ";
  for (;;) {
    const size_t end = rest.find('\n');
    std::string line(TrimEnd(rest.substr(0, end), "\r"));
    std::replace(line.begin(), line.end(), '\t', ' ');
    shown += utf8::ReplaceControls(line);
    shown += '\n';
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  std::fputs(shown.c_str(), stderr);
}

void CliMessageSink::ShowMessage(const std::string&, const std::string& text) { PrintError(text); }

CliRuntime::CliRuntime() : instrument_(pauser_, clock_, messages_) {}

CliRuntime::~CliRuntime() {
  instrument_.DropPort();  // the port goes before the simulated instrument behind it
}

void CliRuntime::StartDemo() {
  if (!simulator_) simulator_ = std::make_unique<sim::SimulatedInstrument>(sim::SimOptions{});
}

std::vector<std::string> CliRuntime::Candidates() {
  if (trace) EnableTrace(true);
  if (demo) {
    StartDemo();
    return {simulator_->SlavePath()};
  }
  if (!portOption.empty()) return {portOption};
  UdevPortLister lister;
  return lister.ListVirtualPorts();
}

namespace {

// The hint the window gives for a port the user may not open.
constexpr char kDialoutHint[] = " \u2014 add your user to the group dialout and log in again";

bool PermissionDenied(const std::string& why) {
  return why == std::strerror(EACCES) || why == std::strerror(EPERM);
}

}  // namespace

std::string CliRuntime::CannotOpen() {
  const std::string why = instrument_.PortOpenFailure().text;
  return "cannot open " + portOption + (why.empty() ? "" : ": " + why) +
         (PermissionDenied(why) ? kDialoutHint : "");
}

namespace {
class QuietListener : public DiscoveryListener {
 public:
  void DeviceConnected() override {}
  void ShowPortCaption(const std::string&) override {}
  void AfterConnect() override {}
};
}  // namespace

void CliRuntime::Connect() {
  const std::vector<std::string> candidates = Candidates();
  if (!portOption.empty() && !demo) {
    if (!instrument_.OpenPort(portOption)) throw CliFailure(kExitNoInstrument, CannotOpen());
    const Identification id = instrument_.Identify();
    if (!id.answered) throw CliFailure(kExitNoInstrument, "no answer on " + portOption);
    if (id.type != kTypeInstrument)
      throw CliFailure(kExitNoInstrument, "the device on " + portOption +
                                              " is not the instrument (type " +
                                              std::to_string(id.type) + ")");
    instrument_.setConnected(true);
    return;
  }
  FixedPortLister lister(candidates);
  QuietListener listener;
  if (!DiscoverDevice(instrument_, lister, listener)) {
    // Ports the user may not open are named, with the way to open them.
    std::string denied;
    for (const std::string& path : candidates)
      if (::access(path.c_str(), R_OK | W_OK) != 0 && (errno == EACCES || errno == EPERM))
        denied += (denied.empty() ? "" : ", ") + path;
    throw CliFailure(kExitNoInstrument,
                     denied.empty()
                         ? std::string("no instrument found")
                         : "no instrument found; permission denied on " + denied + kDialoutHint);
  }
}

}  // namespace vantrel::cli
