// Reading a workbook through the reader helper, a process of its own: FreeXL's faults on a
// damaged file (a crash, an over-read, a request for gigabytes, a hang) end the helper, and the
// program reports the file as unreadable. posix_spawn, not fork: the window and the CLI run
// threads, and a forked child of a threaded process may not safely use iconv, GLib or FreeXL.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>

#include "base/atomic_file.h"
#include "sheet/xls_direct.h"
#include "sheet/xls_parse.h"
#include "sheet/xls_reader_process.h"

extern char** environ;

namespace vantrel {
namespace sheet {
namespace {

constexpr const char* kHelperName = "vantrel-xls-reader";

[[noreturn]] void FailRead(const std::string& path, const std::string& cause) {
  throw UnreadableWorkbook(path, cause);
}

// Closes a descriptor at the end of the scope.
struct Fd {
  int fd = -1;
  Fd() = default;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// The helper and its answer; kills and reaps the helper when it is left running.
class Helper {
 public:
  ~Helper() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Reap();
    }
  }
  void Start(const std::string& program, const std::string& path, int out) {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out, 1);
    // FreeXL's complaints and a sanitizer's report of a fault inside it say nothing the
    // operator can use: the damaged file is reported instead.
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::string arg0 = program, arg1 = path;
    char* argv[] = {arg0.data(), arg1.data(), nullptr};
    const int rc = ::posix_spawn(&pid_, program.c_str(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
      pid_ = -1;
      FailRead(path, "the workbook reader " + program + " cannot be started: " + std::strerror(rc));
    }
    pidFd_.fd = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  }
  // Waits for the end of the helper until the deadline; false when it did not end.
  bool WaitEnd(std::chrono::steady_clock::time_point deadline) {
    if (pidFd_.fd >= 0) {
      pollfd p{pidFd_.fd, POLLIN, 0};
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (::poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0))) <= 0) return false;
    }
    return Reap();
  }
  void Kill() {
    ::kill(pid_, SIGKILL);
    Reap();
  }
  int Status() const { return status_; }

 private:
  bool Reap() {
    int st = 0;
    pid_t r;
    while ((r = ::waitpid(pid_, &st, 0)) < 0 && errno == EINTR) {
    }
    if (r == pid_) status_ = st;
    pid_ = -1;
    return true;
  }
  pid_t pid_ = -1;
  Fd pidFd_;
  int status_ = -1;
};

std::string Describe(int status) {
  if (WIFSIGNALED(status)) {
    const int sig = WTERMSIG(status);
    const char* name = ::sigdescr_np(sig);  // thread-safe, unlike strsignal
    return "it is damaged (the reader stopped on it with signal " + std::to_string(sig) +
           (name ? std::string(", ") + name : std::string()) + ")";
  }
  if (WIFEXITED(status)) {
    return "it is damaged (the reader failed on it with exit status " +
           std::to_string(WEXITSTATUS(status)) + ")";
  }
  return "it is damaged (the reader failed on it)";
}

}  // namespace

std::string ReaderHelperPath() {
  static const std::string path = [] {
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::string beside =
        ec ? std::string(kHelperName) : (self.parent_path() / kHelperName).string();
    if (::access(beside.c_str(), X_OK) == 0) return beside;
    if (!ec) {
      std::string installed =
          (self.parent_path().parent_path() / "libexec" / "vantrel" / kHelperName).string();
      if (::access(installed.c_str(), X_OK) == 0) return installed;
    }
#ifdef VANTREL_XLS_READER_BUILD_PATH
    // Programs of the build tree (tests, benchmarks) use the helper built with them.
    if (::access(VANTREL_XLS_READER_BUILD_PATH, X_OK) == 0)
      return std::string(VANTREL_XLS_READER_BUILD_PATH);
#endif
    return beside;
  }();
  return path;
}

std::chrono::milliseconds ReaderTimeout(uintmax_t fileBytes) {
  // FreeXL reads a daily workbook of 60,000 results (21 MB) in well under a second; this
  // leaves room for a slow, loaded machine and for sanitizer builds.
  return std::chrono::seconds(30) + std::chrono::milliseconds(fileBytes / 1000 * 2);
}

