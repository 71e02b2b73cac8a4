/*
 * Runs one thread that watches a history database and calls a callback when new results may be
 * there. The backend chosen at construction fixes which loop the thread runs: one waits on a
 * PostgreSQL socket, the other polls SQLite. Both loops end through stop_, which the destructor
 * sets before it wakes and joins the thread. The callback runs on that thread, so a slow one
 * delays the next check.
 */
#include "web/change_watcher.h"

#include <libpq-fe.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <string>

#include "history/history_store.h"

namespace vantrel::web {

ChangeWatcher::ChangeWatcher(history::DatabaseTarget target, std::function<void()> onChange,
                             std::chrono::milliseconds poll)
    : target_(std::move(target)), onChange_(std::move(onChange)), poll_(poll) {
  wakeFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Started last, since the thread reads wakeFd_ and the other members without a lock.
  thread_ = std::thread([this] {
    if (target_.backend == history::Backend::kPostgresql)
      WatchPostgres();
    else
      WatchSqlite();
  });
}

ChangeWatcher::~ChangeWatcher() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  cv_.notify_all();
  if (wakeFd_ >= 0) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wakeFd_, &one, sizeof one);
  }
  // The join comes before the close because the thread may still be polling wakeFd_.
  if (thread_.joinable()) thread_.join();
  if (wakeFd_ >= 0) ::close(wakeFd_);
}

bool ChangeWatcher::Pause(std::chrono::milliseconds d) {
  std::unique_lock lock(mu_);
  return !cv_.wait_for(lock, d, [this] { return stop_; });
}

void ChangeWatcher::WatchPostgres() {
  bool first = true;
  while (true) {
    {
      std::lock_guard lock(mu_);
      if (stop_) return;
    }
    PGconn* conn = PQconnectdb(target_.location.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
      PQfinish(conn);
      if (!Pause(std::chrono::seconds(2))) return;
      continue;
    }
    PGresult* res = PQexec(conn, (std::string("LISTEN ") + history::kResultsChannel).c_str());
    const bool listening = PQresultStatus(res) == PGRES_COMMAND_OK;
    PQclear(res);
    if (!listening) {
      PQfinish(conn);
      if (!Pause(std::chrono::seconds(2))) return;
      continue;
    }
    if (!first) onChange_();  // results may have come while the connection was away
    first = false;
    bool lost = false;
    while (!lost) {
      // poll ignores a negative descriptor, so without an eventfd a stop is noticed at the
      // 5-second timeout.
      pollfd fds[2] = {{PQsocket(conn), POLLIN, 0}, {wakeFd_, POLLIN, 0}};
      const int n = ::poll(fds, 2, 5000);
      {
        std::lock_guard lock(mu_);
        if (stop_) {
          PQfinish(conn);
          return;
        }
      }
      if (n < 0) continue;
      if (n == 0) {
        // Quiet for a while: make sure the server is still there.
        PGresult* ping = PQexec(conn, "SELECT 1");
        lost = PQresultStatus(ping) != PGRES_TUPLES_OK;
        PQclear(ping);
      }
      if (!lost && PQconsumeInput(conn) == 0) lost = true;
      bool changed = false;
      // Drains the whole queue first, so ten notifications read together cause one callback.
      while (PGnotify* note = PQnotifies(conn)) {
        changed = true;
        PQfreemem(note);
      }
      if (changed) onChange_();
      if (PQstatus(conn) != CONNECTION_OK) lost = true;
    }
    PQfinish(conn);
    if (!Pause(std::chrono::seconds(1))) return;
  }
}

void ChangeWatcher::WatchSqlite() {
  sqlite3* db = nullptr;
  long long last = -1;
  while (Pause(poll_)) {
    if (!db) {
      if (sqlite3_open_v2(target_.location.c_str(), &db,
                          SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK) {
        // SQLite may hand back a handle even when the open fails, and it must be closed too.
        sqlite3_close(db);
        db = nullptr;
        continue;
      }
      sqlite3_busy_timeout(db, 1000);
    }
    sqlite3_stmt* st = nullptr;
    long long version = -1;
    if (sqlite3_prepare_v2(db, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      version = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    if (version < 0) {
      sqlite3_close(db);
      db = nullptr;
      continue;
    }
    // The first reading only sets the baseline. Later, 3 followed by 5 gives one callback, however
    // many writes lay between.
    if (last >= 0 && version != last) onChange_();
    last = version;
  }
  sqlite3_close(db);
}

}  // namespace vantrel::web
