#include "history/history_recorder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "base/atomic_file.h"
#include "base/trace.h"
#include "history/history_format.h"
#include "history/history_store.h"

namespace vantrel::history {
namespace {

// One process at a time changes the queue: an exclusive lock on a file beside it (the queue
// itself is replaced whole, so it cannot carry the lock).
class QueueLock {
 public:
  explicit QueueLock(const std::string& queuePath) {
    std::error_code ec;
    const std::filesystem::path p(queuePath);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    // Never through a planted link, never on anything but a plain file.
    fd_ = ::open((queuePath + ".lock").c_str(),
                 O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    struct stat st {};
    if (fd_ >= 0 && (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode))) {
      ::close(fd_);
      fd_ = -1;
    }
    // Bounded: a holder only appends a line or drains the queue.
    for (int i = 0; fd_ >= 0 && i < 400; ++i) {
      if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
        locked_ = true;
        break;
      }
      ::usleep(25000);
    }
  }
  ~QueueLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool ok() const { return locked_; }

 private:
  int fd_ = -1;
  bool locked_ = false;
};

}  // namespace

std::string LegacyQueuePath() {
  std::string db = DefaultDatabasePath();
  return db.substr(0, db.rfind('/') + 1) + "history-queue.jsonl";
}

std::string QueuePathFor(const DatabaseTarget& target) {
  const std::string identity = target.Identity();
  std::string name;
  for (char c : identity) {
    if (name.size() >= 80) break;
    const bool plain =
        std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '@' || c == '-' || c == '_';
    name += plain ? c : '_';
  }
  // Names cut or folded alike stay apart by the hash of the whole identity (FNV-1a).
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : identity) hash = (hash ^ c) * 0x100000001b3ULL;
  char hex[17];
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  std::string db = DefaultDatabasePath();
  return db.substr(0, db.rfind('/') + 1) + "queues/" + name + "-" + hex + ".jsonl";
}

std::string HistoryState::Text() const {
  switch (kind) {
    case kUnknown:
      return "history " + database;
    case kRecorded:
      return "recorded in " + database;
    case kWaiting:
      return std::to_string(waiting) + (waiting == 1 ? " result" : " results") + " waiting for " +
             database + (reason.empty() ? "" : ": " + reason);
    case kFailing:
      return "not recorded in " + database + (reason.empty() ? "" : ": " + reason);
  }
  return {};
}

Failure AppendToQueue(const std::string& queuePath, const HistoryEntry& entry) {
  QueueLock lock(queuePath);
  if (!lock.ok()) return Failure::Of(Failure::Kind::kBusy, "the queue " + queuePath + " is busy");
  // A planted link is refused (ELOOP), as is anything but a plain file.
  int error = 0;
  const int fd = OpenForAppend(queuePath, &error, 0600);
  if (fd < 0)
    return Failure::Of(Failure::Kind::kFile,
                       "cannot open " + queuePath + ": " + std::strerror(error));
  // One line whole and synced, or the queue cut back to what it held: it stays readable. Its
  // texts are UTF-8 (a code page 1251 text converted), so none is lost to replacement marks.
  HistoryEntry utf8 = entry;
  TextsToUtf8(utf8);
  const bool appended = AppendWhole(fd, ToJson(utf8) + "\n", &error);
  ::close(fd);
  if (!appended)
    return Failure::Of(Failure::Kind::kFile,
                       "cannot write " + queuePath + ": " + std::strerror(error));
  return {};
}

QueueRead ReadQueue(const std::string& queuePath) {
  QueueRead out;
  const FileRead read = ReadRegularFile(queuePath, kMaxQueueBytes, false);
  if (!read.ok()) {
    if (read.outcome != FileRead::Outcome::kMissing)
      out.failure = Failure::Of(Failure::Kind::kFile, "the queue " + read.Describe(queuePath));
    return out;
  }
  std::string_view rest = read.content;
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.empty()) continue;
    try {
      out.entries.push_back(FromJson(std::string(line)));
    } catch (const std::exception&) {
      // A line cut short by a crash: the rest still counts.
    }
  }
  return out;
}

DatabaseRecorder::DatabaseRecorder(DatabaseTarget target, std::string queuePath)
    : target_(std::move(target)), queuePath_(std::move(queuePath)) {
  if (queuePath_.empty()) queuePath_ = QueuePathFor(target_);
  state_.database = target_.Display();
}

HistoryState DatabaseRecorder::State() const {
  std::lock_guard<std::mutex> guard(stateMutex_);
  return state_;
}

HistoryState DatabaseRecorder::RefreshState() {
  const size_t waiting = target_.ok() ? QueuedCount() : 0;
  std::lock_guard<std::mutex> guard(stateMutex_);
  state_.waiting = waiting;
  if (waiting && state_.kind != HistoryState::kFailing) state_.kind = HistoryState::kWaiting;
  if (!waiting && state_.kind == HistoryState::kWaiting) {
    state_.kind = HistoryState::kRecorded;
    state_.reason.clear();
  }
  return state_;
}

