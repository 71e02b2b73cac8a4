#pragma once
// Inside the sheet store: how a row is held in memory (its values quoted and joined by the
// row separator) and how sheet names compare.

#include <algorithm>
#include <cstring>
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
  constexpr size_t kSeparatorSize = std::char_traits<char>::length(kSeparator);
  if (values.size() == 0) return;
  size_t size = (values.size() - 1) * kSeparatorSize + 2 * values.size();
  for (const auto& v : values) size += v.size();
  size_t at = out.size();
  out.resize(at + size);
  char* p = out.data();
  for (size_t i = 0; i < values.size(); ++i) {
    if (i > 0) {
      std::memcpy(p + at, kSeparator, kSeparatorSize);
      at += kSeparatorSize;
    }
    p[at++] = '"';
    std::copy_n(values[i].data(), values[i].size(), p + at);
    at += values[i].size();
    p[at++] = '"';
  }
}

}  // namespace vantrel::sheet
