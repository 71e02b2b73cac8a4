#pragma once
// One result as the history keeps it, and the filter the history is searched with.
//
// Times are local times as text "YYYY-MM-DD HH:MM:SS" (seconds 00 where the source shows only
// minutes), with the station's offset from UTC beside them where it is known; the history
// orders results by their UTC time, so stations in different zones sort together.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "measure/result_columns.h"

namespace vantrel::history {

// The 23 cells of a results row (measure/result_columns.h).
using Cells = ResultRow;
inline constexpr int kFirstValueCell = kFirstValueColumn;
inline constexpr int kValueCount = kResultColumnCount - kFirstValueCell;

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
// The cell as a results row of the mode shows it in that column: a number in the precision the
// mode writes it with there ("93.0" for RON1), without the row's blanks; else as CellText.
std::string ShownCellText(const CellValue& value, std::optional<int> mode, int column);

enum class Origin { kLive, kStored, kImported };
std::string_view OriginName(Origin origin);  // "live", "stored", "imported"
std::optional<Origin> OriginOf(std::string_view name);

// Which time the workbook's "Time" column showed.
enum class TimeSource { kInstrument, kPc };

// The fields of a recorded result an amendment may change. Measured values never are.
enum class AmendableField { kPlace, kProduct, kSample, kOperator, kNote };
inline constexpr std::array<AmendableField, 5> kAmendableFields = {
    AmendableField::kPlace, AmendableField::kProduct, AmendableField::kSample,
    AmendableField::kOperator, AmendableField::kNote};
// "place", "product", "sample", "operator", "note" (the names the database and the CLI use).
std::string_view AmendableFieldName(AmendableField field);
std::optional<AmendableField> AmendableFieldOf(std::string_view name);

// One change of one field of a recorded result: the value before and after, when (PC local
// time), by whom and why. Stored beside the result; the result's row keeps what was recorded.
struct Amendment {
  int64_t id = 0;  // given by the store
  int64_t resultId = 0;
  AmendableField field = AmendableField::kPlace;
  std::string from;
  std::string to;
  std::string when;
  std::string who;
  std::string why;
  std::string recordedAt;  // when it entered the history
  bool operator==(const Amendment&) const = default;
};

// A withdrawal of a recorded result, or the taking back of one (withdrawn false): each is an
// event of its own, kept in order; the last one says whether the result is withdrawn now.
struct Withdrawal {
  int64_t id = 0;  // given by the store
  int64_t resultId = 0;
  bool withdrawn = true;
  std::string when;
  std::string who;
  std::string why;
  std::string recordedAt;
  bool operator==(const Withdrawal&) const = default;
};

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

  std::string instrumentTime;  // empty when not known; as the instrument's clock gave it
  std::string pcTime;          // empty when not known
  // Seconds east of UTC of the station's clock when the result was recorded (the PC time's
  // zone); empty when not known (results imported from the day's files).
  std::optional<int> utcOffset;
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

  // Withdrawn ("Delete Item", `history withdraw`): when (PC local time), by whom and why, as
  // the history's withdrawals say now (empty when it is not withdrawn, or the withdrawal was
  // taken back). A withdrawn result stays in the history but is left out of statistics, trends
  // and protocols. Kept beside the result, never in its row.
  std::string withdrawnAt;
  std::string withdrawnBy;
  std::string withdrawnWhy;
  bool withdrawn() const { return !withdrawnAt.empty(); }

  // The amendments of the result, oldest first. The entry's place, product, sample, operator
  // and note are the current ones (every amendment applied); AsRecorded gives them back as
  // they were recorded.
  std::vector<Amendment> amendments;
  bool amended() const { return !amendments.empty(); }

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
  std::string product;  // matched without regard to case (every alphabet) or blanks
  // Other names of that product (the catalogue's name and aliases); any of them matches.
  std::vector<std::string> productAliases;
  std::optional<int> mode;  // mode code
  std::string serial;       // instrument serial number
  std::string text;         // found in place, product, mode, sample, operator or note
  size_t limit = 0;         // at most this many, the newest ones; 0 = all
  // Withdrawn results: left out (statistics, trends, protocols), listed too, or only they.
  enum class Withdrawn { kLeftOut, kAlso, kOnly };
  Withdrawn withdrawn = Withdrawn::kLeftOut;
};

// The entry's field an amendment changes.
std::string& FieldOf(HistoryEntry& entry, AmendableField field);
const std::string& FieldOf(const HistoryEntry& entry, AmendableField field);
// The entry as it was recorded: every amended field given back its first value, without the
// amendments and the withdrawal kept beside it (what its content digest is taken of).
HistoryEntry AsRecorded(const HistoryEntry& entry);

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
// The offset from UTC (seconds east) of this machine's zone at a local time
// "YYYY-MM-DD HH:MM:SS"; empty for any other text.
std::optional<int> LocalOffsetAt(std::string_view localTime);
// While one lives on a thread, LocalOffsetAt there asks the zone once a local day (a day whose
// first and last second have one offset has it throughout; any other day is asked at every
// call): the C library looks at the zone file on each conversion, and an import converts
// every row. The zone is that of when the day was first asked.
class LocalZoneCache {
 public:
  LocalZoneCache();
  ~LocalZoneCache();
  LocalZoneCache(const LocalZoneCache&) = delete;
  LocalZoneCache& operator=(const LocalZoneCache&) = delete;
  struct Days;

 private:
  std::unique_ptr<Days> days_;
  Days* outer_;
};
// A local time "YYYY-MM-DD HH:MM:SS" moved to UTC by its offset (seconds east), same form;
// empty for any other text.
std::string UtcTimeOf(std::string_view localTime, int offset);
// The time the history orders a result by: its shown time in UTC, by the station's offset
// where known, else by this machine's zone at that time; "" when the result has no time.
std::string SortTimeOf(const HistoryEntry& entry);
// ISO 8601 of a local time: "2026-12-19T05:00:00+03:00" with an offset, "2026-12-19T05:00:00"
// without; "" for an empty time, any other text as it is.
std::string IsoWithOffset(const std::string& localTime, std::optional<int> offset);
// Back from the ISO form (with "T" or a space, with or without "+hh:mm", "-hh:mm" or "Z"):
// the local time and its offset; nothing when the text is not such a time.
struct LocalTime {
  std::string time;  // "YYYY-MM-DD HH:MM:SS"
  std::optional<int> offset;
};
std::optional<LocalTime> ParseIsoTime(std::string_view text);

// ---- Texts ----

// Every text of the entry made UTF-8: a text that is not valid UTF-8 comes from a code page
// 1251 source (the instrument's strings, list files and journals of that code page) and is
// read as such. Returns how many texts were converted.
size_t TextsToUtf8(HistoryEntry& entry);

// ---- The instrument ----

// The serial number in an identification string ("... SN 04173" -> "04173"); empty when it
// holds none.
std::string SerialOf(std::string_view identification);

}  // namespace vantrel::history
