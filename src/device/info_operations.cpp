/*
 * Reads the instrument's information strings, switches between its main program and boot loader
 * for that, and sets, shows and compares its clock. Operations send requests through Instrument
 * and pass what came back to an InfoView or return it as a Failure. The text helpers ClockRequest,
 * ClockDisplay and ClockOffsetSeconds need no instrument.
 */
#include "device/info_operations.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "base/printf_text.h"
#include "device/text_codec.h"
#include "link/frame.h"

namespace vantrel {

using namespace std::chrono_literals;

// One failed string does not stop the round. The result describes string 5 only, so an ok reply
// does not mean that all six were shown.
Reply ReadInfoStrings(Instrument& instrument, InfoView& view) {
  Reply reply;
  for (int n = 0; n < kInfoStringCount; ++n) {
    reply = instrument.InfoString(n);
    // A refusal carries no string: the line keeps what it showed, as for no answer.
    if (reply.ok())
      view.ShowInfoString(n, Cp1251ToUtf8(reply.text));
    else
      view.InfoStringMissing(n, reply);
  }
  return reply;
}

namespace {

// ":0102": the other program starts; its answer changes nothing of what follows.
void SwitchProgram(Instrument& instrument) { static_cast<void>(instrument.Switch()); }

}  // namespace

void ShowProgramInfo(Instrument& instrument, InfoView& view) {
  DeviceLockHold lock(instrument, instrument.messages());
  if (!lock) return;
  // The id of what runs, refused or not; nothing to test when unanswered.
  const Reply id = instrument.ProgramId();
  if (id.answered && ShowsBootLoader7(id.text)) {
    SwitchProgram(instrument);
    // Time for the started program to come up; the 1000 ms below is added to it, so a switch costs
    // 3000 ms before the first string is asked.
    instrument.pauser().Pause(2000ms);
  }
  instrument.pauser().Pause(1000ms);
  BusyScope busy(view);
  static_cast<void>(ReadInfoStrings(instrument, view));
}

void ShowBootInfo(Instrument& instrument, InfoView& view) {
  if (const Reply id = instrument.ProgramId(); id.answered) {
    // The switch request names no target, it starts whichever program is not running. Sending it
    // while the boot loader already runs would leave the boot loader, hence the test.
    if (!ShowsBootLoader5(id.text)) SwitchProgram(instrument);
    instrument.pauser().Pause(300ms);
  }
  instrument.pauser().Pause(300ms);
  BusyScope busy(view);
  static_cast<void>(ReadInfoStrings(instrument, view));
  // Asked afresh rather than remembered, so the switch back is sent only if the boot loader is
  // what answers now.
  if (const Reply id = instrument.ProgramId(); id.answered) {
    if (ShowsBootLoader5(id.text)) SwitchProgram(instrument);
    instrument.pauser().Pause(2000ms);
  }
}

// The prefix goes out with a provisional length that is overwritten once the size is known. For
// 2024-03-05 14:07:09 the text has 19 characters, ll is (19 - 3) / 2 = 8, and the result is
// ":081020240305140709".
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

// Seconds are dropped: "20240305140709" gives "2024 03 05 14:07". An empty reply leaves three
// spaces and the colon.
std::string ClockDisplay(std::string_view reply) {
  reply = reply.substr(0, std::min<size_t>(14, strnlen(reply.data(), reply.size())));
  auto part = [&](size_t pos, size_t n) {
    // The bounds test matters because substr throws when pos lies beyond the end; a short reply
    // gives empty parts instead.
    return pos < reply.size() ? std::string(reply.substr(pos, n)) : std::string();
  };
  return part(0, 4) + " " + part(4, 2) + " " + part(6, 2) + " " + part(8, 2) + ":" + part(10, 2);
}

// Both times are taken as plain calendar times without a zone. Only the first 14 characters count,
// and each must be a digit.
std::optional<long long> ClockOffsetSeconds(std::string_view reply, const std::tm& pc) {
  if (reply.size() < 14) return std::nullopt;
  int field[6] = {};
  const int widths[6] = {4, 2, 2, 2, 2, 2};
  size_t pos = 0;
  for (int i = 0; i < 6; ++i) {
    for (int k = 0; k < widths[i]; ++k, ++pos) {
      const char c = reply[pos];
      if (c < '0' || c > '9') return std::nullopt;
      field[i] = field[i] * 10 + (c - '0');
    }
  }
  using namespace std::chrono;
  const year_month_day day{year(field[0]), month(static_cast<unsigned>(field[1])),
                           std::chrono::day(static_cast<unsigned>(field[2]))};
  // Digits alone do not make a time: month 13, 30 February or second 60 are rejected here.
  if (!day.ok() || field[3] > 23 || field[4] > 59 || field[5] > 59) return std::nullopt;
  const year_month_day pcDay{year(pc.tm_year + 1900), month(static_cast<unsigned>(pc.tm_mon + 1)),
                             std::chrono::day(static_cast<unsigned>(pc.tm_mday))};
  if (!pcDay.ok()) return std::nullopt;
  auto secondsOf = [](const year_month_day& d, int h, int m, int sec) {
    return static_cast<long long>(sys_days(d).time_since_epoch().count()) * 86400 + h * 3600LL +
           m * 60LL + sec;
  };
  // Counting from a common day zero makes midnight harmless: instrument 00:00:10 on 5 March
  // against PC 23:59:50 on 4 March gives 20.
  return secondsOf(day, field[3], field[4], field[5]) -
         secondsOf(pcDay, pc.tm_hour, pc.tm_min, pc.tm_sec);
}

std::optional<long long> ReadClockOffset(Instrument& instrument) {
  // DeviceLockHold is not used here, so a lock that cannot be had ends the call without showing a
  // message.
  std::unique_lock lock(instrument.deviceLock(), std::defer_lock);
  if (!lock.try_lock_for(kDeviceLockWait)) return std::nullopt;
  const Reply reply = instrument.ClockOf();
  if (!reply.ok()) return std::nullopt;
  // The PC time is taken after the reply has arrived, so the duration of the exchange enters the
  // offset.
  return ClockOffsetSeconds(reply.text, instrument.clock().Now());
}

Failure ReadClock(Instrument& instrument, InfoView& view) {
  DeviceLockHold lock(instrument, instrument.messages());
  // Without the lock the view is left as it was; ShowClock is not called.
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
