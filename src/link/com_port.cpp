#include "link/com_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "link/frame.h"
#include "link/trace.h"

namespace vantrel {

using namespace std::chrono_literals;

namespace {
constexpr int kDiscardLimit = 496;  // an accumulation this long is thrown away unscanned
constexpr int kSends = 4;           // a request goes out at most this often
constexpr int kWaitsPerSend = 6;    // ... and waits this many slices for its reply
constexpr auto kWaitSlice = 20ms;
constexpr int kStopPolls = 20;             // the destructor's bounded wait for the reader:
constexpr auto kStopPollInterval = 100ms;  // 20 x 100 ms, then it keeps waiting (joins)
constexpr int kWritePollMs = 1000;         // bound on one wait for room in the output queue
}  // namespace

ComPort::ComPort(std::string devicePath, MessageSink* messages) : path_(std::move(devicePath)) {
  MessageSink& sink = messages ? *messages : DefaultMessageSink();
  stopEvent_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopEvent_ < 0) sink.ShowMessage("Error", "Can't create close commport thread event!");

  portHandle_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (portHandle_ < 0) {
    Trace("Error open com port\n");
    return;
  }
  if (ioctl(portHandle_, TIOCEXCL) != 0 && errno != ENOTTY) {
    // Someone else may still open it; not fatal.
  }
  tcflush(portHandle_, TCIOFLUSH);
  Configure(sink);
  open_.store(true, std::memory_order_release);
  if (stopEvent_ >= 0) StartReader();
}

void ComPort::Configure(MessageSink& sink) {
  termios tio{};
  if (tcgetattr(portHandle_, &tio) != 0) {
    sink.ShowMessage("Error", "GetCommConfig failed\n");
  } else {
    cfmakeraw(&tio);
    cfsetispeed(&tio, B38400);
    cfsetospeed(&tio, B38400);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (tcsetattr(portHandle_, TCSANOW, &tio) != 0)
      sink.ShowMessage("SetCommConfig failed with error:", std::strerror(errno));
  }
  // Read time-outs: reads take only what is queued.
  termios timeouts{};
  if (tcgetattr(portHandle_, &timeouts) != 0) {
    sink.ShowMessage("Error", "GetCommTimeouts failed\n");
  } else {
    timeouts.c_cc[VMIN] = 0;
    timeouts.c_cc[VTIME] = 0;
    if (tcsetattr(portHandle_, TCSANOW, &timeouts) != 0)
      sink.ShowMessage("SetCommTimeouts failed with error:", std::strerror(errno));
  }
  // DTR and RTS held inactive; a pseudo-terminal has no modem lines and refuses this.
  int lines = TIOCM_DTR | TIOCM_RTS;
  (void)ioctl(portHandle_, TIOCMBIC, &lines);
}

ComPort::~ComPort() {
  StopReader();
  if (portHandle_ >= 0) ::close(portHandle_);
  if (stopEvent_ >= 0) ::close(stopEvent_);
}

void ComPort::StopReader() {
  if (!readerThread_.joinable()) return;
  if (portHandle_ >= 0) tcflush(portHandle_, TCIOFLUSH);
  stopRequested_.store(true, std::memory_order_release);
  const uint64_t one = 1;
  (void)!::write(stopEvent_, &one, sizeof one);
  {
    std::unique_lock lock(readerMutex_);
    for (int i = 0; i < kStopPolls && readerRunning_; ++i)
      readerCv_.wait_for(lock, kStopPollInterval, [this] { return !readerRunning_; });
  }
  // Never release what the reader uses while it runs: keep waiting if it has not ended.
  readerThread_.join();
}

bool ComPort::IsOpen() const { return open_.load(std::memory_order_acquire); }

int ComPort::StartReader() {
  std::lock_guard lock(readerMutex_);
  if (readerRunning_ || readerThread_.joinable()) return 0;
  readerRunning_ = true;
  try {
    readerThread_ = std::thread([this] { ReaderLoop(); });
  } catch (const std::system_error&) {
    readerRunning_ = false;
    return 0;
  }
  return 1;
}

int ComPort::Write(const char* data, size_t count) {
  if (!IsOpen()) return 0;
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(portHandle_, data + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{portHandle_, POLLOUT, 0};
      if (poll(&p, 1, kWritePollMs) > 0 && !(p.revents & (POLLERR | POLLHUP | POLLNVAL))) continue;
      Trace("Writing Error to Com port");
      return 1;
    }
    if (done == 0) {
      Trace("The other sort error occure in Com port\n");
      return 0;
    }
    Trace("Writing Error to Com port");
    return 1;
  }
  return 1;
}

int ComPort::Read(char* buffer, size_t maxCount) {
  for (;;) {
    const ssize_t n = ::read(portHandle_, buffer, maxCount);
    if (n >= 0) return static_cast<int>(n);
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return 0;
    return -1;  // EIO and the like: the device has gone
  }
}

