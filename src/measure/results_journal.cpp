/*
 * Turns a measurement into a results row and a text line, and keeps them in three places: the list
 * in memory, the day's workbook and the text journal. StartJournal sets the file names first,
 * because LoadResultsList and the rewrites build their paths from them; LoadListFiles fills the
 * two drop-downs. AddAndSave then reads the instrument's time, formats the current result through
 * the mode table, and adds it to the list, the workbook and the journal in that order.
 * DeleteResult goes the other way: it removes a row from the list and rebuilds both files from
 * what is left. Failures reach the user as messages, and one file's failure does not stop the
 * other from being written.
 */
#include "measure/results_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/atomic_file.h"
#include "base/printf_text.h"
#include "device/instrument.h"
#include "device/text_codec.h"
#include "link/messages.h"
#include "measure/measurement_page_state.h"
#include "measure/modes.h"
#include "measure/readout.h"
#include "sheet/c_spread_sheet.h"

namespace vantrel {

namespace {

// ---- Formatting ----

std::string FormatValue(const char* format, double value) {
  char buffer[128];
  const int n = std::snprintf(buffer, sizeof buffer, format, value);
  // snprintf returns the length the whole text needs, even when it cut the text. A result of 127
  // still fits beside the terminator; 128 or more is printed again into a string of that size.
  if (n < 0) return {};
  if (static_cast<size_t>(n) < sizeof buffer) return std::string(buffer, static_cast<size_t>(n));
  std::string big(static_cast<size_t>(n) + 1,
                  '\0');  // no widened float needs it; any format stays whole
  std::snprintf(big.data(), big.size(), format, value);
  big.resize(static_cast<size_t>(n));
  return big;
}

// Tells FormatRow how to make a cell's text; the other members of CellRule matter only for the
// sources that use them.
enum class Source : uint8_t {
  kField,         // a float of the record
  kText,          // a fixed text
  kAki,           // anti-knock index: mean of par1 and par2 in single precision
  kDieselLetter,  // diesel type letter of par2
  kManufacturer,  // the oil manufacturer's name
};

using FloatField = float MeasurementRecord::*;

// One cell of a result row. The default column of -1 lets a mode list fewer than three cells: the
// places left over in RowRule are filled with such rules, and FormatRow skips them.
struct CellRule {
  int column = -1;  // -1: no cell
  Source source = Source::kField;
  FloatField field = nullptr;
  const char* format = nullptr;  // printf format, or the fixed text
};

// The format must hold exactly one floating-point conversion, since FormatValue passes one double.
// The l in "%.1lf" changes nothing in printf, so it prints like "%.1f".
constexpr CellRule Cell(int column, FloatField field, const char* format) {
  return {column, Source::kField, field, format};
}
constexpr CellRule Fixed(int column, const char* text) {
  return {column, Source::kText, nullptr, text};
}
constexpr CellRule Aki() { return {kTypeColumn, Source::kAki, nullptr, "%.1f"}; }
constexpr CellRule DieselLetter() { return {kTypeColumn, Source::kDieselLetter, nullptr, nullptr}; }
constexpr CellRule Manufacturer() { return {kTypeColumn, Source::kManufacturer, nullptr, nullptr}; }

// Fills the unused code places. RowRuleOf tests for it separately, so a mode of -1 finds no rule
// instead of matching a filler.
constexpr int kNoCode = -1;
constexpr int N = kNoCode;

// The mode codes that share one set of cells. A set may be shared only when columns, fields and
// formats are all the same.
struct RowRule {
  std::array<int, 4> codes;  // unused places hold kNoCode
  std::array<CellRule, 3> cells;
};

using R = MeasurementRecord;

// Each code stands in one row only, so the order of the rows does not matter. Decimal and hex
// codes are different modes: 10 fills Purity and K, while 0x10 (16) fills Temp and Eps. The
// trailing space in a format becomes part of the cell: in mode 5 a par1 of 1.5 gives "1.50 ".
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

// Compares the whole code, without reducing it to its base mode. 0x26 is found because it is
// listed; 0x25 is not, although its low bits are those of mode 5, and gives null.
const RowRule* RowRuleOf(int mode) {
  for (const RowRule& rule : kRowTable)
    for (int code : rule.codes)
      if (code != kNoCode && code == mode) return &rule;
  return nullptr;
}

// The three journal line formats: modes 0-7, mode 9, any other.
constexpr const char* kLineOctane = "%02d.%02d.%02d_%02d:%02d    %s    %.1lf  %.1lf    %.1lf   ";
// Takes the same nine arguments as the other two formats; only the spacing and the decimals
// differ. JournalLine passes one argument list to all three, so a conversion added or moved here
// must change in each of them.
constexpr const char* kLineCetCet = "%02d.%02d.%02d_%02d:%02d    %s    %.1lf    %.1lf    %.1lf   ";
constexpr const char* kLineOther = "%02d.%02d.%02d_%02d:%02d    %s    %.2lf    %.3f    %.1lf   ";

// The limit is compared with Utf8Length, not with the byte count, so Cyrillic text is not cut
// short for taking two bytes a letter.
std::string CutCell(std::string_view text) {
  return Utf8Length(text) > kMaxCellChars ? Utf8Prefix(text, kMaxCellChars) : std::string(text);
}

// Control characters would end or split a line of a text file.
std::string WithoutControls(std::string_view text) {
  std::string out(text);
  // The cast matters where char is signed: bytes from 0x80 up would be negative there and count as
  // controls. Bytes of multi-byte UTF-8 characters lie in that range and so pass unchanged.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return out;
}

// ---- Letter case of Latin and Cyrillic text ----

// One code point of UTF-8 text; a byte that starts no whole sequence is taken as it is.
char32_t NextCodePoint(std::string_view s, size_t& i) {
  // Needs i below s.size(). Each path moves i forward by at least one, which is what ends the loop
  // in Folded.
  const unsigned char c = static_cast<unsigned char>(s[i]);
  // The lead byte gives the number of bytes that follow: 0xD0 has one, 0xE2 two, 0xF0 three. A
  // stray continuation byte (0x80 to 0xBF) gets 0 and is returned as it is, like ASCII.
  const size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  if (extra == 0 || i + extra >= s.size()) {
    ++i;
    return c;
  }
  // Keeps the payload bits of the lead byte: the mask is 0x1F, 0x0F or 0x07 for one, two or three
  // following bytes. For D0 96 this leaves 0x10; the loop shifts it to 0x400 and adds 0x16, giving
  // 0x416.
  char32_t cp = c & (0x3F >> extra);
  for (size_t k = 1; k <= extra; ++k) {
    const unsigned char cc = static_cast<unsigned char>(s[i + k]);
    // Only the lead byte is consumed here, so the byte that broke the sequence is read again as
    // the start of the next character.
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return c;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += extra + 1;
  return cp;
}

char32_t FoldCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  // 0xD7 is the multiplication sign, which sits among the capitals but has no lower case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;    // Latin-1 capitals
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;               // А-Я
  // This block lies 0x50 below its small letters, not 0x20: 0x401 becomes 0x451.
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;               // Ѐ-Џ (Ё among them)
  // In this range capitals have even codes and each small letter follows its capital, so 0x490
  // becomes 0x491 and odd codes stay.
  if (c >= 0x490 && c <= 0x4BF && (c & 1) == 0) return c + 1;  // Ґ and the other pairs
  return c;
}

// Whole code points are compared instead of bytes, so a prefix match cannot end in the middle of a
// character. NextCodePoint advances i, hence the loop has no step of its own.
std::u32string Folded(std::string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size();) out.push_back(FoldCase(NextCodePoint(s, i)));
  return out;
}

// ---- Files ----

std::string ErrnoText(int error) { return std::strerror(error); }

// A rename is lasting only once the directory holding the name is flushed. Errors are ignored: by
// then the new file is already in place.
void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// write may take only part of the data, so the rest is offered again until nothing is left. On
// false errno still holds the cause, and callers must read it before any other call.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// False also for a missing path, which lets RewriteWorkbook create a workbook where there is none.
bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Replaces path by content atomically; why gets the cause of a failure.
bool ReplaceFile(const std::string& path, std::string_view content, std::string* why) {
  AtomicFileWriter writer;
  // The chain stops at the first step that fails, and errorNumber then tells why. Until Commit
  // succeeds, path keeps its old content.
  if (writer.Open(path) && writer.Write(content) && writer.Commit()) return true;
  if (why) *why = ErrnoText(writer.errorNumber());
  return false;
}

// Only the end is trimmed, so that the punctuation the messages put after the cause stays on its
// line.
std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
    text.pop_back();
  return text;
}