void DatabaseRecorder::SetState(HistoryState::Kind kind, const std::string& reason) {
  const size_t waiting = target_.ok() ? QueuedCount() : 0;
  std::lock_guard<std::mutex> guard(stateMutex_);
  state_.waiting = waiting;
  state_.reason = reason;
  state_.kind = kind == HistoryState::kRecorded && waiting ? HistoryState::kWaiting : kind;
}

DatabaseRecorder::~DatabaseRecorder() = default;

HistoryStore& DatabaseRecorder::Store() {
  if (!store_) store_ = std::make_unique<HistoryStore>(target_);
  return *store_;
}

RecordStatus DatabaseRecorder::RecordResult(const HistoryEntry& entry) {
  std::lock_guard<std::mutex> guard(mutex_);
  RecordStatus status;
  if (!target_.ok()) {
    // No database to wait for: nothing is queued on a guess.
    status.kind = RecordStatus::kLost;
    status.failure = Failure::Of(Failure::Kind::kDatabase, target_.failure.text);
    SetState(HistoryState::kFailing, status.failure.text);
    return status;
  }
  HistoryEntry copy = entry;
  // The result's identity from now on: queued and sent again, it is still this one event.
  if (copy.eventId.empty()) copy.eventId = NewEventId();
  TextsToUtf8(copy);
  try {
    status.kind = Store().Record(copy) == RecordOutcome::kNew ? RecordStatus::kRecorded
                                                              : RecordStatus::kAlreadyThere;
  } catch (const std::exception& e) {
    store_.reset();  // reconnect next time
    status.failure = Failure::Of(Failure::Kind::kDatabase, e.what());
    Trace("history: %s; the result goes to the queue %s\n", status.failure.text.c_str(),
          queuePath_.c_str());
    const Failure queued = AppendToQueue(queuePath_, copy);
    status.kind = queued.failed() ? RecordStatus::kLost : RecordStatus::kQueued;
    if (queued.failed()) status.failure.text += "; " + queued.text;
    SetState(queued.failed() ? HistoryState::kFailing : HistoryState::kWaiting,
             status.failure.text);
    return status;
  }
  // The database is there: what waited goes in now; what does not stays queued for the next.
  const Failure flushed = FlushLocked(nullptr);
  SetState(HistoryState::kRecorded, flushed.failed() ? flushed.text : std::string());
  return status;
}

Failure DatabaseRecorder::FlushQueue(size_t* sent) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (sent) *sent = 0;
  if (!target_.ok()) return Failure::Of(Failure::Kind::kDatabase, target_.failure.text);
  Failure failure = FlushLocked(sent);
  SetState(failure.failed() ? HistoryState::kWaiting : HistoryState::kRecorded,
           failure.failed() ? failure.text : std::string());
  return failure;
}

Failure DatabaseRecorder::FlushLocked(size_t* sent) {
  std::error_code ec;
  if (!std::filesystem::exists(std::filesystem::symlink_status(queuePath_, ec))) return {};
  QueueLock lock(queuePath_);
  if (!lock.ok()) return Failure::Of(Failure::Kind::kBusy, "the queue " + queuePath_ + " is busy");
  QueueRead read = ReadQueue(queuePath_);
  // A queue that cannot be read (a link, a folder, too large) is left exactly as it is.
  if (read.failure.failed()) return read.failure;
  std::vector<HistoryEntry>& waiting = read.entries;
  if (waiting.empty()) {
    std::filesystem::remove(queuePath_, ec);
    return {};
  }
  size_t done = 0;
  Failure failure;
  try {
    HistoryStore& store = Store();
    for (; done < waiting.size(); ++done) store.RecordLate(waiting[done]);
  } catch (const std::exception& e) {
    store_.reset();
    failure = Failure::Of(Failure::Kind::kDatabase, e.what());
  }
  if (sent) *sent = done;
  if (done == 0) return failure;
  // What went in leaves the queue; the rest stays, replaced whole (a queue that cannot be
  // replaced stays whole: what went in is not doubled when it is recorded again).
  if (done == waiting.size()) {
    std::filesystem::remove(queuePath_, ec);
    return {};
  }
  AtomicFileWriter writer;
  bool ok = writer.Open(queuePath_);
  for (size_t i = done; ok && i < waiting.size(); ++i) ok = writer.Write(ToJson(waiting[i]) + "\n");
  if (ok) static_cast<void>(writer.Commit());
  return failure;
}

size_t DatabaseRecorder::QueuedCount() const { return ReadQueue(queuePath_).entries.size(); }

}  // namespace vantrel::history
