// The import's reading of a text journal on any file content: the record parser gives fields
// that put the line back together exactly, and the whole journal reads without a crash, each
// line an entry or a problem with its line number.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "history/history_import.h"

namespace {

const std::string& JournalPath() {
  static const std::string path = (std::filesystem::temp_directory_path() /
                                   ("vantrel-fuzz-journal-" + std::to_string(getpid()) + ".txt"))
                                      .string();
  return path;
}

bool OnlySpaces(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto f = vantrel::history::ParseJournalRecord(text)) {
    // The fields and the separators between them are the whole line.
    const size_t gap = text.size() - f->place.size() - f->product.size() - f->time.size() -
                       f->modeName.size() - f->par1.size() - f->par2.size() - f->temp1.size() - 2 -
                       2 - 4 - 4 - 4 - 3;
    std::string line;
    line.append(f->place).append("  ").append(f->product).append("  ").append(f->time);
    line.append("    ").append(f->modeName).append("    ").append(f->par1);
    line.append(gap, ' ').append(f->par2).append("    ").append(f->temp1).append("   ");
    if (line != text || gap == 0 || f->time.size() != 14 || f->modeName.empty() ||
        f->par1.empty() || f->par2.empty() || f->temp1.empty() || OnlySpaces(f->temp1))
      std::abort();
  }

  FILE* out = std::fopen(JournalPath().c_str(), "wb");
  if (!out) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, out) != size) std::abort();
  std::fclose(out);
  const vantrel::history::FileRows rows = vantrel::history::ReadJournalRows(JournalPath());
  for (const auto& p : rows.problems)
    if (p.row < 1 || p.file != JournalPath()) std::abort();
  for (const auto& e : rows.entries)
    if (e.importRow < 1) std::abort();
  std::remove(JournalPath().c_str());
  return 0;
}
