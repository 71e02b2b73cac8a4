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
#include <mutex>
#include <string>
#include <thread>

#include "base/messages.h"
#include "link/reply_routing.h"

namespace vantrel {

// Opens only terminals: a character device on which tcgetattr succeeds. Anything else (a
// regular file, a disk, a FIFO) would take the request frames as data. Empty when fd is a
// terminal, else the reason.
std::string NotATerminalReason(int fd);

// Why a port another program (or another window) holds cannot be opened.
inline constexpr char kPortInUseText[] = "in use by another program";
// Takes the lock every program of ours holds on a port it has open (a flock() on the device,
// released when the descriptor closes); false when another open description holds it.
bool TryLockDevice(int fd);

class ComPort {
 public:
  // Opens and configures the device and starts the reader. The object exists even when
  // opening fails; IsOpen() tells.
  explicit ComPort(std::string devicePath, MessageSink* messages = nullptr);
  virtual ~ComPort();
  ComPort(const ComPort&) = delete;
  ComPort& operator=(const ComPort&) = delete;

  // True while the device is open and has not gone away.
  bool IsOpen() const;
  const std::string& Path() const { return path_; }

  // Writes all characters; 1 when the write was issued, 0 when not open or it failed at once.
  int Write(const char* data, size_t count);

  // Why the device was not opened (empty when it is open or was never tried).
  const std::string& OpenError() const { return openError_; }

  // Sends request (colon, LL, CC, data; no checksum) up to four times, each followed by six
  // 20 ms waits, and takes the first frame that answers it.
  LinkReply Exchange(std::string_view request);
  // The same; out receives kReplySize bytes of the reply buffer. 1 when answered, else 0.
  int Transact(const char* request, uint8_t* out);
  // The code of the reply the last exchange took; -1 when it took none.
  int32_t LastReplyCode();

 private:
  int StartReader();
  void ReaderLoop();
  int Read(char* buffer, size_t maxCount);
  bool StopRequested() const { return stopRequested_.load(std::memory_order_acquire); }
  void ScanAccumulation();
  // An intact frame: taken when it answers the waiting request. True when taken.
  bool DispatchFrame(std::string_view frame);
  void Configure(MessageSink& messages);
  void StopReader();

  std::string path_;

  std::string openError_;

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
};

}  // namespace vantrel
