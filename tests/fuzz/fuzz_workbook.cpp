// Opening a workbook file through the store and reading every row: a damaged or hostile .xls
// must give a SpreadSheetError or rows, never a crash or a leak.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "sheet/c_spread_sheet.h"

namespace {

const std::string& WorkbookPath() {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("vantrel-fuzz-" + std::to_string(getpid()) + ".xls"))
                                      .string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(WorkbookPath().c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  try {
    // No backup sheet: opening must not write the file.
    vantrel::CSpreadSheet sheet(WorkbookPath(), "Octane_sheet", false);
    std::vector<std::string> values;
    for (int32_t n = 0; n < sheet.RowCount() && sheet.FetchRow(values, 0); ++n) {
    }
  } catch (const vantrel::SpreadSheetError&) {
  }
  std::remove(WorkbookPath().c_str());
  return 0;
}
