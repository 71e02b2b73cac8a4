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
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "base/failure.h"
#include "journal/entry_lists.h"
#include "journal/folder_lock.h"
#include "journal/result_rows.h"
#include "journal/results_list.h"

namespace vantrel {

class Instrument;
class MessageSink;
struct MeasurementPageState;

// ---- The journal of one page ----

// Where the rewrites of the day's files after a change of the list spend their time, phase by
// phase and added up, for a caller that measures them: opening the workbook's store (taken up
// or read), checking its rows against the list, the text journal (composed and replaced), the
// rows stored, the workbook composed, and replaced. The text journal is written beside the
// last three: the phases add up to more than the rewrite took.
struct RewriteTimes {
  enum Phase : size_t { kOpen, kCheck, kTextFile, kStore, kCompose, kWrite, kPhases };
  static constexpr std::array<const char*, kPhases> kNames = {"open",  "check",   "text",
                                                              "store", "compose", "write"};
  std::array<std::chrono::nanoseconds, kPhases> spent{};
};

struct ResultsJournal {
  std::string folder;  // where the files are; empty: the working directory
  EntryCombo place;    // "Where"
  EntryCombo product;  // "Product"
  ResultsList list;
  // Page-start names (the page shows workbookName): a save after midnight still goes to the
  // start day's workbook, a delete rewrites the start day's text file.
  std::string workbookName;
  std::string textFileName;

  // How long an operation waits for another program's use of the folder's files to end.
  std::chrono::milliseconds lockWait = kJournalLockWait;
  // And for each MiB of the day's workbook: the longer another program's save of it takes.
  std::chrono::milliseconds lockWaitPerMiB = kJournalLockWaitPerMiB;
  // Set (to why, e.g. WindowFolderLock's "the folder <...> is open in another window") for a
  // window that shows the folder read-only: the files are read, never written, and every
  // operation that would write them says why and changes nothing.
  std::string readOnly;
  // When set, the rewrites add the time of their phases to it.
  RewriteTimes* times = nullptr;

  std::string PathOf(const std::string& name) const;
};

// How long an operation waits for another program's use of the folder: lockWait, and
// lockWaitPerMiB for each MiB of the day's workbook as it is now (another program's save takes
// as long as that workbook takes to write), at most kJournalLockWaitLimit in all.
std::chrono::milliseconds LockWaitOf(const ResultsJournal& journal);

// Page start: compose the page-start names from the PC date.
void StartJournal(ResultsJournal& journal, const std::tm& pcNow);
// Page start: fill both drop-downs from their list files. Returns, for each list file read only
// in part or not at all (too long, not a plain file), its failure (kFile), the place list's
// first; a caller that tells the operator shows each text as it stands (title "Warning").
[[nodiscard]] std::vector<Failure> LoadListFiles(ResultsJournal& journal);
// Page start: fill the list from the day's workbook. A workbook that exists but cannot be read
// is reported through messages and returned (kFile, the text the operator was shown). A missing
// one is an empty list.
Failure LoadResultsList(ResultsJournal& journal, MessageSink& messages);

// What "Add and Save" recorded.
struct SaveOutcome {
  bool started = false;  // the device lock was had and a row composed
  bool inList = false;
  bool inWorkbook = false;
  bool inTextFile = false;
  bool instrumentClock = false;  // the "Time" column holds the instrument's clock, not the PC's
  std::string report;            // what the operator was told, if anything
  Failure failure;               // why it is not complete (kLock, kFile), with the text shown
  bool Complete() const { return inList && inWorkbook && inTextFile; }
};

// The text "Add and Save" records for a drop-down (before the padding of its column): the
// entry selected, else the typed text (cleaned, cut to its limit), "..." when it is empty.
std::string EntryTextToRecord(const EntryCombo& combo);

// "Add and Save": records page.current with the place and product of the drop-downs. Reads the
// instrument clock (under the device lock) for the "Time" column; uses the PC time when it
// does not answer. Whatever could not be recorded is reported through messages.
SaveOutcome AddAndSave(Instrument& instrument, const MeasurementPageState& page,
                       ResultsJournal& journal, MessageSink& messages);

// What a change of one row of the list did: whether the list changed, and what was not done
// (the first failure, with the text the operator was shown): kBusy for a read-only journal
// (nothing changed) or another program holding the folder, kFile for a file not rewritten.
struct RowChange {
  bool listChanged = false;
  Failure failure;
};

// "Delete Item": deletes the selected row and rewrites the text file and the workbook from the
// list (a file that is not rewritten is told through messages). The list is not changed, nor
// anything else, when no row is selected (no failure then) or the journal is read-only.
RowChange DeleteResult(ResultsJournal& journal, MessageSink& messages);
// The Undo of "Delete Item": puts the deleted row's cells back into the list at index (at the
// end when the list is shorter), selected, and rewrites both files from the list as
// DeleteResult does. Nothing is changed anywhere when the journal is read-only.
RowChange RestoreResult(ResultsJournal& journal, size_t index, const ResultRow& cells,
                        MessageSink& messages);
// Replaces the page-start text file by the column names and the list's rows. A file that is
// not rewritten is told through messages, with the failure's text (kFile; kBusy when another
// program holds the folder or the journal is read-only).
Failure RewriteTextFile(const ResultsJournal& journal, MessageSink& messages);
// Replaces the page-start workbook by the header and the list's rows. The new workbook is
// written whole first and then put in place of the old one, which stays as it was when anything
// fails; a workbook that exists but cannot be read is never replaced. Failures as above.
Failure RewriteWorkbook(ResultsJournal& journal, MessageSink& messages);

}  // namespace vantrel
