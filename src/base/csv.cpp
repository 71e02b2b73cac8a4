/*
 * Builds CSV text from raw cells. Each cell is cleaned of control characters, given an apostrophe
 * if it could start a formula, and quoted last; the line functions join the results. Quoting has
 * to come last, since its opening quote would hide the first character from the formula check.
 */
#include "base/csv.h"

#include <algorithm>

#include "base/text.h"
#include "base/utf8.h"

namespace vantrel {

std::string CsvQuoted(std::string_view cell) {
  if (cell.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(cell);
  std::string out = "\"";
  for (char c : cell) {
    if (c == '"') out += '"';
    out += c;
  }
  return out + "\"";
}

bool IsNumberCell(std::string_view cell) {
  const std::string_view t = Trim(cell);
  size_t i = 0;
  auto digits = [&] {
    const size_t start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    return i > start;
  };
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
  bool any = digits();
  if (i < t.size() && t[i] == '.') {
    ++i;
    // digits() comes first so that i moves past the decimals; with any first, "1.5" would stop at
    // the 5 and be refused. "5." and ".5" count, a lone "." does not.
    any = digits() || any;
  }
  if (!any) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == t.size();
}

std::string CsvCell(std::string_view raw) {
  // Cleaned first: a tab or a carriage return at the start is then U+FFFD, no formula start.
  std::string cell = utf8::ReplaceControls(raw);
  // "-5" stays bare, while "-5+A1" becomes "'-5+A1".
  if (!cell.empty() && std::string_view("=+-@\t\r").find(cell[0]) != std::string_view::npos &&
      !IsNumberCell(cell) && cell != "---")
    cell.insert(cell.begin(), '\'');
  return CsvQuoted(cell);
}

std::string CsvLine(std::span<const std::string> cells) { return CsvLine(cells, {}); }

std::string CsvLine(std::span<const std::string> cells, std::span<const size_t> textColumns) {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) {
    if (i) line += ',';
    std::string cell = CsvCell(cells[i]);
    // CsvCell wraps every cell that holds a quote, so a leading quote here means the cell is
    // already wrapped.
    if (std::find(textColumns.begin(), textColumns.end(), i) != textColumns.end() &&
        !cell.starts_with('"'))
      cell.insert(0, 1, '"').push_back('"');
    line += cell;
  }
  return line + "\n";
}

std::string CsvWithCell(std::string_view line, std::string_view cell) {
  size_t end = line.size();
  while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r')) --end;
  std::string out(line.substr(0, end));
  out += ',';
  out += CsvCell(cell);
  out += line.substr(end);
  return out;
}

}  // namespace vantrel
