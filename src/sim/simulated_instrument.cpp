/*
 * Sets up the pseudo-terminal and its serving thread, then carries calls from other threads into
 * the state that thread works on. The model, the fault switches, the log and the deadlines are
 * shared under mutex_. A changed switch is simply read when the next request is handled, but a
 * moved deadline or a hang-up also needs Wake(), because Loop() may be asleep on a timeout worked
 * out earlier. News travels back through changed_, on which HangUp() and WaitForRequests() wait.
 */
#include "sim/simulated_instrument.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "base/atomic_file.h"

namespace vantrel::sim {

namespace {

using namespace std::chrono_literals;

// Bounds HangUp() when the serving thread is slow to come round, for instance while it is inside
// an observer.
constexpr auto kHangUpWait = 2000ms;

}  // namespace

// The tables are loaded before any descriptor exists, so a bad file leaves nothing to close. The
// later failures close by hand, because the destructor does not run when a constructor throws.
SimulatedInstrument::SimulatedInstrument(const SimOptions& options)
    : model_(options), line_(options), faultRng_(options.seed) {
  if (!options.tablesFile.empty()) {
    std::string error;
    if (!LoadTables(options.tablesFile, &error))
      throw std::runtime_error("cannot load tables from " + options.tablesFile + ": " + error);
  }
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  char name[128];
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
      ptsname_r(master_, name, sizeof name) != 0) {
    if (master_ >= 0) ::close(master_);
    throw std::runtime_error("cannot create a pseudo-terminal");
  }
  slavePath_ = name;
  slaveHold_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slaveHold_ >= 0) {
    // Raw from the start, so nothing the program writes before it configures is echoed.
    termios tio{};
    tcgetattr(slaveHold_, &tio);
    cfmakeraw(&tio);
    tcsetattr(slaveHold_, TCSANOW, &tio);
  }
  // ReadInput() reads until the master has no more, with mutex_ held; a blocking read there would
  // stop the thread and lock out the control methods. WriteOut() likewise counts on EAGAIN.
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  // Packet mode reports the program's flushes: our cue to lift its exclusive lock (below).
  int on = 1;
  // Each read of the master now starts with a control byte, which ReadInput() strips from the
  // data.
  ioctl(master_, TIOCPKT, &on);
  stop_ = eventfd(0, EFD_CLOEXEC);
  wake_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (slaveHold_ < 0 || stop_ < 0 || wake_ < 0) {
    for (int fd : {master_, slaveHold_, stop_, wake_})
      if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot set up the pseudo-terminal " + slavePath_);
  }
  const auto now = Clock::now();
  nextResultAt_ = now + line_.resultPeriod;
  nextUnaskedAt_ = now + line_.unaskedPeriod;
  // Started last, since Loop() uses the descriptors and deadlines set above from its first pass.
  thread_ = std::thread([this] { Loop(); });
}

// The thread is joined before the descriptors are closed, as it may still be polling them. After a
// hang-up master_ and slaveHold_ are -1 and are skipped. Must not run on the serving thread, which
// cannot join itself.
SimulatedInstrument::~SimulatedInstrument() {
  const uint64_t one = 1;
  (void)!::write(stop_, &one, sizeof one);
  thread_.join();
  for (int fd : {master_, slaveHold_, stop_, wake_})
    if (fd >= 0) ::close(fd);
}

// Adds one to the eventfd's counter. Loop() reads the counter back to zero, so several calls in
// quick succession may cost only one pass.
void SimulatedInstrument::Wake() {
  const uint64_t one = 1;
  (void)!::write(wake_, &one, sizeof one);
}

// --- control ---

void SimulatedInstrument::SetBootLoader(bool on) {
  std::lock_guard lock(mutex_);
  model_.SetBootLoader(on);
}

bool SimulatedInstrument::IsBootLoader() const {
  std::lock_guard lock(mutex_);
  return model_.BootLoader();
}

void SimulatedInstrument::SetInfoString(SimState state, int index, std::string bytes) {
  std::lock_guard lock(mutex_);
  model_.SetInfoString(state, index, std::move(bytes));
}

std::string SimulatedInstrument::InfoString(SimState state, int index) const {
  std::lock_guard lock(mutex_);
  return model_.InfoString(state, index);
}

void SimulatedInstrument::SetSilent(bool on) {
  std::lock_guard lock(mutex_);
  line_.silent = on;
}

void SimulatedInstrument::SetLatency(Milliseconds latency) {
  std::lock_guard lock(mutex_);
  line_.latency = std::max(latency, Milliseconds(0));
}

// Zero is an override too: with a common latency of 200 ms, 0 makes this code answer at once,
// while -1 erases the entry and brings back the 200 ms.
void SimulatedInstrument::SetCodeLatency(int code, Milliseconds latency) {
  std::lock_guard lock(mutex_);
  if (latency < Milliseconds(0))
    line_.codeLatency.erase(code);
  else
    line_.codeLatency[code] = latency;
}

// Process() counts the silence from the time the reply is due: with 50 ms latency and 300 ms
// silence, requests due within 350 ms of the switching one are skipped. A silence already running
// keeps its end.
void SimulatedInstrument::SetSwitchSilence(Milliseconds silence) {
  std::lock_guard lock(mutex_);
  line_.switchSilence = std::max(silence, Milliseconds(0));
}

void SimulatedInstrument::SetDropProbability(double p) {
  std::lock_guard lock(mutex_);
  line_.dropProbability = p;
}

void SimulatedInstrument::SetCorruptProbability(double p) {
  std::lock_guard lock(mutex_);
  line_.corruptProbability = p;
}

