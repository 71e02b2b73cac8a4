#pragma once
// Inside the spreadsheet store: ReadWorkbook's reader process, open to tests that stand a
// crashing, hanging or babbling program in for the helper.

#include <chrono>
#include <cstdint>
#include <string>

#include "sheet/xls_workbook.h"

namespace vantrel::sheet {

// vantrel-xls-reader beside the running program, else in the installed helpers' folder
// (<bin>/../libexec/vantrel); for programs of the build tree, the one built with them.
std::string ReaderHelperPath();

// How long the helper may take on a file of that size.
std::chrono::milliseconds ReaderTimeout(uintmax_t fileBytes);

// ReadWorkbook with the given helper and time limit: the helper is killed at the limit, and
// its crash, kill, failure or an incomplete answer make the file unreadable (SpreadSheetError
// naming it).
WorkbookContent ReadWorkbookIsolated(const std::string& path, const std::string& helper,
                                     std::chrono::milliseconds timeout);

}  // namespace vantrel::sheet
