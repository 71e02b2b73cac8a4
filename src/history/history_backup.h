#pragma once
// A copy of the local history as it is at one moment, made while the window and the CLI go
// on recording: SQLite's online backup into a new file, checked, and put in place whole (the
// file named is replaced only by a complete copy). A PostgreSQL history is backed up with the
// server's own pg_dump; the failure says so.

#include <cstddef>
#include <string>

#include "base/failure.h"
#include "history/database_target.h"

namespace vantrel::history {

struct BackupReport {
  size_t results = 0;  // the results the copy holds
  Failure failure;
};

BackupReport BackupHistory(const DatabaseTarget& target, const std::string& file);

}  // namespace vantrel::history
