#pragma once
// The results journal: every result the operator keeps goes into the results list, the day's
// workbook (sheet "Octane_sheet") and the day's text journal, with the place and product of the
// sample picked from (or typed into) two drop-downs kept in two small list files.
//
// All of it is plain data the measurement page binds to: the list rows (23 texts each) and the
// selection, the two drop-downs, the page-start file names. The operations report to the
// operator through a MessageSink. Files live in `folder` (empty: the working directory) under
// their fixed names.

#include <array>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class Instrument;
class MessageSink;
struct MeasurementPageState;
struct MeasurementRecord;

// ---- Columns and texts ----

inline constexpr int kResultColumnCount = 23;
using ResultRow = std::array<std::string, kResultColumnCount>;

enum ResultColumn : int {
  kWhereColumn, kProductColumn, kTimeColumn, kModeColumn, kRon1Column, kRon2Column,
  kMon1Column, kMon2Column, kTempColumn, kCetColumn, kFreezingColumn, kPurityColumn,
  kEpsColumn, kSensColumn, kKColumn, kSelColumn, kTColumn, kOnColumn, kTbdColumn,
  kTypeColumn, kAlkColumn, kTgaColumn, kVbrColumn,
};

// The results list's columns and the workbook's header row.
inline constexpr std::array<const char*, kResultColumnCount> kResultColumns = {{
    "Where", "Product", "Time", "Mode", "RON1", "RON2", "MON1", "MON2", "Temp", "Cet", "T_Freez",
    "%/Pur", "Eps", "Sens", "K/Kw", "SEL", "T", "ON", "P/Tbd", "Typ/AKI", "Alk/Pol", "Tga", "VBr",
}};
inline constexpr int kListColumnWidth = 75;         // pixels, centred
inline constexpr int kResizedListColumnWidth = 68;  // after the page is resized
inline constexpr size_t kMaxCellChars = 254;        // characters a list cell holds

// The text journal's header, written one text after another; the last four are empty.
inline constexpr std::array<const char*, kResultColumnCount> kJournalHeaderTexts = {{
    "Where  ", "   Product ", "    Date   ", "   Mode   ", " RON1 ", " RON2 ", " MON1 ", " MON2 ",
    " Temp ", " Cet.", "T_Freez", " % ", " Eps.", " Sens.", " K ", " SEL ", " T ", " ON+", " P ",
    "", "", "", "",
}};

// ---- File names ----

inline constexpr char kPlaceListFile[] = "Octane_Place.txt";
inline constexpr char kProductListFile[] = "Octane_Product.txt";
inline constexpr char kResultsSheet[] = "Octane_sheet";
inline constexpr char kApplicationTitle[] = "Vantrel";
inline constexpr char kErrorTitle[] = "Error";

// "Octane %02d-%02d-%02d.xls" / ".txt": day, month, year modulo 100.
std::string DailyWorkbookName(const std::tm& date);
std::string DailyTextFileName(const std::tm& date);

// ---- Lines and rows ----

// The value columns of a results row for mode m; columns the mode does not name are left as
// they are. manufacturerName fills "Typ/AKI" in mode 14.
void FormatRow(int mode, const MeasurementRecord& r, std::string_view manufacturerName, ResultRow& row);

// The journal line after place and product: PC time, product mode name of the result's base
// mode, par1, par2 and temp1, in one of three formats chosen by the page's mode.
std::string JournalLine(int selectedMode, const MeasurementRecord& r, const std::tm& pcNow);
// The header line (the header texts and a line feed).
std::string JournalHeader();
// Place, two spaces, product, two spaces, the journal line, a line feed.
std::string JournalRecord(std::string_view place, std::string_view product, std::string_view line);

// A place or product text lengthened by one space for each character beyond `width`
// (7 for the place, 11 for the product: the widths of their header texts).
std::string PadToHeader(std::string_view text, size_t width);
inline constexpr size_t kPlaceHeaderWidth = 7;
inline constexpr size_t kProductHeaderWidth = 11;

// "dd.mm.yyyy hh:mm" from the 14 characters YYYYMMDDhhmmss of a clock reply; nothing when the
// reply does not carry them.
std::optional<std::string> DeviceTimeText(std::string_view replyText);
// The same format from the PC's local time.
std::string PcTimeText(const std::tm& local);

// Typed text as it may go into file lines and workbook cells: control characters (line ends
// among them) become spaces, and the quote-separator-quote sequence the workbook store splits
// rows at loses its quotes.
std::string CleanEntryText(std::string_view typed);

// ---- Place and product drop-downs ----

