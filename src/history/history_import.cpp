#include "history/history_import.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "base/atomic_file.h"
#include "base/text.h"
#include "device/text_codec.h"
#include "history/history_store.h"
#include "history/recording.h"
#include "measure/mode_tables.h"
#include "measure/modes.h"
#include "sheet/c_spread_sheet.h"

namespace vantrel::history {
namespace {

constexpr char kSheetName[] = "Octane_sheet";
// Room made for the results of a file before reading it: a workbook holds at most this many
// rows; a journal of more lines (or of empty ones) grows as it is read.
constexpr size_t kMostRowsReserved = 65536;
constexpr int kTempCell = 8;

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool EndsWith(const std::string& path, const char* ending) {
  const std::string lower = Lower(path);
  const std::string e = ending;
  return lower.size() >= e.size() && lower.compare(lower.size() - e.size(), e.size(), e) == 0;
}

// A cell or field as read: without the spaces and carriage returns around it.

// Text read from a file: UTF-8, or CP1251 where it is not valid UTF-8.
std::string AsUtf8(const std::string& bytes) {
  return IsValidUtf8(bytes) ? bytes : Cp1251ToUtf8(bytes);
}

// A journal rewritten from the results list: every cell followed by three spaces. Value cells
// end in at most two spaces of their own, so a run of n spaces after one is its trailing spaces
// (n mod 3) and the gaps of (n div 3 - 1) empty cells after it. Place and product may carry any
// padding: where the row would have too many cells, their runs give the spaces back.
bool SplitRewrittenRow(std::string_view line, Cells& cells) {
  struct Segment {
    std::string_view text;
    size_t gaps;  // cells this segment stands for: its own and the empty ones after it
  };
  std::vector<Segment> segments;
  size_t total = 0;
  while (!line.empty()) {
    const size_t end = line.find("   ");
    if (end == std::string_view::npos) return false;
    size_t run = end;
    while (run < line.size() && line[run] == ' ') ++run;
    segments.push_back({line.substr(0, end), (run - end) / 3});
    total += segments.back().gaps;
    line.remove_prefix(run);
  }
  for (size_t i = 0; i < 2 && i < segments.size() && total > cells.size(); ++i) {
    const size_t back = std::min(segments[i].gaps - 1, total - cells.size());
    segments[i].gaps -= back;
    total -= back;
  }
  if (total != cells.size()) return false;
  size_t k = 0;
  for (const Segment& seg : segments) {
    cells[k++] = TrimmedSpacesAndCr(seg.text);
    for (size_t g = 1; g < seg.gaps; ++g) cells[k++].clear();
  }
  return true;
}

bool IsBlank(char c) { return kAsciiWhiteSpace.find(c) != std::string_view::npos; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// "dd.mm.yy_hh:mm" at line[at], digits where digits stand.
bool IsShownTimeAt(std::string_view line, size_t at) {
  static constexpr std::string_view kShape = "00.00.00_00:00";
  if (at + kShape.size() > line.size()) return false;
  for (size_t i = 0; i < kShape.size(); ++i) {
    const char c = line[at + i];
    if (kShape[i] == '0' ? !IsDigit(c) : c != kShape[i]) return false;
  }
  return true;
}

bool SpacesAt(std::string_view line, size_t at, size_t n) {
  if (at + n > line.size()) return false;
  for (size_t i = 0; i < n; ++i)
    if (line[at + i] != ' ') return false;
  return true;
}

// "Octane dd-mm-yy.xls" or ".txt", in any letter case.
bool IsDailyFileName(const std::string& name) {
  static constexpr std::string_view kShape = "octane 00-00-00.";
  if (name.size() != kShape.size() + 3) return false;
  const std::string lower = Lower(name);
  for (size_t i = 0; i < kShape.size(); ++i)
    if (kShape[i] == '0' ? !IsDigit(lower[i]) : lower[i] != kShape[i]) return false;
  const std::string_view ending = std::string_view(lower).substr(kShape.size());
  return ending == "xls" || ending == "txt";
}

bool IsJournalHeader(const std::string& line) {
  return line.starts_with("Where  ") && line.find("Product") != std::string::npos &&
         line.find("RON1") != std::string::npos;
}

}  // namespace

std::optional<JournalRecordFields> ParseJournalRecord(std::string_view line) {
  // The values from the end: "par1 +par2    temp1   ", each value without blanks.
  constexpr size_t kTimeLength = 14;
  if (line.find('\r') != std::string_view::npos || line.find('\n') != std::string_view::npos)
    return std::nullopt;
  if (line.size() < 4 || !SpacesAt(line, line.size() - 3, 3) || IsBlank(line[line.size() - 4]))
    return std::nullopt;
  JournalRecordFields f;
  size_t end = line.size() - 3;
  size_t start = end;
  while (start > 0 && !IsBlank(line[start - 1])) --start;
  f.temp1 = line.substr(start, end - start);
  // Exactly four spaces between the second value and the temperature.
  if (start < 5 || !SpacesAt(line, start - 4, 4) || IsBlank(line[start - 5])) return std::nullopt;
  end = start - 4;
  start = end;
  while (start > 0 && !IsBlank(line[start - 1])) --start;
  f.par2 = line.substr(start, end - start);
  // One space or more between the two values.
  end = start;
  while (end > 0 && line[end - 1] == ' ') --end;
  if (end == start || end == 0 || IsBlank(line[end - 1])) return std::nullopt;
  start = end;
  while (start > 0 && !IsBlank(line[start - 1])) --start;
  f.par1 = line.substr(start, end - start);
  // Four spaces before the first value; the mode name before them may end in spaces of its own.
  if (start < 4 || !SpacesAt(line, start - 4, 4)) return std::nullopt;
  const size_t modeEnd = start - 4;
  // The head, "place  product  dd.mm.yy_hh:mm    ": the place ends at the first two spaces,
  // the time is the last one that leaves a mode name of at least one character.
  const size_t placeEnd = line.find("  ");
  if (placeEnd == std::string_view::npos || modeEnd < kTimeLength + 4 + 1) return std::nullopt;
  for (size_t at = modeEnd - kTimeLength - 4; at-- > placeEnd + 4;) {
    if (!IsShownTimeAt(line, at) || !SpacesAt(line, at - 2, 2) ||
        !SpacesAt(line, at + kTimeLength, 4))
      continue;
    f.place = line.substr(0, placeEnd);
    f.product = line.substr(placeEnd + 2, at - 2 - (placeEnd + 2));
    f.time = line.substr(at, kTimeLength);
    f.modeName = line.substr(at + kTimeLength + 4, modeEnd - (at + kTimeLength + 4));
    return f;
  }
  return std::nullopt;
}

FileRows ReadWorkbookRows(const std::string& path) {
  FileRows out;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    out.problems.push_back({path, 0, std::strerror(errno)});
    return out;
  }
  if (!S_ISREG(st.st_mode)) {
    out.problems.push_back(
        {path, 0, S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file"});
    return out;
  }
  try {
    CSpreadSheet sheet(path, kSheetName, false);
    if (sheet.ColumnCount() == 0) {
      out.problems.push_back({path, 0, "no sheet \"Octane_sheet\" with a header row"});
      return out;
    }
    std::vector<std::string> header;
    sheet.FetchRow(header, 1);
    // Columns by their names, so a workbook saved by another program with fewer or reordered
    // columns still reads.
    std::vector<int> cellOf(header.size(), -1);
    for (size_t i = 0; i < header.size(); ++i)
      for (int c = 0; c < kResultColumnCount; ++c)
        if (TrimmedSpacesAndCr(header[i]) == kResultColumns[static_cast<size_t>(c)]) cellOf[i] = c;
    if (std::find(cellOf.begin(), cellOf.end(), 2) == cellOf.end()) {
      out.problems.push_back({path, 1, "no \"Time\" column"});
      return out;
    }
    std::vector<std::string> values;
    out.entries.reserve(
        std::min(static_cast<size_t>(std::max(sheet.RowCount() - 1, 0)), kMostRowsReserved));
    for (int32_t row = 2; row <= sheet.RowCount(); ++row) {
      if (!sheet.FetchRow(values, row)) {
        out.problems.push_back({path, row, sheet.LastErrorText()});
        continue;
      }
      Cells cells;
      bool any = false;
      for (size_t i = 0; i < values.size() && i < cellOf.size(); ++i) {
        if (cellOf[i] < 0) continue;
        cells[static_cast<size_t>(cellOf[i])] = values[i];
        if (!TrimmedSpacesAndCr(values[i]).empty()) any = true;
      }
      if (!any) continue;  // an empty or filler row holds no result
      HistoryEntry e = EntryFromCells(cells, Origin::kImported);
      if (e.instrumentTime.empty()) {
        out.problems.push_back({path, row, "no date and time in \"" + cells[2] + "\""});
        continue;
      }
      // A stored result's time carries seconds; a saved one's does not.
      e.importFile = path;
      e.importRow = row;
      out.entries.push_back(std::move(e));
    }
  } catch (const std::exception& e) {
    out.problems.push_back({path, 0, e.what()});
  }
  return out;
}

FileRows ReadJournalRows(const std::string& path) {
  FileRows out;
  // Only a regular file (never a FIFO or a device), bounded in size.
  const FileRead read = ReadRegularFile(path, kMaxJournalBytes);
  if (!read.ok()) {
    // The problem names the file itself: its reason is what follows the path.
    std::string why = read.Describe(path).substr(path.size());
    why.erase(0, why.find_first_not_of(": "));
    if (why.starts_with("is ")) why.erase(0, 3);
    out.problems.push_back({path, 0, why});
    return out;
  }
  std::string_view rest = read.content;
  out.entries.reserve(std::min(static_cast<size_t>(std::count(rest.begin(), rest.end(), '\n')) + 1,
                               kMostRowsReserved));
  int lineNo = 0;
  while (!rest.empty()) {
    const size_t cut = rest.find('\n');
    std::string_view rawLine = rest.substr(0, cut);
    rest.remove_prefix(cut == std::string_view::npos ? rest.size() : cut + 1);
    ++lineNo;
    if (!rawLine.empty() && rawLine.back() == '\r') rawLine.remove_suffix(1);
    const std::string line = AsUtf8(std::string(rawLine));
    if (TrimmedSpacesAndCr(line).empty() || IsJournalHeader(line)) continue;
    if (line.starts_with("Where   Product   Time   ")) continue;  // header of a rewritten file
    if (const std::optional<JournalRecordFields> m = ParseJournalRecord(line)) {
      HistoryEntry e;
      e.origin = Origin::kImported;
      e.fromJournal = true;
      e.shownTime = TimeSource::kPc;
      e.place = TrimmedSpacesAndCr(m->place);
      e.product = TrimmedSpacesAndCr(m->product);
      const auto pc = ParseShownTime(m->time);
      const CellValue v1 = ValueOfCell(m->par1), v2 = ValueOfCell(m->par2),
                      t = ValueOfCell(m->temp1);
      if (!pc || !v1.number || !v2.number || !t.number) {
        out.problems.push_back({path, lineNo, "a journal line with a bad time or value"});
        continue;
      }
      e.pcTime = *pc;
      e.modeName = TrimmedSpacesAndCr(m->modeName);
      e.modeCode = ModeOfCell(e.modeName);
      e.par1 = v1.number;
      e.par2 = v2.number;
      e.temp1 = t.number;
      e.temperature = t.number;
      e.Value(kTempCell) = t;
      if (e.modeCode) {
        const MainColumns main = MainColumnsOf(*e.modeCode);
        if (main.par1 >= 0) e.Value(main.par1) = v1;
        if (main.par2 >= 0) e.Value(main.par2) = v2;
      }
      e.importFile = path;
      e.importRow = lineNo;
      out.entries.push_back(std::move(e));
      continue;
    }
    Cells cells;
    if (SplitRewrittenRow(line, cells)) {
      HistoryEntry e = EntryFromCells(cells, Origin::kImported);
      if (!e.instrumentTime.empty()) {
        e.importFile = path;
        e.importRow = lineNo;
        out.entries.push_back(std::move(e));
        continue;
      }
    }
    out.problems.push_back({path, lineNo, "not a journal line"});
  }
  return out;
}

std::vector<CellDifference> DifferingCells(const HistoryEntry& workbook,
                                           const HistoryEntry& history) {
  std::vector<CellDifference> out;
  auto compare = [&out](int column, const std::string& a, const std::string& b) {
    if (a != b) out.push_back({kResultColumns[static_cast<size_t>(column)], a, b});
  };
  compare(kWhereColumn, workbook.place, history.place);
  compare(kProductColumn, workbook.product, history.product);
  compare(kTimeColumn, workbook.ResultTime(), history.ResultTime());
  // A mode by its code where both know it (its name may be spelt another way).
  if (!workbook.modeCode || !history.modeCode || *workbook.modeCode != *history.modeCode)
    compare(kModeColumn, workbook.modeName, history.modeName);
  // Values differ as numbers; they are named as the row shows them, or in full where they
  // differ past the precision the row shows.
  for (int c = kFirstValueCell; c < kResultColumnCount; ++c) {
    const CellValue& a = workbook.Value(c);
    const CellValue& b = history.Value(c);
    const std::string fullA = CellText(a), fullB = CellText(b);
    if (fullA == fullB) continue;
    std::string shownA = ShownCellText(a, workbook.modeCode, c);
    std::string shownB = ShownCellText(b, history.modeCode, c);
    if (shownA == shownB) shownA = fullA, shownB = fullB;
    out.push_back({kResultColumns[static_cast<size_t>(c)], shownA, shownB});
  }
  return out;
}

FileRows ReadDailyFile(const std::string& path) {
  if (EndsWith(path, ".xls")) return ReadWorkbookRows(path);
  if (EndsWith(path, ".txt")) return ReadJournalRows(path);
  FileRows out;
  out.problems.push_back({path, 0, "neither a workbook (.xls) nor a text journal (.txt)"});
  return out;
}

ImportReport ImportFiles(HistoryStore& store, const std::vector<std::string>& paths,
                         const ImportControl& control) {
  const std::vector<std::string> ordered = ImportOrder(paths);
  const LocalZoneCache zone;  // the rows' times are put in UTC order by this machine's zone
  ImportReport report;
  // A workbook's rows that wait for its journal, read next (ReadingBatch::Record).
  std::optional<FileRows> waiting;
  // The files go in by batches, one transaction each (see kImportBatch*): opened when the
  // first of them has been read, committed after the last, and where the import stops.
  std::optional<HistoryStore::ReadingBatch> batch;
  size_t batchFiles = 0, batchResults = 0;
  std::chrono::steady_clock::time_point batchStart;
  for (size_t f = 0; f < ordered.size(); ++f) {
    const std::string& path = ordered[f];
    if (control.stop && control.stop()) {
      report.stopped = true;
      report.filesNotRead = ordered.size() - f;
      break;
    }
    if (control.fileStarted) control.fileStarted(f, ordered.size(), path);
    auto phase = std::chrono::steady_clock::now();
    auto timeTo = [&phase](std::chrono::nanoseconds& sum) {
      const auto now = std::chrono::steady_clock::now();
      sum += now - phase;
      phase = now;
    };
    FileRows rows = ReadDailyFile(path);
    timeTo(report.times.reading);
    ++report.files;
    if (!batch) {
      batch.emplace(store);
      batchFiles = batchResults = 0;
      batchStart = std::chrono::steady_clock::now();
    }
    size_t present = 0, handled = 0;
    std::vector<HistoryStore::HeldBackRow> heldBack;
    const bool workbook = EndsWith(path, ".xls");
    const bool journalFollows =
        workbook && f + 1 < ordered.size() && IsJournalOf(ordered[f + 1], path);
    report.added += batch->Record(rows.entries, &present, control.stop, &handled,
                                  workbook ? &heldBack : nullptr, journalFollows);
    timeTo(report.times.recording);
    report.present += present;
    for (const HistoryStore::HeldBackRow& held : heldBack) {
      const HistoryEntry& e = rows.entries[held.entry];
      const std::optional<HistoryEntry> result = store.Find(held.resultId);
      EditedRow edited{path, e.importRow.value_or(0), held.resultId, {}};
      if (result) edited.cells = DifferingCells(e, *result);
      if (result && edited.cells.empty()) {
        ++report.present;  // the row shows the result as it was amended
        continue;
      }
      report.edited.push_back(std::move(edited));
    }
    report.unreadable.insert(report.unreadable.end(), rows.problems.begin(), rows.problems.end());
    if (handled < rows.entries.size()) {
      report.stopped = true;
      report.stoppedIn = path;
      report.stoppedAfter = handled;
      report.stoppedOf = rows.entries.size();
      report.filesNotRead = ordered.size() - f - 1;
      break;
    }
    ++batchFiles;
    batchResults += rows.entries.size();
    if (journalFollows) {
      waiting = std::move(rows);  // its entries stay where they are until the journal's reading
      continue;                   // and the batch goes on to it
    }
    if (batchFiles >= kImportBatchFiles || batchResults >= kImportBatchResults ||
        std::chrono::steady_clock::now() - batchStart >= kImportBatchTime) {
      phase = std::chrono::steady_clock::now();
      batch->Commit();
      batch.reset();
      timeTo(report.times.committing);
    }
    waiting.reset();
  }
  if (batch) {
    const auto start = std::chrono::steady_clock::now();
    batch->Commit();
    report.times.committing += std::chrono::steady_clock::now() - start;
  }
  return report;
}

std::vector<std::string> ImportOrder(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  std::vector<bool> taken(paths.size(), false);
  for (size_t i = 0; i < paths.size(); ++i) {
    if (EndsWith(paths[i], ".txt")) continue;
    out.push_back(paths[i]);
    taken[i] = true;
    if (!EndsWith(paths[i], ".xls")) continue;
    for (size_t j = 0; j < paths.size(); ++j) {
      if (taken[j] || !IsJournalOf(paths[j], paths[i])) continue;
      out.push_back(paths[j]);
      taken[j] = true;
      break;
    }
  }
  for (size_t i = 0; i < paths.size(); ++i)
    if (!taken[i]) out.push_back(paths[i]);
  return out;
}

bool IsJournalOf(const std::string& journal, const std::string& workbook) {
  constexpr size_t kEnding = 4;  // ".txt", ".xls"
  return EndsWith(journal, ".txt") && EndsWith(workbook, ".xls") &&
         journal.size() == workbook.size() &&
         journal.compare(0, journal.size() - kEnding, workbook, 0, workbook.size() - kEnding) == 0;
}

std::vector<std::string> DailyFilesIn(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file(ec) && IsDailyFileName(name)) out.push_back(entry.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace vantrel::history
