/*
 * Lets one thread at a time own the device and take the lock again while it does. mutex_ guards
 * owner_ and depth_ only briefly, so a long hold blocks others on released_, not on mutex_.
 */
#include "device/device_lock.h"

namespace vantrel {

void DeviceLock::lock() {
  std::unique_lock guard(mutex_);
  const auto self = std::this_thread::get_id();
  if (depth_ > 0 && owner_ == self) {
    ++depth_;
    return;
  }
  released_.wait(guard, [this] { return depth_ == 0; });
  owner_ = self;
  depth_ = 1;
}

bool DeviceLock::try_lock() { return try_lock_for(std::chrono::milliseconds(0)); }

bool DeviceLock::try_lock_for(std::chrono::milliseconds limit) {
  std::unique_lock guard(mutex_);
  const auto self = std::this_thread::get_id();
  if (depth_ > 0 && owner_ == self) {
    ++depth_;
    return true;
  }
  // The predicate is tested before waiting, so a zero limit still takes a free lock.
  if (!released_.wait_for(guard, limit, [this] { return depth_ == 0; })) return false;
  owner_ = self;
  depth_ = 1;
  return true;
}

void DeviceLock::unlock() {
  std::lock_guard guard(mutex_);
  if (depth_ == 0 || owner_ != std::this_thread::get_id()) return;  // not ours: ignore
  // Only the outermost unlock frees the lock: after two locks, depth_ goes 2, 1, 0.
  if (--depth_ == 0) {
    owner_ = std::thread::id();
    released_.notify_one();
  }
}

}  // namespace vantrel
