#pragma once
// JobQueue: one thread of its own on which jobs run one at a time, in the order given (the
// history's database work: a server that answers slowly costs the window nothing). Its end
// runs what is still queued (a result on its way to the history is not dropped) and then
// ends the thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace vantrel {

class JobQueue {
 public:
  JobQueue();
  ~JobQueue();
  JobQueue(const JobQueue&) = delete;
  JobQueue& operator=(const JobQueue&) = delete;

  // Queues a job; from any thread.
  void Start(std::function<void()> job);
  // Waits until nothing is queued or running, at most limit; whether nothing is.
  bool WaitIdle(std::chrono::milliseconds limit);

 private:
  void Loop();

  std::mutex mutex_;              // guards jobs_, running_ and stop_
  std::condition_variable wake_;  // a job was queued, or the end has come
  std::condition_variable idle_;  // the last job has ended
  std::deque<std::function<void()>> jobs_;
  bool running_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace vantrel
