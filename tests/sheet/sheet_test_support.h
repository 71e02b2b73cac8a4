#pragma once
// Helpers of the spreadsheet tests: realistic result rows and the independent reader
// (python3-xlrd) that checks a workbook cell by cell. The scratch folder and the file bytes
// come from test_files.h.

#include <string>
#include <vector>

#include "test_files.h"

namespace vantrel::test {

// The 23 column names of the results journal.
const std::vector<std::string>& ResultColumns();
// A results row as the journal writes it: place, product, time, mode and a few values; the
// other columns empty. Varies with n.
std::vector<std::string> ResultRow(size_t n);

struct ExpectedSheet {
  std::string name;
  std::vector<std::vector<std::string>> rows;
};

// Runs /usr/bin/python3 with xlrd on the workbook: the sheets, in order, must hold exactly
// these texts (trailing empty cells and rows aside), every cell a text cell, and xlrd must not
// complain. Returns an empty string on success, else what went wrong.
std::string XlrdMismatch(const std::string& xlsPath, const std::vector<ExpectedSheet>& sheets);

}  // namespace vantrel::test
