#pragma once
// ComPort: one serial device, its reader thread and the request/reply transaction.
//
// The reader thread sleeps in poll() on the device and an eventfd (the stop request),
// gathers characters, cuts out frames (ScanFrame) and, under portLock, takes an intact frame
// only when it answers the request being waited for (Answers), routing it into the reply state
// (RouteReply). Transact sends a request and waits for that hand-over; a frame that answers
// nothing waiting (a late answer to an earlier request, a frame sent unasked) is dropped.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/failure.h"
#include "link/reply_routing.h"

namespace vantrel {

// Why a port another program (or another window) holds cannot be opened.
inline constexpr char kPortInUseText[] = "in use by another program";
// Takes the lock every program of ours holds on a port it has open (a flock() on the device,
// released when the descriptor closes); false when another open description holds it.
bool TryLockDevice(int fd);

// What opening noticed without failing (a setting the line would not take, no stop event for
// the reader), as the operator is told it.
struct PortNotice {
  std::string title;
  std::string text;
};

class ComPort {
 public:
  // Opens and configures the device and starts the reader. The object exists even when
  // opening fails; IsOpen() tells and OpenFailure() says why. Only terminals are opened: a
  // character device on which tcgetattr succeeds (a regular file, a disk or a FIFO would take
  // the request frames as data).
  explicit ComPort(std::string devicePath);
  virtual ~ComPort();
  ComPort(const ComPort&) = delete;
  ComPort& operator=(const ComPort&) = delete;

  // True while the device is open and has not gone away.
  bool IsOpen() const;
  const std::string& Path() const { return path_; }

  // Why the device was not opened: kNoDevice with the reason ("in use by another program",
  // "not a serial device (...)", the system's text); no failure when it is open.
  const Failure& OpenFailure() const { return openFailure_; }
  // What opening noticed, in order; the opener shows it (ShowPortNotices in device/).
  const std::vector<PortNotice>& Notices() const { return notices_; }

  // Sends request (colon, LL, CC, data; no checksum) up to four times, each followed by six
  // 20 ms waits, and takes the first frame that answers it: whether one did, its code and the
  // reply buffer as routed. A port that is not open sends nothing and is not answered.
  LinkReply Transact(std::string_view request);

 private:
  int StartReader();
  void ReaderLoop();
  int Read(char* buffer, size_t maxCount);
  // Writes all characters, waiting a bounded time for room; a failed write is traced (the
  // request then goes unanswered, which its caller sees).
  void Write(std::string_view data);
  void NotOpened(std::string why);
  bool StopRequested() const { return stopRequested_.load(std::memory_order_acquire); }
  void ScanAccumulation();
  // An intact frame: taken when it answers the waiting request. True when taken; rest is what
  // came after it.
  bool DispatchFrame(std::string_view frame, std::string_view rest);
  // Keeps a result that answers a poll no exchange is waiting for (under portLock_).
  void KeepLateResult(std::string_view frame);
  void Configure();
  void Notice(std::string title, std::string text);
  void StopReader();

  std::string path_;

  Failure openFailure_;
  std::vector<PortNotice> notices_;

  std::thread readerThread_;
  std::mutex readerMutex_;
  std::condition_variable readerCv_;
  bool readerRunning_ = false;

  int stopEvent_ = -1;  // eventfd
  std::atomic<bool> stopRequested_{false};

  int accumCount_ = 0;
  int portHandle_ = -1;
  std::atomic<bool> open_{false};  // cleared when the device goes away

  char accumBuffer_[513] = {};

  // Reply state, under portLock_. replyEvent_ is signalled when a frame answering the waiting
  // request has been routed (replyTaken_).
  std::mutex portLock_;
  std::condition_variable replyEvent_;
  bool awaiting_ = false;
  bool replyTaken_ = false;
  AnswerRule rule_;
  ReplyBuffer replyBuffer_{};
  int32_t replyCode_ = -1;
  // Results the instrument sent in answer to a poll after that poll had its answer: a resend's
  // answer, when the first answer came late and said "no new result". The instrument reports a
  // result once, so the next poll takes them first instead of asking. Under portLock_.
  std::deque<std::string> lateResults_;
  // The last result a poll took: a resend's answer that repeats it is no new result.
  std::string lastResult_;
};

}  // namespace vantrel
