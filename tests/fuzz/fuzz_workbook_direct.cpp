// The in-process workbook reader on any bytes: it declines them or reads them, and what it reads
// is exactly what FreeXL (the reader helper's parser) reads from the same file. It never reads a
// file FreeXL refuses.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "sheet/xls_direct.h"
#include "sheet/xls_parse.h"

namespace {

const std::string& WorkbookPath() {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("vantrel-fuzz-direct-" + std::to_string(getpid()) + ".xls"))
                                      .string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vantrel::WorkbookContent direct;
  if (!vantrel::sheet::ReadKnownWorkbook({reinterpret_cast<const char*>(data), size}, direct))
    return 0;
  FILE* f = std::fopen(WorkbookPath().c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  vantrel::WorkbookContent helper;
  try {
    helper = vantrel::sheet::ParseWorkbook(WorkbookPath());
  } catch (const vantrel::SpreadSheetError&) {
    std::abort();  // read in-process, refused by the helper
  }
  std::remove(WorkbookPath().c_str());
  if (!helper.exists || helper.sheets.size() != direct.sheets.size()) std::abort();
  for (size_t s = 0; s < direct.sheets.size(); ++s) {
    const vantrel::SheetCells& a = direct.sheets[s];
    const vantrel::SheetCells& b = helper.sheets[s];
    if (a.name != b.name || a.columns != b.columns || a.cells != b.cells) std::abort();
  }
  return 0;
}
