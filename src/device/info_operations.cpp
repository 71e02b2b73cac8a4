#include "device/info_operations.h"

#include <cstdio>
#include <cstring>

#include "base/printf_text.h"
#include "device/text_codec.h"
#include "link/frame.h"

namespace vantrel {

using namespace std::chrono_literals;

int ReadInfoStrings(Instrument& instrument, InfoView& view) {
  int result = 0;
  for (int n = 0; n < kInfoStringCount; ++n) {
    const Reply reply = instrument.InfoString(n);
    result = reply.answered ? 1 : 0;
    // A refusal carries no string: the line keeps what it showed, as for no answer.
    if (reply.ok())
      view.ShowInfoString(n, Cp1251ToUtf8(reply.text));
    else
      view.InfoStringMissing(n, reply);
  }
  return result;
}

void ShowProgramInfo(Instrument& instrument, InfoView& view) {
  DeviceLockHold lock(instrument, instrument.messages());
  if (!lock) return;
  const auto id = instrument.AskProgramId();
  if (id && ShowsBootLoader7(*id)) {
    instrument.SwitchProgram();
    instrument.pauser().Pause(2000ms);
  }
  instrument.pauser().Pause(1000ms);
  BusyScope busy(view);
  ReadInfoStrings(instrument, view);
}

void ShowBootInfo(Instrument& instrument, InfoView& view) {
  if (const auto id = instrument.AskProgramId()) {
    if (!ShowsBootLoader5(*id)) instrument.SwitchProgram();
    instrument.pauser().Pause(300ms);
  }
  instrument.pauser().Pause(300ms);
  BusyScope busy(view);
  ReadInfoStrings(instrument, view);
  if (const auto id = instrument.AskProgramId()) {
    if (ShowsBootLoader5(*id)) instrument.SwitchProgram();
    instrument.pauser().Pause(2000ms);
  }
}

std::string ClockRequest(const std::tm& t) {
  std::string request = PrintfText(":0110%d%02d%02d%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1,
                                   t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  const size_t ll = (request.size() - 3) / 2;
  request[1] = NibbleToHex(static_cast<uint8_t>((ll >> 4) & 0x0F));
  request[2] = NibbleToHex(static_cast<uint8_t>(ll & 0x0F));
  return request;
}

Failure SetClock(Instrument& instrument) {
  DeviceLockHold lock(instrument, instrument.messages());
  if (!lock) return DeviceLockFailure();
  return FailureOf(instrument.Exchange(ClockRequest(instrument.clock().Now())));
}

int SetDeviceClock(Instrument& instrument) { return SetClock(instrument).failed() ? 0 : 1; }

std::string ClockDisplay(std::string_view reply) {
  reply = reply.substr(0, std::min<size_t>(14, strnlen(reply.data(), reply.size())));
  auto part = [&](size_t pos, size_t n) {
    return pos < reply.size() ? std::string(reply.substr(pos, n)) : std::string();
  };
  return part(0, 4) + " " + part(4, 2) + " " + part(6, 2) + " " + part(8, 2) + ":" + part(10, 2);
}

Failure ReadClock(Instrument& instrument, InfoView& view) {
  DeviceLockHold lock(instrument, instrument.messages());
  if (!lock) return DeviceLockFailure();
  const Reply reply = instrument.ClockOf();
  // A refusal (the boot loader has no clock) shows only the separators, as no answer does.
  view.ShowClock(ClockDisplay(reply.ok() ? reply.text : std::string()));
  return FailureOf(reply);
}

bool ShowDeviceClock(Instrument& instrument, InfoView& view) {
  return !ReadClock(instrument, view).failed();
}

}  // namespace vantrel
