#pragma once
// Child processes of a test: a body run in a forked child, and a group of them run at once.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <functional>
#include <vector>

namespace vantrel::test {

// Runs body in a forked child that exits with what body returns (1 when it throws; the
// exception's text goes to stderr). The child's pid, or -1 when there is none.
inline pid_t Spawn(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  int status = 1;
  try {
    status = body();
  } catch (const std::exception& e) {
    std::fprintf(stderr, "child %d: %s\n", static_cast<int>(::getpid()), e.what());
  } catch (...) {
    std::fprintf(stderr, "child %d: an exception\n", static_cast<int>(::getpid()));
  }
  ::_exit(status);
}

// Waits for a child: its exit status, 128 + the signal that ended it, or -1 when it is none.
inline int WaitChild(pid_t pid) {
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Runs body(0) ... body(n - 1) in n children at once and waits for them all: their exit
// statuses, 0 for each body that returned.
inline std::vector<int> RunInChildren(int n, const std::function<void(int)>& body) {
  std::vector<pid_t> children;
  for (int c = 0; c < n; ++c)
    children.push_back(Spawn([&body, c] {
      body(c);
      return 0;
    }));
  std::vector<int> statuses;
  for (pid_t pid : children) statuses.push_back(WaitChild(pid));
  return statuses;
}

}  // namespace vantrel::test
