#pragma once
// Turning what the recording paths have at hand into history entries: a row of the results
// list (23 cells), the measured record, and what the instrument tells about itself.

#include <optional>
#include <string>
#include <string_view>

#include "history/history_entry.h"

namespace vantrel {
class Instrument;
}

namespace vantrel::history {

// The mode code a "Mode" cell names: a name of the mode table, else a product mode name (the
// first base mode with it: "MotorOil" reads as 12). Surrounding spaces do not count.
std::optional<int> ModeOfCell(std::string_view text);

// The cells of a results row as an entry: place, product (padding dropped; "---" and "..."
// kept as they are), the shown time as instrument time, the mode, every value cell, the
// temperature, and the two main values of the mode taken back from their cells.
HistoryEntry EntryFromCells(const Cells& cells, Origin origin);

// The measured values of a live result: its mode and main values, at the precision the
// instrument's display gives them: a value the row shows in its cell is taken as shown
// (81.1), any other as the shortest decimal of the instrument's single-precision number (never
// 81.0999984741211).
void TakeMeasured(HistoryEntry& entry, int mode, double par1, double par2, double temp1);
// The shortest decimal that reads back as the same single-precision number.
double SinglePrecisionValue(double value);
// The "Time" column showed the PC's clock (the instrument's did not answer): the time of the
// cells is the PC's, and the instrument's is not known.
void TakeTimeAsPcTime(HistoryEntry& entry);

// What the instrument says of itself: identification string (information string 1), the serial
// number in it, and the program version (information string 2).
struct InstrumentIdentity {
  std::string identification;
  std::string serial;
  std::string programVersion;
};
// Asks the two strings; the caller holds the device lock. Strings not answered stay empty.
InstrumentIdentity AskInstrumentIdentity(Instrument& instrument);
// Whether the instrument's correction row of the mode holds a correction (either delta not 0).
// Nothing when the mode takes no correction or the row cannot be read. Caller holds the lock.
std::optional<bool> AskCorrectionInForce(Instrument& instrument, int mode);
void TakeIdentity(HistoryEntry& entry, const InstrumentIdentity& identity);

// Local time now as "YYYY-MM-DD HH:MM:SS".
std::string LocalTimeNow();
// The entry's PC time is now: the local time and the zone's offset from UTC.
void StampPcTimeNow(HistoryEntry& entry);
// The same stamp for many entries read at one moment.
struct PcTimeNow {
  std::string time;
  int offset = 0;
};
PcTimeNow PcTimeNowStamp();
void TakePcTime(HistoryEntry& entry, const PcTimeNow& now);

}  // namespace vantrel::history
