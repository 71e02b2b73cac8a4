#pragma once
// Trimming a text of the characters around it: spaces, the line ends a file leaves, or every
// ASCII white space, as the caller says.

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

}  // namespace vantrel
