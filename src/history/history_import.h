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

struct ImportReport {
  size_t files = 0;
  size_t added = 0;
  size_t present = 0;
  std::vector<ImportProblem> unreadable;
  // An import told to stop: where it ended. What it took in stays; importing the same files
  // again adds the rest (what the history has is recognised).
  bool stopped = false;
  std::string stoppedIn;    // the file it was in, empty when it stopped between two files
  size_t stoppedAfter = 0;  // results of that file dealt with
  size_t stoppedOf = 0;     // results that file holds
  size_t filesNotRead = 0;  // files after it, not read at all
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

// Imports the files, workbooks before journals (so a journal line finds its workbook row), in
// batches of files, one transaction each (above): a batch cut short (a database failure, a
// kill) leaves nothing of itself, and importing the same files again adds what it did not.
// Told to stop, it keeps what it took in up to there. Throws HistoryError when the database
// fails.
ImportReport ImportFiles(HistoryStore& store, const std::vector<std::string>& paths,
                         const ImportControl& control = {});

// The daily workbooks and journals of a folder, sorted by name.
std::vector<std::string> DailyFilesIn(const std::string& folder);

}  // namespace vantrel::history
