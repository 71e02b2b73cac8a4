#pragma once
// Inside the sheet store: how a row is held in memory (its values quoted and joined by the
// row separator) and how sheet names compare.

#include <algorithm>
#include <string>
#include <string_view>

namespace vantrel::sheet {

inline constexpr const char* kSeparator = ",;.?";
inline constexpr std::string_view kQuoteSeparatorQuote = "\",;.?\"";
inline constexpr const char* kErrNoHeader = "No header row. Add header row first\n";

// Sheet names compare as Excel compares them: without regard to (ASCII) letter case.
inline bool SameSheetName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto up = [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; };
           return up(x) == up(y);
         });
}

// Appends the values as one row text: each quoted, joined by the separator.
template <typename Values>
void AppendEncoded(std::string& out, const Values& values) {
  size_t size = out.size();
  for (const auto& v : values) size += v.size() + 2 + 4;
  out.reserve(size);
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += kSeparator;
    out += '"';
    out += values[i];
    out += '"';
  }
}

}  // namespace vantrel::sheet
