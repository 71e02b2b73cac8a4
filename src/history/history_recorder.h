#pragma once
// The one call every recording path makes: "Add and Save", "Items from dev.", poll --save and
// results --save hand each result they recorded to a HistoryRecorder.
//
// DatabaseRecorder writes into the history database. A result that cannot reach the database
// (server down, file locked past the busy timeout, disk full) waits in that database's own
// queue file (named from its identity, see QueuePathFor) and goes into that database, and
// only that one, with the next result that reaches it or at the next FlushQueue ("Send now");
// the daily workbook and journal have it all along either way.

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/failure.h"
#include "history/database_target.h"
#include "history/history_entry.h"

namespace vantrel::history {

class HistoryStore;

struct RecordStatus {
  enum Kind { kRecorded, kAlreadyThere, kQueued, kLost };
  Kind kind = kRecorded;
  // Why the database was not reached (kQueued, kLost): kDatabase, with why the queue could not
  // take the result either for kLost.
  Failure failure;
  bool InDatabase() const { return kind == kRecorded || kind == kAlreadyThere; }
};

class HistoryRecorder {
 public:
  virtual ~HistoryRecorder() = default;
  virtual RecordStatus RecordResult(const HistoryEntry& entry) = 0;
};

// The queue of one database: $XDG_DATA_HOME/vantrel/queues/ (or under ~/.local/share), named
// from the database's identity (no password in it) and a hash of it, e.g.
// "postgresql___lab@db_5432_history-1f0c....jsonl".
std::string QueuePathFor(const DatabaseTarget& target);
// The one queue of earlier versions, history-queue.jsonl, which did not say for which
// database its results were: it is left as it is, never sent anywhere on a guess.
std::string LegacyQueuePath();

// What the history is doing with the results of this program, for the window and the CLI.
struct HistoryState {
  enum Kind {
    kUnknown,   // nothing recorded yet this run
    kRecorded,  // the last result went in, nothing waits
    kWaiting,   // results wait in the queue for the database
    kFailing,   // the last result reached neither the database nor its queue
  };
  Kind kind = kUnknown;
  size_t waiting = 0;    // results in the queue
  std::string database;  // the database's identity, as shown
  std::string reason;    // why it is waiting or failing
  // "recorded in D", "N results waiting for D: reason", "not recorded in D: reason".
  std::string Text() const;
};

class DatabaseRecorder : public HistoryRecorder {
 public:
  // An empty queuePath is the target's own queue (QueuePathFor).
  explicit DatabaseRecorder(DatabaseTarget target, std::string queuePath = {});
  ~DatabaseRecorder() override;

  // Never throws: a database fault queues the result (a target that names no database queues
  // nothing: the result is kLost, in the daily files only).
  RecordStatus RecordResult(const HistoryEntry& entry) override;
  // Records what waits in the queue ("Send now"). kDatabase when the database is not
  // reachable, kBusy when another process is draining the queue; what could not go in stays
  // queued. *sent (when given) is how many went in.
  Failure FlushQueue(size_t* sent = nullptr);
  size_t QueuedCount() const;
  const DatabaseTarget& target() const { return target_; }
  const std::string& queuePath() const { return queuePath_; }
  // The state after the last result or flush; cheap, never waits for the database (safe on
  // the window's thread).
  HistoryState State() const;
  // Reads how many wait in the queue now (file work: not on the window's thread).
  HistoryState RefreshState();

 private:
  HistoryStore& Store();  // opens on first use and after a fault; throws HistoryError
  Failure FlushLocked(size_t* sent);
  void SetState(HistoryState::Kind kind, const std::string& reason);

  DatabaseTarget target_;
  std::string queuePath_;
  mutable std::mutex mutex_;  // the store and the queue file of this recorder
  std::unique_ptr<HistoryStore> store_;
  mutable std::mutex stateMutex_;  // state_ only (never held while the database is asked)
  HistoryState state_;
};

// The queue file itself, for the recorder and tests: lines of JSON entries. Appends one line
// whole and synced, or says why not (kBusy, kFile).
Failure AppendToQueue(const std::string& queuePath, const HistoryEntry& entry);
// The queue is read only as a regular file, never through a symbolic link, and up to
// kMaxQueueBytes; when it is there but cannot be read, no entries and kFile saying why. A
// missing queue is an empty one.
inline constexpr size_t kMaxQueueBytes = size_t{256} << 20;
struct QueueRead {
  std::vector<HistoryEntry> entries;
  Failure failure;
};
QueueRead ReadQueue(const std::string& queuePath);

}  // namespace vantrel::history
