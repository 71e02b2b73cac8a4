// vantrel-cli backup and restore, run as a process against its simulated instrument.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "transfer/backup_file.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Starts the command-line program as a child process in a scratch folder and checks its exit
// status, its output and the files it leaves. RunCli() collects both output streams, through pipes
// or through a pseudo-terminal, until the child has closed them. A restore needs a file to read,
// so the tests that restore from a good file first make one with the program's own backup command.
// The terminal tests look at what an operator would see: the progress, its removal and the
// question before a restore.
struct CliRun {
  int status = -1;
  std::string out;
  std::string err;  // on a terminal: everything the terminal showed
};

// Runs vantrel-cli with args in folder. Without a terminal stdin is /dev/null; with one,
// stdin and stderr are a pseudo-terminal on which typed is entered.
CliRun RunCli(const std::vector<std::string>& args, const fs::path& folder, bool terminal = false,
           const std::string& typed = "") {
  // With a terminal no pipe is made for stderr; the -1 values mark that the pair is unused.
  int out[2], err[2] = {-1, -1};
  EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
  int master = -1;
  std::string slave;
  if (terminal) {
    // O_NOCTTY keeps the new terminal from becoming the test's controlling terminal. grantpt() and
    // unlockpt() have to come before the slave side can be opened.
    master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    EXPECT_GE(master, 0);
    EXPECT_EQ(grantpt(master), 0);
    EXPECT_EQ(unlockpt(master), 0);
    slave = ptsname(master);
  } else {
    EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
  }
  const pid_t pid = fork();
  // The child leaves through _exit() on failure, so it never returns into the test program or runs
  // its exit handlers. 126 means that the folder could not be entered, 127 that the program could
  // not be started.
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    const int in = terminal ? open(slave.c_str(), O_RDWR | O_NOCTTY) : open("/dev/null", O_RDONLY);
    dup2(in, 0);
    // The pipes are close-on-exec, but a descriptor made by dup2() is not, so only the copies on
    // 0, 1 and 2 of the pipe ends reach the program.
    dup2(out[1], 1);
    dup2(terminal ? in : err[1], 2);
    std::vector<char*> argv{const_cast<char*>(VANTREL_CLI_PATH), const_cast<char*>("--demo")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    // execv() finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    execv(VANTREL_CLI_PATH, argv.data());
    _exit(127);
  }
  // The parent has to give up its write ends: while it held one, the pipe would never report end
  // of file and the loop below would run until its time is up.
  close(out[1]);
  if (!terminal) close(err[1]);
  const int errRead = terminal ? master : err[0];
  if (terminal && !typed.empty()) {
    // Entered ahead of the question. The terminal keeps the line until the program reads it, so no
    // timing is needed.
    EXPECT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  }

  CliRun run;
  // Read both until the program has closed them; a generous bound catches a hang.
  const auto until = Clock::now() + std::chrono::seconds(60);
  // Both streams are read in turn. Reading one to its end first could block the program on the
  // other once that pipe is full.
  bool outOpen = true, errOpen = true;
  while ((outOpen || errOpen) && Clock::now() < until) {
    // poll() skips an entry whose descriptor is -1, so a stream that has ended no longer wakes the
    // loop. The one-second timeout lets the loop check its time limit even when nothing arrives.
    pollfd fds[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? errRead : -1, POLLIN, 0}};
    if (poll(fds, 2, 1000) < 0) break;
    char buffer[4096];
    for (int k = 0; k < 2; ++k) {
      // Any event leads to a read, not just POLLIN: a hang-up alone has to be read too, to see the
      // end of the stream.
      if (!fds[k].revents) continue;
      const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0) {
        (k == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(n));
      } else {
        (k == 0 ? outOpen : errOpen) = false;  // end of file, or EIO once the terminal has no user
      }
    }
  }
  // A stream still open here means that the loop gave up. The child is killed first, or waitpid()
  // could wait for it without end.
  if (outOpen || errOpen) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal gives -1, which no exit status can equal.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  close(out[0]);
  close(errRead);
  return run;
}

// Gives an empty string when the file cannot be read, so a check on its first or last bytes then
// fails instead of throwing.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CliTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp() writes the chosen name over the
    // X's.
    char name[] = "/tmp/vantrel-cli-transfer-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const char* name) const { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(CliTransferTest, BackupThenRestoreSucceedQuietly) {
  const CliRun backup = RunCli({"backup", Path("x.hex")}, dir);
  EXPECT_EQ(backup.status, 0) << backup.err;
  EXPECT_EQ(backup.out, "");
  EXPECT_EQ(backup.err, "");
  BackupPlan plan;
  TransferFailure failure;
  EXPECT_TRUE(LoadBackupPlan(Path("x.hex"), plan, &failure)) << failure.text;
  // The closing line has to be the very end of the file, with its own line end.
  EXPECT_TRUE(ReadFile(Path("x.hex")).ends_with("\r\nFINISH  = 28 tables\r\n"));

  const CliRun restore = RunCli({"restore", Path("x.hex"), "--yes"}, dir);
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(restore.out, "");
  EXPECT_EQ(restore.err, "");
}

