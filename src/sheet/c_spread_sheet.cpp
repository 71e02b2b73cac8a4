#include "sheet/c_spread_sheet.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "base/printf_text.h"
#include "base/utf8.h"
#include "sheet/c_spread_sheet_rows.h"

namespace vantrel {
namespace {

using sheet::AppendEncoded;
using sheet::kErrNoHeader;
using sheet::kQuoteSeparatorQuote;
using sheet::kSeparator;

constexpr const char* kBackupSheet = "CSpreadSheetBackup";

constexpr const char* kErrDuplicate = "Duplicate header row field:%s\n";
constexpr const char* kErrAddingHeaders = "Problems with adding headers\n";
constexpr const char* kErrFewerColumns =
    "Number of columns in new header row cannot be less than the number of columns in previous "
    "header row";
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

bool EndsWithXls(const std::string& name) {
  if (name.size() < 4) return false;
  std::string tail = name.substr(name.size() - 4);
  for (char& c : tail) c = static_cast<char>((c >= 'A' && c <= 'Z') ? c + 32 : c);
  return tail == ".xls";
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

}  // namespace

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
}

CSpreadSheet::~CSpreadSheet() { Remember(); }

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
  const std::string_view sep = kSeparator;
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

}  // namespace vantrel
