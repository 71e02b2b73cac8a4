#pragma once
// Service operations on the instrument's information strings and clock. The page that shows
// their results implements InfoView.

#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "base/busy.h"
#include "device/instrument.h"

namespace vantrel {

inline constexpr int kInfoStringCount = 6;
// Captions of the six information lines, in index order.
inline constexpr const char* kInfoCaptions[kInfoStringCount] = {
    "ID program", "ID device", "Program Ver.", "Date/Ser.Num", "Time/Date", "Name/Load cnt"};

// SetWaitCursor (of BusyIndicator) shows the wait cursor while the strings or the clock are read.
class InfoView : public BusyIndicator {
 public:
  // Line index (0-5) gets text; an index above 5 changes nothing.
  virtual void ShowInfoString(int index, const std::string& text) = 0;
  virtual void ShowClock(const std::string& text) = 0;
  // A string that was not shown: unanswered or refused. The page needs nothing here.
  virtual void InfoStringMissing(int /*index*/, const Reply& /*reply*/) {}
};

// Asks strings 0-5 in order and shows each answered one (a refusal shows nothing); the reply
// to the last request.
Reply ReadInfoStrings(Instrument& instrument, InfoView& view);

// "Prg.Info": leaves the boot loader (7-character test, 2000 ms after a switch, 1000 ms in
// any case), then reads the six strings. Takes the device lock.
void ShowProgramInfo(Instrument& instrument, InfoView& view);
// "Boot Info": enters the boot loader, reads the six strings, leaves it. No device lock.
void ShowBootInfo(Instrument& instrument, InfoView& view);
// "Sinchro": sets the instrument clock from the PC's local time. Takes the device lock.
// Returns whether the request was answered and not refused (the desktop page reports nothing
// either way).
int SetDeviceClock(Instrument& instrument);
// The same, telling what stopped it: the device lock (kLock) or the request's reply.
[[nodiscard]] Failure SetClock(Instrument& instrument);
// "Get Time": reads the clock and shows it. Takes the device lock.
// Returns whether the read was answered and not refused (the display is set either way; a
// refusal shows only the separators).
bool ShowDeviceClock(Instrument& instrument, InfoView& view);
// The same, telling what stopped it: the device lock (kLock) or the read's reply.
[[nodiscard]] Failure ReadClock(Instrument& instrument, InfoView& view);

// ":08" "10" YYYYMMDDhhmmss for a local time.
std::string ClockRequest(const std::tm& local);
// How far the instrument's clock is ahead of the PC's local time (negative: behind), in
// seconds, from the 14 digits of a clock reply; none when they are not a valid date and time.
std::optional<long long> ClockOffsetSeconds(std::string_view replyText, const std::tm& pcLocal);
// Reads the instrument's clock and compares it with the PC's local time. Takes the device lock;
// none when it is not had, the read is unanswered or refused, or the reply holds no time.
std::optional<long long> ReadClockOffset(Instrument& instrument);

// "YYYY MM DD hh:mm" from the 14 characters of a clock reply (NUL ends them early).
std::string ClockDisplay(std::string_view replyText);

}  // namespace vantrel
