// Reading a workbook file with FreeXL in-process, as the reader helper does, and sending the
// result through the helper's answer: a damaged or hostile .xls must give an unreadable-file
// error or sheets that come back from the answer unchanged, never a crash or a leak of ours.
// (The program itself reads through the helper process; FreeXL's own faults end only that.)
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "sheet/xls_parse.h"

namespace {

const std::string& WorkbookPath() {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("vantrel-fuzz-" + std::to_string(getpid()) + ".xls"))
                                      .string();
  return path;
}

std::string Answer(const vantrel::WorkbookContent& content) {
  char* buf = nullptr;
  size_t size = 0;
  std::FILE* f = ::open_memstream(&buf, &size);
  if (!f || !vantrel::sheet::WriteAnswer(f, content)) std::abort();
  std::fclose(f);
  std::string bytes(buf, size);
  std::free(buf);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(WorkbookPath().c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  try {
    const vantrel::WorkbookContent content = vantrel::sheet::ParseWorkbook(WorkbookPath());
    vantrel::sheet::ReaderAnswer answer;
    if (!vantrel::sheet::DecodeAnswer(Answer(content), answer) || !answer.readable ||
        answer.content.exists != content.exists ||
        answer.content.sheets.size() != content.sheets.size()) {
      std::abort();
    }
    for (size_t s = 0; s < content.sheets.size(); ++s) {
      const vantrel::SheetCells& a = content.sheets[s];
      const vantrel::SheetCells& b = answer.content.sheets[s];
      if (a.name != b.name || a.columns != b.columns || a.cells != b.cells) std::abort();
    }
  } catch (const vantrel::SpreadSheetError&) {
  }
  // The program's side of the answer: any bytes are decoded or refused, never a crash.
  vantrel::sheet::ReaderAnswer any;
  vantrel::sheet::DecodeAnswer({reinterpret_cast<const char*>(data), size}, any);
  std::remove(WorkbookPath().c_str());
  return 0;
}
