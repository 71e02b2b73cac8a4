#pragma once
// One result as the history keeps it, and the filter the history is searched with.
//
// Times are local times as text "YYYY-MM-DD HH:MM:SS" (seconds 00 where the source shows only
// minutes), so they sort and compare the same on every database.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantrel::history {

// The 23 columns of the results list, in order.
inline constexpr int kCellCount = 23;
using Cells = std::array<std::string, kCellCount>;
inline constexpr std::array<const char*, kCellCount> kCellNames = {{
    "Where", "Product", "Time",    "Mode",    "RON1",    "RON2", "MON1", "MON2",
    "Temp",  "Cet",     "T_Freez", "%/Pur",   "Eps",     "Sens", "K/Kw", "SEL",
    "T",     "ON",      "P/Tbd",   "Typ/AKI", "Alk/Pol", "Tga",  "VBr",
}};
inline constexpr int kFirstValueCell = 4;  // "RON1": the value columns follow "Mode"
inline constexpr int kValueCount = kCellCount - kFirstValueCell;

// Column stems of the value columns in the database (v_<stem> number, s_<stem> text).
inline constexpr std::array<const char*, kValueCount> kValueStems = {{
    "ron1", "ron2", "mon1", "mon2", "temp",  "cet", "t_freez", "pur", "eps", "sens",
    "k_kw", "sel",  "t",    "on",   "p_tbd", "typ", "alk_pol", "tga", "vbr",
}};

// A value cell: a number where the text is one, else its text (the diesel type letter, an oil
// maker's name); both empty for an empty cell.
struct CellValue {
  std::optional<double> number;
  std::string text;
  bool empty() const { return !number && text.empty(); }
  bool operator==(const CellValue&) const = default;
};
// A cell text as a value: surrounding spaces dropped, a number when the whole rest is one.
CellValue ValueOfCell(std::string_view cell);
// The cell text back: the number with as many decimals as it needs (up to 6), or the text.
std::string CellText(const CellValue& value);

enum class Origin { kLive, kStored, kImported };
std::string_view OriginName(Origin origin);  // "live", "stored", "imported"
std::optional<Origin> OriginOf(std::string_view name);

// Which time the workbook's "Time" column showed.
enum class TimeSource { kInstrument, kPc };

struct HistoryEntry {
  int64_t id = 0;  // given by the store
  // The result's own identity, given when it is first recorded (a live result keeps it through
  // the queue, so the same event sent twice is recognised); empty for rows read from files.
  std::string eventId;

  // The instrument, when known: its identification string, the serial number in it, and the
  // version string of its program.
  std::string instrumentId;
  std::string serial;
  std::string programVersion;

  std::string instrumentTime;  // empty when not known
  std::string pcTime;          // empty when not known
  TimeSource shownTime = TimeSource::kInstrument;

  std::optional<int> modeCode;
  std::string modeName;  // as the "Mode" column shows it
  std::string place;
  std::string product;
  std::string sampleId;
  std::string operatorName;
  std::string note;
  std::array<CellValue, kValueCount> values;
  std::optional<double> temperature;
  std::optional<bool> correction;  // correction in force for the mode; unknown when empty

  // The two main values of the result and its sample temperature, as the text journal
  // writes them; what a journal line is matched by.
  std::optional<double> par1;
  std::optional<double> par2;
  std::optional<double> temp1;

  Origin origin = Origin::kLive;
  std::string importFile;
  std::optional<int> importRow;  // 1-based row (workbook, header row 1) or line (journal)
  bool fromJournal = false;      // imported from a text journal line (PC time only)
  // A record of the instrument's memory (its time shown to the second): read again, from the
  // instrument or from a workbook that holds it twice, it is the same record.
  bool memoryRecord = false;

  std::string recordedAt;  // when it entered the history (given by the store)

  // Deleted from the results list ("Delete Item"): when (PC local time) and by whom. A deleted
  // result stays in the history but is left out of statistics, trends and protocols.
  std::string deletedAt;
  std::string deletedBy;
  bool deleted() const { return !deletedAt.empty(); }

  // The time the workbook showed (the one the history sorts and filters by).
  const std::string& ResultTime() const {
    if (shownTime == TimeSource::kPc || instrumentTime.empty()) return pcTime;
    return instrumentTime;
  }
  const CellValue& Value(int cell) const {
    return values[static_cast<size_t>(cell - kFirstValueCell)];
  }
  CellValue& Value(int cell) { return values[static_cast<size_t>(cell - kFirstValueCell)]; }
  bool operator==(const HistoryEntry&) const = default;
};

// What the history is searched by. Empty fields do not filter.
struct HistoryFilter {
  std::string from;  // "YYYY-MM-DD", first day included
  std::string to;    // "YYYY-MM-DD", last day included
  std::string place;
  std::string product;
  std::optional<int> mode;   // mode code
  std::string serial;        // instrument serial number
  std::string text;          // found in place, product, mode, sample, operator or note
  size_t limit = 0;          // at most this many, the newest ones; 0 = all
  bool withDeleted = false;  // also results deleted from the results list
};

// A new event identity: 128 random bits as 32 hexadecimal digits.
std::string NewEventId();

// ---- Times ----

// "YYYY-MM-DD HH:MM:SS" from the texts the results list shows: "dd.mm.yyyy hh:mm" (a saved
// result), "d.m.yyyy hh:mm:ss " (a stored one), "dd.mm.yy_hh:mm" (a journal line); nothing
// when the text is none of them or not a real date.
std::optional<std::string> ParseShownTime(std::string_view text);
// "YYYY-MM-DD HH:MM:SS" of a broken-down local time.
std::string IsoTime(int year, int month, int day, int hour, int minute, int second);
// Whether text is a real date "YYYY-MM-DD".
bool IsIsoDate(std::string_view text);

// ---- The instrument ----

// The serial number in an identification string ("... SN 04173" -> "04173"); empty when it
// holds none.
std::string SerialOf(std::string_view identification);

}  // namespace vantrel::history
