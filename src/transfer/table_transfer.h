#pragma once
// Backup of all instrument tables into a table backup file, and restore of such a file into
// the instrument, with the settings page's parts ("Upload", "Download") behind TransferView.
//
// Both transfers hold the device lock throughout. A backup replaces its file only when it is
// complete. A restore checks the whole file before it writes the first row, so a damaged file
// writes nothing.

#include <string>

#include "device/instrument.h"
#include "transfer/backup_file.h"
#include "transfer/transfer_failure.h"

namespace vantrel {

inline constexpr char kReadingText[] = "Reading...";
inline constexpr char kWritingText[] = "Writing...";
inline constexpr char kDoneText[] = "OK";
inline constexpr char kFailedPrefix[] = "Failed: ";
inline constexpr char kConfirmTitle[] = "Attention!";

// The "Update tables" group of the settings page as the transfers see it.
class TransferView {
 public:
  virtual ~TransferView() = default;
  // The bar's position is done * 100 / total (TableProgressPercent); done 0 empties it.
  // total is never 0.
  virtual void ShowTableProgress(int done, int total) = 0;
  virtual void SetStateText(const std::string& text) = 0;
  virtual void SetWaitCursor(bool on) = 0;
  // OK/Cancel question; true for OK.
  virtual bool Confirm(const std::string& title, const std::string& text) = 0;
  // Asked after each row a backup has read: true ends the backup there ("cancelled"), and
  // the previous backup file stays as it was.
  virtual bool StopRequested() { return false; }
};

inline int TableProgressPercent(int done, int total) { return total > 0 ? done * 100 / total : 0; }

// "New tables \n%s\n will write into device" with the path.
std::string RestoreQuestion(const std::string& path);
// What the state line shows after a failure: "Failed: " and the failure's text.
std::string FailureStateText(const TransferFailure& failure);

// Reads tables 0-27 into path (replaced only when complete). 1 when complete, else 0.
int BackupTables(Instrument& instrument, const std::string& path, TransferView& view,
                 TransferFailure* failure = nullptr);
// Writes the backup file at path into the instrument, directory first. The file is checked
// whole before anything is written. 1 when every row was written, else 0.
int RestoreTables(Instrument& instrument, const std::string& path, TransferView& view,
                  TransferFailure* failure = nullptr);

// "Upload": device lock, "Reading...", leave the boot loader, backup, "OK" or "Failed: ...".
// 1 when the backup is complete.
int UploadTables(Instrument& instrument, TransferView& view,
                 const std::string& path = kBackupFileName, TransferFailure* failure = nullptr);
// "Download": confirmation, device lock, "Writing...", leave the boot loader, restore, "OK" or
// "Failed: ...". 1 when every row was written.
int DownloadTables(Instrument& instrument, TransferView& view, const std::string& path,
                   TransferFailure* failure = nullptr);

}  // namespace vantrel
