#pragma once
// The PC's local time and the program's pauses, injectable so tests fix the time and
// record pauses instead of waiting.

#include <chrono>
#include <ctime>

namespace vantrel {

class LocalClock {
 public:
  virtual ~LocalClock() = default;
  virtual std::tm Now() = 0;  // local date and time (tm_year + 1900 is the year)
};

class SystemClock : public LocalClock {
 public:
  std::tm Now() override;
};

class Pauser {
 public:
  virtual ~Pauser() = default;
  virtual void Pause(std::chrono::milliseconds duration) = 0;
};

class SleepPauser : public Pauser {
 public:
  void Pause(std::chrono::milliseconds duration) override;
};

}  // namespace vantrel
