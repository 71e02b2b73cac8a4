// The sheet store's reading: a workbook read, or taken up from what the last store of the same
// file and sheet left while the file is still the one it left them for, and what a store
// leaves at its end.

#include <atomic>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>

#include "sheet/c_spread_sheet.h"
#include "sheet/c_spread_sheet_rows.h"

namespace vantrel {
namespace {

using sheet::AppendEncoded;
using sheet::kSeparator;
using sheet::SameSheetName;

// Whether a sheet as read comes back the same after it is written: its last row and last
// column hold some text (the writer writes no empty cells, so the reader would see fewer) and
// no text holds a NUL (the reader's texts end there). `ownRows`: this store's sheet, whose
// rows are also split by the separator.
bool ReadsBackTheSame(const SheetCells& sheet, bool ownRows) {
  const size_t rows = sheet.RowCount();
  if (rows == 0) return true;
  bool lastRowUsed = false, lastColumnUsed = false;
  for (size_t r = 0; r < rows; ++r) {
    for (size_t c = 0; c < sheet.columns; ++c) {
      const std::string& text = sheet.Cell(r, c);
      if (text.empty()) continue;
      // One pass over the (short) text instead of a search for each thing.
      for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0') return false;
        if (ownRows && text[i] == kSeparator[0] && text.compare(i, 4, kSeparator) == 0)
          return false;
      }
      lastRowUsed = lastRowUsed || r + 1 == rows;
      lastColumnUsed = lastColumnUsed || c + 1 == sheet.columns;
    }
  }
  return lastRowUsed && lastColumnUsed;
}

std::atomic<uint64_t> fileReads{0};

}  // namespace

// What a store leaves of a workbook for the next store of the same file and sheet.
struct CSpreadSheet::Remembered {
  std::string file;
  std::string sheet;
  sheet::FileIdentity identity;
  bool sheetExisted = false;
  int32_t totalRows = 0;
  int16_t totalColumns = 0;
  std::vector<std::string> fieldNames;
  std::vector<std::string> rows;
  std::vector<WorkbookSheet> database;
  WorkbookComposer composer;
  size_t composedRows = 0;
};

namespace {

// The workbooks stores left, the latest first: a day's workbook and one other at most.
constexpr size_t kRememberedWorkbooks = 2;

struct Memory {
  std::mutex mutex;  // protects entries
  std::vector<std::unique_ptr<CSpreadSheet::Remembered>> entries;
};

Memory& TheMemory() {
  static Memory memory;
  return memory;
}

}  // namespace

uint64_t CSpreadSheet::FileReads() { return fileReads.load(); }

void CSpreadSheet::ForgetWorkbooks() {
  Memory& memory = TheMemory();
  std::vector<std::unique_ptr<Remembered>> gone;
  {
    const std::lock_guard<std::mutex> lock(memory.mutex);
    gone.swap(memory.entries);
  }
}

bool CSpreadSheet::Recall(const sheet::FileIdentity& now) {
  Memory& memory = TheMemory();
  std::unique_ptr<Remembered> taken;
  {
    const std::lock_guard<std::mutex> lock(memory.mutex);
    for (auto it = memory.entries.begin(); it != memory.entries.end(); ++it) {
      if ((*it)->file == fileName && (*it)->sheet == sheetName) {
        taken = std::move(*it);
        memory.entries.erase(it);
        break;
      }
    }
  }
  // Another file at the path, or this one changed since: read it.
  if (!taken || taken->identity != now) return false;
  sheetExisted = taken->sheetExisted;
  totalRows = taken->totalRows;
  totalColumns = taken->totalColumns;
  fieldNames = std::move(taken->fieldNames);
  rows = std::move(taken->rows);
  database = std::move(taken->database);
  composer = std::move(taken->composer);
  composedRows = taken->composedRows;
  identity = now;
  dirty = false;
  ownCanonical = othersCanonical = true;
  currentRow = 1;
  return true;
}

void CSpreadSheet::Remember() noexcept {
  if (!identity || dirty || !ownCanonical || !othersCanonical) return;
  try {
    auto entry = std::make_unique<Remembered>();
    entry->file = fileName;
    entry->sheet = sheetName;
    entry->identity = *identity;
    entry->sheetExisted = sheetExisted;
    entry->totalRows = totalRows;
    entry->totalColumns = totalColumns;
    entry->fieldNames = std::move(fieldNames);
    entry->rows = std::move(rows);
    entry->database = std::move(database);
    entry->composer = std::move(composer);
    entry->composedRows = composedRows;
    Memory& memory = TheMemory();
    std::unique_ptr<Remembered> dropped;
    const std::lock_guard<std::mutex> lock(memory.mutex);
    for (auto it = memory.entries.begin(); it != memory.entries.end(); ++it) {
      if ((*it)->file == fileName && (*it)->sheet == sheetName) {
        dropped = std::move(*it);
        memory.entries.erase(it);
        break;
      }
    }
    if (!dropped && memory.entries.size() == kRememberedWorkbooks) {
      dropped = std::move(memory.entries.back());
      memory.entries.pop_back();
    }
    memory.entries.insert(memory.entries.begin(), std::move(entry));
  } catch (...) {
    // Not remembered: the next store reads the file.
  }
}

CSpreadSheet::WorkbookSheet* CSpreadSheet::FindSheet(const std::string& name) {
  for (WorkbookSheet& s : database) {
    if (SameSheetName(s.content.name, name)) return &s;
  }
  return nullptr;
}

bool CSpreadSheet::OpenSheet() {
  const std::optional<sheet::FileIdentity> before = sheet::IdentifyFile(fileName);
  if (before && Recall(*before)) return FindSheet(sheetName) != nullptr;

  // Throws for a file that exists but cannot be read: it must never be taken for a new one.
  WorkbookContent recordSet = ReadWorkbook(fileName);
  ++fileReads;
  // What was read is the file only when nobody changed it meanwhile.
  const std::optional<sheet::FileIdentity> after = sheet::IdentifyFile(fileName);
  identity = before && after && *before == *after ? before : std::nullopt;
  composer.Forget();
  composedRows = 0;
  database.clear();
  for (SheetCells& s : recordSet.sheets) database.push_back({std::move(s), false});

  WorkbookSheet* found = FindSheet(sheetName);
  for (const WorkbookSheet& s : database) {
    if (&s != found) othersCanonical = othersCanonical && ReadsBackTheSame(s.content, false);
  }
  if (!found) return false;  // the sheet is missing: the first write creates it
  ownCanonical = ReadsBackTheSame(found->content, true);
  SheetCells& cells = found->content;
  if (cells.columns == 0) {
    currentRow = 1;
    return true;
  }
  rows.clear();
  fieldNames.clear();
  sheetExisted = true;
  totalColumns = static_cast<int16_t>(cells.columns);
  const size_t count = cells.RowCount();
  fieldNames.assign(cells.cells.begin(), cells.cells.begin() + cells.columns);
  rows.reserve(count);
  for (size_t r = 0; r < count; ++r) {
    AppendEncoded(rows.emplace_back(),
                  std::span<const std::string>(&cells.cells[r * cells.columns], cells.columns));
  }
  totalRows = static_cast<int32_t>(rows.size());
  // From now on the rows in memory are this sheet's content.
  found->live = true;
  cells.cells = {};
  cells.columns = 0;
  currentRow = 1;
  return true;
}

}  // namespace vantrel
