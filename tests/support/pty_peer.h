#pragma once
// A scripted peer on the master side of a pseudo-terminal. The port under test opens
// SlavePath() like a real device; every complete request frame the peer receives is
// handed to the script, which answers with Send().

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vantrel::test {

class PtyPeer {
 public:
  using Clock = std::chrono::steady_clock;
  struct Request {
    std::string frame;
    Clock::time_point at;
  };
  using Script = std::function<void(const std::string& frame, PtyPeer& peer)>;

  explicit PtyPeer(Script script = nullptr);
  ~PtyPeer();

  const std::string& SlavePath() const { return slavePath_; }
  void SetScript(Script script);
  // Writes raw characters to the port under test.
  void Send(const std::string& text);
  // Writes a frame: appends the checksum to ":" LL CC data.
  void SendFrame(const std::string& withoutChecksum);
  // Closes the master side, as an unplugged cable would.
  void HangUp();
  std::vector<Request> Requests();
  size_t RequestCount();
  // Waits (bounded) until at least n requests have been received.
  bool WaitForRequests(size_t n, std::chrono::milliseconds limit);

 private:
  void Loop();
  std::atomic<int> master_{-1};
  int slaveHold_ = -1;  // keeps the line up between openings of the slave
  int stop_ = -1;
  int wake_ = -1;
  std::string slavePath_;
  std::thread thread_;
  std::mutex mutex_;
  Script script_;
  std::vector<Request> requests_;
  std::string pending_;
  std::atomic<bool> hungUp_{false};
};

}  // namespace vantrel::test
