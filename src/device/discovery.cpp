/*
 * Tries the candidate ports in list order and settles on the first that answers identification as
 * kTypeInstrument. DiscoverDevice does this through the Instrument itself. FindInstrumentPort
 * works on ports of its own and touches no Instrument, so its result has to be handed to
 * AcceptInstrumentPort, which then runs the same listener steps.
 */
#include "device/discovery.h"

#include "base/trace.h"

namespace vantrel {

bool DiscoverDevice(Instrument& instrument, PortLister& lister, DiscoveryListener& listener) {
  const std::vector<std::string> candidates = lister.ListVirtualPorts();
  Trace("Tesk number of VComs=%d\n", static_cast<int>(candidates.size()));
  for (const std::string& path : candidates) {
    if (!instrument.OpenPort(path)) {
      instrument.DropPort();
      Trace("Tesk NO VCom!!! \n");
      continue;
    }
    // IdentifyDevice alone would return the type stored from an earlier success when this
    // port does not answer; only an answered identification as the instrument is accepted.
    const Identification id = instrument.Identify();
    if (id.answered && id.type == kTypeInstrument) {
      listener.DeviceConnected();
      listener.ShowPortCaption(path);
      instrument.setConnected(true);
      listener.AfterConnect();
      Trace("Tesk VCom=%s defined \n", path.c_str());
      return true;
    }
  }
  return false;
}

std::unique_ptr<ComPort> FindInstrumentPort(const std::vector<std::string>& candidates,
                                            Pauser& pauser, MessageSink* messages,
                                            const std::function<bool()>& stopping,
                                            std::string* identification) {
  Trace("Tesk number of VComs=%d\n", static_cast<int>(candidates.size()));
  for (const std::string& path : candidates) {
    // Asked only between candidates: an identification already begun, with its 500 ms pause, is
    // finished first.
    if (stopping && stopping()) break;
    auto port = OpenComPort(path, messages ? *messages : DefaultMessageSink());
    if (!port->IsOpen()) {
      Trace("Tesk NO VCom!!! \n");
      continue;
    }
    const Identification id = IdentifyOn(*port, pauser);
    // A port that is not accepted is destroyed at the end of its round, before the next one is
    // opened.
    if (id.answered && id.type == kTypeInstrument) {
      if (identification) *identification = id.text;
      return port;
    }
  }
  return nullptr;
}

void AcceptInstrumentPort(Instrument& instrument, std::unique_ptr<ComPort> port,
                          DiscoveryListener& listener) {
  // Copied now, since port is null once it has been moved into the instrument.
  const std::string path = port->Path();
  instrument.AdoptPort(std::move(port));
  // AdoptPort does not identify anything, so the type established by the search is stored here.
  instrument.setDeviceType(kTypeInstrument);
  listener.DeviceConnected();
  listener.ShowPortCaption(path);
  instrument.setConnected(true);
  listener.AfterConnect();
  Trace("Tesk VCom=%s defined \n", path.c_str());
}

}  // namespace vantrel
