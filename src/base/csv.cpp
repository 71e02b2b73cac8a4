#include "base/csv.h"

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

}  // namespace vantrel

namespace vantrel {
namespace {

// A number as a spreadsheet reads one, spaces around it allowed: sign, digits, decimals,
// exponent.
bool IsNumber(std::string_view cell) {
  const size_t first = cell.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  const std::string_view t = cell.substr(first, cell.find_last_not_of(' ') - first + 1);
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

}  // namespace

std::string CsvGuardedCell(std::string_view raw) {
  std::string cell;
  cell.reserve(raw.size() + 1);
  const bool formula = !raw.empty() &&
                       std::string_view("=+-@\t\r").find(raw[0]) != std::string_view::npos &&
                       !IsNumber(raw);
  if (formula) cell += '\'';
  for (char c : raw) {
    const auto u = static_cast<unsigned char>(c);
    cell += (u < 0x20 || u == 0x7F) ? ' ' : c;
  }
  return CsvQuoted(cell);
}

}  // namespace vantrel
