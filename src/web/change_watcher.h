#pragma once
// Watches the history for new results on a thread of its own and calls back when there may be
// some: a PostgreSQL history through LISTEN (every recorded result is announced), an SQLite
// history by polling PRAGMA data_version (it changes with every write of another connection).
// A lost server connection is opened again after a pause, and the callback fires once then,
// since results may have come meanwhile.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "history/database_target.h"

namespace vantrel::web {

class ChangeWatcher {
 public:
  ChangeWatcher(history::DatabaseTarget target, std::function<void()> onChange,
                std::chrono::milliseconds poll = std::chrono::milliseconds(250));
  ~ChangeWatcher();  // stops and joins
  ChangeWatcher(const ChangeWatcher&) = delete;
  ChangeWatcher& operator=(const ChangeWatcher&) = delete;

 private:
  void WatchPostgres();
  void WatchSqlite();
  // Waits up to d or until stopped; false when stopped.
  bool Pause(std::chrono::milliseconds d);

  history::DatabaseTarget target_;
  std::function<void()> onChange_;
  std::chrono::milliseconds poll_;
  std::mutex mu_;  // guards stop_ for the condition variable
  std::condition_variable cv_;
  bool stop_ = false;
  int wakeFd_ = -1;  // an eventfd that ends the PostgreSQL wait
  std::thread thread_;
};

}  // namespace vantrel::web
