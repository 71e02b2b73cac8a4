/*
 * Writes history entries as rows of a one-sheet workbook, built under a temporary name and moved
 * over the target only at the end. The constructor opens the file and writes the header row, each
 * Add appends one row, and Finish closes the workbook and commits the file. All of them share one
 * sticky failure: after the first error, later calls return it and write nothing. Cells are filled
 * strictly left to right through a running column index, so the order of the writes has to match
 * the order of the headers.
 */
#include "history/history_xlsx.h"

#include <unistd.h>
#include <xlsxwriter.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "base/atomic_file.h"
#include "base/utf8.h"
#include "history/history_format.h"

namespace vantrel::history {
namespace {

// A cell's text as a spreadsheet holds it: control characters out (XML has no place for
// them), no longer than a cell holds (cut at a character's start).
std::string SheetText(std::string_view raw) {
  constexpr size_t kMax = 32767;  // a cell's limit
  std::string text = utf8::ReplaceControls(raw);
  if (text.size() > kMax) {
    // Steps back while the first byte to be dropped is a UTF-8 continuation byte (10xxxxxx), so a
    // character straddling the limit is dropped whole. If a three-byte character starts at 32766,
    // the cut moves from 32767 to 32766.
    size_t cut = kMax;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
  }
  return text;
}

// Returns nothing for text that does not parse or a year outside 1900 to 9999; Date then writes
// the text as it stands, so no value is lost.
std::optional<lxw_datetime> DateOf(const std::string& text) {
  const std::optional<LocalTime> t = ParseIsoTime(text);
  if (!t) return std::nullopt;
  const std::string& l = t->time;  // "YYYY-MM-DD HH:MM:SS"
  auto n = [&l](size_t at, size_t count) { return std::stoi(l.substr(at, count)); };
  lxw_datetime d{n(0, 4), n(5, 2), n(8, 2), n(11, 2), n(14, 2), static_cast<double>(n(17, 2))};
  if (d.year < 1900 || d.year > 9999) return std::nullopt;
  return d;
}

// Turns an offset in seconds into signed hours and minutes: -12600 gives 210 minutes and "-03:30".
// The sign is taken from the offset itself, since -1800 has zero hours and would otherwise lose
// it. No offset gives empty text, hence a blank cell.
std::string OffsetText(std::optional<int> offset) {
  if (!offset) return {};
  const int minutes = (*offset < 0 ? -*offset : *offset) / 60;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%c%02d:%02d", *offset < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return buf;
}

// The columns after the 23 of the results list.
constexpr const char* kColumns[] = {
    "Instrument time",
    "PC time",
    "UTC offset",
    "Shown time",
    "Mode code",
    "Serial",
    "Identification",
    "Program version",
    "Sample",
    "Operator",
    "Note",
    "Correction",
    "Origin",
    "Import file",
    "Import row",
    "Recorded",
    "Id",
    "Event",
    "Withdrawn",
    "Withdrawn by",
    "Withdrawal reason",
    "Amended",
    "Verdict",
};

}  // namespace

// Holds what the library needs while the workbook is open. The cell helpers each advance col by
// exactly one, even when there is nothing to write, so a missing value leaves a blank cell and
// does not shift the rest of the row.
struct XlsxExport::Book {
  AtomicFileWriter file;  // the temporary file beside the target, put in place at the end
  lxw_workbook* workbook = nullptr;
  lxw_worksheet* sheet = nullptr;
  lxw_format* date = nullptr;
  lxw_format* header = nullptr;
  std::string folder;
  lxw_error error = LXW_NO_ERROR;

