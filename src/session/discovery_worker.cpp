/*
 * Searches candidate ports for the instrument on a worker thread, one round per request.
 * StartRound leaves the candidates for Loop, which probes and identifies them in turn and stores
 * the find and the problems under the mutex; the owner is then told and collects the port with
 * TakeFound. The flags requested_ and running_ together with found_ form the busy state, so an
 * uncollected port blocks the next round.
 */
#include "session/discovery_worker.h"

#include "device/discovery.h"
#include "device/text_codec.h"
#include "session/port_problem.h"

namespace vantrel {

DiscoveryWorker::DiscoveryWorker(MessageSink* portMessages, std::function<void()> roundEnded)
    : portMessages_(portMessages), roundEnded_(std::move(roundEnded)) {
  thread_ = std::thread([this] { Loop(); });
}

DiscoveryWorker::~DiscoveryWorker() { Stop(); }

bool DiscoveryWorker::StartRound(std::vector<std::string> candidates) {
  std::lock_guard lock(mutex_);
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

std::vector<std::string> DiscoveryWorker::Problems() const {
  std::lock_guard lock(mutex_);
  return problems_;
}

std::unique_ptr<ComPort> DiscoveryWorker::TakeFound(std::string* identification) {
  std::lock_guard lock(mutex_);
  if (identification) *identification = foundIdentification_;
  // The move leaves found_ null, which lets StartRound accept a round again.
  return std::move(found_);
}

void DiscoveryWorker::Stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    cv_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  // The thread has ended, so no new find can appear; the port is destroyed on return, outside the
  // lock.
  std::unique_ptr<ComPort> leftover = TakeFound();
}

bool DiscoveryWorker::Stopping() const {
  std::lock_guard lock(mutex_);
  return stop_;
}

void DiscoveryWorker::StoppablePauser::Pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(owner_.mutex_);
  // The condition keeps other notifications on cv_ from cutting the pause short.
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
      // Both flags change under one lock, so Busy sees no idle moment between request and round.
      requested_ = false;
      running_ = true;
    }
    // Candidate by candidate, so that each one's problem is known; a stop request ends the
    // round after the current candidate.
    std::unique_ptr<ComPort> port;
    std::string identification;
    std::vector<std::string> problems;
    for (const std::string& path : candidates) {
      if (Stopping()) break;
      const std::string problem = PortOpenProblem(path);
      if (!problem.empty()) {
        problems.push_back(path);
        problems.back().append(": ").append(problem);
        continue;
      }
      // A list of one path, so that a failure can be put down to that path, as in "/dev/ttyUSB0:
      // no answer".
      port = FindInstrumentPort(
          {path}, pauser_, portMessages_ ? portMessages_ : &quiet_, [this] { return Stopping(); },
          &identification);
      if (port) break;
      problems.push_back(path);
      problems.back().append(": ").append(kNoAnswerProblem);
    }
    {
      std::lock_guard lock(mutex_);
      found_ = std::move(port);
      foundIdentification_ = found_ ? Cp1251ToUtf8(identification) : std::string();
      problems_ = std::move(problems);
      running_ = false;
    }
    // Called with the mutex released, so the callback may call TakeFound or StartRound.
    if (roundEnded_) roundEnded_();
  }
}

}  // namespace vantrel
