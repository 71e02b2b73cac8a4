#pragma once
// DeviceJobRunner: runs an owner's device operations on one thread of their own, one after
// another, so the owner's thread (a window's) never waits on the instrument. A job has three
// steps: prepare on the owner's thread (take copies of what the work needs), work on the
// device thread (the exchanges, under the device lock the core operations take), done on the
// owner's thread (show the outcome). The next job is prepared only after the previous one's
// done step has returned, so a job always starts from what the owner shows, also when a done
// step waits in a nested event loop (a message box) meanwhile.
//
// Every member is called on the owner's thread. The runner knows no toolkit: how a step gets
// back to the owner's thread is the post function it is given.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace vantrel {

struct RunnerJob {
  // What the owner shows while it runs (UTF-8); empty for a background job (the timer's poll),
  // which shows nothing and leaves the controls alone.
  std::string title;
  bool cancellable = false;
  // Closing the owner waits for it (a restore half-written leaves the instrument's tables
  // mixed).
  bool waitOnClose = false;
  std::function<void()> prepare;
  std::function<void(const std::atomic<bool>& cancelled)> work;
  std::function<void()> done;
};

class DeviceJobRunner {
 public:
  // Runs a function on the owner's thread, later (from the device thread). Once the runner
  // is gone, what it posted must not run: the owner's poster drops it (a Qt owner posts
  // through its own object, whose end drops the pending calls).
  using Post = std::function<void(std::function<void()>)>;
  struct Events {
    // An operator's job started or the last one ended.
    std::function<void(bool busy)> operatorBusyChanged;
    std::function<void(const RunnerJob& job)> started;  // an operator's job started
  };

  DeviceJobRunner(Post post, Events events);
  ~DeviceJobRunner();
  DeviceJobRunner(const DeviceJobRunner&) = delete;
  DeviceJobRunner& operator=(const DeviceJobRunner&) = delete;

  void Enqueue(RunnerJob job);
  // A job runs (its work or its done step) or waits.
  bool Busy() const { return running_ || !queue_.empty(); }
  // An operator's job (one with a title) runs or waits.
  bool OperatorBusy() const;
  // The job whose work or done step runs now, or null.
  const RunnerJob* Current() const { return running_ ? &current_ : nullptr; }
  // Asks the running job to stop after its current exchange (when it can be cancelled).
  void Cancel();
  // Lets the running job's work end, drops the waiting jobs and ends the thread. No done step
  // runs afterwards. Idempotent.
  void Shutdown();

 private:
  void StartNext();
  void Finished();
  void Loop();
  void TellOperatorBusy();

  Post post_;
  Events events_;
  // The owner's thread only.
  std::deque<RunnerJob> queue_;
  RunnerJob current_;
  bool running_ = false;  // from prepare until the done step has returned
  bool shutDown_ = false;
  bool operatorBusy_ = false;
  // Read by the work on the device thread, set on the owner's.
  std::atomic<bool> cancelled_{false};

  std::mutex mutex_;  // guards work_ and stop_, the hand-over to the device thread
  std::condition_variable wake_;
  std::function<void(const std::atomic<bool>&)> work_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace vantrel
