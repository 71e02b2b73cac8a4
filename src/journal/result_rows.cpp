#include "journal/result_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/printf_text.h"
#include "base/utf8.h"
#include "journal/row_text.h"
#include "measure/modes.h"
#include "measure/readout.h"

namespace vantrel {

namespace journal_detail {

std::string FormatValue(const char* format, double value) {
  char buffer[128];
  const int n = std::snprintf(buffer, sizeof buffer, format, value);
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1,
                  '\0');  // no widened float needs it; any format stays whole
  std::snprintf(big.data(), big.size(), format, value);
  big.resize(static_cast<size_t>(n));
  return big;
}

std::string CutCell(std::string_view text) {
  return utf8::Length(text) > kMaxCellChars ? utf8::Prefix(text, kMaxCellChars) : std::string(text);
}

std::string WithoutControls(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

std::string ErrnoText(int error) { return std::strerror(error); }

}  // namespace journal_detail

namespace {

using namespace journal_detail;

enum class Source : uint8_t {
  kField,         // a float of the record
  kText,          // a fixed text
  kAki,           // anti-knock index: mean of par1 and par2 in single precision
  kDieselLetter,  // diesel type letter of par2
  kManufacturer,  // the oil manufacturer's name
};

using FloatField = float MeasurementRecord::*;

struct CellRule {
  int column = -1;  // -1: no cell
  Source source = Source::kField;
  FloatField field = nullptr;
  const char* format = nullptr;  // printf format, or the fixed text
};

constexpr CellRule Cell(int column, FloatField field, const char* format) {
  return {column, Source::kField, field, format};
}
constexpr CellRule Fixed(int column, const char* text) {
  return {column, Source::kText, nullptr, text};
}
constexpr CellRule Aki() { return {kTypeColumn, Source::kAki, nullptr, "%.1f"}; }
constexpr CellRule DieselLetter() { return {kTypeColumn, Source::kDieselLetter, nullptr, nullptr}; }
constexpr CellRule Manufacturer() { return {kTypeColumn, Source::kManufacturer, nullptr, nullptr}; }

constexpr int kNoCode = -1;
constexpr int N = kNoCode;

struct RowRule {
  std::array<int, 4> codes;  // unused places hold kNoCode
  std::array<CellRule, 3> cells;
};

using R = MeasurementRecord;

constexpr RowRule kRowTable[] = {
    {{0, 2, 3, N},
     {Cell(kRon1Column, &R::par1, "%.1lf "), Cell(kMon1Column, &R::par2, "%.1lf "), Aki()}},
    {{1, 4, N, N},
     {Cell(kRon2Column, &R::par1, "%.1lf "), Cell(kMon2Column, &R::par2, "%.1lf "), Aki()}},
    {{5, N, N, N}, {Cell(kKColumn, &R::par1, "%.2lf "), Cell(kOnColumn, &R::par2, "%.1lf ")}},
    {{6, 0x26, 0x46, 0x66},
     {Cell(kTColumn, &R::temp1, "%.0lf "), Cell(kTbdColumn, &R::par1, "%.1lf ")}},
    {{7, 11, N, N}, {Cell(kTColumn, &R::temp2, "%.1f "), Cell(kTbdColumn, &R::par1, "%.2e ")}},
    {{8, 9, N, N},
     {Cell(kCetColumn, &R::par1, "%.1lf "), Cell(kFreezingColumn, &R::par2, "%.1lf "),
      DieselLetter()}},
    {{10, N, N, N}, {Fixed(kPurityColumn, "S"), Cell(kKColumn, &R::par1, "%.1lf ")}},
    {{12, 0x2C, 0x4C, N},
     {Cell(kPurityColumn, &R::par1, "%.1lf "), Cell(kEpsColumn, &R::par2, "%.4lf ")}},
    {{13, N, N, N}, {Cell(kTempColumn, &R::temp2, "%.1lf "), Cell(kAlkColumn, &R::par1, "%.1lf ")}},
    {{14, N, N, N}, {Cell(kTempColumn, &R::par1, "%.1lf "), Manufacturer()}},
    {{15, N, N, N}, {Cell(kTgaColumn, &R::par1, "%.4lf "), Cell(kVbrColumn, &R::par2, "%.1f ")}},
    {{0x2F, N, N, N}, {Cell(kTgaColumn, &R::par1, "%.4lf "), Cell(kVbrColumn, &R::par2, "%.1lf ")}},
    {{0x10, 0x30, N, N},
     {Cell(kTempColumn, &R::temp1, "%.1lf "), Cell(kEpsColumn, &R::par2, "%.4lf ")}},
    {{0x50, N, N, N}, {Cell(kTempColumn, &R::temp1, "%.1lf "), Cell(kTbdColumn, &R::par3, "%.2e")}},
    {{0x11, 0x31, N, N}, {Cell(kKColumn, &R::par1, "%.2lf ")}},
    {{0x12, N, N, N}, {Cell(kEpsColumn, &R::par1, "%.4lf "), Cell(kTgaColumn, &R::par2, "%.4lf ")}},
    {{0x13, N, N, N}, {Cell(kTypeColumn, &R::par1, "%.1lf "), Cell(kVbrColumn, &R::par2, "%.1f ")}},
    {{0x32, N, N, N}, {Cell(kTbdColumn, &R::par3, "%.1e "), Cell(kAlkColumn, &R::par4, "%.4f ")}},
};

const RowRule* RowRuleOf(int mode) {
  for (const RowRule& rule : kRowTable)
    for (int code : rule.codes)
      if (code != kNoCode && code == mode) return &rule;
  return nullptr;
}

// The three journal line formats: modes 0-7, mode 9, any other.
constexpr const char* kLineOctane = "%02d.%02d.%02d_%02d:%02d    %s    %.1lf  %.1lf    %.1lf   ";
constexpr const char* kLineCetCet = "%02d.%02d.%02d_%02d:%02d    %s    %.1lf    %.1lf    %.1lf   ";
constexpr const char* kLineOther = "%02d.%02d.%02d_%02d:%02d    %s    %.2lf    %.3f    %.1lf   ";

}  // namespace

// ---- Names, lines, rows ----

std::string DailyWorkbookName(const std::tm& d) {
  return PrintfText("Octane %02d-%02d-%02d.xls", d.tm_mday, d.tm_mon + 1, (d.tm_year + 1900) % 100);
}

std::string DailyTextFileName(const std::tm& d) {
  return PrintfText("Octane %02d-%02d-%02d.txt", d.tm_mday, d.tm_mon + 1, (d.tm_year + 1900) % 100);
}

void FormatRow(int mode, const MeasurementRecord& r, std::string_view manufacturerName,
               ResultRow& row) {
  const RowRule* rule = RowRuleOf(mode);
  if (!rule) return;
  for (const CellRule& cell : rule->cells) {
    if (cell.column < 0) continue;
    std::string& out = row[static_cast<size_t>(cell.column)];
    switch (cell.source) {
      case Source::kField:
        out = FormatValue(cell.format, static_cast<double>(r.*cell.field));
        break;
      case Source::kText:
        out = cell.format;
        break;
      case Source::kAki: {
        const float aki = (r.par1 + r.par2) / 2.0f;
        out = FormatValue(cell.format, static_cast<double>(aki));
        break;
      }
      case Source::kDieselLetter:
        out = std::string(DieselTypeLetter(r.par2));
        break;
      case Source::kManufacturer:
        out = CutCell(std::string(manufacturerName) + " ");
        break;
    }
  }
}

std::string JournalLine(int selectedMode, const MeasurementRecord& r, const std::tm& t) {
  const char* format = selectedMode >= 0 && selectedMode <= 7 ? kLineOctane
                       : selectedMode == 9                    ? kLineCetCet
                                                              : kLineOther;
  const std::string name(ProductModeName(r.mode));
  char buffer[1024];  // a float printed with %.3f takes at most 47 characters
  const int n = std::snprintf(buffer, sizeof buffer, format, t.tm_mday, t.tm_mon + 1,
                              (t.tm_year + 1900) % 100, t.tm_hour, t.tm_min, name.c_str(),
                              static_cast<double>(r.par1), static_cast<double>(r.par2),
                              static_cast<double>(r.temp1));
  return n > 0 ? std::string(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1))
               : std::string();
}

