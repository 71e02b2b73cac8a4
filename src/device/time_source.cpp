#include "device/time_source.h"

#include <thread>

namespace vantrel {

std::tm SystemClock::Now() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  return local;
}

void SleepPauser::Pause(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

}  // namespace vantrel
