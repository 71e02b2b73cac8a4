// Collecting the cells of the sheets to write: each text interned in the shared string table,
// each row checked against the limits of a sheet and a cell before anything is encoded.

#include "sheet/biff_cells.h"

#include <algorithm>
#include <functional>

namespace vantrel::biff {
namespace {

using utf8::Inspect;
using Utf8Info = utf8::Info;

std::string ColumnName(size_t column) {
  std::string name;
  if (column >= 26) name.push_back(static_cast<char>('A' + column / 26 - 1));
  name.push_back(static_cast<char>('A' + column % 26));
  return name;
}

std::string Where(std::string_view sheet, size_t row, size_t column) {
  return "sheet \"" + std::string(sheet) + "\", cell " + ColumnName(column) +
         std::to_string(row + 1);
}

}  // namespace

Failure CannotWrite(const std::string& message) {
  return Failure::Of(Failure::Kind::kFile, "Cannot write the workbook: " + message);
}

uint32_t StringTable::Intern(std::string_view text) {
  const size_t hash = std::hash<std::string_view>{}(text);
  size_t mask = slots_.size() - 1;
  for (size_t s = hash & mask;; s = (s + 1) & mask) {
    const uint32_t slot = slots_[s];
    if (slot == 0) break;
    const UniqueString& u = strings_[slot - 1];
    if (u.hash == hash && u.text == text) return slot - 1;
  }
  const Utf8Info info = Inspect(text);
  if (!info.valid) return kInvalid;
  // Kept with the table: a composer's table outlives the sources it was made of.
  const std::string& kept = texts_.emplace_back(text);
  strings_.push_back({kept, hash, info});
  if (strings_.size() * 2 > slots_.size()) {
    Grow();
  } else {
    Place(static_cast<uint32_t>(strings_.size()));
  }
  return static_cast<uint32_t>(strings_.size() - 1);
}

void StringTable::Place(uint32_t slotValue) {
  const size_t mask = slots_.size() - 1;
  size_t s = strings_[slotValue - 1].hash & mask;
  while (slots_[s] != 0) s = (s + 1) & mask;
  slots_[s] = slotValue;
}

void StringTable::Grow() {
  slots_.assign(slots_.size() * 4, 0);
  for (uint32_t i = 1; i <= strings_.size(); ++i) Place(i);
}

namespace {

Failure CheckRowCount(const SheetSource& sheet) {
  if (sheet.rowCount > kXlsMaxRows) {
    return CannotWrite("sheet \"" + std::string(sheet.name) + "\" has " +
                       std::to_string(sheet.rowCount) + " rows; a sheet holds at most " +
                       std::to_string(kXlsMaxRows));
  }
  return {};
}

// Adds the cells of row r of the sheet to `out` (its rowStart entry made by the caller).
Failure CollectRow(const SheetSource& sheet, size_t r, StringTable& table, CollectedSheet& out,
                   std::vector<std::string_view>& row) {
  const size_t maxChars = std::min(sheet.maxCellChars, kXlsMaxKeptCellChars);
  row.clear();
  sheet.getRow(r, row);
  if (row.size() > kXlsMaxColumns) {
    return CannotWrite("row " + std::to_string(r + 1) + " of sheet \"" + std::string(sheet.name) +
                       "\" has " + std::to_string(row.size()) + " values; a sheet holds at most " +
                       std::to_string(kXlsMaxColumns) + " columns");
  }
  for (size_t c = 0; c < row.size(); ++c) {
    // An empty text is an empty cell: readers refuse zero-length strings.
    if (row[c].empty()) continue;
    const uint32_t sst = table.Intern(row[c]);
    if (sst == StringTable::kInvalid) {
      return CannotWrite(Where(sheet.name, r, c) + " is not valid UTF-8 text");
    }
    const size_t chars = table.Strings()[sst].info.characters;
    if (chars > maxChars) {
      return CannotWrite(Where(sheet.name, r, c) + " has " + std::to_string(chars) +
                         " characters; a cell holds at most " + std::to_string(maxChars));
    }
    out.cells.push_back({static_cast<uint16_t>(c), sst});
    out.minRow = std::min(out.minRow, r);
    out.maxRow = r;
    out.minColumn = std::min(out.minColumn, c);
    out.maxColumn = std::max(out.maxColumn, c);
  }
  return {};
}

void SetUsedRange(CollectedSheet& out) {
  out.rowStart.push_back(out.cells.size());
  if (!out.cells.empty()) {
    out.firstRow = out.minRow;
    out.endRow = out.maxRow + 1;
    out.firstColumn = out.minColumn;
    out.endColumn = out.maxColumn + 1;
  }
}

}  // namespace

// Adds the rows of the sheet from row `from` on (the rows before are in `out` already).
Failure CollectRows(const SheetSource& sheet, StringTable& table, CollectedSheet& out,
                    size_t from) {
  if (Failure f = CheckRowCount(sheet); f.failed()) return f;
  if (!out.rowStart.empty()) out.rowStart.pop_back();  // the end of the last row
  out.rowStart.reserve(sheet.rowCount + 1);
  std::vector<std::string_view> row;
  for (size_t r = from; r < sheet.rowCount; ++r) {
    out.rowStart.push_back(out.cells.size());
    if (Failure f = CollectRow(sheet, r, table, out, row); f.failed()) return f;
  }
  SetUsedRange(out);
  // Blocks wholly before the first row collected now keep their bytes.
  if (out.blocksFirstRow != out.firstRow || from < out.firstRow) {
    out.keptBlocks = 0;
  } else {
    out.keptBlocks = std::min(out.keptBlocks, (from - out.firstRow) / kRowsPerBlock);
  }
  return {};
}

// The rows of the sheet anew, taking the cells of rows the same as rows of `before` from there
// (sheet.sameAs) and collecting the others.
Failure CollectReusing(const SheetSource& sheet, StringTable& table, CollectedSheet& before,
                       CollectedSheet& out) {
  if (Failure f = CheckRowCount(sheet); f.failed()) return f;
  out = CollectedSheet();
  out.rowStart.reserve(sheet.rowCount + 1);
  out.cells.reserve(before.cells.size() + 64);
  std::vector<std::string_view> row;
  const std::vector<size_t>& same = *sheet.sameAs;
  for (size_t r = 0; r < sheet.rowCount; ++r) {
    out.rowStart.push_back(out.cells.size());
    const size_t o = r < same.size() ? same[r] : SheetSource::kNewRow;
    if (o >= before.RowCount()) {
      if (Failure f = CollectRow(sheet, r, table, out, row); f.failed()) return f;
      continue;
    }
    const size_t from = before.rowStart[o], to = before.rowStart[o + 1];
    if (from == to) continue;
    out.cells.insert(out.cells.end(), before.cells.begin() + static_cast<ptrdiff_t>(from),
                     before.cells.begin() + static_cast<ptrdiff_t>(to));
    out.minRow = std::min(out.minRow, r);
    out.maxRow = r;
    out.minColumn = std::min<size_t>(out.minColumn, before.cells[from].column);
    out.maxColumn = std::max<size_t>(out.maxColumn, before.cells[to - 1].column);
  }
  SetUsedRange(out);
  // The encoded blocks of the last write count while every row of them is the row at the same
  // place then (its cells taken over as they were), in whole blocks of both.
  if (before.blocksFirstRow == out.firstRow) {
    size_t kept = 0;
    for (; kept < before.keptBlocks; ++kept) {
      const size_t from = out.firstRow + kept * kRowsPerBlock, to = from + kRowsPerBlock;
      if (to > sheet.rowCount || to > before.RowCount() || to > same.size()) break;
      size_t r = from;
      while (r < to && same[r] == r) ++r;
      if (r < to) break;
    }
    out.blockBytes = std::move(before.blockBytes);
    out.blockEnd = std::move(before.blockEnd);
    out.dbCellAt = std::move(before.dbCellAt);
    out.blocksFirstRow = before.blocksFirstRow;
    out.keptBlocks = kept;
  }
  return {};
}

namespace {

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}
}  // namespace

Failure CheckSheetNames(std::span<const SheetSource> sheets) {
  for (size_t i = 0; i < sheets.size(); ++i) {
    const std::string_view name = sheets[i].name;
    const Utf8Info info = Inspect(name);
    const std::string quoted = "\"" + std::string(name) + "\"";
    if (!info.valid) return CannotWrite("the sheet name " + quoted + " is not valid UTF-8 text");
    if (info.characters == 0 || info.characters > kXlsMaxSheetNameChars) {
      return CannotWrite("the sheet name " + quoted + " must have 1 to " +
                         std::to_string(kXlsMaxSheetNameChars) + " characters");
    }
    if (name.find_first_of(":\\/?*[]") != std::string_view::npos || name.front() == '\'' ||
        name.back() == '\'') {
      return CannotWrite("the sheet name " + quoted +
                         " may not contain : \\ / ? * [ ] nor begin or end with an apostrophe");
    }
    for (size_t k = 0; k < i; ++k) {
      if (SameNameIgnoringCase(sheets[k].name, name))
        return CannotWrite("two sheets are named " + quoted);
    }
  }
  return {};
}
}  // namespace vantrel::biff
