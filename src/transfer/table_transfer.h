#pragma once
// Backup of all instrument tables into a table backup file, and restore of such a file into
// the instrument, with the settings page's parts ("Upload", "Download") behind TransferView.
//
// Both transfers hold the device lock throughout. A backup keeps every row exactly as the
// instrument returns it (a row it refuses to read as an empty line, named in the warning)
// and replaces its file only when it is complete; "Upload" first keeps the previous file in
// backups/. A restore checks the whole file before it writes the first row, so a damaged file
// writes nothing, and sends every row a row write can carry; "Download" first reads the
// instrument's tables into a safety backup in backups/, so that a wrong restore can be
// undone, and can show what the file changes before anything is written.

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "base/busy.h"
#include "device/instrument.h"
#include "transfer/backup_file.h"
#include "transfer/table_diff.h"
#include "transfer/transfer_failure.h"

namespace vantrel {

inline constexpr char kReadingText[] = "Reading...";
inline constexpr char kWritingText[] = "Writing...";
inline constexpr char kDoneText[] = "OK";
inline constexpr char kFailedPrefix[] = "Failed: ";
inline constexpr char kConfirmTitle[] = "Attention!";
inline constexpr char kCancelledState[] = "Cancelled";
inline constexpr char kCancelledText[] = "Cancelled: nothing was written";
// Earlier backups and the backups made before restores, beside the backup file.
inline constexpr char kBackupsFolder[] = "backups";
inline constexpr char kSafetyBackupPrefix[] = "before-restore-";

// The "Update tables" group of the settings page as the transfers see it.
// SetWaitCursor (of BusyIndicator) shows the wait cursor while a transfer holds the device.
class TransferView : public BusyIndicator {
 public:
  // The bar's position is done * 100 / total (TableProgressPercent); done 0 empties it.
  // total is never 0.
  virtual void ShowTableProgress(int done, int total) = 0;
  virtual void SetStateText(const std::string& text) = 0;
  // OK/Cancel question; true for OK.
  virtual bool Confirm(const std::string& title, const std::string& text) = 0;
  // Asked after each row a backup has read: true ends the backup there ("cancelled"), and
  // the previous backup file stays as it was.
  virtual bool StopRequested() { return false; }
  // The question of a restore that has compared the file with the instrument's tables
  // (RestoreOptions::kAfterComparing): question is RestoreQuestion(path), changes what the
  // file changes. A window shows DifferenceSummary under the question, offers the
  // DifferenceLines as details and makes Cancel the default. By default the plain question.
  // When rows of the instrument could not be read, question names them after its first line
  // ("The safety backup lacks ...").
  virtual bool ConfirmRestore(const std::string& title, const std::string& question,
                              const TableDifferences& changes) {
    (void)changes;
    return Confirm(title, question);
  }
};

inline int TableProgressPercent(int done, int total) { return total > 0 ? done * 100 / total : 0; }

// "New tables \n%s\n will write into device" with the path.
std::string RestoreQuestion(const std::string& path);
// What the state line shows after a failure: "Failed: " and the failure's text; "Cancelled"
// when the operator stopped it.
std::string FailureStateText(const TransferFailure& failure);

// What a finished transfer has to tell besides its result.
struct TransferOutcome {
  // Backup (and a download's safety backup): rows kept in the file that a restore cannot
  // write back (empty, odd, longer than 118 characters). The backup is complete; this is a
  // warning.
  std::vector<UnsendableRow> unsendable;
  // Backup, safety backup, comparison: rows the instrument refused to read, kept as empty
  // lines (they are among unsendable too).
  std::vector<std::pair<int, int>> unreadable;
  // Restore (a dry run: would be): rows of the file no row write can carry, not sent.
  std::vector<UnsendableRow> notSent;
  // One short line for the operator when there is something to warn of, else empty.
  std::string warning;
  // Upload: where the previous backup file was kept (empty when there was none, or it held
  // the same tables). When it could not be copied into backups/ it is kept beside the file
  // under that name, and the warning says why.
  std::string earlierKept;
  // Download: the safety backup made before the first write (empty when none was made).
  std::string safetyBackup;
  // Download: what the file changes in the instrument (a dry run: would change). Only
  // filled when the instrument's tables were read first.
  TableDifferences changes;
  bool compared = false;
};

// The state line after success: "OK", or "OK; warning: ..." when the outcome warns.
std::string DoneStateText(const TransferOutcome& outcome);

// Reads tables 0-27 of the instrument into plan, every row exactly as it comes; progress as
// a backup shows it, and view.StopRequested() ends it after a row ("cancelled"). A row the
// instrument refuses to read is kept as an empty row and added to *refused; without refused,
// or when it refused every row, a refusal ends the reading. An unanswered row ends it. No
// failure when every row was answered. Neither locks nor switches.
TransferFailure ReadTables(Instrument& instrument, TransferView& view, BackupPlan& plan,
                           std::vector<std::pair<int, int>>* refused = nullptr);
// Writes plan into the instrument, directory first. Rows no row write can carry (empty, odd,
// longer than 118 characters: UnsendableRows) are not sent and go into *notSent; a refused
// row does not stop it either. Every other row is sent, and what was not written is named at
// the end (failure kRefused with refusedRows, or kBadRow when only rows were not sent). An
// unanswered row ends it. No failure when every row was written.
TransferFailure WriteTables(Instrument& instrument, const BackupPlan& plan, TransferView& view,
                            std::vector<UnsendableRow>* notSent = nullptr);

// Reads tables 0-27 into path (replaced only when complete). No failure when complete; rows
// refused and rows a restore cannot write back are kept and named in outcome (a warning).
TransferFailure BackupTables(Instrument& instrument, const std::string& path, TransferView& view,
                             TransferOutcome* outcome = nullptr);
// Writes the backup file at path into the instrument, directory first. The file is checked
// whole before anything is written; rows no row write carries are skipped and named (as
// WriteTables). No failure when every row was written.
TransferFailure RestoreTables(Instrument& instrument, const std::string& path, TransferView& view);

// Before path is replaced by newContent: when path exists and holds something else, it is
// copied into backups/ beside it as "<name>-YYYYMMDD-HHMMSS<extension>", the time being
// that of the file. No failure when done (kept names the copy, or is empty); a failure when
// path is no regular file or the copy cannot be made ("cannot keep the earlier backup: ...").
TransferFailure KeepEarlierBackup(const std::string& path, const std::string& newContent,
                                  std::string* kept = nullptr);
// Saves plan as "before-restore-YYYYMMDD-HHMMSS.hex" (with "-2", "-3", ... when the name is
// taken) in folder, made when missing; saved gets its path (empty on a failure).
TransferFailure SaveSafetyBackup(const BackupPlan& plan, const std::string& folder,
                                 const std::tm& now, std::string& saved);
// The newest safety backup in folder, by the time in its name; nothing when there is none.
std::optional<std::string> LastSafetyBackup(const std::string& folder = kBackupsFolder);

// "Upload": stale temporary files of path's folder and its backups/ removed, device lock,
// "Reading...", leave the boot loader, read every row, keep the earlier file in backups/
// (when that fails: beside path, with a warning), replace path, "OK" (with the warning) or
// "Failed: ...". An earlier file kept nowhere, or that is no regular file, is never replaced.
// No failure when the backup is complete.
TransferFailure UploadTables(Instrument& instrument, TransferView& view,
                             const std::string& path = kBackupFileName,
                             TransferOutcome* outcome = nullptr);

struct RestoreOptions {
  enum class Ask {
    kFirst,           // the plain question before the device is touched (as the page asks)
    kAfterComparing,  // ConfirmRestore with the changes, once the tables are read
    kNever,           // the caller has asked already
  };
  Ask ask = Ask::kFirst;
  // Read the instrument's tables into the safety folder before the first write; when that
  // fails nothing is written. Off only by the operator's explicit choice.
  bool safetyBackup = true;
  std::string safetyFolder = kBackupsFolder;
  // Compare only: read the tables, fill outcome->changes, write nothing, ask nothing.
  bool dryRun = false;
};

// "Download": the question (per options.ask), device lock, "Writing...", check the file,
// leave the boot loader, read the tables (safety backup, comparison), write every row, "OK"
// or "Failed: ...". The device lock is held from the first request to the last, the
// question after comparing included. No failure when every row was written (a dry run:
// compared).
TransferFailure DownloadTables(Instrument& instrument, TransferView& view, const std::string& path,
                               const RestoreOptions& options = {},
                               TransferOutcome* outcome = nullptr);
// "Restore the backup made before the last download": DownloadTables of
// LastSafetyBackup(options.safetyFolder). That restore makes its own safety backup, so an
// undo can itself be undone.
TransferFailure UndoLastDownload(Instrument& instrument, TransferView& view,
                                 const RestoreOptions& options = {},
                                 TransferOutcome* outcome = nullptr);

}  // namespace vantrel
