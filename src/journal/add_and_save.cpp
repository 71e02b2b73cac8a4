#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "base/atomic_file.h"
#include "base/messages.h"
#include "base/text.h"
#include "device/instrument.h"
#include "journal/folder_lock.h"
#include "journal/journal_steps.h"
#include "journal/results_journal.h"
#include "journal/row_text.h"
#include "measure/measurement_page_state.h"
#include "measure/modes.h"
#include "measure/readout.h"
#include "sheet/c_spread_sheet.h"

namespace vantrel {

namespace {

using namespace journal_detail;

// Adds one row to the workbook: the sheet as the file holds it, plus the row.
Failure AppendToWorkbook(const std::string& path, const ResultRow& cells) {
  try {
    CSpreadSheet sheet(path, kResultsSheet, true);
    sheet.BeginBatch();
    sheet.StoreHeaders(ColumnNames(), false);  // an existing sheet refuses them as duplicates
    if (!sheet.StoreRow(std::vector<std::string>(cells.begin(), cells.end()), 0, false) ||
        !sheet.WriteSheet())
      return Failure::Of(Failure::Kind::kFile, TrimmedMessage(sheet.LastErrorText()));
    return {};
  } catch (const std::exception& e) {
    return Failure::Of(Failure::Kind::kFile, TrimmedMessage(e.what()));
  }
}

// The text of a drop-down for a record: the selection, else the typed text, which a new entry
// is made of. Empty becomes "...".
std::string ChosenText(EntryCombo& combo, const std::string& listPath, MessageSink& messages) {
  if (combo.selection && *combo.selection < combo.entries.size()) return EntryTextToRecord(combo);
  std::string text = EntryTextToRecord(combo);
  if (text == "...") return text;
  if (combo.HasEntryBeginningWith(text)) return text;
  // A failed append leaves the entry out of the drop-down too, and says so; recording goes on.
  if (const Failure added = AppendListLine(listPath, text); added.failed())
    messages.ShowMessage(kWarningTitle, "The new entry \"" + text + "\" was not kept in <" +
                                            listPath + "> (" + added.text +
                                            "); the result is recorded with it all the same.");
  else
    combo.entries.push_back(text);
  return text;
}

}  // namespace

SaveOutcome AddAndSave(Instrument& instrument, const MeasurementPageState& page,
                       ResultsJournal& journal, MessageSink& messages) {
  SaveOutcome outcome;
  if (!page.attached) return outcome;
  std::optional<std::string> deviceTime;
  {
    DeviceLockHold hold(instrument, messages);
    if (!hold) {
      outcome.failure = DeviceLockFailure();
      return outcome;
    }
    // A refused read (the boot loader has no clock) is no time, as no answer is.
    const Reply clock = instrument.ClockOf();
    if (clock.ok()) deviceTime = DeviceTimeText(std::string_view(clock.text).substr(0, 14));
  }
  outcome.started = true;
  const std::tm now = instrument.clock().Now();

  const std::string textName = DailyTextFileName(now);
  // Another program saving into the same folder finishes first; one that holds the files too
  // long means nothing is recorded, as when the journal cannot be opened.
  JournalLock lock;
  if (const Failure locked = LockFolder(journal, lock); locked.failed()) {
    outcome.report = "The result was not recorded: " + locked.text + ".";
    messages.ShowMessage(kErrorTitle, outcome.report);
    outcome.failure = Failure::Of(locked.kind, outcome.report);
    return outcome;
  }

  // The text journal opens first: when it cannot, nothing is recorded anywhere.
  int openError = 0;
  const int fd = OpenForAppend(journal.PathOf(textName), &openError);
  if (fd < 0) {
    outcome.report = "The result was not recorded: the journal <" + textName +
                     "> cannot be opened (" + ErrnoText(openError) + ").";
    messages.ShowMessage(kErrorTitle, outcome.report);
    outcome.failure = Failure::Of(Failure::Kind::kFile, outcome.report);
    return outcome;
  }

  const std::string place = PadToHeader(
      ChosenText(journal.place, journal.PathOf(kPlaceListFile), messages), kPlaceHeaderWidth);
  const std::string product = PadToHeader(
      ChosenText(journal.product, journal.PathOf(kProductListFile), messages), kProductHeaderWidth);
  const std::string line = JournalLine(page.selectedMode, page.current, now);

  ResultRow row;
  row[kWhereColumn] = place;
  row[kProductColumn] = product;
  row[kTimeColumn] = deviceTime ? *deviceTime : PcTimeText(now);
  outcome.instrumentClock = deviceTime.has_value();
  if (const auto name = ModeNameOf(page.selectedMode)) row[kModeColumn] = std::string(*name);
  FormatRow(page.selectedMode, page.current, page.manufacturerName, row);
  row[kTempColumn] = FormatValue("%.1lf ", static_cast<double>(page.current.temp1));
  journal.list.Add(row, false);
  outcome.inList = true;

  const Failure workbook = AppendToWorkbook(journal.PathOf(journal.workbookName), row);
  outcome.inWorkbook = !workbook.failed();
  const std::string& workbookWhy = workbook.text;
  // The file holds what it held plus this row; rows that missed it before are still missing.
  if (outcome.inWorkbook) journal.list.MarkInWorkbook(journal.list.size() - 1);

  std::string text;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_size == 0) text = JournalHeader();
  text += JournalRecord(place, product, line);
  int textError = 0;
  outcome.inTextFile = AppendWhole(fd, text, &textError);
  std::string textWhy = outcome.inTextFile ? "" : ErrnoText(textError);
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
  if (!outcome.report.empty()) {
    messages.ShowMessage(kErrorTitle, outcome.report);
    outcome.failure = Failure::Of(Failure::Kind::kFile, outcome.report);
  }
  return outcome;
}

}  // namespace vantrel
