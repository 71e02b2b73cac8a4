#pragma once
// The one exception of the spreadsheet store: a workbook file that cannot be read, created or
// replaced. Content problems (limits, a duplicate sheet) are reported as false results instead.

#include <stdexcept>
#include <string>

namespace vantrel {

class SpreadSheetError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace vantrel