size_t ReaderAnswerLimit(uintmax_t fileBytes) {
  // A day's workbook of 60,000 results (21 MB) answers in about 30 MB.
  constexpr uintmax_t kBase = uintmax_t{256} << 20, kCeiling = uintmax_t{1} << 30;
  return static_cast<size_t>(std::min(kCeiling, kBase + fileBytes * 8));
}

WorkbookContent ReadWorkbookIsolated(const std::string& path, const std::string& helper,
                                     std::chrono::milliseconds timeout, size_t answerLimit) {
  WorkbookContent none;
  if (!CheckWorkbookFile(path)) return none;
  const auto deadline = std::chrono::steady_clock::now() + timeout;

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) FailRead(path, std::strerror(errno));
  Fd readEnd(fds[0]);
  // A large pipe lets the helper hand over a big sheet in a few steps instead of hundreds of
  // 64 KB turns between the two processes (each costly on a busy machine). Best effort.
  ::fcntl(fds[1], F_SETPIPE_SZ, 1 << 20);
  Helper child;
  {
    Fd writeEnd(fds[1]);
    child.Start(helper, path, writeEnd.fd);
  }

  std::string answer;
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  if (!ec) answer.reserve(std::min<uintmax_t>(size * 2, uintmax_t{256} << 20));
  if (answerLimit == 0) answerLimit = ReaderAnswerLimit(ec ? 0 : size);
  std::string chunk(size_t{1} << 20, '\0');
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{readEnd.fd, POLLIN, 0};
    const int ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      child.Kill();
      FailRead(path, "it is damaged (the reader did not finish within " +
                         std::to_string(timeout.count() / 1000) + " seconds)");
    }
    const ssize_t n = ::read(readEnd.fd, chunk.data(), chunk.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      child.Kill();
      FailRead(path, std::string("reading the reader's answer failed: ") + std::strerror(errno));
    }
    if (n == 0) break;
    if (static_cast<size_t>(n) > answerLimit - answer.size()) {
      child.Kill();
      FailRead(path, "it is damaged (the reader's answer is longer than " +
                         std::to_string(answerLimit >> 20) + " MB)");
    }
    answer.append(chunk, 0, static_cast<size_t>(n));
  }
  // Decoded while the helper is still ending (freeing a large sheet takes it a while); the
  // result counts only once it has ended well.
  ReaderAnswer decoded;
  const bool complete = DecodeAnswer(answer, decoded);
  answer = std::string();
  if (!child.WaitEnd(deadline)) {
    child.Kill();
    FailRead(path, "it is damaged (the reader did not finish within " +
                       std::to_string(timeout.count() / 1000) + " seconds)");
  }
  const int status = child.Status();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) FailRead(path, Describe(status));
  if (!complete) FailRead(path, "it is damaged (the reader's answer is incomplete)");
  if (!decoded.readable) FailRead(path, decoded.cause);
  return std::move(decoded.content);
}

bool ReadWorkbookIndexed(const std::string& path, IndexedWorkbook& book, WorkbookContent& content) {
  // A workbook made only of what the in-process reader knows is read here; any other file, and
  // any file it finds damaged, goes to the helper, whose answer stands.
  {
    const FileRead file = ReadRegularFile(path, kDirectReadMaxBytes);
    if (file.ok() && ReadKnownWorkbook(file.content, book)) return true;
  }
  book = IndexedWorkbook();
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  content = ReadWorkbookIsolated(path, ReaderHelperPath(), ReaderTimeout(ec ? 0 : size));
  return false;
}

}  // namespace sheet

WorkbookContent ReadWorkbook(const std::string& path) {
  // A workbook made only of what the in-process reader knows is read here; any other file, and
  // any file it finds damaged, goes to the helper, whose answer stands.
  {
    FileRead file = ReadRegularFile(path, sheet::kDirectReadMaxBytes);
    WorkbookContent content;
    if (file.ok() && sheet::ReadKnownWorkbook(file.content, content)) return content;
  }
  std::error_code ec;
  const uintmax_t size = std::filesystem::file_size(path, ec);
  return sheet::ReadWorkbookIsolated(path, sheet::ReaderHelperPath(),
                                     sheet::ReaderTimeout(ec ? 0 : size));
}

}  // namespace vantrel
