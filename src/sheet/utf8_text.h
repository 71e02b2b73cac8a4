#pragma once
// UTF-8 checks and conversions for the workbook writer. Text inside the program is UTF-8; the
// workbook holds Latin-1 ("compressed") or UTF-16LE strings whose lengths count UTF-16 units.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::sheet {

struct Utf8Info {
  bool valid = false;     // well-formed UTF-8 without U+0000
  bool latin1 = false;    // every character is at most U+00FF (fits a compressed string)
  size_t characters = 0;  // code points
  size_t utf16Units = 0;  // UTF-16 units (characters above U+FFFF take two)
};

Utf8Info InspectUtf8(std::string_view text);

// Appends the text as Latin-1 bytes; only for text whose Inspect result says latin1.
void AppendLatin1(std::string& out, std::string_view text);
// Appends the text as UTF-16LE; only for valid text.
void AppendUtf16Le(std::string& out, std::string_view text);

}  // namespace vantrel::sheet