void SimulatedInstrument::SetNoise(double p, int maxChars) {
  std::lock_guard lock(mutex_);
  line_.noiseProbability = p;
  // Emit() draws the count from 1 to this value, a range that must not be empty.
  line_.noiseMaxChars = std::max(maxChars, 1);
}

void SimulatedInstrument::SetSplitReplies(bool on, Milliseconds gap) {
  std::lock_guard lock(mutex_);
  line_.splitReplies = on;
  line_.splitGap = std::max(gap, Milliseconds(0));
}

void SimulatedInstrument::SetUnasked(Milliseconds period) {
  {
    std::lock_guard lock(mutex_);
    line_.unaskedPeriod = std::max(period, Milliseconds(0));
    // Restarts the wait at a full period from now. A period of zero leaves this deadline unused.
    nextUnaskedAt_ = Clock::now() + line_.unaskedPeriod;
  }
  Wake();
}

void SimulatedInstrument::SetPacing(bool on) {
  std::lock_guard lock(mutex_);
  line_.pacing = on;
}

void SimulatedInstrument::SetSeed(uint64_t seed) {
  std::lock_guard lock(mutex_);
  faultRng_.seed(seed);
}

// The close happens in CloseLine() on the serving thread. Called from a request observer, this
// would wait out the whole limit, since that same thread has to do the closing.
void SimulatedInstrument::HangUp() {
  {
    std::lock_guard lock(mutex_);
    hangUpRequested_ = true;
  }
  // The serving thread closes the master itself: a descriptor closed under its running
  // poll() would stay alive until that poll returns.
  Wake();
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, kHangUpWait, [this] { return hungUp_; });
}

bool SimulatedInstrument::IsHungUp() const {
  std::lock_guard lock(mutex_);
  return hungUp_;
}

Result SimulatedInstrument::TriggerResult(const ResultValues& given) {
  std::lock_guard lock(mutex_);
  return model_.NewResult(given);
}

void SimulatedInstrument::SetResultPeriod(Milliseconds period) {
  {
    std::lock_guard lock(mutex_);
    line_.resultPeriod = std::max(period, Milliseconds(0));
    nextResultAt_ = Clock::now() + line_.resultPeriod;
  }
  Wake();
}

std::optional<Result> SimulatedInstrument::LastResult() const {
  std::lock_guard lock(mutex_);
  return model_.LastResult();
}

bool SimulatedInstrument::ResultPending() const {
  std::lock_guard lock(mutex_);
  return model_.ResultPending();
}

uint8_t SimulatedInstrument::SelectedMode() const {
  std::lock_guard lock(mutex_);
  return model_.SelectedMode();
}

void SimulatedInstrument::SetSelectedMode(uint8_t mode) {
  std::lock_guard lock(mutex_);
  model_.SetSelectedMode(mode);
}

void SimulatedInstrument::SetStoredCapacity(int capacity) {
  std::lock_guard lock(mutex_);
  model_.SetStoredCapacity(capacity);
}

std::vector<std::string> SimulatedInstrument::TableRows(int table) const {
  std::lock_guard lock(mutex_);
  return model_.Tables().Rows(table);
}

// Uses Set() rather than Write(), so it can append a row and store up to 64 bytes where a write
// over the line carries 59.
bool SimulatedInstrument::SetTableRow(int table, int row, const std::string& hex) {
  const auto bytes = FromHex(hex);
  if (!bytes) return false;
  std::lock_guard lock(mutex_);
  return model_.Tables().Set(table, row, *bytes);
}

void SimulatedInstrument::SetRefusedWrites(std::set<std::pair<int, int>> rows) {
  std::lock_guard lock(mutex_);
  model_.SetRefusedWrites(std::move(rows));
}

void SimulatedInstrument::SetRefusedReads(std::set<std::pair<int, int>> rows) {
  std::lock_guard lock(mutex_);
  model_.SetRefusedReads(std::move(rows));
}

bool SimulatedInstrument::LoadTables(const std::string& path, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open the file";
    return false;
  }
  // Held for the whole load, so no request is answered from half-replaced tables.
  std::lock_guard lock(mutex_);
  return model_.Tables().Load(in, error);
}

bool SimulatedInstrument::DumpTables(const std::string& path) const {
  std::ostringstream text;
  {
    // Only the copy into memory needs the lock; a slow disk then does not hold up the serving
    // thread.
    std::lock_guard lock(mutex_);
    model_.Tables().Dump(text);
  }
  return !ReplaceFileContents(path, text.str()).failed();
}

std::vector<SimulatedInstrument::LoggedRequest> SimulatedInstrument::RequestLog() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void SimulatedInstrument::ClearLog() {
  std::lock_guard lock(mutex_);
  log_.clear();
}

// Counts what the log holds now, damaged frames included, so ClearLog() restarts the count. A
// logged request may not have been answered yet.
bool SimulatedInstrument::WaitForRequests(size_t n, Milliseconds limit) const {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, limit, [&] { return log_.size() >= n; });
}

// Loop() copies the observer under the lock and calls it after unlocking, so the old one may still
// be running when this returns. What it captures must outlive that call.
void SimulatedInstrument::SetRequestObserver(RequestObserver observer) {
  std::lock_guard lock(mutex_);
  observer_ = std::move(observer);
}

std::chrono::seconds SimulatedInstrument::ClockOffset() const {
  std::lock_guard lock(mutex_);
  return model_.ClockOffset();
}

void SimulatedInstrument::SetClockOffset(std::chrono::seconds offset) {
  std::lock_guard lock(mutex_);
  model_.SetClockOffset(offset);
}

CivilTime SimulatedInstrument::Now() const {
  std::lock_guard lock(mutex_);
  return model_.Now();
}

}  // namespace vantrel::sim
