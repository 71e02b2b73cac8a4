#include "history/history_import.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "base/text.h"
#include "device/text_codec.h"
#include "history/history_store.h"
#include "history/recording.h"
#include "measure/modes.h"
#include "sheet/c_spread_sheet.h"

namespace vantrel::history {
namespace {

constexpr char kSheetName[] = "Octane_sheet";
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
std::string Trimmed(std::string_view s) { return std::string(Trim(s, " \r")); }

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
    cells[k++] = Trimmed(seg.text);
    for (size_t g = 1; g < seg.gaps; ++g) cells[k++].clear();
  }
  return true;
}

bool IsJournalHeader(const std::string& line) {
  return line.starts_with("Where  ") && line.find("Product") != std::string::npos &&
         line.find("RON1") != std::string::npos;
}

}  // namespace

FileRows ReadWorkbookRows(const std::string& path) {
  FileRows out;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    out.problems.push_back({path, 0, "no such file"});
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
      for (int c = 0; c < kCellCount; ++c)
        if (Trimmed(header[i]) == kCellNames[static_cast<size_t>(c)]) cellOf[i] = c;
    if (std::find(cellOf.begin(), cellOf.end(), 2) == cellOf.end()) {
      out.problems.push_back({path, 1, "no \"Time\" column"});
      return out;
    }
    std::vector<std::string> values;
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
        if (!Trimmed(values[i]).empty()) any = true;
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
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    out.problems.push_back({path, 0, "cannot open the file"});
    return out;
  }
  // place  product  dd.mm.yy_hh:mm    mode name    par1  par2    temp1
  static const std::regex kRecord(
      R"(^(.*?)  (.*)  (\d\d\.\d\d\.\d\d_\d\d:\d\d)    (.+?)    (\S+) +(\S+)    (\S+)   $)");
  std::string raw;
  int lineNo = 0;
  while (std::getline(in, raw)) {
    ++lineNo;
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const std::string line = AsUtf8(raw);
    if (Trimmed(line).empty() || IsJournalHeader(line)) continue;
    if (line.starts_with("Where   Product   Time   ")) continue;  // header of a rewritten file
    std::smatch m;
    if (std::regex_match(line, m, kRecord)) {
      HistoryEntry e;
      e.origin = Origin::kImported;
      e.fromJournal = true;
      e.shownTime = TimeSource::kPc;
      e.place = Trimmed(m[1].str());
      e.product = Trimmed(m[2].str());
      const auto pc = ParseShownTime(m[3].str());
      const CellValue v1 = ValueOfCell(m[5].str()), v2 = ValueOfCell(m[6].str()),
                      t = ValueOfCell(m[7].str());
      if (!pc || !v1.number || !v2.number || !t.number) {
        out.problems.push_back({path, lineNo, "a journal line with a bad time or value"});
        continue;
      }
      e.pcTime = *pc;
      e.modeName = Trimmed(m[4].str());
      e.modeCode = ModeOfCell(e.modeName);
      e.par1 = v1.number;
      e.par2 = v2.number;
      e.temp1 = t.number;
      e.temperature = t.number;
      e.Value(kTempCell) = t;
      if (e.modeCode) {
        const MainCells main = MainCellsOf(*e.modeCode);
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

FileRows ReadDailyFile(const std::string& path) {
  if (EndsWith(path, ".xls")) return ReadWorkbookRows(path);
  if (EndsWith(path, ".txt")) return ReadJournalRows(path);
  FileRows out;
  out.problems.push_back({path, 0, "neither a workbook (.xls) nor a text journal (.txt)"});
  return out;
}

ImportReport ImportFiles(HistoryStore& store, const std::vector<std::string>& paths) {
  std::vector<std::string> ordered = paths;
  std::stable_partition(ordered.begin(), ordered.end(),
                        [](const std::string& p) { return !EndsWith(p, ".txt"); });
  ImportReport report;
  for (const std::string& path : ordered) {
    FileRows rows = ReadDailyFile(path);
    ++report.files;
    size_t present = 0;
    report.added += store.RecordMany(rows.entries, &present);
    report.present += present;
    report.unreadable.insert(report.unreadable.end(), rows.problems.begin(), rows.problems.end());
  }
  return report;
}

std::vector<std::string> DailyFilesIn(const std::string& folder) {
  static const std::regex kDaily(R"(Octane \d\d-\d\d-\d\d\.(xls|txt))", std::regex::icase);
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file(ec) && std::regex_match(name, kDaily))
      out.push_back(entry.path().string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace vantrel::history
