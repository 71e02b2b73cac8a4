#pragma once
// Discovery: find the instrument among the candidate ports and keep the first port on which
// it identifies itself.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device/instrument.h"
#include "link/port_list.h"

namespace vantrel {

// What happens when the instrument has been found, in this order (the connected flag is set
// on the Instrument between ShowPortCaption and AfterConnect).
class DiscoveryListener {
 public:
  virtual ~DiscoveryListener() = default;
  virtual void DeviceConnected() = 0;                         // tell the measurement page
  virtual void ShowPortCaption(const std::string& path) = 0;  // settings page caption
  virtual void AfterConnect() = 0;                            // the page reads its tables
};

// The whole procedure on the calling thread. Returns whether the instrument was found.
// A port is accepted only when its identification request was answered with type 2.
bool DiscoverDevice(Instrument& instrument, PortLister& lister, DiscoveryListener& listener);

// The half that may run on a worker thread: opens and identifies each candidate in turn and
// returns the first accepted port (open, identified), or null. stopping, when given, is asked
// before each candidate and ends the round early. identification, when given, receives the
// accepted port's answer to the identification (raw CP1251 bytes).
std::unique_ptr<ComPort> FindInstrumentPort(const std::vector<std::string>& candidates,
                                            Pauser& pauser, MessageSink* messages,
                                            const std::function<bool()>& stopping = {},
                                            std::string* identification = nullptr);

// The half that runs where the Instrument lives: takes the accepted port and runs the steps
// that follow a find.
void AcceptInstrumentPort(Instrument& instrument, std::unique_ptr<ComPort> port,
                          DiscoveryListener& listener);

}  // namespace vantrel
