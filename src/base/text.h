#pragma once
// Trimming a text of the characters around it: spaces, the line ends a file leaves, or every
// ASCII white space, as the caller says.

#include <string>
#include <string_view>

namespace vantrel {

inline constexpr std::string_view kAsciiWhiteSpace = " \t\n\v\f\r";

// The text without any of `chars` at its start and its end.
constexpr std::string_view Trim(std::string_view text, std::string_view chars = " ") {
  const size_t first = text.find_first_not_of(chars);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(chars) - first + 1);
}
// The text without any of `chars` at its end.
constexpr std::string_view TrimEnd(std::string_view text, std::string_view chars = " ") {
  const size_t last = text.find_last_not_of(chars);
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

// One trim per character set the program uses.
// Spaces around a typed or stored name.
inline std::string TrimmedSpaces(std::string_view text) { return std::string(Trim(text)); }
// Spaces and the carriage return a CRLF file leaves around a field of its lines.
inline std::string TrimmedSpacesAndCr(std::string_view text) {
  return std::string(Trim(text, " \r"));
}
// Every ASCII white space around a cell or a time text.
constexpr std::string_view TrimWhiteSpace(std::string_view text) {
  return Trim(text, kAsciiWhiteSpace);
}
// The line ends and spaces a library's message ends with.
inline std::string TrimmedMessage(std::string_view text) {
  return std::string(TrimEnd(text, "\n\r "));
}

}  // namespace vantrel
