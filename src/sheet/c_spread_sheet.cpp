#include "sheet/c_spread_sheet.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>
#include <span>
#include <string_view>

#include "base/printf_text.h"
#include "base/utf8.h"

namespace vantrel {
namespace {

constexpr const char* kSeparator = ",;.?";
constexpr std::string_view kQuoteSeparatorQuote = "\",;.?\"";
constexpr const char* kBackupSheet = "CSpreadSheetBackup";

constexpr const char* kErrDuplicate = "Duplicate header row field:%s\n";
constexpr const char* kErrAddingHeaders = "Problems with adding headers\n";
constexpr const char* kErrFewerColumns =
    "Number of columns in new header row cannot be less than the number of columns in previous "
    "header row";
constexpr const char* kErrNoHeader = "No header row. Add header row first\n";
constexpr const char* kErrTooManyValues =
    "Number of columns to be added cannot be greater than the number of fields\n";
constexpr const char* kErrRowBeyond =
    "Desired row is greater than total number of rows in spreadsheet\n";
constexpr const char* kErrNegativeRow = "Row number cannot be negative\n";
constexpr const char* kErrTooManyRows = "A sheet holds at most %zu rows\n";
constexpr const char* kErrTooManyColumns = "A sheet holds at most %zu columns\n";
constexpr const char* kErrValueTooLong =
    "The value in column %zu has %zu characters; a cell holds at most %zu\n";
constexpr const char* kErrValueNotText = "The value in column %zu is not valid UTF-8 text\n";
constexpr const char* kErrSheetExists = "Sheet \"%s\" already exists in %s\n";

bool EndsWithXls(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
  return tail == ".xls";
}

// Sheet names compare as Excel compares them: without regard to (ASCII) letter case.
bool SameSheetName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
           return up(x) == up(y);
         });
}

// A text that reads back from the file exactly as it was stored and splits out of a row as it
// went in: no control characters (C0, DEL, C1) and no row separator.
bool PlainText(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return false;
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0)
      return false;
  }
  return text.find(kSeparator) == std::string_view::npos;
}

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

template <typename Values>
void AppendEncoded(std::string& out, const Values& values) {
  size_t size = out.size();
  for (const auto& v : values) size += v.size() + 2 + 4;
  out.reserve(size);
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += kSeparator;
    out += '"';
    out += values[i];
    out += '"';
  }
}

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

CSpreadSheet::CSpreadSheet(const std::string& file, const std::string& sheet, bool backup)
    : CSpreadSheet(file, sheet, FreshWorkbook{}) {
  backupWanted = backup;
  if (OpenSheet() && backupWanted && sheetExisted) {
    // The copy of the sheet as found; creating it fails once it exists, so it is made once.
    const std::string saved = sheetName;
    sheetName = kBackupSheet;
    sheetExisted = false;
    // A copy that cannot be written (full disk, read-only folder) is no reason to give up the
    // sheet: the store carries on without it, the file as it was.
    try {
      if (!WriteSheet()) backupWanted = false;
    } catch (const SpreadSheetError& e) {
      lastError = std::string(e.what()) + "\n";
      backupWanted = false;
    }
    sheetExisted = true;
    sheetName = saved;
    currentRow = 1;
  }
}

CSpreadSheet::CSpreadSheet(const std::string& file, const std::string& sheet, FreshWorkbook)
    : fileName(file) {
  if (!EndsWithXls(fileName)) {
    throw SpreadSheetError("The workbook file " + fileName + " is not an .xls file");
  }
  sheetName = sheet;
  separator = kSeparator;
}

CSpreadSheet::~CSpreadSheet() { Remember(); }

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

void CSpreadSheet::BeginBatch() { batchMode = true; }