// The names come in the order of ResultColumn, the same order in which a ResultRow's cells are
// stored below them.
std::vector<std::string> ColumnNames() { return {kResultColumns.begin(), kResultColumns.end()}; }

// Adds one row to the workbook: the sheet as the file holds it, plus the row.
bool AppendToWorkbook(const std::string& path, const ResultRow& cells, std::string* why) {
  // Unlike in ReplaceFile, why must not be null. Exceptions from the sheet are turned into false
  // here, so AddAndSave can still go on to the text journal.
  try {
    CSpreadSheet sheet(path, kResultsSheet, true);
    sheet.BeginBatch();
    sheet.StoreHeaders(ColumnNames(), false);  // an existing sheet refuses them as duplicates
    if (!sheet.StoreRow(std::vector<std::string>(cells.begin(), cells.end()), 0, false) ||
        !sheet.WriteSheet()) {
      *why = Trimmed(sheet.LastErrorText());
      return false;
    }
    return true;
  } catch (const std::exception& e) {
    *why = Trimmed(e.what());
    return false;
  }
}

// The text of a drop-down for a record: the selection, else the typed text, which a new entry
// is made of. Empty becomes "...".
std::string ChosenText(EntryCombo& combo, const std::string& listPath) {
  // Entries come from a file anyone may edit, so a selected one is cleaned just like typed text
  // before it goes into a row.
  if (combo.selection && *combo.selection < combo.entries.size())
    return CleanEntryText(combo.entries[*combo.selection]);
  std::string text = CleanEntryText(Utf8Prefix(combo.typed, EntryCombo::kTypedLimit));
  // The placeholder returns before the list is touched, so "..." never becomes an entry. Other
  // text is added only when no entry begins with it: typing "sho" beside an existing "Shop 1"
  // records "sho" but adds nothing to the drop-down.
  if (text.empty()) return "...";
  // A failed append leaves the entry out of the drop-down too; recording goes on.
  if (!combo.HasEntryBeginningWith(text) && AppendListLine(listPath, text))
    combo.entries.push_back(text);
  return text;
}

}  // namespace

