#pragma once
// Inside the spreadsheet store: ReadWorkbook's reader process, open to tests that stand a
// crashing, hanging or babbling program in for the helper.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "sheet/xls_workbook.h"

namespace vantrel::sheet {

// vantrel-xls-reader beside the running program, else in the installed helpers' folder
// (<bin>/../libexec/vantrel); for programs of the build tree, the one built with them.
std::string ReaderHelperPath();

// How long the helper may take on a file of that size.
std::chrono::milliseconds ReaderTimeout(uintmax_t fileBytes);

// How much of an answer the program takes from the helper for a file of that size: the
// workbook's texts and their lengths, with room for texts the file shares between many cells.
size_t ReaderAnswerLimit(uintmax_t fileBytes);

// ReadWorkbook with the given helper and time limit: the helper is killed at the limit, and
// its crash, kill, failure or an incomplete answer make the file unreadable (SpreadSheetError
// naming it). An answer longer than answerLimit (by default ReaderAnswerLimit of the file's
// size) is not taken: the helper is killed and the file is unreadable.
WorkbookContent ReadWorkbookIsolated(const std::string& path, const std::string& helper,
                                     std::chrono::milliseconds timeout, size_t answerLimit = 0);

}  // namespace vantrel::sheet
