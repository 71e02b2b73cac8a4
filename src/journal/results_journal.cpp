#include "journal/results_journal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/atomic_file.h"
#include "device/instrument.h"
#include "device/text_codec.h"
#include "journal/row_text.h"
#include "link/messages.h"
#include "measure/measurement_page_state.h"
#include "measure/modes.h"
#include "measure/readout.h"
#include "sheet/c_spread_sheet.h"

namespace vantrel {

namespace {

using namespace journal_detail;

void SyncDirectory(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

bool IsRegularFile(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Replaces path by content atomically; why gets the cause of a failure.
bool ReplaceFile(const std::string& path, std::string_view content, std::string* why) {
  AtomicFileWriter writer;
  if (writer.Open(path) && writer.Write(content) && writer.Commit()) return true;
  if (why) *why = ErrnoText(writer.errorNumber());
  return false;
}

std::vector<std::string> ColumnNames() { return {kResultColumns.begin(), kResultColumns.end()}; }

// Adds one row to the workbook: the sheet as the file holds it, plus the row.
bool AppendToWorkbook(const std::string& path, const ResultRow& cells, std::string* why) {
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
  if (combo.selection && *combo.selection < combo.entries.size())
    return CleanEntryText(combo.entries[*combo.selection]);
  std::string text = CleanEntryText(Utf8Prefix(combo.typed, EntryCombo::kTypedLimit));
  if (text.empty()) return "...";
  // A failed append leaves the entry out of the drop-down too; recording goes on.
  if (!combo.HasEntryBeginningWith(text) && AppendListLine(listPath, text))
    combo.entries.push_back(text);
  return text;
}

}  // namespace

// ---- The journal ----

std::string ResultsJournal::PathOf(const std::string& name) const {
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
    const int columns = std::min<int>(sheet.ColumnCount(), kResultColumnCount);
    int rows = sheet.RowCount();
    std::vector<std::string> values;
    if (rows > 0) {  // the header row
      sheet.FetchRow(values, 0);
      --rows;
    }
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
    DeviceLockHold hold(instrument, messages);
    if (!hold) return outcome;
    uint8_t reply[512] = {};
    if (instrument.Transact(":0110", reply))
      deviceTime = DeviceTimeText(std::string_view(
          reinterpret_cast<const char*>(reply), strnlen(reinterpret_cast<const char*>(reply), 14)));
  }
  outcome.started = true;
  const std::tm now = instrument.clock().Now();

  // The text journal opens first: when it cannot, nothing is recorded anywhere.
  const std::string textName = DailyTextFileName(now);
  const int fd =
      ::open(journal.PathOf(textName).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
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
  row[kTempColumn] = FormatValue("%.1lf ", static_cast<double>(page.current.temp1));
  journal.list.Add(row, false);
  outcome.inList = true;

  std::string workbookWhy;
  outcome.inWorkbook = AppendToWorkbook(journal.PathOf(journal.workbookName), row, &workbookWhy);
  if (outcome.inWorkbook) journal.list.MarkAllInWorkbook();

  std::string text;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size == 0) text = JournalHeader();
  text += JournalRecord(place, product, line);
  outcome.inTextFile = WriteAll(fd, text) && ::fsync(fd) == 0;
  std::string textWhy = outcome.inTextFile ? "" : ErrnoText(errno);
  if (::close(fd) != 0 && outcome.inTextFile)
    outcome.inTextFile = false, textWhy = ErrnoText(errno);

  const std::string workbookPart = "the workbook <" + journal.workbookName + ">";
  const std::string textPart = "the journal <" + textName + ">";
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
  auto fail = [&](const std::string& why) {
    messages.ShowMessage(kErrorTitle, "The workbook <" + journal.workbookName +
                                          "> was not rewritten: " + why +
                                          ". It holds what it held before.");
    return false;
  };

  // What cannot be read is not replaced: it may hold results nobody else has.
  if (IsRegularFile(path)) {
    try {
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
    if (why.empty() && !stored) why = "a row could not be stored";
  } catch (const std::exception& e) {
    why = Trimmed(e.what());
  }
  if (!why.empty()) {
    ::unlink(temp.c_str());
    return fail(why);
  }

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
  journal.list.MarkAllInWorkbook();
  return true;
}

}  // namespace vantrel