// ---- Names, lines, rows ----

std::string DailyWorkbookName(const std::tm& d) {
  // tm_mon counts from 0 and tm_year from 1900: day 7, month 2, year 125 gives "Octane
  // 07-03-25.xls".
  return PrintfText("Octane %02d-%02d-%02d.xls", d.tm_mday, d.tm_mon + 1, (d.tm_year + 1900) % 100);
}

std::string DailyTextFileName(const std::tm& d) {
  return PrintfText("Octane %02d-%02d-%02d.txt", d.tm_mday, d.tm_mon + 1, (d.tm_year + 1900) % 100);
}

// Writes only the cells named by the mode's rule. The others keep what the caller put there, and
// an unlisted mode leaves the whole row as it was.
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
        // Added and halved as floats before widening, as in FormatDisplay, so the row and the page
        // show the same figure: 95 and 85 give "90.0".
        const float aki = (r.par1 + r.par2) / 2.0f;
        out = FormatValue(cell.format, static_cast<double>(aki));
        break;
      }
      case Source::kDieselLetter:
        out = std::string(DieselTypeLetter(r.par2));
        break;
      case Source::kManufacturer:
        // The space is added before the cut, so it counts toward the cell limit.
        out = CutCell(std::string(manufacturerName) + " ");
        break;
    }
  }
}

