/*
 * Turns history entries and correction records into CSV rows and JSON lines, and JSON lines back
 * into entries. A CSV row starts with the cells CellsOf builds in the results list's layout and
 * goes on with the history's own columns; header and row are built separately and agree only by
 * position. ToJson and FromJson share key names instead, so a key renamed in one has to be renamed
 * in the other, and lines already queued still carry the old name. Nothing here reads CSV back.
 * The functions keep no state between calls except a column list built once.
 */
#include "history/history_format.h"

#include <nlohmann/json.hpp>
#include <span>
#include <string_view>

#include "base/csv.h"
#include "base/printf_text.h"
#include "history/recording.h"

namespace vantrel::history {
namespace {

// The history's own columns after the 23.
constexpr const char* kOwnColumns[] = {
    "Instrument time", "PC time",        "Shown time",      "Mode code",
    "Serial",          "Identification", "Program version", "Sample",
    "Operator",        "Note",           "Correction",      "Origin",
    "Import file",     "Import row",     "Recorded",        "Id",
    "Event",           "Withdrawn",      "Withdrawn by",    "Withdrawal reason",
    "Amended",
};

// Through the guarded CSV writer: texts from the instrument and imported files are cleaned of
// control characters and never taken for formulas.
std::string Join(const std::vector<std::string>& cells) { return vantrel::CsvLine(cells); }

// The columns of names made of digits ("04173") that must stay texts: always quoted.
std::vector<size_t> TextColumnsOf(std::span<const char* const> columns, size_t first) {
  // Compares by content, since the string_view on the left makes this a text comparison and not
  // one of pointers. The positions returned count from the start of the whole row, which is why
  // first is added: with 23 cells ahead, "Serial" at index 4 of kOwnColumns becomes 27, "Sample"
  // 30 and "Event" 39.
  std::vector<size_t> out;
  for (size_t i = 0; i < columns.size(); ++i)
    for (std::string_view name : {"Serial", "Sample", "Event"})
      if (name == columns[i]) out.push_back(first + i);
  return out;
}
// Built on the first call and kept for the life of the program, so the reference stays valid. The
// positions are derived from kOwnColumns, so they follow when columns are added or moved there.
const std::vector<size_t>& ResultTextColumns() {
  static const std::vector<size_t> kColumns =
      TextColumnsOf(kOwnColumns, static_cast<size_t>(kResultColumnCount));
  return kColumns;
}

// An empty optional becomes null, not a missing key and not 0; FromJson reads null back as empty.
nlohmann::json Opt(const std::optional<double>& v) {
  return v ? nlohmann::json(*v) : nlohmann::json(nullptr);
}

}  // namespace

// The amendments of a result in one cell: "place: Lab 1 -> Lab 2 (2024-02-01 12:00:00, Ирина:
// typed on the wrong station)", one after the other, separated by "; ".
std::string AmendedText(const HistoryEntry& e) {
  // Without a name the comma goes too: "(2024-02-01 12:00:00: reason)". An entry without
  // amendments gives an empty text.
  std::string out;
  for (const Amendment& a : e.amendments) {
    if (!out.empty()) out += "; ";
    out += std::string(AmendableFieldName(a.field)) + ": " + a.from + " -> " + a.to + " (" +
           a.when + (a.who.empty() ? "" : ", " + a.who) + ": " + a.why + ")";
  }
  return out;
}

Cells CellsOf(const HistoryEntry& e) {
  Cells cells;
  cells[0] = e.place;
  cells[1] = e.product;
  // Only the full 19-character form is rearranged; an empty time or a text of another length
  // leaves the Time cell empty.
  const std::string& t = e.ResultTime();
  // Shown as the list shows it: dd.mm.yyyy hh:mm[:ss].
  if (t.size() == 19) {
    // "2024-02-01 12:00:07" is cut into "01.02.2024 12:00", and the next step appends ":07", colon
    // included. Seconds of 00 stand for a source that showed only minutes, so they are left off.
    cells[2] = t.substr(8, 2) + "." + t.substr(5, 2) + "." + t.substr(0, 4) + " " + t.substr(11, 5);
    if (t.substr(17, 2) != "00") cells[2] += t.substr(16, 3);
  }
  cells[3] = e.modeName;
  // CellText keeps the decimals the number has, where ShownCellText would round it to the mode's
  // precision.
  for (int c = kFirstValueCell; c < kResultColumnCount; ++c)
    cells[static_cast<size_t>(c)] = CellText(e.Value(c));
  return cells;
}

std::string CsvHeader() {
  std::vector<std::string> names(kResultColumns.begin(), kResultColumns.end());
  // The order of kOwnColumns is the order in which CsvLine pushes its cells; a column added here
  // needs its push at the same place there.
  names.insert(names.end(), std::begin(kOwnColumns), std::end(kOwnColumns));
  return Join(names);
}

std::string CsvLine(const HistoryEntry& e) {
  const Cells cells = CellsOf(e);
  std::vector<std::string> out(cells.begin(), cells.end());
  out.push_back(IsoWithOffset(e.instrumentTime, std::nullopt));  // the instrument tells no zone
  out.push_back(IsoWithOffset(e.pcTime, e.utcOffset));
  out.push_back(e.shownTime == TimeSource::kPc ? "pc" : "instrument");
  // An unknown code gives an empty cell, so it can't be mistaken for code 0.
  out.push_back(e.modeCode ? std::to_string(*e.modeCode) : "");
  out.push_back(e.serial);
  out.push_back(e.instrumentId);
  out.push_back(e.programVersion);
  out.push_back(e.sampleId);
  out.push_back(e.operatorName);
  out.push_back(e.note);
  // Three states: "yes", "no", and empty where it is not known whether the correction was in
  // force.
  out.push_back(e.correction ? (*e.correction ? "yes" : "no") : "");
  out.push_back(std::string(OriginName(e.origin)));
  out.push_back(e.importFile);
  out.push_back(e.importRow ? std::to_string(*e.importRow) : "");
  out.push_back(e.recordedAt);
  // Id 0 means the store has not numbered the entry yet.
  out.push_back(e.id ? std::to_string(e.id) : "");
  out.push_back(e.eventId);
  out.push_back(e.withdrawnAt);
  out.push_back(e.withdrawnBy);
  out.push_back(e.withdrawnWhy);
  out.push_back(AmendedText(e));
  // Qualified, because this namespace's own CsvLine hides the writer of the same name.
  return vantrel::CsvLine(out, ResultTextColumns());
}

std::string ToJson(const HistoryEntry& e) {
  nlohmann::json j;
  // Id and event are left out when unset; FromJson then falls back to 0 and an empty text.
  if (e.id) j["id"] = e.id;
  if (!e.eventId.empty()) j["event"] = e.eventId;
  j["instrument_id"] = e.instrumentId;
  j["serial"] = e.serial;
  j["program_version"] = e.programVersion;
  // ISO 8601: the PC's time with the station's offset where known, the instrument's as its
  // clock gave it.
  j["instrument_time"] = IsoWithOffset(e.instrumentTime, std::nullopt);
  j["pc_time"] = IsoWithOffset(e.pcTime, e.utcOffset);
  j["shown_time"] = e.shownTime == TimeSource::kPc ? "pc" : "instrument";
  j["mode_code"] = e.modeCode ? nlohmann::json(*e.modeCode) : nlohmann::json(nullptr);
  j["mode"] = e.modeName;
  j["place"] = e.place;
  j["product"] = e.product;
  j["sample"] = e.sampleId;
  j["operator"] = e.operatorName;
  j["note"] = e.note;
  // Empty cells get no key. A number stays a JSON number and a text a string, and by that type
  // FromJson decides which half of the CellValue to fill.
  nlohmann::json values = nlohmann::json::object();
  for (int c = kFirstValueCell; c < kResultColumnCount; ++c) {
    const CellValue& v = e.Value(c);
    if (v.number)
      values[kResultColumns[static_cast<size_t>(c)]] = *v.number;
    else if (!v.text.empty())
      values[kResultColumns[static_cast<size_t>(c)]] = v.text;
  }
  j["values"] = values;
  j["temperature"] = Opt(e.temperature);
  j["correction"] = e.correction ? nlohmann::json(*e.correction) : nlohmann::json(nullptr);
  j["par1"] = Opt(e.par1);
  j["par2"] = Opt(e.par2);
  j["temp1"] = Opt(e.temp1);
  j["origin"] = OriginName(e.origin);
  j["import_file"] = e.importFile;
  j["import_row"] = e.importRow ? nlohmann::json(*e.importRow) : nlohmann::json(nullptr);
  j["from_journal"] = e.fromJournal;
  if (e.memoryRecord) j["memory_record"] = true;
  j["recorded_at"] = e.recordedAt;
  // The withdrawal and the amendments are written for readers of the JSON; FromJson does not take
  // them back, so an entry read from a line has neither.
  if (e.withdrawn()) {
    j["withdrawn_at"] = e.withdrawnAt;
    j["withdrawn_by"] = e.withdrawnBy;
    j["withdrawal_reason"] = e.withdrawnWhy;
  }
  if (e.amended()) {
    nlohmann::json list = nlohmann::json::array();
    for (const Amendment& a : e.amendments)
      list.push_back({{"id", a.id},
                      {"field", AmendableFieldName(a.field)},
                      {"from", a.from},
                      {"to", a.to},
                      {"at", a.when},
                      {"by", a.who},
                      {"reason", a.why}});
    j["amendments"] = list;
  }
  // Texts from files and the instrument may hold bytes that are not UTF-8: replace them.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

HistoryEntry FromJson(const std::string& line) {
  // Throws on malformed JSON. The object is const, and operator[] on a const object must not be
  // given a missing key, hence the contains checks before each such access below.
  const nlohmann::json j = nlohmann::json::parse(line);
  HistoryEntry e;
  // A missing key gives an empty text, but a key holding null or a number throws.
  auto text = [&j](const char* key) { return j.value(key, std::string()); };
  auto real = [&j](const char* key) -> std::optional<double> {
    if (!j.contains(key) || j[key].is_null()) return std::nullopt;
    return j[key].get<double>();
  };
  e.id = j.value("id", int64_t{0});
  e.instrumentId = text("instrument_id");
  e.serial = text("serial");
  e.programVersion = text("program_version");
  // Either ISO 8601 or the history's own "YYYY-MM-DD HH:MM:SS" (queue lines of earlier runs).
  auto time = [&](const char* key, std::optional<int>* offset) {
    // "2026-12-19T05:00:00+03:00" gives "2026-12-19 05:00:00" and an offset of 10800. A text that
    // doesn't parse, the empty one included, is kept as it stands and leaves the offset alone.
    std::string t = text(key);
    const std::optional<LocalTime> parsed = ParseIsoTime(t);
    if (!parsed) return t;
    if (offset) *offset = parsed->offset;
    return parsed->time;
  };
  // No offset is asked for, as the instrument's clock tells no zone.
  e.instrumentTime = time("instrument_time", nullptr);
  e.pcTime = time("pc_time", &e.utcOffset);
  e.shownTime = text("shown_time") == "pc" ? TimeSource::kPc : TimeSource::kInstrument;
  if (j.contains("mode_code") && !j["mode_code"].is_null()) e.modeCode = j["mode_code"].get<int>();
  e.modeName = text("mode");
  e.place = text("place");
  e.product = text("product");
  e.sampleId = text("sample");
  e.operatorName = text("operator");
  e.note = text("note");
  // Looks up the known column names only, so other keys are ignored and absent ones leave their
  // cell empty.
  if (j.contains("values")) {
    for (int c = kFirstValueCell; c < kResultColumnCount; ++c) {
      const char* name = kResultColumns[static_cast<size_t>(c)];
      if (!j["values"].contains(name)) continue;
      const auto& v = j["values"][name];
      if (v.is_number())
        e.Value(c).number = v.get<double>();
      else
        e.Value(c).text = v.get<std::string>();
    }
  }
  e.temperature = real("temperature");
  if (j.contains("correction") && !j["correction"].is_null())
    e.correction = j["correction"].get<bool>();
  e.par1 = real("par1");
  e.par2 = real("par2");
  e.temp1 = real("temp1");
  // A missing or unknown origin counts as live.
  e.origin = OriginOf(text("origin")).value_or(Origin::kLive);
  e.importFile = text("import_file");
  if (j.contains("import_row") && !j["import_row"].is_null())
    e.importRow = j["import_row"].get<int>();
  e.fromJournal = j.value("from_journal", false);
  e.memoryRecord = j.value("memory_record", false);
  e.recordedAt = text("recorded_at");
  // No new identity is made when the key is missing; a given one must survive unchanged for a
  // repeated event to be recognised.
  e.eventId = text("event");
  return e;
}

std::string CorrectionCsvHeader() {
  // Same order as the cells in CorrectionCsvLine.
  return Join({"Time", "Instrument", "Serial", "Mode code", "Mode", "Action", "Before 1",
               "Before 2", "After 1", "After 2", "Operator"});
}

std::string CorrectionCsvLine(const CorrectionRecord& c) {
  // A delta that was not read gives an empty cell, while a real zero gives "0.00".
  const auto delta = [](std::optional<double> v) {
    return v ? PrintfText("%.2f", *v) : std::string();
  };
  // Position of the serial number in the cells below, quoted so that "04173" keeps its leading
  // zero; it has to move with that cell.
  static constexpr size_t kSerial[] = {2};
  const std::vector<std::string> cells = {c.time,
                                          c.instrumentId,
                                          c.serial,
                                          std::to_string(c.modeCode),
                                          c.modeName,
                                          c.action,
                                          delta(c.beforeFirst),
                                          delta(c.beforeSecond),
                                          delta(c.afterFirst),
                                          delta(c.afterSecond),
                                          c.operatorName};
  return vantrel::CsvLine(cells, kSerial);
}

std::string CorrectionJson(const CorrectionRecord& c) {
  // The ordered type writes the keys in the order assigned here, where the plain one used in
  // ToJson sorts them by name.
  nlohmann::ordered_json j;
  j["time"] = c.time;
  j["instrument"] = c.instrumentId;
  j["serial"] = c.serial;
  j["mode_code"] = c.modeCode;
  j["mode"] = c.modeName;
  j["action"] = c.action;
  j["before_first"] = Opt(c.beforeFirst);
  j["before_second"] = Opt(c.beforeSecond);
  j["after_first"] = c.afterFirst;
  j["after_second"] = c.afterSecond;
  j["operator"] = c.operatorName;
  return j.dump();
}

}  // namespace vantrel::history