void ComPort::ReaderLoop() {
  accumCount_ = 0;
  char chunk[512];
  bool gone = false;
  while (!gone) {
    pollfd fds[2] = {{portHandle_, POLLIN, 0}, {stopEvent_, POLLIN, 0}};
    const int r = poll(fds, 2, -1);  // sleeps until characters, hang-up or the stop request
    if (r < 0) {
      if (errno == EINTR) continue;
      gone = true;
      break;
    }
    if (fds[1].revents) {
      tcflush(portHandle_, TCIOFLUSH);
      break;
    }
    const short ev = fds[0].revents;
    if (ev & (POLLHUP | POLLERR | POLLNVAL)) gone = true;
    if (!(ev & POLLIN)) continue;
    // Burst: take everything queued.
    for (;;) {
      const int n = Read(chunk, sizeof chunk);
      if (n < 0) {
        gone = true;
        break;
      }
      if (n == 0) break;
      if (StopRequested()) goto done;
      std::lock_guard lock(portLock_);
      if (accumCount_ + n > static_cast<int>(sizeof accumBuffer_)) accumCount_ = 0;
      std::memcpy(accumBuffer_ + accumCount_, chunk, static_cast<size_t>(n));
      accumCount_ += n;
    }
    if (accumCount_ >= kDiscardLimit) {
      std::lock_guard lock(portLock_);
      accumCount_ = 0;
    }
    ScanAccumulation();
  }
done:
  if (gone) {
    Trace("Com port %s closed by the device\n", path_.c_str());
    open_.store(false, std::memory_order_release);
  }
  std::lock_guard lock(readerMutex_);
  readerRunning_ = false;
  readerCv_.notify_all();
}

void ComPort::ScanAccumulation() {
  const std::string_view text(accumBuffer_, static_cast<size_t>(accumCount_));
  for (int i = 0; i < accumCount_; ++i) {
    if (accumBuffer_[i] != ':') continue;
    if (i + 2 >= accumCount_) return;  // length not here yet
    const int c = FrameCharCount(text.substr(static_cast<size_t>(i)));
    if (i + c > accumCount_) return;  // frame not complete yet
    std::lock_guard lock(portLock_);
    std::memcpy(frameBuffer_, accumBuffer_ + i, static_cast<size_t>(c));
    const std::string_view frame(frameBuffer_, static_cast<size_t>(c));
    if (!VerifyFrame(frame, c)) {
      replyCode_ = -1;
      continue;
    }
    replyCode_ = ReplyCode(frame);
    frameBuffer_[c] = '\0';
    DispatchFrame(c);
    accumCount_ = 0;  // whatever came after the frame is dropped
    return;
  }
}

void ComPort::DispatchFrame(int c) {
  if (frameBuffer_[0] != ':' || c < 7) return;
  const std::string_view f(frameBuffer_, static_cast<size_t>(c));
  uint8_t* const r = replyBuffer_;
  auto copyText = [&](int from, size_t count) { std::memcpy(r, frameBuffer_ + from, count); };
  auto decodeFrom = [&](int from) {
    int k = 0;
    for (int j = from; j < c - 2; j += 2)
      r[k++] = static_cast<uint8_t>(HexPairValue(f, static_cast<size_t>(j)) & 0xFF);
    r[k] = 0;
  };
  switch (replyCode_) {
    case 0x14:
      copyText(5, 256);
      break;
    case 0x05:
      decodeFrom(5);
      break;
    case 0x03:
      copyText(9, 128);
      // A frame too short to hold the echoed table and row gives an empty row text.
      r[c >= 11 ? c - 11 : 0] = 0;
      break;
    case 0x04:
      copyText(5, 256);
      break;
    case 0x10:
      copyText(5, 14);
      r[14] = 0;
      break;
    case 0x07:
      copyText(5, 2);
      r[2] = 0;
      break;
    default:
      if (replyCode_ == 0x01 || c == 269)
        copyText(11, 256);
      else
        decodeFrom(7);
      break;
  }
  std::lock_guard lock(eventMutex_);
  replySignalled_ = true;
  eventCv_.notify_all();
}

void ComPort::ResetReplyCode() {
  std::lock_guard lock(portLock_);
  replyCode_ = -1;
}

int32_t ComPort::LastReplyCode() {
  std::lock_guard lock(portLock_);
  return replyCode_;
}

int ComPort::Transact(const char* request, uint8_t* out) {
  if (!IsOpen()) return 0;
  ResetReplyCode();
  {
    // A frame routed before this request (a late answer to an earlier one) is not its reply.
    std::lock_guard lock(eventMutex_);
    replySignalled_ = false;
  }
  const std::string frame = AppendChecksum(request);
  for (int attempt = 0; attempt < kSends; ++attempt) {
    if (!IsOpen()) return 0;
    Write(frame.data(), frame.size());
    for (int w = 0; w < kWaitsPerSend; ++w) {
      std::unique_lock lock(eventMutex_);
      if (eventCv_.wait_for(lock, kWaitSlice, [this] { return replySignalled_; })) {
        replySignalled_ = false;
        lock.unlock();
        std::lock_guard portGuard(portLock_);
        std::memcpy(out, replyBuffer_, kReplySize);
        return 1;
      }
      if (!IsOpen()) return 0;
    }
  }
  return 0;
}

}  // namespace vantrel
