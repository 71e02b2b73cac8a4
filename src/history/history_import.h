#pragma once
// Import of existing daily files into the history: workbooks "Octane dd-mm-yy.xls" (sheet
// "Octane_sheet") and text journals "Octane dd-mm-yy.txt", both as this program writes them
// (journal records, and journals rewritten from the list after a delete). Their text cells are
// taken back to values; a result that both files of a day hold goes in once.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "history/history_entry.h"

namespace vantrel::history {

class HistoryStore;

struct ImportProblem {
  std::string file;
  int row = 0;  // workbook row (header row 1) or journal line; 0 for the whole file
  std::string reason;
};

// A text journal is read up to this size (a day of 60,000 results is about 5 MB).
inline constexpr size_t kMaxJournalBytes = size_t{64} << 20;

// The fields of one appended journal record,
// "place  product  dd.mm.yy_hh:mm    mode name    par1  par2    temp1   ", as views into the
// line; none when the line is not one. Linear in the line, whatever it holds.
struct JournalRecordFields {
  std::string_view place, product, time, modeName, par1, par2, temp1;
};
std::optional<JournalRecordFields> ParseJournalRecord(std::string_view line);

struct FileRows {
  std::vector<HistoryEntry> entries;
  std::vector<ImportProblem> problems;
};

// The results of one file; rows that cannot be read become problems.
FileRows ReadWorkbookRows(const std::string& path);
FileRows ReadJournalRows(const std::string& path);
// By the name's ending (".xls" or ".txt", any letter case); anything else is one problem.
FileRows ReadDailyFile(const std::string& path);

// A cell of a workbook row that differs from the history's result of that row.
struct CellDifference {
  std::string column;    // the workbook's column name: "Where", "Product", "RON1", ...
  std::string workbook;  // the cell as the workbook holds it
  std::string history;   // the history's value (amended, where it was)
};

// A workbook row edited by hand after it was saved (see HistoryStore::HeldBackRow): not added;
// the history's result of its instrument, time and mode and the cells that differ from it.
struct EditedRow {
  std::string file;
  int row = 0;
  int64_t resultId = 0;
  std::vector<CellDifference> cells;
};

// The cells of a workbook row (as read) that differ from a result (as the history shows it):
// place, product, time, mode and the value cells, in the workbook's column order.
std::vector<CellDifference> DifferingCells(const HistoryEntry& workbook,
                                           const HistoryEntry& history);

struct ImportReport {
  size_t files = 0;
  size_t added = 0;
  size_t present = 0;
  std::vector<ImportProblem> unreadable;
  // Workbook rows that differ from the history's results they stand for, not added.
  std::vector<EditedRow> edited;
  // An import told to stop: where it ended. What it took in stays; importing the same files
  // again adds the rest (what the history has is recognised).
  bool stopped = false;
  std::string stoppedIn;    // the file it was in, empty when it stopped between two files
  size_t stoppedAfter = 0;  // results of that file dealt with
  size_t stoppedOf = 0;     // results that file holds
  size_t filesNotRead = 0;  // files after it, not read at all
  // Where the time went: reading the files, matching their results against the history and
  // adding them, committing the batches.
  struct Times {
    std::chrono::nanoseconds reading{}, recording{}, committing{};
  } times;
};

struct ImportControl {
  // Asked between two results and two files (on the importing thread): true stops there.
  std::function<bool()> stop;
  // Told before each file is read: its place in the order (from 0), the count, its path.
  std::function<void(size_t index, size_t count, const std::string& path)> fileStarted;
};

// Files of an import go into the history together, in one transaction, up to these bounds
// (whichever comes first): a commit syncs the database, and one a file made an import of a
// year of daily files take seconds; the bounds keep the writer lock (which other programs
// recording into the same history wait for) short and a killed import's loss small.
inline constexpr size_t kImportBatchFiles = 64;
inline constexpr size_t kImportBatchResults = 20000;
inline constexpr std::chrono::milliseconds kImportBatchTime{250};

// Imports the files, each workbook with its journal after it and the other journals last (so a
// journal line finds its workbook row; a line and the new row it stands for go in as one row),
// in batches of files, one transaction each (above): a batch cut short (a database failure, a
// kill) leaves nothing of itself, and importing the same files again adds what it did not.
// Told to stop, it keeps what it took in up to there. A workbook row that equals no result
// while the history holds a result of its instrument, time and mode that no other row stands
// for was edited by hand: it is not added, and the report names its differing cells (a row
// that equals the result as amended is present). Throws HistoryError when the database fails.
ImportReport ImportFiles(HistoryStore& store, const std::vector<std::string>& paths,
                         const ImportControl& control = {});

// The order ImportFiles reads files in: the workbooks and other files as given, each workbook
// followed by its journal (the same path but ".txt" for ".xls"), then the other journals.
std::vector<std::string> ImportOrder(const std::vector<std::string>& paths);
// Whether journal is the text journal of that workbook's day (its path but for the ending).
bool IsJournalOf(const std::string& journal, const std::string& workbook);

// The daily workbooks and journals of a folder, sorted by name.
std::vector<std::string> DailyFilesIn(const std::string& folder);

}  // namespace vantrel::history
