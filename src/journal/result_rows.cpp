/*
 * Turns a measurement and a clock time into the texts the journal keeps: file names, list cells,
 * text lines and time stamps. FormatRow fills the value cells by the rules of kJournalRowTable,
 * while JournalLine prints the same record as one line and JournalRecord puts place and product
 * before it. Typed text goes through CleanEntryText so that it cannot break a line or a stored
 * row. The functions keep no state between calls.
 */
#include "journal/result_rows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "base/printf_text.h"
#include "base/text.h"
#include "base/utf8.h"
#include "journal/row_text.h"
#include "measure/mode_tables.h"
#include "measure/modes.h"
#include "measure/readout.h"

namespace vantrel {

namespace journal_detail {

std::string FormatValue(const char* format, double value) { return PrintfText(format, value); }

// The limit counts characters, not bytes: 254 two-byte Cyrillic letters take 508 bytes and still
// pass uncut.
std::string CutCell(std::string_view text) {
  return utf8::Length(text) > kMaxCellChars ? utf8::Prefix(text, kMaxCellChars) : std::string(text);
}

// Works byte by byte, which leaves UTF-8 letters whole because the bytes of a multi-byte character
// are 0x80 or above. Without the cast to unsigned char they would be negative where char is
// signed, and would be blanked as controls.
std::string WithoutControls(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

std::string ErrnoText(int error) { return std::strerror(error); }

}  // namespace journal_detail

namespace {

using namespace journal_detail;

// The three journal line formats: modes 0-7, mode 9, any other.
constexpr const char* kLineOctane = "%02d.%02d.%02d_%02d:%02d    %s    %.1lf  %.1lf    %.1lf   ";
// Differs from kLineOctane only in the wider gap before the second number. JournalLine passes one
// argument list to all three formats, so each must keep five integers, a string and three doubles
// in this order.
constexpr const char* kLineCetCet = "%02d.%02d.%02d_%02d:%02d    %s    %.1lf    %.1lf    %.1lf   ";
constexpr const char* kLineOther = "%02d.%02d.%02d_%02d:%02d    %s    %.2lf    %.3f    %.1lf   ";

}  // namespace

// ---- Names, lines, rows ----

std::string DailyWorkbookName(const std::tm& d) {
  // tm counts months from 0 and years from 1900: tm_mday 5, tm_mon 2, tm_year 124 gives "Octane
  // 05-03-24.xls".
  return PrintfText("Octane %02d-%02d-%02d.xls", d.tm_mday, d.tm_mon + 1, (d.tm_year + 1900) % 100);
}

std::string DailyTextFileName(const std::tm& d) {
  return PrintfText("Octane %02d-%02d-%02d.txt", d.tm_mday, d.tm_mon + 1, (d.tm_year + 1900) % 100);
}

void FormatRow(int mode, const MeasurementRecord& r, std::string_view manufacturerName,
               ResultRow& row) {
  const JournalRowRule* rule = RowForMode(kJournalRowTable, mode);
  if (!rule) return;
  for (const ModeCell& cell : rule->cells) {
    if (cell.column < 0) continue;
    std::string& out = row[static_cast<size_t>(cell.column)];
    switch (cell.kind) {
      // The cell keeps what the caller's row already held.
      case CellKind::kBlank:
        break;
      case CellKind::kValue:
        out = FormatValue(cell.text, static_cast<double>(r.*cell.field));
        break;
      case CellKind::kText:
        out = cell.text;
        break;
      case CellKind::kAki: {
        // The mean of the two numbers: par1 95 and par2 85 give 90.
        const float aki = (r.par1 + r.par2) / 2.0f;
        out = FormatValue(cell.text, static_cast<double>(aki));
        break;
      }
      case CellKind::kDieselLetter:
        out = std::string(DieselTypeLetter(r.par2));
        break;
      case CellKind::kDieselType:
        out = std::string(DieselTypeText(r.par2));
        break;
      case CellKind::kManufacturer:
        // The cut comes after the space is added, so a name of 254 characters or more loses that
        // space.
        out = CutCell(std::string(manufacturerName) + " ");
        break;
    }
  }
}

// The page's mode picks only the format; the name printed comes from the record's own mode, and
// the two may differ.
std::string JournalLine(int selectedMode, const MeasurementRecord& r, const std::tm& t) {
  const char* format = selectedMode >= 0 && selectedMode <= 7 ? kLineOctane
                       : selectedMode == 9                    ? kLineCetCet
                                                              : kLineOther;
  const std::string name(ProductModeName(r.mode));
  return PrintfText(format, t.tm_mday, t.tm_mon + 1, (t.tm_year + 1900) % 100, t.tm_hour, t.tm_min,
                    name.c_str(), static_cast<double>(r.par1), static_cast<double>(r.par2),
                    static_cast<double>(r.temp1));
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

// Only the first twelve characters are looked at, and they must be digits; seconds are neither
// needed nor shown. "20240305070459" becomes "05.03.2024 07:04".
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
  // Both quotes become apostrophes, so the length stays the same and a",;.?"b turns into a',;.?'b.
  // The search goes on one character later in the changed text, where a quote shared with a
  // following sequence is already gone.
  for (size_t at = out.find(kSplit); at != std::string::npos; at = out.find(kSplit, at + 1)) {
    out[at] = '\'';
    out[at + kSplit.size() - 1] = '\'';
  }
  return out;
}

}  // namespace vantrel