bool CSpreadSheet::StoreHeaders(const std::vector<std::string>& names, bool replace) {
  if (!sheetExisted) {
    const int16_t before = totalColumns;
    totalColumns = static_cast<int16_t>(std::min(names.size(), kXlsMaxColumns + 1));
    if (!StoreRow(names, 1, true)) {
      totalColumns = before;  // no header was stored: leave the store as it was
      return false;
    }
    totalRows = 1;
    return true;
  }
  if (replace) return StoreRow(names, 1, true);

  if (!FetchRow(workRow, 1)) return false;
  for (const std::string& name : names) {
    if (std::find(workRow.begin(), workRow.end(), name) != workRow.end()) {
      lastError = PrintfText(kErrDuplicate, name.c_str());
      return false;
    }
  }
  workRow.insert(workRow.end(), names.begin(), names.end());
  if (!StoreRow(workRow, 1, true)) {
    lastError = kErrAddingHeaders;
    return false;
  }
  if (workRow.size() > static_cast<size_t>(totalColumns)) {
    totalColumns = static_cast<int16_t>(workRow.size());
  }
  return true;
}

bool CSpreadSheet::CheckValues(const std::vector<std::string>& values) {
  if (values.size() > kXlsMaxColumns) {
    lastError = PrintfText(kErrTooManyColumns, kXlsMaxColumns);
    return false;
  }
  for (size_t i = 0; i < values.size(); ++i) {
    // Short ASCII text (most values) is valid and short enough as it stands.
    const std::string& v = values[i];
    if (v.size() <= kXlsMaxCellChars && std::all_of(v.begin(), v.end(), [](char c) {
          const auto u = static_cast<unsigned char>(c);
          return u != 0 && u < 0x80;
        })) {
      continue;
    }
    const utf8::Info info = utf8::Inspect(values[i]);
    if (!info.valid) {
      lastError = PrintfText(kErrValueNotText, i + 1);
      return false;
    }
    if (info.characters > kXlsMaxCellChars) {
      lastError = PrintfText(kErrValueTooLong, i + 1, info.characters, kXlsMaxCellChars);
      return false;
    }
  }
  return true;
}

bool CSpreadSheet::StoreRow(const std::vector<std::string>& values, int32_t row, bool replace) {
  if (row < 0) {
    lastError = kErrNegativeRow;
    return false;
  }
  if (!CheckValues(values)) return false;
  // A row the file cannot hold is refused before anything changes.
  const size_t rowsAfter = row == 0           ? rows.size() + 1
                           : row <= totalRows ? rows.size() + (replace ? 0 : 1)
                                              : static_cast<size_t>(row);
  if (rowsAfter > kXlsMaxRows) {
    lastError = PrintfText(kErrTooManyRows, kXlsMaxRows);
    return false;
  }

  if (row == 1) {
    for (size_t i = 0; i < values.size(); ++i) {
      for (size_t j = 0; j < values.size(); ++j) {
        if (i != j && values[i] == values[j]) {
          lastError = PrintfText(kErrDuplicate, values[i].c_str());
          return false;
        }
      }
    }
    if (values.size() < static_cast<size_t>(totalColumns)) {
      lastError = kErrFewerColumns;
      return false;
    }
    totalColumns = static_cast<int16_t>(values.size());
    fieldNames = values;
  } else if (totalColumns == 0) {
    lastError = kErrNoHeader;
    return false;
  }
  if (values.size() > fieldNames.size()) {
    lastError = kErrTooManyValues;
    return false;
  }

  // Still the rows the file will read back as: a full row of plain texts appended, or the
  // header of an empty sheet whose last name is given.
  const bool plain =
      std::all_of(values.begin(), values.end(), [](const std::string& v) { return PlainText(v); });
  const bool appended =
      row == 0 && values.size() == static_cast<size_t>(totalColumns) &&
      std::any_of(values.begin(), values.end(), [](const std::string& v) { return !v.empty(); });
  const bool header = row == 1 && totalRows == 0 && !values.empty() && !values.back().empty();
  ownCanonical = ownCanonical && plain && (appended || header);
  dirty = true;

  workValue.clear();
  AppendEncoded(workValue, values);

  if (row != 0 && row <= totalRows) {
    matching = false;  // rows are no longer only appended
    composedRows = std::min(composedRows, static_cast<size_t>(row - 1));
    if (replace) {
      rows[row - 1] = workValue;
    } else {
      rows.insert(rows.begin() + (row - 1), workValue);
      ++totalRows;
    }
    if (!batchMode) WriteSheet();
    return true;
  }

  const int32_t remembered = currentRow;
  currentRow = totalRows;
  if (row != 0) {
    while (currentRow < row - 1) {
      rows.push_back(FillerRow());
      MatchAppended(rows.size() - 1);
      ++currentRow;
    }
  }
  ++currentRow;
  rows.push_back(workValue);
  MatchAppended(rows.size() - 1);
  if (row != 0) {
    totalRows = row;
  } else {
    totalRows = currentRow;
    currentRow = remembered;
  }
  if (!batchMode) WriteSheet();
  return true;
}