std::string JournalHeader() {
  std::string header;
  for (const char* text : kJournalHeaderTexts) header += text;
  return header + "\n";
}

std::string JournalRecord(std::string_view place, std::string_view product, std::string_view line) {
  std::string record;
  record.append(place).append("  ").append(product).append("  ").append(line).append("\n");
  return record;
}

std::string PadToHeader(std::string_view text, size_t width) {
  const size_t n = utf8::Length(text);
  std::string out(text);
  if (n > width) out.append(n - width, ' ');
  return out;
}

std::optional<std::string> DeviceTimeText(std::string_view reply) {
  if (reply.size() < 12) return std::nullopt;
  for (size_t i = 0; i < 12; ++i)
    if (reply[i] < '0' || reply[i] > '9') return std::nullopt;
  std::string out;
  out.append(reply.substr(6, 2))
      .append(".")
      .append(reply.substr(4, 2))
      .append(".")
      .append(reply.substr(0, 4));
  out.append(" ").append(reply.substr(8, 2)).append(":").append(reply.substr(10, 2));
  return out;
}

std::string PcTimeText(const std::tm& t) {
  return PrintfText("%02d.%02d.%04d %02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                    t.tm_hour, t.tm_min);
}

std::string CleanEntryText(std::string_view typed) {
  std::string out = WithoutControls(typed);
  // The workbook store joins a row's quoted values with ",;.?" and splits them again at each
  // quote-separator-quote: such a sequence inside a value would split the row.
  static constexpr std::string_view kSplit = "\",;.?\"";
  for (size_t at = out.find(kSplit); at != std::string::npos; at = out.find(kSplit, at + 1)) {
    out[at] = '\'';
    out[at + kSplit.size() - 1] = '\'';
  }
  return out;
}

}  // namespace vantrel