  ~Book() {
    // Runs before the members are destroyed, so the workbook is closed while its temporary file's
    // writer still exists. Finish clears the pointer to prevent a second close.
    if (workbook) workbook_close(workbook);  // never put in place: the writer discards it
  }
  // Keeps the first error only, so a whole row can be written and checked once at its end.
  void Keep(lxw_error e) {
    if (error == LXW_NO_ERROR) error = e;
  }
  void Text(lxw_row_t row, lxw_col_t& col, std::string_view text) {
    if (text.empty())
      ++col;
    else
      Keep(worksheet_write_string(sheet, row, col++, SheetText(text).c_str(), nullptr));
  }
  void Number(lxw_row_t row, lxw_col_t& col, std::optional<double> value) {
    if (value) Keep(worksheet_write_number(sheet, row, col, *value, nullptr));
    ++col;
  }
  void Date(lxw_row_t row, lxw_col_t& col, const std::string& text) {
    // A real date cell lets the spreadsheet sort and calculate with it; the text fallback also
    // covers an empty string.
    if (auto d = DateOf(text))
      Keep(worksheet_write_datetime(sheet, row, col++, &*d, date));
    else
      Text(row, col, text);
  }
};

// A constructor cannot return a Failure, so errors are stored and come back from the next Add or
// Finish.
XlsxExport::XlsxExport(const std::string& path) : path_(path), book_(std::make_unique<Book>()) {
  Book& b = *book_;
  if (!b.file.Open(path)) {
    (void)Fail(b.file.error());
    return;
  }
  b.folder = FolderOf(b.file.temporaryPath());
  lxw_workbook_options options{};
  // In this mode a row is flushed once a later one begins, so rows must be written in rising order
  // and cannot be revisited.
  options.constant_memory = LXW_TRUE;  // rows go to disk as they come: any size in little memory
  options.tmpdir = b.folder.data();
  options.use_zip64 = LXW_TRUE;
  b.workbook = workbook_new_opt(b.file.temporaryPath().c_str(), &options);
  if (!b.workbook) {
    (void)Fail("cannot make the workbook " + path);
    return;
  }
  b.sheet = workbook_add_worksheet(b.workbook, "History");
  b.date = workbook_add_format(b.workbook);
  format_set_num_format(b.date, "yyyy-mm-dd hh:mm:ss");
  b.header = workbook_add_format(b.workbook);
  format_set_bold(b.header);
  lxw_col_t col = 0;
  for (const char* name : kResultColumns)
    b.Keep(worksheet_write_string(b.sheet, 0, col++, name, b.header));
  for (const char* name : kColumns)
    b.Keep(worksheet_write_string(b.sheet, 0, col++, name, b.header));
  // Widens the third column, the result's time, to the 19 characters of "yyyy-mm-dd hh:mm:ss".
  b.Keep(worksheet_set_column(b.sheet, 2, 2, 19, nullptr));
  worksheet_freeze_panes(b.sheet, 1, 0);
  if (b.error != LXW_NO_ERROR)
    (void)Fail(std::string("cannot write the workbook: ") + lxw_strerror(b.error));
}

// Defined here because destroying the unique_ptr needs Book to be a complete type.
XlsxExport::~XlsxExport() = default;

Failure XlsxExport::Fail(std::string text) {
  // A later failure does not replace the first, which is the one returned.
  if (!failure_.failed()) failure_ = Failure::Of(Failure::Kind::kFile, std::move(text));
  return failure_;
}

Failure XlsxExport::Add(const HistoryEntry& e, const std::string& verdict) {
  if (failure_.failed()) return failure_;
  // Checked before the count is raised, so exactly kMaxResults rows are accepted.
  if (rows_ >= kMaxResults)
    return Fail("more results than one sheet holds (" + std::to_string(kMaxResults) +
                "): narrow the filter");
  Book& b = *book_;
  // The increment comes first because row 0 holds the headers: the first entry lands in row 1.
  const lxw_row_t row = static_cast<lxw_row_t>(++rows_);
  lxw_col_t col = 0;
  b.Text(row, col, e.place);
  b.Text(row, col, e.product);
  b.Date(row, col, e.ResultTime());
  b.Text(row, col, e.modeName);
  // The four cells above and this loop fill the columns named by kResultColumns; the writes after
  // it follow kColumns in order. A new column needs both its name and its write at the same
  // position.
  for (int c = kFirstValueCell; c < kResultColumnCount; ++c) {
    const CellValue& v = e.Value(c);
    if (v.number)
      b.Number(row, col, v.number);
    else
      b.Text(row, col, v.text);
  }
  b.Date(row, col, e.instrumentTime);
  b.Date(row, col, e.pcTime);
  b.Text(row, col, OffsetText(e.utcOffset));
  b.Text(row, col, e.shownTime == TimeSource::kPc ? "pc" : "instrument");
  b.Number(row, col, e.modeCode ? std::optional<double>(*e.modeCode) : std::nullopt);
  b.Text(row, col, e.serial);  // a text: "04173" keeps its zero
  b.Text(row, col, e.instrumentId);
  b.Text(row, col, e.programVersion);
  b.Text(row, col, e.sampleId);
  b.Text(row, col, e.operatorName);
  b.Text(row, col, e.note);
  b.Text(row, col, e.correction ? (*e.correction ? "yes" : "no") : "");
  b.Text(row, col, OriginName(e.origin));
  b.Text(row, col, e.importFile);
  b.Number(row, col, e.importRow ? std::optional<double>(*e.importRow) : std::nullopt);
  b.Date(row, col, e.recordedAt);
  // An id of 0 counts as none and leaves the cell blank.
  b.Number(row, col, e.id ? std::optional<double>(static_cast<double>(e.id)) : std::nullopt);
  b.Text(row, col, e.eventId);
  b.Date(row, col, e.withdrawnAt);
  b.Text(row, col, e.withdrawnBy);
  b.Text(row, col, e.withdrawnWhy);
  b.Text(row, col, AmendedText(e));
  b.Text(row, col, verdict);
  if (b.error != LXW_NO_ERROR)
    return Fail(std::string("cannot write the workbook ") + path_ + ": " + lxw_strerror(b.error));
  return {};
}

Failure XlsxExport::Finish() {
  if (failure_.failed()) return failure_;
  Book& b = *book_;
  // Closing is what assembles the workbook file, so errors such as a full disk may appear only
  // here, after every Add has succeeded.
  const lxw_error closed = workbook_close(b.workbook);
  // The library frees the workbook even when closing fails, so the pointer is cleared before the
  // result is checked.
  b.workbook = nullptr;
  if (closed != LXW_NO_ERROR)
    return Fail("cannot write the workbook " + path_ + ": " + lxw_strerror(closed));
  // The workbook was written through the temporary file's name; the writer syncs that file
  // and renames it over the target.
  if (!b.file.Commit()) return Fail(b.file.error());
  return {};
}

}  // namespace vantrel::history
