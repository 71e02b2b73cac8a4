#pragma once
// Failure: what stopped an operation, as a value that travels up to the one place that shows
// it: its kind, where it happened (the instrument's table and row, the line of a file) and one
// text for the operator. Below ui/ and cli/ nothing shows it; they decide how (an operation
// that is to show a message box does so through its message sink and returns the same text).
// The type is [[nodiscard]]: an operation's failure is looked at, or dropped on purpose.

#include <string>
#include <utility>
#include <vector>

namespace vantrel {

struct [[nodiscard]] Failure {
  enum class Kind {
    kNone,
    kNoDevice,   // no instrument attached yet, or its port could not be opened
    kLock,       // the device lock was not had in time (already shown to the operator)
    kBusy,       // another program holds the journal folder's files (or the window's lock)
    kCancelled,  // the operator did not confirm
    kNoAnswer,   // a request went unanswered
    kRefused,    // the instrument answered, but not with what was asked (or refused a write)
    kBadRow,     // the instrument's row cannot go into a backup that restores
    kFile,       // a file could not be created, opened, written or replaced
    kBadLine,    // a file to be read is damaged; nothing was done with it
    kSafety,     // the backup before a restore could not be made; nothing was written
    kDatabase,   // the results history could not be reached, read or written
    kBadInput,   // a name or value given to the operation is not one it takes; nothing was done
  };
  Kind kind = Kind::kNone;
  int table = -1;    // -1 when no table is concerned
  int row = -1;      // -1 when no row is concerned
  int line = 0;      // line of a file, counted from 1; 0 when none
  std::string text;  // e.g. "no answer at table 3, row 5"
  // An operation that went on past refused rows: every (table, row) the instrument refused.
  std::vector<std::pair<int, int>> refusedRows;

  bool failed() const { return kind != Kind::kNone; }

  static Failure Of(Kind kind, std::string text) { return {kind, -1, -1, 0, std::move(text), {}}; }
};

}  // namespace vantrel
