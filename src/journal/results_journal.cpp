#include "journal/results_journal.h"

#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "base/atomic_file.h"
#include "base/messages.h"
#include "base/text.h"
#include "base/utf8.h"
#include "journal/folder_lock.h"
#include "journal/journal_steps.h"
#include "journal/row_text.h"
#include "sheet/c_spread_sheet.h"

namespace vantrel {

namespace journal_detail {

namespace {

// A row of the sheet as the list holds it: the first `columns` values (at most 23), each cut
// as a list cell is (the values are used up).
void ListRowOf(std::vector<std::string>& values, int columns, ResultRow& row) {
  for (int i = 0; i < columns && i < static_cast<int>(values.size()); ++i) {
    std::string& value = values[static_cast<size_t>(i)];
    row[static_cast<size_t>(i)] =
        value.size() <= kMaxCellChars ? std::move(value) : CutCell(value);  // bytes >= characters
  }
}

}  // namespace

std::vector<ResultRow> ListRowsOf(CSpreadSheet& sheet) {
  std::vector<ResultRow> rows;
  const int columns = std::min<int>(sheet.ColumnCount(), kResultColumnCount);
  int count = sheet.RowCount();
  std::vector<std::string> values;
  if (count > 0) {  // the header row
    sheet.FetchRow(values, 0);
    --count;
  }
  rows.reserve(static_cast<size_t>(std::max(count, 0)));
  for (; count > 0; --count) {
    if (!sheet.FetchRow(values, 0)) break;
    ListRowOf(values, columns, rows.emplace_back());
  }
  return rows;
}

Failure LockFolder(const ResultsJournal& journal, JournalLock& lock) {
  if (!journal.readOnly.empty()) return Failure::Of(Failure::Kind::kBusy, journal.readOnly);
  return lock.Acquire(journal.folder, LockWaitOf(journal));
}

std::vector<std::string> ColumnNames() { return {kResultColumns.begin(), kResultColumns.end()}; }

}  // namespace journal_detail

using namespace journal_detail;

// ---- The journal ----

std::string ResultsJournal::PathOf(const std::string& name) const {
  if (folder.empty()) return name;
  return folder.back() == '/' ? folder + name : folder + "/" + name;
}

void StartJournal(ResultsJournal& journal, const std::tm& pcNow) {
  journal.workbookName = DailyWorkbookName(pcNow);
  journal.textFileName = DailyTextFileName(pcNow);
  // Temporary files a killed writer left behind are of no use to anyone.
  RemoveStaleTemporaryFiles(journal.folder);
}

std::vector<Failure> LoadListFiles(ResultsJournal& journal) {
  std::vector<Failure> notes;
  for (auto [combo, name] :
       {std::pair{&journal.place, kPlaceListFile}, std::pair{&journal.product, kProductListFile}}) {
    ListFile read = ReadListFile(journal.PathOf(name));
    combo->entries = std::move(read.entries);
    if (read.failure.failed()) notes.push_back(std::move(read.failure));
  }
  return notes;
}

Failure LoadResultsList(ResultsJournal& journal, MessageSink& messages) {
  const std::string path = journal.PathOf(journal.workbookName);
  // Opening makes the backup copy, a write of the workbook: only under the folder's lock. Without
  // it the sheet is only read.
  JournalLock lock;
  const bool locked = !LockFolder(journal, lock).failed();
  try {
    CSpreadSheet sheet(path, kResultsSheet, locked);
    sheet.BeginBatch();
    int next = 1;
    for (const ResultRow& row : ListRowsOf(sheet)) journal.list.AppendRow(next++, row, true);
    return {};
  } catch (const std::exception& e) {
    Failure failure = Failure::Of(Failure::Kind::kFile,
                                  "The workbook <" + journal.workbookName +
                                      "> cannot be opened: " + TrimmedMessage(e.what()) +
                                      ". The list starts empty; the workbook is left as it is.");
    messages.ShowMessage(kErrorTitle, failure.text);
    return failure;
  }
}

std::chrono::milliseconds LockWaitOf(const ResultsJournal& journal) {
  struct stat st {};
  // Only the size of the file itself counts (a link is not followed).
  if (journal.workbookName.empty() ||
      ::lstat(journal.PathOf(journal.workbookName).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return journal.lockWait;
  const double mib = static_cast<double>(st.st_size) / (1024.0 * 1024.0);
  const double wait = static_cast<double>(journal.lockWait.count()) +
                      mib * static_cast<double>(journal.lockWaitPerMiB.count());
  // Never less than the journal's own wait, never more than the limit beyond it.
  const auto limit = static_cast<double>(std::max(journal.lockWait, kJournalLockWaitLimit).count());
  return std::chrono::milliseconds(static_cast<long long>(std::min(wait, limit)));
}

std::string EntryTextToRecord(const EntryCombo& combo) {
  if (combo.selection && *combo.selection < combo.entries.size())
    return CleanEntryText(combo.entries[*combo.selection]);
  std::string text = CleanEntryText(utf8::Prefix(combo.typed, EntryCombo::kTypedLimit));
  return text.empty() ? "..." : text;
}

}  // namespace vantrel
