#pragma once
// Inside the spreadsheet store: reading a workbook in the program itself, without the reader
// helper, when the file holds only what this reader knows to the last byte: the daily workbook
// as the store writes it, and copies of it saved by other spreadsheet programs (text cells,
// blank cells, formatting and view records). Anything else, and anything inconsistent, is
// declined and goes to the reader helper, whose answer (the sheets, or why the file cannot be
// read) stands as before.

#include <cstddef>
#include <string_view>

#include "sheet/xls_workbook.h"

namespace vantrel::sheet {

// Files above this size are read by the helper only.
inline constexpr size_t kDirectReadMaxBytes = size_t{128} << 20;

// Reads every worksheet from the bytes of an .xls file into `content` (exists set), as the
// helper would read them. False, `content` unspecified, when the file holds anything this reader
// does not know or anything that does not add up (a damaged file among them): the caller asks
// the helper. Every read is bounded by the bytes given; what it allocates is bounded by them too.
bool ReadKnownWorkbook(std::string_view file, WorkbookContent& content);

}  // namespace vantrel::sheet
