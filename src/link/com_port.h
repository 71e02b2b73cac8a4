#pragma once
// ComPort: one serial device, its reader thread and the request/reply transaction.
//
// The reader thread sleeps in poll() on the device and an eventfd (the stop request),
// gathers characters, cuts out frames, verifies them and routes each intact frame into
// the reply state under portLock; Transact sends a request and waits for that hand-over.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "link/messages.h"

namespace vantrel {

inline constexpr size_t kReplySize = 256;  // what Transact copies to its caller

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

  // Sends request (colon, LL, CC, data; no checksum) up to four times and waits for a reply.
  // out receives kReplySize bytes of the reply buffer. 1 when a reply arrived, else 0.
  int Transact(const char* request, uint8_t* out);
  void ResetReplyCode();
  int32_t LastReplyCode();

 private:
  int StartReader();
  void ReaderLoop();
  int Read(char* buffer, size_t maxCount);
  bool StopRequested() const { return stopRequested_.load(std::memory_order_acquire); }
  void ScanAccumulation();
  void DispatchFrame(int c);  // frameBuffer holds c characters and a NUL; portLock held
  void Configure(MessageSink& messages);
  void StopReader();

  std::string path_;

  // Reply event: auto-reset, signalled once per routed frame.
  std::mutex eventMutex_;
  std::condition_variable eventCv_;
  bool replySignalled_ = false;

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
  uint8_t replyBuffer_[512] = {};
  int32_t replyCode_ = -1;
  char frameBuffer_[512] = {};
  std::mutex portLock_;
};

}  // namespace vantrel
