#pragma once
// Inside the spreadsheet store: reading a workbook in the program itself, without the reader
// helper, when the file holds only what this reader knows to the last byte: the daily workbook
// as the store writes it, and copies of it saved by other spreadsheet programs (text cells,
// blank cells, formatting and view records). Anything else, and anything inconsistent, is
// declined and goes to the reader helper, whose answer (the sheets, or why the file cannot be
// read) stands as before.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sheet/xls_workbook.h"

namespace vantrel::sheet {

// Files above this size are read by the helper only.
inline constexpr size_t kDirectReadMaxBytes = size_t{128} << 20;

// Reads every worksheet from the bytes of an .xls file into `content` (exists set), as the
// helper would read them. False, `content` unspecified, when the file holds anything this reader
// does not know or anything that does not add up (a damaged file among them): the caller asks
// the helper. Every read is bounded by the bytes given; what it allocates is bounded by them too.
bool ReadKnownWorkbook(std::string_view file, WorkbookContent& content);

// A workbook as the direct reader finds it: every text once, and each cell the index of its
// text (kNoText for an empty cell). What ReadKnownWorkbook makes of it is Expand's.
inline constexpr uint32_t kNoText = UINT32_MAX;
struct IndexedSheet {
  std::string name;
  size_t columns = 0;
  std::vector<uint32_t> cells;  // row-major, `columns` a row

  size_t RowCount() const { return columns == 0 ? 0 : cells.size() / columns; }
};
struct IndexedWorkbook {
  std::vector<std::string> texts;  // none empty
  std::vector<IndexedSheet> sheets;
};

// ReadKnownWorkbook into the indexed form; false as there.
bool ReadKnownWorkbook(std::string_view file, IndexedWorkbook& book);
// The sheet with each cell's text in place.
SheetCells Expand(const IndexedWorkbook& book, const IndexedSheet& sheet);

// For the store: the workbook at `path` into `book` when the direct reader knows the file
// (true), else read as ReadWorkbook reads it into `content` (false). Throws as ReadWorkbook.
bool ReadWorkbookIndexed(const std::string& path, IndexedWorkbook& book, WorkbookContent& content);

}  // namespace vantrel::sheet
