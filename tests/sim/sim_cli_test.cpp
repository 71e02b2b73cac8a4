// vantrel-sim run as a process: its help, its first line, its link, and a clean stop that
// dumps the tables.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sim_line.h"
#include "test_files.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// Owns a child process and the read end of its stdout; -1 in a field means that nothing is held.
struct Process {
  pid_t pid = -1;
  int out = -1;  // its stdout
  Process() = default;
  // The source gives up both values, or its destructor would kill the child and close the pipe
  // that now belong to the new object.
  Process(Process&& o) noexcept : pid(o.pid), out(o.out) { o.pid = o.out = -1; }
  Process& operator=(Process&&) = delete;
  // A test that stops half-way leaves no simulator behind.
  ~Process() {
    // With WNOHANG, waitpid gives 0 only while the child still runs; one that has ended is
    // collected by this very call. The wait after the kill keeps it from staying behind as a
    // zombie.
    if (pid > 0 && waitpid(pid, nullptr, WNOHANG) == 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    if (out >= 0) ::close(out);
  }
};

Process Start(std::vector<std::string> args) {
  args.insert(args.begin(), VANTREL_SIM_EXE);
  std::vector<char*> argv;
  // The pointers lead into the strings of args, so the program name has to be inserted before they
  // are taken.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  Process p;
  if (posix_spawn(&p.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) p.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  // The parent's copy of the write end is closed by now; while it stayed open, reading would never
  // meet the end of the output.
  p.out = pipeFds[0];
  return p;  // moved out
}

// Reads stdout until it ends or the limit passes.
std::string ReadAll(int fd, std::chrono::milliseconds limit, bool firstLineOnly = false) {
  std::string text;
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    // The text may already hold more than the first line, as a read takes up to 4096 bytes; the
    // caller cuts it.
    if (firstLineOnly && text.find('\n') != std::string::npos) break;
    pollfd p{fd, POLLIN, 0};
    // Waits in steps of 100 ms so that the limit is looked at even when the child stays silent.
    if (poll(&p, 1, 100) <= 0) continue;
    char buf[4096];
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  return text;
}

// The exit status, or -1 when it has not ended within the limit (it is killed then).
int Wait(Process& p, std::chrono::milliseconds limit) {
  const pid_t pid = p.pid;
  // Given up before the waiting starts: once the child is collected its number may be used again,
  // and the destructor must not signal a stranger.
  p.pid = -1;
  const auto end = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= end) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(10ms);
  }
  // A child ended by a signal has no exit status and gives -1 as well.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SimCli, HelpListsEveryOption) {
  Process p = Start({"--help"});
  ASSERT_GT(p.pid, 0);
  const std::string help = ReadAll(p.out, 5s);
  EXPECT_EQ(Wait(p, 5s), 0);
  for (const char* option :
       {"--boot",          "--id",         "--app-info",      "--boot-info",      "--mode",
        "--result-period", "--stored",     "--capacity",      "--clock-offset",   "--load",
        "--dump",          "--silent",     "--latency",       "--switch-silence", "--drop",
        "--corrupt",       "--noise",      "--noise-max",     "--split",          "--split-gap",
        "--unasked",       "--pacing",     "--hang-up-after", "--seed",           "--link",
        "--log",           "--latency-for"})
    EXPECT_NE(help.find(option), std::string::npos) << option;
}

TEST(SimCli, ServesTheSlaveItNamesAndDumpsWhenStopped) {
  const vantrel::test::TempDir dir;
  const std::string link = dir.File("vantrel_sim_cli_port");
  const std::string dump = dir.File("vantrel_sim_cli_dump.hex");
  Process p = Start({"--result-period", "0", "--link", link, "--dump", dump, "--id",
                     "H:Rivelgon \xD0\x9E\xD0\x9C-3 SN 1"});  // Cyrillic typed in UTF-8
  ASSERT_GT(p.pid, 0);
  // The simulator keeps running, so reading until the end of its output would use up the whole
  // limit.
  std::string first = ReadAll(p.out, 5s, true);
  ASSERT_NE(first.find('\n'), std::string::npos);
  first.resize(first.find('\n'));
  EXPECT_EQ(first.rfind("/dev/pts/", 0), 0u) << first;
  // readlink adds no terminator; the zeroed array and the size less one supply it.
  char target[256] = {};
  ASSERT_GT(readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_EQ(first, target);
  {
    vantrel::ComPort port(link);
    ASSERT_TRUE(port.IsOpen());
    // D0 9E D0 9C are two Cyrillic letters in UTF-8, and CE CC are the same two in CP1251.
    EXPECT_EQ(vantrel::sim::test::Ask(port, ":020001").Text(), "H:Rivelgon \xCE\xCC-3 SN 1")
        << "sent as CP1251";
    EXPECT_EQ(vantrel::sim::test::Ask(port, ":0403150000").code, 0x03);
  }
  kill(p.pid, SIGTERM);
  EXPECT_EQ(Wait(p, 5s), 0);
  const std::string text = vantrel::test::ReadBytes(dump);
  EXPECT_NE(text.find("Table21\r\n00\r\n01\r\n"), std::string::npos);
  EXPECT_NE(text.find("FINISH  = 28 tables\r\n"), std::string::npos);
  struct stat st {};
  // lstat looks at the link itself; stat would follow it and fail even if only the target were
  // gone.
  EXPECT_NE(lstat(link.c_str(), &st), 0) << "the link goes with the simulator";
}

TEST(SimCli, RefusesBadOptions) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--drop", "2"},
                                        {"--mode", "0x1F"},
                                        {"--app-info", "9=x"},
                                        {"--load", "/nonexistent/tables.hex"}}) {
    Process p = Start(args);
    ASSERT_GT(p.pid, 0);
    // Empties the pipe first, so that the child cannot block on its output before it exits.
    ReadAll(p.out, 5s);
    EXPECT_NE(Wait(p, 5s), 0) << args[0];
  }
}

}  // namespace
