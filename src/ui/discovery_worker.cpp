/*
 * Searches for the instrument's port on a thread of its own, one round at a time. StartRound hands
 * over the candidates, Loop runs the search and keeps the port in found_, and TakeFound passes its
 * ownership to the caller. The flags and the port are shared under mutex_, and cv_ wakes the
 * thread for a new round or for stopping.
 */
#include "ui/discovery_worker.h"

#include "device/discovery.h"

namespace vantrel {

DiscoveryWorker::DiscoveryWorker(MessageSink* portMessages, std::function<void()> roundEnded)
    : portMessages_(portMessages), roundEnded_(std::move(roundEnded)) {
  thread_ = std::thread([this] { Loop(); });
}

DiscoveryWorker::~DiscoveryWorker() { Stop(); }

bool DiscoveryWorker::StartRound(std::vector<std::string> candidates) {
  std::lock_guard lock(mutex_);
  // A port not yet taken also refuses a new round, so found_ is not overwritten.
  if (stop_ || requested_ || running_ || found_) return false;
  candidates_ = std::move(candidates);
  requested_ = true;
  cv_.notify_all();
  return true;
}

bool DiscoveryWorker::Busy() const {
  std::lock_guard lock(mutex_);
  return requested_ || running_ || found_;
}

std::unique_ptr<ComPort> DiscoveryWorker::TakeFound() {
  std::lock_guard lock(mutex_);
  return std::move(found_);
}

void DiscoveryWorker::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    cv_.notify_all();
  }
  // Joined without holding mutex_, which Loop needs to finish its round.
  if (thread_.joinable()) thread_.join();
  std::unique_ptr<ComPort> leftover = TakeFound();
}

bool DiscoveryWorker::Stopping() const {
  std::lock_guard lock(mutex_);
  return stop_;
}

void DiscoveryWorker::StoppablePauser::Pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(owner_.mutex_);
  // Only stop_ ends the pause early; other wake-ups continue the wait.
  owner_.cv_.wait_for(lock, duration, [this] { return owner_.stop_; });
}

void DiscoveryWorker::Loop() {
  for (;;) {
    std::vector<std::string> candidates;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return stop_ || requested_; });
      if (stop_) return;
      candidates = std::move(candidates_);
      requested_ = false;
      running_ = true;
    }
    // A stop request ends the round after the current candidate.
    std::unique_ptr<ComPort> port =
        FindInstrumentPort(candidates, pauser_, portMessages_, [this] { return Stopping(); });
    {
      std::lock_guard lock(mutex_);
      found_ = std::move(port);
      running_ = false;
    }
    // Called on the worker's thread, without the lock, so the callback may call TakeFound.
    if (roundEnded_) roundEnded_();
  }
}

}  // namespace vantrel
