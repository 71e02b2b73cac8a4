// The simulated instrument's serving thread: it reads the program's requests from the
// pseudo-terminal, cuts them into frames, has the model answer them, and writes the replies
// with the faults that are switched on (silence, drops, corruption, noise, split and paced
// replies, unasked frames, the hang-up).
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "link/frame.h"
#include "sim/simulated_instrument.h"

namespace vantrel::sim {

namespace {

using namespace std::chrono_literals;

constexpr int kMaxRequestChars = 512;  // the program never composes a longer frame
constexpr size_t kPacedPiece = 8;      // characters per write while pacing (about 2 ms)
constexpr auto kCharTime = std::chrono::nanoseconds(1'000'000'000 / 3840);
constexpr auto kHupBackoff = 50ms;

std::chrono::nanoseconds LineTime(size_t chars) { return kCharTime * static_cast<int64_t>(chars); }

}  // namespace

void SimulatedInstrument::Loop() {
  for (;;) {
    std::optional<std::chrono::nanoseconds> timeout;
    bool watchMaster;
    {
      std::lock_guard lock(mutex_);
      const auto now = Clock::now();
      timeout = PollTimeout(now);
      watchMaster = master_ >= 0 && now >= hupBackoffUntil_;
    }
    const short events = static_cast<short>(POLLIN | POLLPRI | (writing_.empty() ? 0 : POLLOUT));
    pollfd fds[3] = {{stop_, POLLIN, 0}, {wake_, POLLIN, 0}, {master_, events, 0}};
    // ppoll: waits to the microsecond, so paced line time is not rounded up per exchange.
    timespec ts{};
    if (timeout) {
      ts.tv_sec = static_cast<time_t>(timeout->count() / 1000000000);
      ts.tv_nsec = static_cast<long>(timeout->count() % 1000000000);
    }
    const int r = ppoll(fds, watchMaster ? 3 : 2, timeout ? &ts : nullptr, nullptr);
    if (r < 0 && errno != EINTR) return;  // cannot wait any more; nothing sensible left to do
    if (r < 0) continue;
    if (fds[0].revents) return;
    if (fds[1].revents) {
      uint64_t v;
      (void)!::read(wake_, &v, sizeof v);
    }
    std::vector<LoggedRequest> fresh;
    RequestObserver observer;
    {
      std::lock_guard lock(mutex_);
      const auto now = Clock::now();
      if (hangUpRequested_ && !hungUp_) CloseLine();
      if (watchMaster && master_ >= 0) {
        const short ev = fds[2].revents;
        if (ev & (POLLIN | POLLPRI))
          ReadInput(now, fresh);
        else if (ev & (POLLHUP | POLLERR))
          hupBackoffUntil_ = now + kHupBackoff;  // nobody on the slave side: do not spin
      }
      Process(Clock::now());
      if (!fresh.empty()) changed_.notify_all();
      observer = observer_;
    }
    if (observer)
      for (const auto& request : fresh) observer(request);
    if (!writing_.empty()) WriteOut();
  }
}

std::optional<std::chrono::nanoseconds> SimulatedInstrument::PollTimeout(
    Clock::time_point now) const {
  std::optional<Clock::time_point> next;
  const auto consider = [&next](Clock::time_point t) {
    if (!next || t < *next) next = t;
  };
  if (!requests_.empty()) consider(requests_.front().due);
  if (!output_.empty()) consider(output_.front().due);
  if (master_ >= 0 && line_.resultPeriod.count() > 0) consider(nextResultAt_);
  if (master_ >= 0 && line_.unaskedPeriod.count() > 0) consider(nextUnaskedAt_);
  if (hupBackoffUntil_ > now) consider(hupBackoffUntil_);
  if (!next) return std::nullopt;
  if (*next <= now) return std::chrono::nanoseconds(0);
  return std::chrono::duration_cast<std::chrono::nanoseconds>(*next - now);
}

void SimulatedInstrument::ReleaseExclusive() {
  // The program opens its port exclusively. Our own hold keeps the terminal open, so the
  // lock would outlive the program's close and refuse its next open; lift it at once.
  if (slaveHold_ >= 0) ioctl(slaveHold_, TIOCNXCL);
}

void SimulatedInstrument::ReadInput(Clock::time_point now, std::vector<LoggedRequest>& fresh) {
  char buf[1025];
  bool data = false;
  for (;;) {
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (buf[0] != TIOCPKT_DATA) {
      // A status byte: the program flushed its queues, as it does on opening and closing.
      if (buf[0] & (TIOCPKT_FLUSHREAD | TIOCPKT_FLUSHWRITE)) ReleaseExclusive();
      continue;
    }
    input_.append(buf + 1, static_cast<size_t>(n - 1));
    data = true;
  }
  if (!data) return;
  ReleaseExclusive();
  CutFrames(now, fresh);
}

void SimulatedInstrument::CutFrames(Clock::time_point now, std::vector<LoggedRequest>& fresh) {
  const auto record = [&](std::string frame, bool intact) {
    log_.push_back({std::move(frame), now, intact});
    fresh.push_back(log_.back());
  };
  for (;;) {
    const size_t colon = input_.find(':');
    if (colon == std::string::npos) {
      input_.clear();
      return;
    }
    input_.erase(0, colon);
    if (input_.size() < 3) return;
    const int c = FrameCharCount(input_);
    if (c > kMaxRequestChars) {  // no length field: not a frame
      input_.erase(0, 1);
      continue;
    }
    // A colon inside the frame means it was cut short; the next frame starts there.
    const size_t next = input_.find(':', 1);
    if (next != std::string::npos && next < static_cast<size_t>(c)) {
      record(input_.substr(0, next), false);
      input_.erase(0, next);
      continue;
    }
    if (input_.size() < static_cast<size_t>(c)) return;
    std::string frame = input_.substr(0, static_cast<size_t>(c));
    input_.erase(0, static_cast<size_t>(c));
    const bool intact = c >= 7 && VerifyFrame(frame, c);
    record(frame, intact);
    if (!intact) continue;
    // At 38400 baud the last character comes one line time after the first.
    const auto due = line_.pacing ? now + LineTime(frame.size()) : now;
    requests_.push_back({std::chrono::time_point_cast<Clock::duration>(due), std::move(frame)});
  }
}

bool SimulatedInstrument::Chance(double p) {
  if (p <= 0.0) return false;
  if (p >= 1.0) return true;
  return std::uniform_real_distribution<double>(0.0, 1.0)(faultRng_) < p;
}

void SimulatedInstrument::Process(Clock::time_point now) {
  if (master_ < 0) return;
  while (!requests_.empty() && requests_.front().due <= now) {
    const Pending request = std::move(requests_.front());
    requests_.pop_front();
    if (line_.silent || request.due < deafUntil_) continue;
    const InstrumentModel::Answer answer = model_.Handle(request.frame);
    const auto own = line_.codeLatency.find(HexPairValue(request.frame, 3));
    const auto replyAt =
        request.due + (own != line_.codeLatency.end() ? own->second : line_.latency);
    if (answer.switched) deafUntil_ = replyAt + line_.switchSilence;
    if (!answer.reply || Chance(line_.dropProbability)) continue;
    std::string reply = *answer.reply;
    if (Chance(line_.corruptProbability)) {
      const int c = static_cast<int>(reply.size());
      const auto wrong = static_cast<uint8_t>(HexPairValue(reply, static_cast<size_t>(c - 2)) + 1);
      reply.resize(reply.size() - 2);
      AppendHexByte(reply, wrong);
    }
    Emit(reply, replyAt);
  }
  if (line_.resultPeriod.count() > 0 && now >= nextResultAt_) {
    model_.NewResult();
    nextResultAt_ = now + line_.resultPeriod;
  }
  if (line_.unaskedPeriod.count() > 0 && now >= nextUnaskedAt_) {
    if (!line_.silent) Emit(model_.UnaskedFrame(), now);
    nextUnaskedAt_ = now + line_.unaskedPeriod;
  }
  while (!output_.empty() && output_.front().due <= now) {
    writing_ += output_.front().bytes;
    output_.pop_front();
  }
}

void SimulatedInstrument::Emit(const std::string& frame, Clock::time_point due) {
  if (Chance(line_.noiseProbability)) {
    const int count = std::uniform_int_distribution<int>(1, line_.noiseMaxChars)(faultRng_);
    std::string noise;
    for (int i = 0; i < count; ++i) {
      auto ch = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(faultRng_));
      noise += ch == ':' ? '\0' : ch;  // a colon would start a frame
    }
    Schedule(std::move(noise), due);
  }
  if (!line_.splitReplies || frame.size() < 2) {
    Schedule(frame, due);
    return;
  }
  const int pieces = std::min<int>(std::uniform_int_distribution<int>(2, 4)(faultRng_),
                                   static_cast<int>(frame.size()));
  std::vector<size_t> cuts;
  while (static_cast<int>(cuts.size()) < pieces - 1) {
    const size_t at = std::uniform_int_distribution<size_t>(1, frame.size() - 1)(faultRng_);
    if (std::find(cuts.begin(), cuts.end(), at) == cuts.end()) cuts.push_back(at);
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.push_back(frame.size());
  size_t from = 0;
  for (size_t i = 0; i < cuts.size(); ++i) {
    Schedule(frame.substr(from, cuts[i] - from), due + line_.splitGap * static_cast<int>(i));
    from = cuts[i];
  }
}

void SimulatedInstrument::Schedule(std::string bytes, Clock::time_point due) {
  // The line keeps its order: nothing overtakes what was scheduled before it.
  if (!output_.empty()) due = std::max(due, output_.back().due);
  if (!line_.pacing) {
    output_.push_back({due, std::move(bytes)});
    return;
  }
  const auto start = std::max(due, lineFreeAt_);
  for (size_t from = 0; from < bytes.size(); from += kPacedPiece) {
    const size_t count = std::min(kPacedPiece, bytes.size() - from);
    const auto at = std::chrono::time_point_cast<Clock::duration>(start + LineTime(from + count));
    output_.push_back({at, bytes.substr(from, count)});
  }
  lineFreeAt_ = std::chrono::time_point_cast<Clock::duration>(start + LineTime(bytes.size()));
}

void SimulatedInstrument::WriteOut() {
  while (!writing_.empty() && master_ >= 0) {
    const ssize_t n = ::write(master_, writing_.data(), writing_.size());
    if (n > 0) {
      writing_.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return;  // the program is not reading; wait for POLLOUT
    writing_.clear();                      // nobody on the line: the characters are lost
    return;
  }
}

void SimulatedInstrument::CloseLine() {
  // Let the held slave go as well, so the program's side sees the hang-up.
  ::close(master_);
  master_ = -1;
  ::close(slaveHold_);
  slaveHold_ = -1;
  writing_.clear();
  output_.clear();
  requests_.clear();
  input_.clear();
  hungUp_ = true;
  changed_.notify_all();
}

}  // namespace vantrel::sim
