#pragma once
// RFC 4180 quoting of one CSV cell, shared by every CSV the program writes.

#include <string>
#include <string_view>

namespace vantrel {

// The cell as it is, or, when it holds a comma, a quote or a line end, in quotes with its quotes
// doubled.
std::string CsvQuoted(std::string_view cell);

}  // namespace vantrel

namespace vantrel {

// A cell for a CSV file a spreadsheet will open: control characters as spaces, a text that a
// spreadsheet would take for a formula (it starts with = + - @, a tab or a carriage return and
// is no number) with a leading apostrophe, then quoted as above.
std::string CsvGuardedCell(std::string_view cell);
// Cells through CsvGuardedCell, joined by commas, with "\n" at the end.
template <class Cells>
std::string CsvGuardedLine(const Cells& cells) {
  std::string line;
  bool first = true;
  for (const auto& cell : cells) {
    if (!first) line += ',';
    first = false;
    line += CsvGuardedCell(cell);
  }
  return line + "\n";
}

}  // namespace vantrel