std::string JournalLine(int selectedMode, const MeasurementRecord& r, const std::tm& t) {
  // The page's selected mode picks the layout, while the product name below comes from the mode
  // stored in the record. Mode 8 is not grouped with 9: it takes the last format.
  const char* format = selectedMode >= 0 && selectedMode <= 7 ? kLineOctane
                       : selectedMode == 9                    ? kLineCetCet
                                                              : kLineOther;
  // The copy gives %s the terminator that a string_view does not promise. A base mode without a
  // product name leaves the field empty.
  const std::string name(ProductModeName(r.mode));
  char buffer[1024];  // a float printed with %.3f takes at most 47 characters
  const int n = std::snprintf(buffer, sizeof buffer, format, t.tm_mday, t.tm_mon + 1,
                              (t.tm_year + 1900) % 100, t.tm_hour, t.tm_min, name.c_str(),
                              static_cast<double>(r.par1), static_cast<double>(r.par2),
                              static_cast<double>(r.temp1));
  // When the text was cut, n is the length it would have had, so it is limited to the 1023
  // characters the buffer really holds.
  return n > 0 ? std::string(buffer, std::min(static_cast<size_t>(n), sizeof buffer - 1))
               : std::string();
}

std::string JournalHeader() {
  // The texts are joined without separators, so any spacing between headings has to be inside the
  // texts.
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
  const size_t n = Utf8Length(text);
  std::string out(text);
  if (n > width) out.append(n - width, ' ');
  return out;
}

std::optional<std::string> DeviceTimeText(std::string_view reply) {
  // The reply starts with year, month, day, hour and minute as twelve digits; anything after them
  // is ignored. "202503071405" becomes "07.03.2025 14:05". A shorter reply or one with another
  // character gives nothing, and the caller then uses the PC's time.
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

// Has the same layout as DeviceTimeText, so the Time column looks alike whichever clock supplied
// it.
std::string PcTimeText(const std::tm& t) {
  return PrintfText("%02d.%02d.%04d %02d:%02d", t.tm_mday, t.tm_mon + 1, t.tm_year + 1900,
                    t.tm_hour, t.tm_min);
}

std::string CleanEntryText(std::string_view typed) {
  std::string out = WithoutControls(typed);
  // The workbook store joins a row's quoted values with ",;.?" and splits them again at each
  // quote-separator-quote: such a sequence inside a value would split the row.
  static constexpr std::string_view kSplit = "\",;.?\"";
  // Only the two quotes are replaced, so the text keeps its length and its separators: A",;.?"B
  // becomes A',;.?'B.
  for (size_t at = out.find(kSplit); at != std::string::npos; at = out.find(kSplit, at + 1)) {
    out[at] = '\'';
    out[at + kSplit.size() - 1] = '\'';
  }
  return out;
}

// ---- Drop-downs and list files ----

void EntryCombo::Type(std::string_view text) {
  // Dropping the selection makes the typed text count, since both Text and ChosenText prefer a
  // selected entry.
  typed = Utf8Prefix(text, kTypedLimit);
  selection.reset();
}

std::string EntryCombo::Text() const {
  if (selection && *selection < entries.size()) return entries[*selection];
  return typed;
}

// Letter case is ignored for Latin and Cyrillic. An empty text matches as soon as there is one
// entry.
bool EntryCombo::HasEntryBeginningWith(std::string_view text) const {
  const std::u32string wanted = Folded(text);
  for (const std::string& entry : entries)
    if (Folded(entry).starts_with(wanted)) return true;
  return false;
}

std::vector<std::string> ReadListFile(const std::string& path) {
  std::vector<std::string> entries;
  FILE* f = std::fopen(path.c_str(), "rb");
  // A missing list file is no error; the drop-down just starts empty.
  if (!f) return entries;
  std::string content;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) content.append(buffer, n);
  std::fclose(f);
  // A UTF-8 byte order mark would otherwise become part of the first entry and spoil its prefix
  // match.
  if (content.starts_with("\xEF\xBB\xBF")) content.erase(0, 3);
  size_t start = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    // Worked out before end is replaced by the content's size; afterwards a last line without a
    // line feed could not be told from the others. A final line feed adds no empty entry, but
    // blank lines within the file do.
    const size_t next = end == std::string::npos ? content.size() : end + 1;
    if (end == std::string::npos) end = content.size();
    std::string_view line(content.data() + start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Decided line by line, because a file with CP1251 lines may also have had UTF-8 entries
    // appended by AppendListLine.
    entries.push_back(IsValidUtf8(line) ? std::string(line) : Cp1251ToUtf8(line));
    start = next;
  }
  return entries;
}

