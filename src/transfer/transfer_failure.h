#pragma once
// What stopped a table transfer, with enough context for the operator to find it:
// the table and row of the instrument, the line of the backup file, and one text.

#include <string>
#include <utility>
#include <vector>

namespace vantrel {

struct TransferFailure {
  enum class Kind {
    kNone,
    kLock,       // the device lock was not had in time (already shown to the operator)
    kCancelled,  // the operator did not confirm
    kNoAnswer,   // a request went unanswered
    kRefused,    // the instrument answered, but not with the row (or refused the write)
    kBadRow,     // the instrument's row cannot go into a backup that restores
    kFile,       // the file could not be created, opened, written or replaced
    kBadLine,    // the backup file is damaged; nothing was written
    kSafety,     // the backup before a restore could not be made; nothing was written
  };
  Kind kind = Kind::kNone;
  int table = -1;    // -1 when no table is concerned
  int row = -1;      // -1 when no row is concerned
  int line = 0;      // line of the backup file, counted from 1; 0 when none
  std::string text;  // e.g. "no answer at table 3, row 5"
  // A restore that went on past refused rows: every (table, row) the instrument refused.
  std::vector<std::pair<int, int>> refusedRows;
};

// Fills failure (when given) and returns 0, so a procedure can end with `return Fail(...)`.
inline int Fail(TransferFailure* failure, TransferFailure::Kind kind, std::string text,
                int table = -1, int row = -1, int line = 0) {
  if (failure) *failure = {kind, table, row, line, std::move(text), {}};
  return 0;
}

}  // namespace vantrel
