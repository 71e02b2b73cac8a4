/*
 * Builds history entries in steps. EntryFromCells makes one from the text cells of a results row,
 * and the Take functions then lay the measured numbers, the instrument's identity and the PC time
 * over it. EntryFromCells has to run before TakeMeasured, which prefers numbers already read from
 * the cells to those it is handed. The two Ask functions query the instrument and turn a refused
 * or missing reply into an empty or absent value instead of an error.
 */
#include "history/recording.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include "base/hex.h"
#include "base/text.h"
#include "device/instrument.h"
#include "device/text_codec.h"
#include "measure/correction.h"
#include "measure/mode_tables.h"
#include "measure/modes.h"
#include "tables/catalogue.h"

namespace vantrel::history {

std::optional<int> ModeOfCell(std::string_view text) {
  text = Trim(text);
  if (text.empty()) return std::nullopt;
  if (auto code = ModeCodeOf(text)) return code;
  for (int base = 0; base < kBaseModeCount; ++base)
    if (text == kProductModeNames[static_cast<size_t>(base)]) return base;
  return std::nullopt;
}

HistoryEntry EntryFromCells(const Cells& cells, Origin origin) {
  HistoryEntry e;
  e.origin = origin;
  e.place = std::string(Trim(cells[kWhereColumn]));
  e.product = std::string(Trim(cells[kProductColumn]));
  if (auto t = ParseShownTime(cells[kTimeColumn])) e.instrumentTime = *t;
  const std::string_view shown = Trim(cells[kTimeColumn]);
  // Exactly two colons, as in "12:30:45", set the flag; "12:30" has one and does not. The count
  // uses the cell's text, so it does not depend on the time having parsed.
  e.memoryRecord = std::count(shown.begin(), shown.end(), ':') == 2;
  e.modeName = std::string(Trim(cells[kModeColumn]));
  e.modeCode = ModeOfCell(cells[kModeColumn]);
  for (int c = kFirstValueCell; c < kResultColumnCount; ++c)
    e.Value(c) = ValueOfCell(cells[static_cast<size_t>(c)]);
  e.temperature = e.Value(kTempColumn).number;
  if (e.modeCode) {
    // A negative column means the mode has no cell for that value, and par1 or par2 then stays
    // unset.
    const MainColumns main = MainColumnsOf(*e.modeCode);
    if (main.par1 >= 0) e.par1 = e.Value(main.par1).number;
    if (main.par2 >= 0) e.par2 = e.Value(main.par2).number;
  }
  // The temperature cell holds temp1 except where the mode's own columns replace it.
  if (!e.modeCode || (*e.modeCode != 13 && *e.modeCode != 14)) e.temp1 = e.temperature;
  return e;
}

double SinglePrecisionValue(double value) {
  const float single = static_cast<float>(value);
  // NaN, infinity and values too large for a float have no usable short form and come back
  // unchanged.
  if (!std::isfinite(single)) return value;
  char text[32];
  // The float overload matters: for 81.0999984741211 it writes "81.1", the fewest digits that give
  // the same float, while the double would keep its long tail.
  const auto [end, ec] = std::to_chars(text, text + sizeof text, single);
  if (ec != std::errc()) return value;
  double shortest = value;
  std::from_chars(text, end, shortest);
  return shortest;
}

void TakeMeasured(HistoryEntry& entry, int mode, double par1, double par2, double temp1) {
  const MainColumns shownIn = MainColumnsOf(mode);
  auto shown = [&entry](int cell, double measured) {
    if (cell >= 0)
      if (const std::optional<double>& v = entry.Value(cell).number) return *v;
    return SinglePrecisionValue(measured);
  };
  entry.modeCode = mode;
  entry.par1 = shown(shownIn.par1, par1);
  entry.par2 = shown(shownIn.par2, par2);
  // EntryFromCells leaves temp1 unset for modes 13 and 14 and when the temperature cell holds no
  // number; only then does the measured value go in.
  entry.temp1 = entry.temp1 ? *entry.temp1 : SinglePrecisionValue(temp1);
}

InstrumentIdentity AskInstrumentIdentity(Instrument& instrument) {
  InstrumentIdentity id;
  // A refused string (the boot loader has none) is no identity, as no answer is.
  if (const Reply reply = instrument.InfoString(1); reply.ok())
    id.identification = Cp1251ToUtf8(reply.text);
  if (const Reply reply = instrument.InfoString(2); reply.ok())
    id.programVersion = Cp1251ToUtf8(reply.text);
  id.serial = SerialOf(id.identification);
  return id;
}

std::optional<bool> AskCorrectionInForce(Instrument& instrument, int mode) {
  // Absent means not known or not applicable, while false means a row was read and both deltas are
  // 0. Callers must keep the two apart.
  if (!CorrectionOffered(mode)) return std::nullopt;
  const Reply reply = instrument.RowOf(kCorrectionTable, BaseMode(mode));
  if (!reply.ok()) return std::nullopt;  // unanswered, or refused: no row text
  const std::optional<CorrectionDeltas> deltas = DecodeCorrectionRow(reply.text);
  if (!deltas) return std::nullopt;
  return deltas->NonZero();
}

void TakeTimeAsPcTime(HistoryEntry& entry) {
  if (!entry.instrumentTime.empty()) entry.pcTime = std::move(entry.instrumentTime);
  // A moved-from string has unspecified content, so the clear is what makes the instrument time
  // empty.
  entry.instrumentTime.clear();
  entry.shownTime = TimeSource::kPc;
}

void TakeIdentity(HistoryEntry& entry, const InstrumentIdentity& identity) {
  entry.instrumentId = identity.identification;
  entry.serial = identity.serial;
  entry.programVersion = identity.programVersion;
}

std::string LocalTimeNow() { return PcTimeNowStamp().time; }

PcTimeNow PcTimeNowStamp() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  // struct tm counts years from 1900 and months from 0. The offset is in seconds east of UTC (7200
  // for UTC+2) and comes from the same reading as the time, so the two agree across a clock
  // change.
  return {IsoTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec),
          static_cast<int>(tm.tm_gmtoff)};
}

void TakePcTime(HistoryEntry& entry, const PcTimeNow& now) {
  entry.pcTime = now.time;
  entry.utcOffset = now.offset;
}

void StampPcTimeNow(HistoryEntry& entry) { TakePcTime(entry, PcTimeNowStamp()); }

}  // namespace vantrel::history
