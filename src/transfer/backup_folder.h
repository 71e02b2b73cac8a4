#pragma once
// The backup folder beside a table backup file: earlier backups kept in backups/ (or beside the
// file when that cannot take them), the safety backups made before a restore, and putting a
// new backup in place. KeepEarlierBackup, SaveSafetyBackup and LastSafetyBackup are declared
// with the transfers (table_transfer.h).

#include <string>

#include "base/atomic_file.h"
#include "transfer/table_transfer.h"

namespace vantrel {

// The backups/ folder beside path.
std::string BackupsFolderOf(const std::string& path);

// Puts content in place of the backup file at path through file, the earlier file first kept
// in backups/ (else beside path, said in out.warning). What stopped it, or no failure.
TransferFailure ReplaceBackup(const std::string& path, const std::string& content,
                              AtomicFileWriter& file, TransferOutcome& out);

}  // namespace vantrel
