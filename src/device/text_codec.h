#pragma once
// Texts from the instrument are code page 1251 bytes; inside the program text is UTF-8.

#include <string>
#include <string_view>

namespace vantrel {

std::string Cp1251ToUtf8(std::string_view bytes);
// Characters that code page 1251 lacks become '?'.
std::string Utf8ToCp1251(std::string_view utf8);
bool IsValidUtf8(std::string_view text);
// Number of characters (code points) of a UTF-8 text.
size_t Utf8Length(std::string_view text);
// The first n characters of a UTF-8 text.
std::string Utf8Prefix(std::string_view text, size_t n);
// A text from the instrument made safe to show on a terminal: control characters (C0, DEL and
// C1, escape among them) become U+FFFD; everything else stays.
std::string DisplayText(std::string_view utf8);

}  // namespace vantrel
