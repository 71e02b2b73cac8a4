#pragma once
// Texts from the instrument are code page 1251 bytes; inside the program text is UTF-8.

#include <string>
#include <string_view>

#include "base/utf8.h"

namespace vantrel {

std::string Cp1251ToUtf8(std::string_view bytes);
// Characters that code page 1251 lacks become '?'.
std::string Utf8ToCp1251(std::string_view utf8);
// The UTF-8 helpers of base/utf8.h under the names the device layer has always used.
inline bool IsValidUtf8(std::string_view text) { return utf8::IsValid(text); }
// Number of characters (code points) of a UTF-8 text.
inline size_t Utf8Length(std::string_view text) { return utf8::Length(text); }
// The first n characters of a UTF-8 text.
inline std::string Utf8Prefix(std::string_view text, size_t n) { return utf8::Prefix(text, n); }
// A text from the instrument made safe to show on a terminal: control characters (C0, DEL and
// C1, escape among them) become U+FFFD; everything else stays.
std::string DisplayText(std::string_view utf8);

}  // namespace vantrel
