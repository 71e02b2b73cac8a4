/*
 * Plays the device end of a serial line on a pseudo-terminal. One loop thread polls the master,
 * cuts the incoming characters into frames, records each with its arrival time and calls the
 * script on that same thread to answer it. Other threads reach the script and the recorded
 * requests under mutex_, and reach the loop through two event descriptors: stop_ ends it, wake_
 * tells it of a hang-up.
 */
#include "pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <stdexcept>

#include "link/frame.h"

namespace vantrel::test {

PtyPeer::PtyPeer(Script script) : script_(std::move(script)) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0)
    throw std::runtime_error("cannot create a pseudo-terminal");
  slavePath_ = ptsname(master_);
  slaveHold_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios tio{};
  tcgetattr(slaveHold_, &tio);
  // Without raw mode the terminal would echo characters and hold input back until a line end.
  cfmakeraw(&tio);
  tcsetattr(slaveHold_, TCSANOW, &tio);
  // With a full buffer Send then gets EAGAIN and can wait in poll, instead of blocking inside
  // write.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // The loop never reads stop_, so once written it stays readable; wake_ is read, and so reset, at
  // each use.
  stop_ = eventfd(0, EFD_CLOEXEC);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  // Started last, since the loop uses the descriptors set up above.
  thread_ = std::thread([this] { Loop(); });
}

PtyPeer::~PtyPeer() {
  const uint64_t one = 1;
  (void)!::write(stop_, &one, sizeof one);
  // Joined before the descriptors are closed, as the loop and a running script still use them.
  thread_.join();
  if (master_ >= 0) ::close(master_);
  ::close(slaveHold_);
  ::close(stop_);
  ::close(wake_);
}

// Takes effect from the next frame; a call already running goes on with its own copy of the old
// script.
void PtyPeer::SetScript(Script script) {
  std::lock_guard lock(mutex_);
  script_ = std::move(script);
}

void PtyPeer::Send(const std::string& text) {
  if (hungUp_) return;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(master_, text.data() + done, text.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      // The buffer is full: wait up to 100 ms for room, then try the rest again.
      pollfd p{master_, POLLOUT, 0};
      poll(&p, 1, 100);
    } else if (n < 0 && errno != EINTR) {
      return;
    }
  }
}

void PtyPeer::SendFrame(const std::string& withoutChecksum) {
  Send(AppendChecksum(withoutChecksum));
}

void PtyPeer::HangUp() {
  // The loop thread closes the master itself: a descriptor closed under a running poll()
  // stays alive until that poll returns.
  hungUp_ = true;
  const uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
  // Waits up to 200 * 5 ms = 1 s for the loop to close the master. The loop can do so only between
  // scripts, so a call from inside a script waits the whole second.
  for (int i = 0; i < 200 && master_ >= 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

std::vector<PtyPeer::Request> PtyPeer::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

size_t PtyPeer::RequestCount() {
  std::lock_guard lock(mutex_);
  return requests_.size();
}

bool PtyPeer::WaitForRequests(size_t n, std::chrono::milliseconds limit) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (RequestCount() >= n) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // Counts once more for requests that came during the last sleep.
  return RequestCount() >= n;
}

void PtyPeer::Loop() {
  char buf[1024];
  for (;;) {
    // One copy per pass, so that poll, read and close act on the same descriptor. After a hang-up
    // it is -1 and only the two events are polled.
    const int fd = master_;
    pollfd fds[3] = {{stop_, POLLIN, 0}, {wake_, POLLIN, 0}, {fd, POLLIN, 0}};
    const int r = poll(fds, fd >= 0 ? 3 : 2, -1);
    if (r < 0 && errno == EINTR) continue;
    if (fds[0].revents) return;
    if (fds[1].revents) {
      uint64_t v;
      (void)!::read(wake_, &v, sizeof v);
      if (hungUp_ && fd >= 0) {
        // Let the held slave go too, so the port under test sees the hang-up.
        ::close(slaveHold_);
        // Keeps slaveHold_ a valid descriptor for the destructor to close.
        slaveHold_ = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        ::close(fd);
        master_ = -1;
      }
      continue;
    }
    if (fd < 0) continue;
    if (fds[2].revents & POLLIN) {
      const ssize_t n = ::read(fd, buf, sizeof buf);
      if (n <= 0) continue;
      pending_.append(buf, static_cast<size_t>(n));
    } else if (fds[2].revents) {
      // Nothing readable but an event (hang-up of the slave side): wait for the stop.
      poll(fds, 1, 10);
      continue;
    }
    // Cut complete frames out of what has come.
    for (;;) {
      const size_t colon = pending_.find(':');
      if (colon == std::string::npos) {
        pending_.clear();
        break;
      }
      pending_.erase(0, colon);
      // The length is known only once both LL digits are here; the rest waits in pending_ for the
      // next read.
      if (pending_.size() < 3) break;
      const int c = FrameCharCount(pending_);
      // Too long for a frame: the largest LL, FF, makes 1 + 2 + 2 * 255 + 2 = 515 characters. This
      // colon is dropped and the search goes on from the next one.
      if (c > 600) {
        pending_.erase(0, 1);
        continue;
      }
      if (pending_.size() < static_cast<size_t>(c)) break;
      const std::string frame = pending_.substr(0, static_cast<size_t>(c));
      pending_.erase(0, static_cast<size_t>(c));
      Script script;
      {
        std::lock_guard lock(mutex_);
        requests_.push_back({frame, Clock::now()});
        // Copied so that the script runs without the lock; it may then call Requests() or
        // SetScript() without a deadlock.
        script = script_;
      }
      if (script) script(frame, *this);
    }
  }
}

}  // namespace vantrel::test
