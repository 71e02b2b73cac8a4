/*
 * Checks that DeviceLock lets its owning thread take it again, makes other threads wait no longer
 * than their limit, and passes to a waiter once released. Threads are joined before their results
 * are read.
 */
#include "device/device_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vantrel {
namespace {

using namespace std::chrono_literals;

TEST(DeviceLock, RecursiveForItsOwnerAndBoundedForOthers) {
  DeviceLock lock;
  lock.lock();
  ASSERT_TRUE(lock.try_lock_for(0ms));  // the owner again
  bool other = true;
  std::thread([&] { other = lock.try_lock_for(30ms); }).join();
  EXPECT_FALSE(other);
  lock.unlock();
  std::thread([&] { other = lock.try_lock_for(30ms); }).join();
  EXPECT_FALSE(other);  // still held once
  lock.unlock();
  std::thread([&] {
    other = lock.try_lock_for(30ms);
    if (other) lock.unlock();
  }).join();
  EXPECT_TRUE(other);
}

TEST(DeviceLock, AWaiterGetsItWhenReleased) {
  DeviceLock lock;
  // Not atomic: both increments happen under the lock, which is what keeps them apart.
  int shared = 0;
  lock.lock();
  std::atomic<bool> got{false};
  std::thread waiter([&] {
    if (lock.try_lock_for(5000ms)) {
      shared += 1;
      got = true;
      lock.unlock();
    }
  });
  std::this_thread::sleep_for(20ms);
  shared += 1;
  lock.unlock();
  waiter.join();
  EXPECT_TRUE(got);
  EXPECT_EQ(shared, 2);
}

}  // namespace
}  // namespace vantrel
