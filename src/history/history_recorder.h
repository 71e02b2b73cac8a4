#pragma once
// The one call every recording path makes: "Add and Save", "Items from dev.", poll --save and
// results --save hand each result they recorded to a HistoryRecorder.
//
// DatabaseRecorder writes into the history database. A result that cannot reach the database
// (server down, file locked past the busy timeout, disk full) waits in a queue file beside the
// default database and goes in with the next result that reaches it, or at the next
// FlushQueue; the daily workbook and journal have it all along either way.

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
  std::string error;  // why the database was not reached (kQueued, kLost)
  bool InDatabase() const { return kind == kRecorded || kind == kAlreadyThere; }
};

class HistoryRecorder {
 public:
  virtual ~HistoryRecorder() = default;
  virtual RecordStatus RecordResult(const HistoryEntry& entry) = 0;
};

// $XDG_DATA_HOME/vantrel/history-queue.jsonl (or under ~/.local/share).
std::string DefaultQueuePath();

class DatabaseRecorder : public HistoryRecorder {
 public:
  explicit DatabaseRecorder(DatabaseTarget target, std::string queuePath = DefaultQueuePath());
  ~DatabaseRecorder() override;

  // Never throws: a database fault queues the result.
  RecordStatus RecordResult(const HistoryEntry& entry) override;
  // Records what waits in the queue. kDatabase when the database is not reachable, kBusy when
  // another process is draining the queue; what could not go in stays queued.
  Failure FlushQueue();
  size_t QueuedCount() const;
  const DatabaseTarget& target() const { return target_; }

 private:
  HistoryStore& Store();  // opens on first use and after a fault; throws HistoryError
  Failure FlushLocked();

  DatabaseTarget target_;
  std::string queuePath_;
  mutable std::mutex mutex_;
  std::unique_ptr<HistoryStore> store_;
};

// The queue file itself, for the recorder and tests: lines of JSON entries. Appends one line
// whole and synced, or says why not (kBusy, kFile).
Failure AppendToQueue(const std::string& queuePath, const HistoryEntry& entry);
// The queue is read only as a regular file, never through a symbolic link, and up to
// kMaxQueueBytes; when it cannot be read, *problem (when given) says why and nothing is returned.
inline constexpr size_t kMaxQueueBytes = size_t{256} << 20;
std::vector<HistoryEntry> ReadQueue(const std::string& queuePath, std::string* problem = nullptr);

}  // namespace vantrel::history
