/*
 * Passes jobs one at a time from the owner's thread to a device thread and back. StartNext
 * prepares the front job and leaves its work in work_, Loop runs it and posts Finished, and
 * Finished runs the done step before it starts the next job. Only work_ and stop_ cross under the
 * mutex; the queue and the current job stay with the owner's thread.
 */
#include "session/device_job_runner.h"

#include <utility>

namespace vantrel {

DeviceJobRunner::DeviceJobRunner(Post post, Events events)
    : post_(std::move(post)), events_(std::move(events)) {
  thread_ = std::thread([this] { Loop(); });
}

DeviceJobRunner::~DeviceJobRunner() { Shutdown(); }

bool DeviceJobRunner::OperatorBusy() const {
  if (running_ && !current_.title.empty()) return true;
  for (const RunnerJob& j : queue_)
    if (!j.title.empty()) return true;
  return false;
}

void DeviceJobRunner::TellOperatorBusy() {
  const bool busy = OperatorBusy();
  // Only a change is told, so operator jobs that follow one another without a gap give one busy
  // and one idle event.
  if (busy == operatorBusy_) return;
  operatorBusy_ = busy;
  if (events_.operatorBusyChanged) events_.operatorBusyChanged(busy);
}

void DeviceJobRunner::Enqueue(RunnerJob job) {
  if (shutDown_) return;
  queue_.push_back(std::move(job));
  // While a job runs, also while its done step waits in a nested event loop, the new one
  // waits its turn.
  if (!running_) StartNext();
  TellOperatorBusy();
}

void DeviceJobRunner::Cancel() {
  if (running_ && current_.cancellable) cancelled_ = true;
}

void DeviceJobRunner::StartNext() {
  if (shutDown_ || running_ || queue_.empty()) return;
  current_ = std::move(queue_.front());
  queue_.pop_front();
  running_ = true;
  // Cleared before the hand-over, or a cancel meant for the previous job would stop this one.
  cancelled_ = false;
  if (current_.prepare) current_.prepare();
  if (!current_.title.empty() && events_.started) events_.started(current_);
  std::lock_guard lock(mutex_);
  // Loop wakes only for a non-empty function, so a job without work gets one that does nothing and
  // still reaches its done step.
  work_ = current_.work ? current_.work : [](const std::atomic<bool>&) {};
  wake_.notify_all();
}

void DeviceJobRunner::Finished() {
  if (shutDown_) return;
  // The job stays the running one until its done step has returned.
  const std::function<void()> done = std::move(current_.done);
  if (done) done();
  // The done step may itself have called Shutdown.
  if (shutDown_) return;
  running_ = false;
  current_ = RunnerJob();
  StartNext();
  TellOperatorBusy();
}

void DeviceJobRunner::Loop() {
  for (;;) {
    std::function<void(const std::atomic<bool>&)> work;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || work_; });
      // Work handed over before the stop is still run, with cancelled_ already set.
      if (stop_ && !work_) return;
      work = std::move(work_);
      work_ = nullptr;
    }
    work(cancelled_);
    post_([this] { Finished(); });
  }
}

void DeviceJobRunner::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  queue_.clear();
  cancelled_ = true;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    wake_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
}

}  // namespace vantrel
