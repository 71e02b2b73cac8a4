// The place and product list-file reader on any file content (UTF-8 or CP1251 lines, any line
// ends): every entry it gives is valid UTF-8 without a line feed.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "journal/entry_lists.h"

namespace {

bool IsUtf8(const std::string& s) {
  size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

const std::string& ListPath() {
  static const std::string path =
      (std::filesystem::temp_directory_path() / ("vantrel-fuzz-list-" + std::to_string(getpid())))
          .string();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FILE* f = std::fopen(ListPath().c_str(), "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  for (const std::string& entry : vantrel::ReadListFile(ListPath()).entries) {
    if (entry.find('\n') != std::string::npos || !IsUtf8(entry)) std::abort();
  }
  std::remove(ListPath().c_str());
  return 0;
}
