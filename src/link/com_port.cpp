#include "link/com_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "base/trace.h"
#include "link/frame.h"
#include "link/frame_scan.h"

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

bool TryLockDevice(int fd) {
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    // A file system without locks leaves the exclusive mode alone to keep others out.
    return errno != EWOULDBLOCK;
  }
}

namespace {
// Empty when fd is a terminal, else the reason.
std::string NotATerminalReason(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return std::strerror(errno);
  if (!S_ISCHR(st.st_mode)) return "not a serial device (not a character device)";
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return "not a serial device (not a terminal)";
  return {};
}
}  // namespace

void ComPort::NotOpened(std::string why) {
  openFailure_ = Failure::Of(Failure::Kind::kNoDevice, std::move(why));
  Trace("Error open com port\n");
  if (portHandle_ >= 0) ::close(portHandle_);
  portHandle_ = -1;
}

void ComPort::Notice(std::string title, std::string text) {
  notices_.push_back({std::move(title), std::move(text)});
}

ComPort::ComPort(std::string devicePath) : path_(std::move(devicePath)) {
  stopEvent_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopEvent_ < 0) Notice("Error", "Can't create close commport thread event!");

  portHandle_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (portHandle_ < 0) {
    // EBUSY: another program holds the line exclusively.
    NotOpened(errno == EBUSY ? kPortInUseText : std::strerror(errno));
    return;
  }
  // Checked before anything is written: a request frame must never land in a file or a disk.
  if (std::string why = NotATerminalReason(portHandle_); !why.empty()) {
    NotOpened(std::move(why));
    return;
  }
  // One program at a time sends into a port: a lock on the device that every program of ours
  // takes (it also holds where the exclusive mode is lifted, as root may), then the line's
  // exclusive mode against other programs' openings.
  if (!TryLockDevice(portHandle_)) {
    NotOpened(kPortInUseText);
    return;
  }
  if (ioctl(portHandle_, TIOCEXCL) != 0 && errno != ENOTTY) {
    // Someone else may still open it; not fatal.
  }
  tcflush(portHandle_, TCIOFLUSH);
  Configure();
  open_.store(true, std::memory_order_release);
  if (stopEvent_ >= 0) StartReader();
}

