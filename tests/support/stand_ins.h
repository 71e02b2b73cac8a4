#pragma once
// Stand-ins for the PC clock, the pauses and the operator, shared by the tests of every layer.

#include <chrono>
#include <ctime>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/messages.h"
#include "device/time_source.h"

namespace vantrel::test {

// Records every pause instead of waiting.
class RecordingPauser : public Pauser {
 public:
  void Pause(std::chrono::milliseconds d) override {
    std::lock_guard lock(mutex_);
    pauses_.push_back(static_cast<int>(d.count()));
  }
  std::vector<int> Taken() {
    std::lock_guard lock(mutex_);
    return pauses_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    pauses_.clear();
  }

 private:
  std::mutex mutex_;
  std::vector<int> pauses_;
};

// A clock that stands still at now (all fields 0 unless set).
class FixedClock : public LocalClock {
 public:
  FixedClock() = default;
  explicit FixedClock(const std::tm& t) : now(t) {}
  std::tm Now() override { return now; }
  std::tm now{};
};

inline std::tm At(int year, int month, int day, int hour, int minute, int second = 0) {
  std::tm t{};
  t.tm_year = year - 1900, t.tm_mon = month - 1, t.tm_mday = day;
  t.tm_hour = hour, t.tm_min = minute, t.tm_sec = second;
  return t;
}

// Records every message as "title|text"; onMessage, when set, sees each text as it comes.
class RecordingSink : public MessageSink {
 public:
  void ShowMessage(const std::string& title, const std::string& text) override {
    std::function<void(const std::string&)> hook;
    {
      std::lock_guard lock(mutex_);
      shown_.push_back(title + "|" + text);
      hook = onMessage;
    }
    if (hook) hook(text);
  }
  std::vector<std::string> Shown() {
    std::lock_guard lock(mutex_);
    return shown_;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    shown_.clear();
  }
  std::function<void(const std::string& text)> onMessage;

 private:
  std::mutex mutex_;
  std::vector<std::string> shown_;
};

// Holds a lock on another thread for as long as it lives (another page operation, say).
template <class Lock>
class HeldElsewhere {
 public:
  explicit HeldElsewhere(Lock& lock)
      : holder_([this, &lock] {
          std::lock_guard hold(lock);
          taken_.set_value();
          released_.get_future().wait();
        }) {
    taken_.get_future().wait();
  }
  ~HeldElsewhere() {
    released_.set_value();
    holder_.join();
  }
  HeldElsewhere(const HeldElsewhere&) = delete;
  HeldElsewhere& operator=(const HeldElsewhere&) = delete;

 private:
  std::promise<void> taken_;
  std::promise<void> released_;
  std::thread holder_;
};

}  // namespace vantrel::test