// A drop-down with an edit: its entries, the selected entry if any, and the typed text.
struct EntryCombo {
  static constexpr size_t kTypedLimit = 15;  // characters the edit takes
  std::vector<std::string> entries;
  std::optional<size_t> selection;
  std::string typed;

  // What the operator typed, cut to the edit's limit; typing clears the selection.
  void Type(std::string_view text);
  // The selected entry's text, else the typed text.
  std::string Text() const;
  // Whether an entry begins with text, letter case aside (Latin and Cyrillic letters).
  bool HasEntryBeginningWith(std::string_view text) const;
};

// Entries of a list file, one a line, line ends removed; a last line without a line feed
// counts. Lines are UTF-8, or CP1251 where they are not valid UTF-8. A missing file: none.
std::vector<std::string> ReadListFile(const std::string& path);
// Appends text and a line feed (after one closing a last line that lacks it), flushed.
bool AppendListLine(const std::string& path, std::string_view text, std::string* why = nullptr);

// ---- The results list ----

struct ResultEntry {
  ResultRow cells;
  bool inWorkbook = true;  // false while the row is in the list but not in the workbook
};

class ResultsList {
 public:
  // Inserts a row at index n - 1 (n >= 1; at the end when beyond it). Cells are cut to
  // kMaxCellChars characters.
  void AppendRow(int n, const ResultRow& cells, bool inWorkbook = true);
  // A row at the end.
  void Add(const ResultRow& cells, bool inWorkbook) { AppendRow(static_cast<int>(size()) + 1, cells, inWorkbook); }

  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const ResultEntry& operator[](size_t i) const { return rows_[i]; }
  const std::vector<ResultEntry>& rows() const { return rows_; }

  // One row at most is selected.
  std::optional<size_t> selection() const { return selection_; }
  void Select(std::optional<size_t> row);
  // Deletes the selected row; false (nothing changed) when none is.
  bool DeleteSelected();

  void MarkAllInWorkbook();
  // Whether some row did not reach the workbook.
  bool HasRowsOutsideWorkbook() const;

 private:
  std::vector<ResultEntry> rows_;
  std::optional<size_t> selection_;
};

// ---- The journal of one page ----

struct ResultsJournal {
  std::string folder;  // where the files are; empty: the working directory
  EntryCombo place;    // "Where"
  EntryCombo product;  // "Product"
  ResultsList list;
  // Page-start names (the page shows workbookName): a save after midnight still goes to the
  // start day's workbook, a delete rewrites the start day's text file.
  std::string workbookName;
  std::string textFileName;

  std::string PathOf(const std::string& name) const;
};

// Page start: compose the page-start names from the PC date.
void StartJournal(ResultsJournal& journal, const std::tm& pcNow);
// Page start: fill both drop-downs from their list files.
void LoadListFiles(ResultsJournal& journal);
// Page start: fill the list from the day's workbook. A workbook that exists but cannot be read
// is reported; false then. A missing one is an empty list.
bool LoadResultsList(ResultsJournal& journal, MessageSink& messages);

// What "Add and Save" recorded.
struct SaveOutcome {
  bool started = false;     // the device lock was had and a row composed
  bool inList = false;
  bool inWorkbook = false;
  bool inTextFile = false;
  std::string report;       // what the operator was told, if anything
  bool Complete() const { return inList && inWorkbook && inTextFile; }
};

// "Add and Save": records page.current with the place and product of the drop-downs. Reads the
// instrument clock (under the device lock) for the "Time" column; uses the PC time when it
// does not answer. Whatever could not be recorded is reported through messages
// (instrument.messages() when not given).
SaveOutcome AddAndSave(Instrument& instrument, const MeasurementPageState& page, ResultsJournal& journal);
SaveOutcome AddAndSave(Instrument& instrument, const MeasurementPageState& page, ResultsJournal& journal,
                       MessageSink& messages);

// "Delete Item": deletes the selected row and rewrites the text file and the workbook from the
// list. False, with nothing changed anywhere, when no row is selected.
bool DeleteResult(ResultsJournal& journal, MessageSink& messages);
// Replaces the page-start text file by the column names and the list's rows.
bool RewriteTextFile(const ResultsJournal& journal, MessageSink& messages);
// Replaces the page-start workbook by the header and the list's rows. The new workbook is
// written whole first and then put in place of the old one, which stays as it was when anything
// fails; a workbook that exists but cannot be read is never replaced.
bool RewriteWorkbook(ResultsJournal& journal, MessageSink& messages);

}  // namespace vantrel