void CSpreadSheet::MatchAppended(size_t index) {
  if (!matching) return;
  if (sameAs.size() != index) {  // not the row after the last one matched
    matching = false;
    return;
  }
  // The row is the next of the earlier rows, or the one after it (a row removed or changed
  // before it); otherwise it is new, and the earlier rows wait for the next one (a row put in).
  size_t same = SheetSource::kNewRow;
  for (size_t k = matchCursor; k < matchCursor + 2 && k < previousRows.size(); ++k) {
    if (previousRows[k] == rows[index]) {
      same = k;
      matchCursor = k + 1;
      break;
    }
  }
  sameAs.push_back(same);
}

std::string CSpreadSheet::FillerRow() const {
  std::string text;
  const std::vector<std::string> spaces(static_cast<size_t>(totalColumns), " ");
  AppendEncoded(text, spaces);
  return text;
}

void CSpreadSheet::SplitRow(size_t index, std::vector<std::string_view>& values) const {
  const std::string_view text = rows[index];
  if (text.find(kQuoteSeparatorQuote) != std::string_view::npos) {
    size_t from = 0;
    for (;;) {
      const size_t at = text.find(kQuoteSeparatorQuote, from);
      values.push_back(text.substr(from, at == std::string_view::npos ? at : at - from));
      if (at == std::string_view::npos) break;
      from = at + kQuoteSeparatorQuote.size();
    }
    if (!values.front().empty()) values.front().remove_prefix(1);
    if (!values.back().empty()) values.back().remove_suffix(1);
    return;
  }
  const std::string_view sep = separator;
  if (text.find(sep) != std::string_view::npos) {
    size_t from = 0;
    for (;;) {
      const size_t at = text.find(sep, from);
      values.push_back(text.substr(from, at == std::string_view::npos ? at : at - from));
      if (at == std::string_view::npos) break;
      from = at + sep.size();
    }
    return;
  }
  std::string_view value = text;
  if (!value.empty() && value.front() == '"' && value.rfind('"') == value.size() - 1) {
    value.remove_prefix(1);
    if (!value.empty()) value.remove_suffix(1);
  }
  values.push_back(value);
}

bool CSpreadSheet::FetchRow(std::vector<std::string>& values, int32_t row) {
  if (row < 0) {
    lastError = kErrNegativeRow;
    return false;
  }
  if (static_cast<size_t>(row) > rows.size()) {
    lastError = kErrRowBeyond;
    return false;
  }
  if (row != 0) {
    currentRow = row;
  } else if (currentRow < 1 || static_cast<size_t>(currentRow) > rows.size()) {
    return false;
  }
  values.clear();
  std::vector<std::string_view> pieces;
  SplitRow(static_cast<size_t>(currentRow - 1), pieces);
  values.assign(pieces.begin(), pieces.end());
  ++currentRow;
  return true;
}

