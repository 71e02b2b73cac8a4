#pragma once
// Inside the workbook writer: the cells of the sheets to write, collected as indices into the
// shared string table, and the BIFF8 stream written from them (biff_writer.cpp). Collecting
// checks the limits and the texts; writing only encodes. Content the file cannot hold is a
// returned Failure; only a failed allocation throws.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "base/utf8.h"
#include "sheet/xls_workbook.h"

namespace vantrel::biff {

// FreeXL refuses workbooks with more unique strings than this; what we write must read back.
inline constexpr size_t kMaxUniqueStrings = 1048576;
inline constexpr size_t kRowsPerBlock = 32;

// The failure "Cannot write the workbook: <message>": content the file cannot hold.
Failure CannotWrite(const std::string& message);

struct UniqueString {
  std::string_view text;
  size_t hash;
  utf8::Info info;
};

// The shared string table under construction: texts in order of first use.
class StringTable {
 public:
  static constexpr uint32_t kInvalid = UINT32_MAX;

  StringTable() : slots_(1024, 0) {}

  // Index of the text, or kInvalid when it is not valid UTF-8.
  uint32_t Intern(std::string_view text);

  const std::vector<UniqueString>& Strings() const { return strings_; }

 private:
  void Place(uint32_t slotValue);
  void Grow();

  std::deque<std::string> texts_;  // the texts strings_ view (a deque never moves them)
  std::vector<UniqueString> strings_;
  std::vector<uint32_t> slots_;  // string index + 1, 0 for a free slot
};

struct CellRef {
  uint16_t column;
  uint32_t sst;
};

// The cells of one sheet, row by row, as string table indices.
struct CollectedSheet {
  std::vector<size_t> rowStart;  // cells of row r: [rowStart[r], rowStart[r + 1])
  std::vector<CellRef> cells;
  size_t firstRow = 0, endRow = 0, firstColumn = 0, endColumn = 0;  // used range, half-open
  size_t minRow = SIZE_MAX, maxRow = 0, minColumn = SIZE_MAX, maxColumn = 0;  // of the cells
  // The blocks of 32 rows as the last write encoded them (ROW records, cells, DBCELL), one
  // after the other: block b ends at blockEnd[b] and has its DBCELL at dbCellAt[b]. The first
  // `keptBlocks` still hold exactly the rows of those blocks now and are written again as they
  // are; the others are encoded anew. Blocks start at `blocksFirstRow`.
  std::string blockBytes;
  std::vector<size_t> blockEnd, dbCellAt;
  size_t keptBlocks = 0;
  size_t blocksFirstRow = SIZE_MAX;

  size_t RowCount() const { return rowStart.empty() ? 0 : rowStart.size() - 1; }
};

// Adds the rows of the sheet from row `from` on (the rows before are in `out` already).
Failure CollectRows(const SheetSource& sheet, StringTable& table, CollectedSheet& out, size_t from);

// The rows of the sheet anew, taking the cells of rows the same as rows of `before` from there
// (sheet.sameAs) and collecting the others, into `out` (not `before`).
Failure CollectReusing(const SheetSource& sheet, StringTable& table, CollectedSheet& before,
                       CollectedSheet& out);

// Fails for a sheet name Excel does not accept, or two sheets of the same name.
Failure CheckSheetNames(std::span<const SheetSource> sheets);

// The stream of the sheets, their cells collected, in `stream`; keeps the encoded blocks in
// `collected`.
Failure WriteStream(std::span<const SheetSource> sheets, std::vector<CollectedSheet>& collected,
                    const StringTable& table, std::string& stream);

}  // namespace vantrel::biff
