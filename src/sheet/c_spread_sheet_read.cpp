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
#include "sheet/xls_direct.h"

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

// The same for a sheet read in the indexed form, each text looked at once: `flags` has, for
// each text, bit 0 for a NUL and bit 1 for the row separator in it.
enum : uint8_t { kHasNul = 1, kHasSeparator = 2 };
std::vector<uint8_t> TextFlags(const std::vector<std::string>& texts) {
  std::vector<uint8_t> flags(texts.size(), 0);
  for (size_t t = 0; t < texts.size(); ++t) {
    const std::string& text = texts[t];
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\0') flags[t] |= kHasNul;
      if (text[i] == kSeparator[0] && text.compare(i, 4, kSeparator) == 0)
        flags[t] |= kHasSeparator;
    }
  }
  return flags;
}

bool ReadsBackTheSame(const sheet::IndexedSheet& sheet, const std::vector<uint8_t>& flags,
                      bool ownRows) {
  const size_t rows = sheet.RowCount();
  if (rows == 0) return true;
  const uint8_t refused = ownRows ? (kHasNul | kHasSeparator) : kHasNul;
  bool lastRowUsed = false, lastColumnUsed = false;
  for (size_t i = 0; i < sheet.cells.size(); ++i) {
    const uint32_t text = sheet.cells[i];
    if (text == sheet::kNoText) continue;
    if (flags[text] & refused) return false;
    lastRowUsed = lastRowUsed || i / sheet.columns + 1 == rows;
    lastColumnUsed = lastColumnUsed || i % sheet.columns + 1 == sheet.columns;
  }
  return lastRowUsed && lastColumnUsed;
}

// The header and the row texts of a sheet of `count` rows of `columns` cells; text(i) is cell
// i (row-major).
template <typename Text>
void TakeRows(size_t columns, size_t count, const Text& text, std::vector<std::string>& header,
              std::vector<std::string>& rows) {
  header.clear();
  for (size_t c = 0; c < columns; ++c) header.emplace_back(text(c));
  rows.clear();
  rows.reserve(count);
  std::vector<std::string_view> values(columns);
  for (size_t r = 0; r < count; ++r) {
    for (size_t c = 0; c < columns; ++c) values[c] = text(r * columns + c);
    AppendEncoded(rows.emplace_back(), values);
  }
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
  std::string fileBytes;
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
  fileBytes = std::move(taken->fileBytes);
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
    entry->fileBytes = std::move(fileBytes);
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
  // The direct reader's form is taken as it is (the texts looked at once each, the sheet's
  // rows made from them); the helper's as its cells.
  sheet::IndexedWorkbook book;
  WorkbookContent recordSet;
  const bool indexed = sheet::ReadWorkbookIndexed(fileName, book, recordSet);
  ++fileReads;
  // What was read is the file only when nobody changed it meanwhile.
  const std::optional<sheet::FileIdentity> after = sheet::IdentifyFile(fileName);
  identity = before && after && *before == *after ? before : std::nullopt;
  composer.Forget();
  composedRows = 0;
  database.clear();
  const sheet::IndexedSheet* own = nullptr;
  std::vector<uint8_t> flags;
  if (indexed) {
    flags = TextFlags(book.texts);
    for (const sheet::IndexedSheet& s : book.sheets) {
      if (!own && SameSheetName(s.name, sheetName)) {
        own = &s;
        database.push_back({SheetCells{s.name, 0, {}}, false});
        continue;
      }
      othersCanonical = othersCanonical && ReadsBackTheSame(s, flags, false);
      database.push_back({sheet::Expand(book, s), false});
    }
  } else {
    for (SheetCells& s : recordSet.sheets) database.push_back({std::move(s), false});
  }

  WorkbookSheet* found = FindSheet(sheetName);
  if (!indexed) {
    for (const WorkbookSheet& s : database) {
      if (&s != found) othersCanonical = othersCanonical && ReadsBackTheSame(s.content, false);
    }
  }
  if (!found) return false;  // the sheet is missing: the first write creates it
  const size_t columns = indexed ? own->columns : found->content.columns;
  ownCanonical =
      indexed ? ReadsBackTheSame(*own, flags, true) : ReadsBackTheSame(found->content, true);
  if (columns == 0) {
    currentRow = 1;
    return true;
  }
  sheetExisted = true;
  totalColumns = static_cast<int16_t>(columns);
  if (indexed) {
    TakeRows(
        columns, own->RowCount(),
        [&](size_t i) {
          const uint32_t t = own->cells[i];
          return t == sheet::kNoText ? std::string_view() : std::string_view(book.texts[t]);
        },
        fieldNames, rows);
  } else {
    const SheetCells& cells = found->content;
    TakeRows(
        columns, cells.RowCount(), [&](size_t i) { return std::string_view(cells.cells[i]); },
        fieldNames, rows);
  }
  totalRows = static_cast<int32_t>(rows.size());
  // From now on the rows in memory are this sheet's content.
  found->live = true;
  found->content.cells = {};
  found->content.columns = 0;
  currentRow = 1;
  return true;
}

}  // namespace vantrel
