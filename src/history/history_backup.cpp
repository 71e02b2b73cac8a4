#include "history/history_backup.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "base/atomic_file.h"

namespace vantrel::history {
namespace {

using namespace std::chrono_literals;

BackupReport Failed(Failure::Kind kind, std::string text) {
  BackupReport r;
  r.failure = Failure::Of(kind, std::move(text));
  return r;
}

// An SQLite connection closed when it goes.
struct Connection {
  sqlite3* db = nullptr;
  ~Connection() { sqlite3_close(db); }
  std::string Error() const { return db ? sqlite3_errmsg(db) : "out of memory"; }
};

bool SamePlace(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

}  // namespace

BackupReport BackupHistory(const DatabaseTarget& target, const std::string& file) {
  if (!target.ok()) return Failed(Failure::Kind::kDatabase, target.failure.text);
  if (target.backend == Backend::kPostgresql)
    return Failed(Failure::Kind::kDatabase,
                  "a PostgreSQL history is backed up by the server's own tool: pg_dump "
                  "--format=custom --file=FILE with the connection of " +
                      target.Display() + " (see the README)");
  const std::string& source = target.location;
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
    return Failed(Failure::Kind::kDatabase, "no history database at " + source);
  if (SamePlace(source, file))
    return Failed(Failure::Kind::kFile, file + " is the history itself: name another file");

  AtomicFileWriter out;
  if (!out.Open(file)) return Failed(Failure::Kind::kFile, out.error());
  Connection from, to;
  if (sqlite3_open_v2(source.c_str(), &from.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    return Failed(Failure::Kind::kDatabase, "cannot open " + source + ": " + from.Error());
  sqlite3_busy_timeout(from.db, 10000);
  if (sqlite3_open_v2(out.temporaryPath().c_str(), &to.db, SQLITE_OPEN_READWRITE, nullptr) !=
      SQLITE_OK)
    return Failed(Failure::Kind::kFile, "cannot write " + file + ": " + to.Error());

  // Page by page; a writer holding the database a moment makes the next step wait (60 s at
  // most in all), and a change made meanwhile starts the copy again from its first page, so
  // the copy is of one moment.
  sqlite3_backup* backup = sqlite3_backup_init(to.db, "main", from.db, "main");
  if (!backup)
    return Failed(Failure::Kind::kFile, "cannot back up into " + file + ": " + to.Error());
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_backup_step(backup, 256)) != SQLITE_DONE) {
    if (rc == SQLITE_OK) continue;
    if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(50ms);
      continue;
    }
    break;
  }
  const int finished = sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE || finished != SQLITE_OK)
    return Failed(Failure::Kind::kDatabase,
                  "cannot back up " + source + ": " +
                      (rc == SQLITE_BUSY || rc == SQLITE_LOCKED
                           ? std::string("the database stayed busy for a minute")
                           : std::string(sqlite3_errstr(rc != SQLITE_DONE ? rc : finished))));

  // The copy is checked before it takes the name.
  BackupReport report;
  sqlite3_stmt* check = nullptr;
  std::string verdict;
  if (sqlite3_prepare_v2(to.db, "PRAGMA quick_check", -1, &check, nullptr) == SQLITE_OK &&
      sqlite3_step(check) == SQLITE_ROW)
    verdict = reinterpret_cast<const char*>(sqlite3_column_text(check, 0));
  sqlite3_finalize(check);
  if (verdict != "ok")
    return Failed(Failure::Kind::kDatabase, "the copy of " + source + " does not check out: " +
                                                (verdict.empty() ? to.Error() : verdict));
  sqlite3_stmt* count = nullptr;
  if (sqlite3_prepare_v2(to.db, "SELECT COUNT(*) FROM results", -1, &count, nullptr) == SQLITE_OK &&
      sqlite3_step(count) == SQLITE_ROW)
    report.results = static_cast<size_t>(sqlite3_column_int64(count, 0));
  sqlite3_finalize(count);
  if (sqlite3_close(to.db) != SQLITE_OK)
    return Failed(Failure::Kind::kFile, "cannot write " + file + ": " + to.Error());
  to.db = nullptr;
  if (!out.Commit()) return Failed(Failure::Kind::kFile, out.error());
  return report;
}

}  // namespace vantrel::history