bool AppendListLine(const std::string& path, std::string_view text, std::string* why) {
  // Opened for reading too, because the last byte is looked at before the entry is appended.
  const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (why) *why = ErrnoText(errno);
    return false;
  }
  std::string line;
  struct stat st {};
  // Starts as a line feed, so an empty file, or one whose last byte cannot be read, gets no extra
  // line feed in front.
  char last = '\n';
  if (::fstat(fd, &st) == 0 && st.st_size > 0 && ::pread(fd, &last, 1, st.st_size - 1) == 1 &&
      last != '\n')
    line = "\n";  // the last line lacks its line feed: the new entry must not join it
  line.append(text).append("\n");
  const bool ok = WriteAll(fd, line) && ::fsync(fd) == 0;
  // Saved before close, which may set errno anew.
  const int error = errno;
  ::close(fd);
  if (!ok && why) *why = ErrnoText(error);
  return ok;
}

// ---- The results list ----

void ResultsList::AppendRow(int n, const ResultRow& cells, bool inWorkbook) {
  // n counts from 1 and is clamped at both ends. With three rows, 1 or less inserts at the front,
  // 2 before the second row, and 4 or more at the end.
  const size_t at = std::min(static_cast<size_t>(std::max(n, 1) - 1), rows_.size());
  ResultEntry entry;
  for (size_t i = 0; i < cells.size(); ++i) entry.cells[i] = CutCell(cells[i]);
  entry.inWorkbook = inWorkbook;
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
  if (selection_ && *selection_ >= at) ++*selection_;  // the selected row stays selected
}

void ResultsList::Select(std::optional<size_t> row) {
  // A row past the end clears the selection, so DeleteSelected can use the index without checking
  // it again.
  selection_ = row && *row < rows_.size() ? row : std::nullopt;
}

bool ResultsList::DeleteSelected() {
  if (!selection_) return false;
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(*selection_));
  selection_.reset();
  return true;
}

void ResultsList::MarkAllInWorkbook() {
  for (ResultEntry& row : rows_) row.inWorkbook = true;
}

bool ResultsList::HasRowsOutsideWorkbook() const {
  return std::any_of(rows_.begin(), rows_.end(),
                     [](const ResultEntry& r) { return !r.inWorkbook; });
}

// ---- The journal ----

