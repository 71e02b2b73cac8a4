#pragma once
// Runs discovery rounds on a thread of their own, so that candidates that open but never
// answer cost the window nothing. A round opens and identifies the candidates in turn and
// keeps the first port on which the instrument identifies itself; the window takes it over
// on its own thread. Nothing here touches the Instrument.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/messages.h"
#include "device/time_source.h"
#include "link/com_port.h"

namespace vantrel {

class DiscoveryWorker {
 public:
  // portMessages receives what opening a port reports (called on the worker thread; null
  // keeps it quiet: the problems are in Problems()); roundEnded is called on the worker thread
  // after every round, found or not.
  DiscoveryWorker(MessageSink* portMessages, std::function<void()> roundEnded);
  ~DiscoveryWorker();
  DiscoveryWorker(const DiscoveryWorker&) = delete;
  DiscoveryWorker& operator=(const DiscoveryWorker&) = delete;

  // Starts a round over the candidates unless one runs, its find has not been taken yet,
  // or the worker has been stopped. Returns whether it started.
  bool StartRound(std::vector<std::string> candidates);
  bool Busy() const;
  // The accepted port of the last round (open and identified), or null; identification, when
  // given, receives what the instrument answered to the identification (UTF-8), asked in the
  // round so that the window never asks it on its own thread.
  std::unique_ptr<ComPort> TakeFound(std::string* identification = nullptr);
  // What kept the last round's candidates from being the instrument, one "PATH: problem" each,
  // in candidate order.
  std::vector<std::string> Problems() const;
  // Ends a running round after its current exchange and the thread with it; a port found
  // but not taken is closed. Idempotent.
  void Stop();

 private:
  // Pauses that end early when the worker stops.
  class StoppablePauser : public Pauser {
   public:
    explicit StoppablePauser(DiscoveryWorker& owner) : owner_(owner) {}
    void Pause(std::chrono::milliseconds duration) override;

   private:
    DiscoveryWorker& owner_;
  };

  void Loop();
  bool Stopping() const;

  class QuietSink : public MessageSink {
   public:
    void ShowMessage(const std::string&, const std::string&) override {}
  };

  MessageSink* portMessages_;
  QuietSink quiet_;
  std::function<void()> roundEnded_;
  StoppablePauser pauser_{*this};
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<std::string> candidates_;
  bool requested_ = false;
  bool running_ = false;
  bool stop_ = false;
  std::unique_ptr<ComPort> found_;
  std::string foundIdentification_;
  std::vector<std::string> problems_;
  std::thread thread_;
};

}  // namespace vantrel
