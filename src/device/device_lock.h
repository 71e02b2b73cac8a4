#pragma once
// The device lock: recursive, and taken with a time limit by page operations. Built on a
// mutex and a condition variable (rather than std::recursive_timed_mutex) so that the thread
// checker sees every hand-over.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vantrel {

class DeviceLock {
 public:
  void lock();
  bool try_lock();
  bool try_lock_for(std::chrono::milliseconds limit);
  void unlock();

 private:
  std::mutex mutex_;
  std::condition_variable released_;
  std::thread::id owner_;
  int depth_ = 0;
};

}  // namespace vantrel