bool CSpreadSheet::RowIs(int32_t row, std::span<const std::string> values) const {
  if (row < 1 || static_cast<size_t>(row) > rows.size()) return false;
  const std::string_view text = rows[static_cast<size_t>(row - 1)];
  if (!ownCanonical) {
    // Some value may hold the separator: the row as FetchRow splits it.
    std::vector<std::string_view> pieces;
    SplitRow(static_cast<size_t>(row - 1), pieces);
    return std::equal(pieces.begin(), pieces.end(), values.begin(), values.end());
  }
  // No value holds the separator: the row text is the values quoted and joined, exactly when
  // the values are the row's.
  if (values.empty()) return text.empty();
  size_t at = 0;
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string_view before = i == 0 ? std::string_view("\"") : kQuoteSeparatorQuote;
    const std::string_view value = values[i];
    if (text.size() - at < before.size() + value.size() ||
        text.compare(at, before.size(), before) != 0 ||
        text.compare(at + before.size(), value.size(), value) != 0)
      return false;
    at += before.size() + value.size();
  }
  return text.size() == at + 1 && text[at] == '"';
}

bool CSpreadSheet::RemoveRows(std::span<const int32_t> rowNumbers) {
  int32_t last = 1;
  for (const int32_t n : rowNumbers) {
    if (n <= last || static_cast<size_t>(n) > rows.size()) {
      lastError = n <= 1 ? kErrNegativeRow : kErrRowBeyond;
      return false;
    }
    last = n;
  }
  if (rowNumbers.empty()) return true;
  // Each row left is, for the composer, the row of its last build it was (the rows composed
  // and unchanged since), or one to collect.
  if (!matching || sameAs.size() != rows.size()) {
    sameAs.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
      sameAs[i] = i < composedRows ? i : SheetSource::kNewRow;
    previousRows.clear();
    matchCursor = 0;
    matching = true;
  }
  composedRows = std::min(composedRows, static_cast<size_t>(rowNumbers.front() - 1));
  size_t to = static_cast<size_t>(rowNumbers.front() - 1);
  size_t next = 0;
  for (size_t from = to; from < rows.size(); ++from) {
    if (next < rowNumbers.size() && from == static_cast<size_t>(rowNumbers[next] - 1)) {
      ++next;
      continue;
    }
    rows[to] = std::move(rows[from]);
    sameAs[to] = sameAs[from];
    ++to;
  }
  rows.resize(to);
  sameAs.resize(to);
  totalRows = static_cast<int32_t>(rows.size());
  currentRow = std::min(currentRow, totalRows + 1);
  dirty = true;
  // The sheet reads back as it is held while its last row and last column still hold text.
  std::vector<std::string_view> values;
  SplitRow(rows.size() - 1, values);
  bool lastRowUsed = std::any_of(values.begin(), values.end(), [](auto v) { return !v.empty(); });
  bool lastColumnUsed = false;
  for (size_t r = 0; r < rows.size() && !lastColumnUsed; ++r) {
    values.clear();
    SplitRow(r, values);
    lastColumnUsed = values.size() == static_cast<size_t>(totalColumns) && !values.back().empty();
  }
  ownCanonical = ownCanonical && lastRowUsed && lastColumnUsed;
  if (!batchMode) WriteSheet();
  return true;
}

void CSpreadSheet::ClearSheet() {
  dirty = true;
  ownCanonical = true;  // an empty sheet reads back as one
  // The rows of the last compose stay at hand for rows stored again as they were.
  matching = composedRows > 0 && composedRows <= rows.size();
  if (matching) {
    rows.resize(composedRows);
    previousRows = std::move(rows);
  } else {
    previousRows.clear();
  }
  matchCursor = 0;
  sameAs.clear();
  composedRows = 0;
  rows.clear();
  fieldNames.clear();
  totalRows = 0;
  totalColumns = 0;
  currentRow = 1;
  sheetExisted = false;
}

bool CSpreadSheet::ComposeWorkbook(std::string& bytes) {
  std::string stream;
  if (!ComposeStream(stream)) return false;
  bytes = WrapInCompoundFile(stream);
  return true;
}

