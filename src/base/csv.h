#pragma once
// The one CSV writer of the program: RFC 4180 quoting, and the guard every cell of a CSV meant
// for a spreadsheet gets (control characters cleaned, formula-like text made plain text).

#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

// The cell as it is, or, when it holds a comma, a quote or a line end, in quotes with its quotes
// doubled.
std::string CsvQuoted(std::string_view cell);

// A number as a spreadsheet reads one, spaces around it allowed: sign, digits, decimals,
// exponent.
bool IsNumberCell(std::string_view cell);

// A cell of a CSV the operator opens in a spreadsheet: control characters (from the instrument,
// an imported file, the history) become U+FFFD; a text that a spreadsheet would take for a
// formula (it starts with = + - @, a tab or a carriage return and is no number; "---", the
// stored results' empty entry, stays as it is) gets a leading apostrophe; then quoted.
std::string CsvCell(std::string_view raw);

// Guarded cells joined by commas, with the line feed.
std::string CsvLine(std::span<const std::string> cells);
inline std::string CsvLine(const std::vector<std::string>& cells) {
  return CsvLine(std::span<const std::string>(cells));
}

// As CsvLine, with the cells at `textColumns` always in quotes: texts that look like numbers
// but are not (a serial number "04173"), which a spreadsheet that takes quoted fields as text
// (LibreOffice's "Format quoted field as text") keeps with their leading zeros.
std::string CsvLine(std::span<const std::string> cells, std::span<const size_t> textColumns);

// The line with one more guarded cell at its end, before its line end.
std::string CsvWithCell(std::string_view line, std::string_view cell);

}  // namespace vantrel
