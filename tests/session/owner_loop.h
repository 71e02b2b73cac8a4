#pragma once
// The owner's event loop of the session tests: what another thread posts waits here until the
// test runs it, on the test's own thread.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>

#include "session/device_job_runner.h"

namespace vantrel {

using namespace std::chrono_literals;

// The owner's event loop: what the device thread posts waits here until the test runs it.
class OwnerLoop {
 public:
  DeviceJobRunner::Post Poster() {
    return [this](std::function<void()> step) {
      std::lock_guard lock(mutex_);
      steps_.push_back(std::move(step));
      wake_.notify_all();
    };
  }
  // Runs posted steps until cond holds; false when it does not within the limit.
  bool RunUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!cond()) {
      std::function<void()> step;
      {
        // Short turns: the condition may also change on the device thread.
        std::unique_lock lock(mutex_);
        if (!wake_.wait_for(lock, 5ms, [this] { return !steps_.empty(); })) {
          if (std::chrono::steady_clock::now() >= end) return cond();
          continue;
        }
        step = std::move(steps_.front());
        steps_.pop_front();
      }
      step();
    }
    return true;
  }
  // Runs what has been posted so far (a nested loop's turn).
  void RunPending() {
    std::deque<std::function<void()>> now;
    {
      std::lock_guard lock(mutex_);
      now.swap(steps_);
    }
    for (auto& step : now) step();
  }

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> steps_;
};

}  // namespace vantrel