void ComPort::Configure() {
  termios tio{};
  if (tcgetattr(portHandle_, &tio) != 0) {
    Notice("Error", "GetCommConfig failed\n");
  } else {
    cfmakeraw(&tio);
    cfsetispeed(&tio, B38400);
    cfsetospeed(&tio, B38400);
    tio.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    if (tcsetattr(portHandle_, TCSANOW, &tio) != 0)
      Notice("SetCommConfig failed with error:", std::strerror(errno));
  }
  // Read time-outs: reads take only what is queued.
  termios timeouts{};
  if (tcgetattr(portHandle_, &timeouts) != 0) {
    Notice("Error", "GetCommTimeouts failed\n");
  } else {
    timeouts.c_cc[VMIN] = 0;
    timeouts.c_cc[VTIME] = 0;
    if (tcsetattr(portHandle_, TCSANOW, &timeouts) != 0)
      Notice("SetCommTimeouts failed with error:", std::strerror(errno));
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

void ComPort::Write(std::string_view data) {
  if (!IsOpen()) return;
  const size_t count = data.size();
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::write(portHandle_, data.data() + done, count - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      pollfd p{portHandle_, POLLOUT, 0};
      if (poll(&p, 1, kWritePollMs) > 0 && !(p.revents & (POLLERR | POLLHUP | POLLNVAL))) continue;
      Trace("Writing Error to Com port");
      return;
    }
    if (done == 0)
      Trace("The other sort error occure in Com port\n");
    else
      Trace("Writing Error to Com port");
    return;
  }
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
  size_t from = 0;
  size_t consumed = 0;  // end of the last intact frame passed over
  for (;;) {
    const ScanResult s = ScanFrame(text, from);
    if (s.step == ScanStep::kNeedMore) break;
    from = s.at + 1;
    if (s.step == ScanStep::kInvalid) continue;  // a bad checksum: scan on after its colon
    if (DispatchFrame(text.substr(s.at, s.length), text.substr(s.at + s.length))) return;
    // A frame that answers nothing waiting is used up; the answer may follow it.
    from = consumed = s.at + s.length;
  }
  if (consumed == 0) return;
  std::lock_guard lock(portLock_);
  std::memmove(accumBuffer_, accumBuffer_ + consumed, text.size() - consumed);
  accumCount_ -= static_cast<int>(consumed);
}

namespace {
constexpr char kPollRequest[] = ":0104";
constexpr int kResultCode = 0x04;
constexpr size_t kLateResultsKept = 16;
}  // namespace

bool ComPort::DispatchFrame(std::string_view frame, std::string_view rest) {
  std::lock_guard lock(portLock_);
  const bool take = awaiting_ && !replyTaken_ && Answers(rule_, frame);
  if (take) {
    replyCode_ = ReplyCode(frame);
    if (replyCode_ == kResultCode && rule_.code == kResultCode) lastResult_ = frame;
    RouteReply(frame, replyBuffer_);
    replyTaken_ = true;
    // Whatever came after the answer is dropped, but for a result: it is kept for the next
    // poll before the waiting exchange returns.
    for (size_t next = 0;;) {
      const ScanResult late = ScanFrame(rest, next);
      if (late.step == ScanStep::kNeedMore) break;
      next = late.at + 1;
      if (late.step == ScanStep::kInvalid) continue;
      KeepLateResult(rest.substr(late.at, late.length));
      next = late.at + late.length;
    }
    accumCount_ = 0;
    replyEvent_.notify_all();
  } else if (frame.size() >= 7) {
    Trace("Frame not taken as a reply: %.*s\n", static_cast<int>(frame.size()), frame.data());
    KeepLateResult(frame);
  }
  return take;
}

void ComPort::KeepLateResult(std::string_view frame) {
  static const AnswerRule poll = AnswerRuleFor(kPollRequest);
  if (ReplyCode(frame) != kResultCode || !Answers(poll, frame) || frame == lastResult_) return;
  for (const std::string& kept : lateResults_)
    if (kept == frame) return;
  if (lateResults_.size() == kLateResultsKept) lateResults_.pop_front();
  lateResults_.emplace_back(frame);
}

LinkReply ComPort::Transact(std::string_view request) {
  LinkReply reply;
  if (!IsOpen()) return reply;
  {
    std::lock_guard lock(portLock_);
    rule_ = AnswerRuleFor(request);
    if (rule_.code == kResultCode && !lateResults_.empty()) {
      // A result that came after its poll had been answered answers this poll.
      const std::string frame = std::move(lateResults_.front());
      lateResults_.pop_front();
      lastResult_ = frame;
      replyCode_ = ReplyCode(frame);
      RouteReply(frame, replyBuffer_);
      reply.answered = true;
      reply.code = replyCode_;
      reply.buffer = replyBuffer_;
      return reply;
    }
    awaiting_ = true;
    replyTaken_ = false;
    replyCode_ = -1;
  }
  const std::string frame = AppendChecksum(request);
  for (int attempt = 0; attempt < kSends && IsOpen(); ++attempt) {
    Write(frame);
    // The six waits are fixed slices after the send: frames that answer nothing do not
    // shorten or lengthen them.
    const auto sent = std::chrono::steady_clock::now();
    for (int w = 1; w <= kWaitsPerSend; ++w) {
      std::unique_lock lock(portLock_);
      if (replyEvent_.wait_until(lock, sent + w * kWaitSlice, [this] { return replyTaken_; })) {
        reply.answered = true;
        reply.code = replyCode_;
        reply.buffer = replyBuffer_;
        awaiting_ = false;
        return reply;
      }
      lock.unlock();
      if (!IsOpen()) break;
    }
  }
  std::lock_guard lock(portLock_);
  awaiting_ = false;
  return reply;
}

}  // namespace vantrel