bool CSpreadSheet::ComposeStream(std::string& stream) {
  WorkbookSheet* target = FindSheet(sheetName);
  // Creating a sheet the workbook already holds with content fails, as a spreadsheet driver
  // refuses to create an existing table; an empty sheet of that name is simply filled.
  if (!sheetExisted && target && !target->live && !target->content.Empty()) {
    lastError = PrintfText(kErrSheetExists, sheetName.c_str(), fileName.c_str());
    return false;
  }
  if (fieldNames.empty()) {
    lastError = kErrNoHeader;
    return false;
  }
  // Row 0 is the header; data rows split as FetchRow splits them, without moving the
  // current row.
  const bool reusing = matching && sameAs.size() == rows.size();
  auto ownRows = [this](std::string_view name) {
    SheetSource source;
    source.name = name;
    source.rowCount = rows.size();
    // Values longer than a store column can only come from the file; they are kept.
    source.maxCellChars = kXlsMaxKeptCellChars;
    source.unchangedRows = composedRows;
    source.getRow = [this](size_t r, std::vector<std::string_view>& cells) {
      if (r == 0) {
        cells.assign(fieldNames.begin(), fieldNames.end());
      } else {
        SplitRow(r, cells);
      }
    };
    return source;
  };
  std::vector<SheetSource> sources;
  sources.reserve(database.size() + 1);
  for (WorkbookSheet& s : database) {
    if (&s == target) {
      sources.push_back(ownRows(sheetName));
      if (reusing) sources.back().sameAs = &sameAs;
    } else if (s.live) {
      sources.push_back(ownRows(s.content.name));
    } else {
      sources.push_back(SourceOf(s.content));
      sources.back().unchangedRows = SIZE_MAX;  // changed only where the composer is reset
    }
  }
  if (!target) sources.push_back(ownRows(sheetName));

  // Whatever the build gives, the rows before the clear are done with.
  struct EndMatching {
    CSpreadSheet* self;
    ~EndMatching() {
      self->matching = false;
      self->previousRows.clear();
      self->sameAs.clear();
    }
  } endMatching{this};
  try {
    stream = composer.Build(sources);
    composedRows = rows.size();
  } catch (const SpreadSheetError& e) {
    workText = e.what();  // the content cannot be written: a failed statement, not a failed file
    lastError = workText + "\n";
    return false;
  }
  return true;
}

bool CSpreadSheet::WriteSheet() {
  std::string stream;
  if (!ComposeStream(stream)) return false;
  const CompoundFile file(stream);
  stream = std::string();
  // A file that cannot be written throws, and the old file stays as it was; what the store
  // knew of it no longer counts.
  identity.reset();
  ReplaceFileAtomically(fileName, file.bytes());
  AfterWrite(file.bytes());
  return true;
}

void CSpreadSheet::WorkbookWritten(std::string_view bytes) { AfterWrite(bytes); }

void CSpreadSheet::AfterWrite(std::string_view bytes) {
  WorkbookSheet* target = FindSheet(sheetName);
  bool otherLive = false;
  for (const WorkbookSheet& s : database)
    if (s.live && &s != target) otherLive = true;

  if (!target) {
    database.push_back({});
    target = &database.back();
  }
  target->content.name = sheetName;
  if (!target->live) {
    if (!otherLive) {
      // The first write of this store's own sheet.
      target->live = true;
      target->content.cells = {};
      target->content.columns = 0;
    } else {
      // A second sheet written by this store (the backup copy): keep what was written.
      composer.Forget();  // a sheet's content changed beside the rows of this store
      SheetCells& copy = target->content;
      copy.columns = fieldNames.size();
      copy.cells.assign(rows.size() * copy.columns, std::string());
      std::vector<std::string_view> values;
      for (size_t r = 0; r < rows.size(); ++r) {
        values.clear();
        if (r == 0) {
          values.assign(fieldNames.begin(), fieldNames.end());
        } else {
          SplitRow(r, values);
        }
        for (size_t c = 0; c < values.size() && c < copy.columns; ++c) {
          copy.cells[r * copy.columns + c] = values[c];
        }
      }
    }
  }
  if (!sheetExisted) {
    totalColumns = static_cast<int16_t>(fieldNames.size());
    sheetExisted = true;
  }
  batchMode = false;
  dirty = false;
  identity = sheet::IdentifyWrittenFile(fileName, bytes);
}

}  // namespace vantrel