std::string ResultsJournal::PathOf(const std::string& name) const {
  // An empty folder leaves the name relative to the working directory.
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

void StartJournal(ResultsJournal& journal, const std::tm& pcNow) {
  journal.workbookName = DailyWorkbookName(pcNow);
  journal.textFileName = DailyTextFileName(pcNow);
}

void LoadListFiles(ResultsJournal& journal) {
  journal.place.entries = ReadListFile(journal.PathOf(kPlaceListFile));
  journal.product.entries = ReadListFile(journal.PathOf(kProductListFile));
}

bool LoadResultsList(ResultsJournal& journal, MessageSink& messages) {
  const std::string path = journal.PathOf(journal.workbookName);
  try {
    CSpreadSheet sheet(path, kResultsSheet, true);
    sheet.BeginBatch();
    // Columns past the 23 known ones are ignored; with fewer, the remaining cells of each row stay
    // empty.
    const int columns = std::min<int>(sheet.ColumnCount(), kResultColumnCount);
    int rows = sheet.RowCount();
    std::vector<std::string> values;
    // RowCount includes the header, which is fetched only to move past it.
    if (rows > 0) {  // the header row
      sheet.FetchRow(values, 0);
      --rows;
    }
    // The loop relies on FetchRow with 0 going on to the next row by itself. next gives each row
    // its place, so the list keeps the workbook's order. A fetch that fails ends the loading, and
    // the rows read so far stay.
    for (int next = 1; rows > 0; ++next, --rows) {
      if (!sheet.FetchRow(values, 0)) break;
      ResultRow row;
      for (int i = 0; i < columns && i < static_cast<int>(values.size()); ++i)
        row[static_cast<size_t>(i)] = values[static_cast<size_t>(i)];
      journal.list.AppendRow(next, row, true);
    }
    return true;
  } catch (const std::exception& e) {
    messages.ShowMessage(kErrorTitle,
                         "The workbook <" + journal.workbookName +
                             "> cannot be opened: " + Trimmed(e.what()) +
                             ". The list starts empty; the workbook is left as it is.");
    return false;
  }
}

SaveOutcome AddAndSave(Instrument& instrument, const MeasurementPageState& page,
                       ResultsJournal& journal) {
  return AddAndSave(instrument, page, journal, instrument.messages());
}

SaveOutcome AddAndSave(Instrument& instrument, const MeasurementPageState& page,
                       ResultsJournal& journal, MessageSink& messages) {
  SaveOutcome outcome;
  if (!page.attached) return outcome;
  std::optional<std::string> deviceTime;
  {
    // The lock covers only the time query. It is released at the end of this block, before the
    // file work and any message that waits for the user.
    DeviceLockHold hold(instrument, messages);
    if (!hold) return outcome;
    // Zeroed so that strnlen finds an end to the text; it looks at no more than 14 characters, of
    // which DeviceTimeText uses 12.
    uint8_t reply[512] = {};
    if (instrument.Transact(":0110", reply))
      deviceTime = DeviceTimeText(std::string_view(
          reinterpret_cast<const char*>(reply), strnlen(reinterpret_cast<const char*>(reply), 14)));
  }
  outcome.started = true;
  // Read once, so the file name, the journal line and the fallback time cannot fall on different
  // sides of midnight.
  const std::tm now = instrument.clock().Now();

  // The text journal opens first: when it cannot, nothing is recorded anywhere.
  const std::string textName = DailyTextFileName(now);
  const int fd =
      ::open(journal.PathOf(textName).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  // Returns before ChosenText, which may append to the list files, so a failed opening leaves
  // those unchanged as well.
  if (fd < 0) {
    outcome.report = "The result was not recorded: the journal <" + textName +
                     "> cannot be opened (" + ErrnoText(errno) + ").";
    messages.ShowMessage(kErrorTitle, outcome.report);
    return outcome;
  }

  const std::string place =
      PadToHeader(ChosenText(journal.place, journal.PathOf(kPlaceListFile)), kPlaceHeaderWidth);
  const std::string product = PadToHeader(
      ChosenText(journal.product, journal.PathOf(kProductListFile)), kProductHeaderWidth);
  const std::string line = JournalLine(page.selectedMode, page.current, now);

  ResultRow row;
  row[kWhereColumn] = place;
  row[kProductColumn] = product;
  row[kTimeColumn] = deviceTime ? *deviceTime : PcTimeText(now);
  if (const auto name = ModeNameOf(page.selectedMode)) row[kModeColumn] = std::string(*name);
  FormatRow(page.selectedMode, page.current, page.manufacturerName, row);
  // Must follow FormatRow: temp1 replaces whatever the mode's rule put into this column, such as
  // temp2 in mode 13.
  row[kTempColumn] = FormatValue("%.1lf ", static_cast<double>(page.current.temp1));
  // Added before either file is written, so the result is kept in the list even if both fail; the
  // reports below depend on that.
  journal.list.Add(row, false);
  outcome.inList = true;

  std::string workbookWhy;
  outcome.inWorkbook = AppendToWorkbook(journal.PathOf(journal.workbookName), row, &workbookWhy);
  if (outcome.inWorkbook) journal.list.MarkAllInWorkbook();

  std::string text;
  struct stat st {};
  // Only an empty file, such as one just created, gets the header. It goes out together with the
  // first record.
  if (::fstat(fd, &st) == 0 && st.st_size == 0) text = JournalHeader();
  text += JournalRecord(place, product, line);
  outcome.inTextFile = WriteAll(fd, text) && ::fsync(fd) == 0;
  // errno must be read here, before close can change it.
  std::string textWhy = outcome.inTextFile ? "" : ErrnoText(errno);
  // close can report a write error that did not show earlier, so a failure here also counts as not
  // recorded.
  if (::close(fd) != 0 && outcome.inTextFile)
    outcome.inTextFile = false, textWhy = ErrnoText(errno);

  const std::string workbookPart = "the workbook <" + journal.workbookName + ">";
  const std::string textPart = "the journal <" + textName + ">";
  // When both files were written, no branch applies, the report stays empty and no message
  // appears.
  if (!outcome.inWorkbook && !outcome.inTextFile)
    outcome.report = "The result is in the list only: not in " + workbookPart + " (" + workbookWhy +
                     "), not in " + textPart + " (" + textWhy + ").";
  else if (!outcome.inWorkbook)
    outcome.report = "The result is in the list and in " + textPart + " but not in " +
                     workbookPart + ": " + workbookWhy + ".";
  else if (!outcome.inTextFile)
    outcome.report = "The result is in the list and in " + workbookPart + " but not in " +
                     textPart + ": " + textWhy + ".";
  if (!outcome.report.empty()) messages.ShowMessage(kErrorTitle, outcome.report);
  return outcome;
}

bool DeleteResult(ResultsJournal& journal, MessageSink& messages) {
  // The row leaves the list first, because both rewrites build their file from the list. They run
  // independently, and true means only that a row was deleted: a failed rewrite shows its own
  // message.
  if (!journal.list.DeleteSelected()) return false;
  RewriteTextFile(journal, messages);
  RewriteWorkbook(journal, messages);
  return true;
}

bool RewriteTextFile(const ResultsJournal& journal, MessageSink& messages) {
  std::string text;
  for (const char* name : kResultColumns) text.append(name).append("   ");
  text += "\n";
  for (const ResultEntry& row : journal.list.rows()) {
    // Each cell is cut and freed of control characters, so that one result stays on one line. The
    // cells follow in column order, matching the heading line above.
    for (const std::string& cell : row.cells)
      text.append(WithoutControls(Utf8Prefix(cell, 255))).append("   ");
    text += "\n";
  }
  std::string why;
  if (ReplaceFile(journal.PathOf(journal.textFileName), text, &why)) return true;
  messages.ShowMessage(kErrorTitle, "The journal <" + journal.textFileName +
                                        "> was not rewritten: " + why +
                                        ". It holds what it held before.");
  return false;
}

bool RewriteWorkbook(ResultsJournal& journal, MessageSink& messages) {
  const std::string path = journal.PathOf(journal.workbookName);
  // Returns false itself, so each failing path can report and leave in one statement.
  auto fail = [&](const std::string& why) {
    messages.ShowMessage(kErrorTitle, "The workbook <" + journal.workbookName +
                                          "> was not rewritten: " + why +
                                          ". It holds what it held before.");
    return false;
  };

  // What cannot be read is not replaced: it may hold results nobody else has.
  if (IsRegularFile(path)) {
    try {
      // Opened only to see whether the constructor throws; the object is not used further.
      CSpreadSheet existing(path, kResultsSheet, false);
    } catch (const std::exception& e) {
      return fail("it cannot be read (" + Trimmed(e.what()) + ")");
    }
  }

  // The new workbook is written whole under a name of its own in the same folder first.
  const std::string temp = journal.PathOf(".~" + journal.workbookName);
  ::unlink(temp.c_str());
  std::string why;
  try {
    CSpreadSheet sheet(temp, kResultsSheet, true);
    sheet.BeginBatch();
    sheet.StoreHeaders(ColumnNames(), false);
    bool stored = true;
    for (const ResultEntry& row : journal.list.rows())
      if (!sheet.StoreRow(std::vector<std::string>(row.cells.begin(), row.cells.end()), 0, false)) {
        stored = false;
        break;
      }
    if (!stored || !sheet.WriteSheet()) why = Trimmed(sheet.LastErrorText());
    // The check below goes by the text in why, so a row that failed without an error text needs
    // one here; otherwise the incomplete workbook would replace the old one.
    if (why.empty() && !stored) why = "a row could not be stored";
  } catch (const std::exception& e) {
    why = Trimmed(e.what());
  }
  if (!why.empty()) {
    ::unlink(temp.c_str());
    return fail(why);
  }

  // Two attempts at most: the first failure asks the user to close the file, the second gives up
  // and removes the temporary file. The old workbook stays until a rename succeeds.
  for (int attempt = 0;; ++attempt) {
    if (::rename(temp.c_str(), path.c_str()) == 0) break;
    const int error = errno;
    if (attempt == 1) {
      ::unlink(temp.c_str());
      return fail(ErrnoText(error));
    }
    messages.ShowMessage(kApplicationTitle,
                         "File <" + journal.workbookName + "> in use, close it ...");
  }
  SyncDirectory(FolderOf(path));
  // True for each row now, since the new workbook was built from the whole list.
  journal.list.MarkAllInWorkbook();
  return true;
}

}  // namespace vantrel
