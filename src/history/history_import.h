#pragma once
// Import of existing daily files into the history: workbooks "Octane dd-mm-yy.xls" (sheet
// "Octane_sheet") and text journals "Octane dd-mm-yy.txt", both as this program writes them
// (journal records, and journals rewritten from the list after a delete). Their text cells are
// taken back to values; a result that both files of a day hold goes in once.

#include <string>
#include <vector>

#include "history/history_entry.h"

namespace vantrel::history {

class HistoryStore;

struct ImportProblem {
  std::string file;
  int row = 0;  // workbook row (header row 1) or journal line; 0 for the whole file
  std::string reason;
};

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
};

// Imports the files, workbooks before journals (so a journal line finds its workbook row), one
// transaction a file. Throws HistoryError when the database fails.
ImportReport ImportFiles(HistoryStore& store, const std::vector<std::string>& paths);

// The daily workbooks and journals of a folder, sorted by name.
std::vector<std::string> DailyFilesIn(const std::string& folder);

}  // namespace vantrel::history