TEST_F(CliTransferTest, BackupGoesToBackupTblHexInTheWorkingFolder) {
  // No file is named, so the default name counts, relative to the folder in which RunCli() starts
  // the program.
  const CliRun backup = RunCli({"backup"}, dir);
  EXPECT_EQ(backup.status, 0) << backup.err;
  EXPECT_TRUE(ReadFile(Path("backup_tbl.hex")).starts_with("Table0\r\n"));
}

// Without a terminal nobody can answer the question: --yes is the answer.
TEST_F(CliTransferTest, FailuresAreOneLineAndExitNonZero) {
  ASSERT_EQ(RunCli({"backup", Path("good.hex")}, dir).status, 0);
  std::string damaged = ReadFile(Path("good.hex"));
  // "\r\nTable3\r\n" is 10 characters long, so this is the first character of row 0 of table 3.
  // The extra "0" makes the row's length odd without touching its line or the row count.
  const size_t table3 = damaged.find("\r\nTable3\r\n") + 10;
  damaged.insert(table3, "0");
  // The line ends before the row, plus one, give its line number counted from 1.
  const int line = static_cast<int>(std::count(damaged.begin(), damaged.begin() + static_cast<long>(table3), '\n')) + 1;
  // The unnamed stream closes at the end of the statement, so the file is complete before the
  // program opens it.
  std::ofstream(Path("bad.hex"), std::ios::binary) << damaged;

  // Status 2 is for a command line that cannot be carried out as given (no --yes, no FILE), 1 for
  // a transfer that failed.
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"restore", Path("good.hex")},
       2,
       "vantrel-cli: restore writes into the instrument: confirm with --yes when not on a terminal\n"},
      {{"restore", Path("bad.hex"), "--yes"},
       1,
       "vantrel-cli: line " + std::to_string(line) + ": row 0 of table 3 has an odd number of characters\n"},
      {{"restore", Path("none.hex"), "--yes"}, 1,
       "vantrel-cli: cannot open " + Path("none.hex") + ": No such file or directory\n"},
      {{"backup", Path("no/x.hex")}, 1,
       "vantrel-cli: cannot create " + Path("no/x.hex") + ": No such file or directory\n"},
      {{"restore"}, 2, "vantrel-cli: FILE is required\n"},
  };
  for (const auto& c : cases) {
    const CliRun run = RunCli(c.args, dir);
    EXPECT_EQ(run.status, c.status) << c.args[0] << " " << run.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(CliTransferTest, TerminalShowsProgressAndErasesIt) {
  const CliRun backup = RunCli({"backup", Path("x.hex")}, dir, true);
  EXPECT_EQ(backup.status, 0) << backup.err;
  EXPECT_NE(backup.err.find("%  "), std::string::npos) << backup.err.substr(0, 200);
  EXPECT_NE(backup.err.find("100%"), std::string::npos);
  EXPECT_NE(backup.err.find(" rows"), std::string::npos);
  // A carriage return and then "erase to the end of the line": the progress shares one line, and
  // nothing of it may be left at the end.
  EXPECT_TRUE(backup.err.ends_with("\r\033[K")) << backup.err.substr(backup.err.size() - 40);
  EXPECT_EQ(backup.out, "");
}

TEST_F(CliTransferTest, TerminalAsksBeforeWriting) {
  ASSERT_EQ(RunCli({"backup", Path("x.hex")}, dir).status, 0);
  const CliRun no = RunCli({"restore", Path("x.hex")}, dir, true, "n\n");
  EXPECT_EQ(no.status, 1);
  EXPECT_NE(no.err.find("Attention!"), std::string::npos) << no.err;
  // The program's bare line feeds come out as "\r\n" because the terminal adds the carriage
  // return.
  EXPECT_NE(no.err.find("New tables \r\n" + Path("x.hex") + "\r\n will write into device"), std::string::npos)
      << no.err;
  EXPECT_NE(no.err.find("vantrel-cli: not confirmed; nothing was written"), std::string::npos) << no.err;
  // The progress text contains "rows", so its absence shows that no progress was drawn before the
  // answer.
  EXPECT_EQ(no.err.find("rows"), std::string::npos);

  const CliRun yes = RunCli({"restore", Path("x.hex")}, dir, true, "y\n");
  EXPECT_EQ(yes.status, 0) << yes.err;
  EXPECT_NE(yes.err.find("100%"), std::string::npos);
}

}  // namespace
}  // namespace vantrel
