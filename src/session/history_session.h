#pragma once
// HistorySession: the results history of a window's session: the recorder every recorded
// result goes through (with its queue for a database that cannot be reached) and the one
// thread on which all of the window's database work runs, in order.

#include <memory>

#include "history/database_target.h"
#include "history/history_recorder.h"
#include "session/job_queue.h"

namespace vantrel {

class HistorySession {
 public:
  explicit HistorySession(history::DatabaseTarget target);
  // The jobs still queued run first (a result on its way to the history is not dropped),
  // then the recorder closes.
  ~HistorySession() = default;
  HistorySession(const HistorySession&) = delete;
  HistorySession& operator=(const HistorySession&) = delete;

  const history::DatabaseTarget& target() const { return target_; }
  // Used by the jobs (on the worker); its State() is safe on any thread.
  history::DatabaseRecorder& recorder() { return *recorder_; }
  JobQueue& jobs() { return jobs_; }

 private:
  history::DatabaseTarget target_;
  std::unique_ptr<history::DatabaseRecorder> recorder_;
  JobQueue jobs_;  // last: it ends first, while the recorder its jobs use is still there
};

}  // namespace vantrel
