// vantrel-cli backup and restore: the real executable against its in-process simulated instrument.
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

#include "run_process.h"
#include "transfer/backup_file.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

test::ProcessResult Cli(std::vector<std::string> args, const fs::path& folder) {
  args.insert(args.begin(), {VANTREL_CLI_PATH, "--demo"});
  return test::RunProcess(args, folder.string());
}

// Runs vantrel-cli --demo with stdin and stderr on a pseudo-terminal, on which typed is
// entered; err is everything the terminal showed.
test::ProcessResult CliOnTerminal(const std::vector<std::string>& args, const fs::path& folder,
                                  const std::string& typed = "") {
  test::ProcessResult run;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
  const std::string slave = ptsname(master);
  const pid_t pid = fork();
  if (pid == 0) {
    const int terminal = open(slave.c_str(), O_RDWR | O_NOCTTY);
    if (terminal < 0 || chdir(folder.c_str()) != 0) _exit(126);
    dup2(terminal, 0);
    dup2(out[1], 1);
    dup2(terminal, 2);
    std::vector<char*> argv{const_cast<char*>(VANTREL_CLI_PATH), const_cast<char*>("--demo")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(VANTREL_CLI_PATH, argv.data());
    _exit(127);
  }
  close(out[1]);
  if (!typed.empty() &&
      write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size())) {
    ADD_FAILURE() << "cannot type on the terminal";
  }
  // Until the program has closed both; the master reads EIO once the terminal has no user.
  // A generous bound catches a hang.
  const auto until = Clock::now() + std::chrono::seconds(60);
  bool open[2] = {true, true};
  while ((open[0] || open[1]) && Clock::now() < until) {
    pollfd fds[2] = {{open[0] ? out[0] : -1, POLLIN, 0}, {open[1] ? master : -1, POLLIN, 0}};
    if (poll(fds, 2, 1000) < 0) break;
    for (int k = 0; k < 2; ++k) {
      if (!fds[k].revents) continue;
      char buffer[4096];
      const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0)
        (k == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(n));
      else
        open[k] = false;
    }
  }
  if (open[0] || open[1]) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  close(out[0]);
  close(master);
  return run;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class CliTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/vantrel-cli-transfer-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Path(const char* name) const { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(CliTransferTest, BackupThenRestoreSucceedQuietly) {
  const auto backup = Cli({"backup", Path("x.hex")}, dir);
  EXPECT_EQ(backup.status, 0) << backup.err;
  EXPECT_EQ(backup.out, "");
  EXPECT_EQ(backup.err, "");
  BackupPlan plan;
  TransferFailure failure;
  EXPECT_TRUE(LoadBackupPlan(Path("x.hex"), plan, &failure)) << failure.text;
  EXPECT_TRUE(ReadFile(Path("x.hex")).ends_with("\r\nFINISH  = 28 tables\r\n"));

  const auto restore = Cli({"restore", Path("x.hex"), "--yes"}, dir);
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(restore.out, "");
  EXPECT_EQ(restore.err, "");
}

TEST_F(CliTransferTest, BackupGoesToBackupTblHexInTheWorkingFolder) {
  const auto backup = Cli({"backup"}, dir);
  EXPECT_EQ(backup.status, 0) << backup.err;
  EXPECT_TRUE(ReadFile(Path("backup_tbl.hex")).starts_with("Table0\r\n"));
}

// Without a terminal nobody can answer the question: --yes is the answer.
TEST_F(CliTransferTest, FailuresAreOneLineAndExitNonZero) {
  ASSERT_EQ(Cli({"backup", Path("good.hex")}, dir).status, 0);
  std::string damaged = ReadFile(Path("good.hex"));
  const size_t table3 = damaged.find("\r\nTable3\r\n") + 10;
  damaged.insert(table3, "0");
  const int line = static_cast<int>(std::count(damaged.begin(),
                                               damaged.begin() + static_cast<long>(table3), '\n')) +
                   1;
  std::ofstream(Path("bad.hex"), std::ios::binary) << damaged;

  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"restore", Path("good.hex")},
       2,
       "vantrel-cli: restore writes into the instrument: confirm with --yes when not on a "
       "terminal\n"},
      {{"restore", Path("bad.hex"), "--yes"},
       1,
       "vantrel-cli: line " + std::to_string(line) +
           ": row 0 of table 3 has an odd number of characters\n"},
      {{"restore", Path("none.hex"), "--yes"},
       1,
       "vantrel-cli: cannot open " + Path("none.hex") + ": No such file or directory\n"},
      {{"backup", Path("no/x.hex")},
       1,
       "vantrel-cli: cannot create " + Path("no/x.hex") + ": No such file or directory\n"},
      {{"restore"}, 2, "vantrel-cli: FILE is required\n"},
  };
  for (const auto& c : cases) {
    const auto run = Cli(c.args, dir);
    EXPECT_EQ(run.status, c.status) << c.args[0] << " " << run.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

TEST_F(CliTransferTest, TerminalShowsProgressAndErasesIt) {
  const auto backup = CliOnTerminal({"backup", Path("x.hex")}, dir);
  EXPECT_EQ(backup.status, 0) << backup.err;
  EXPECT_NE(backup.err.find("%  "), std::string::npos) << backup.err.substr(0, 200);
  EXPECT_NE(backup.err.find("100%"), std::string::npos);
  EXPECT_NE(backup.err.find(" rows"), std::string::npos);
  EXPECT_TRUE(backup.err.ends_with("\r\033[K"))
      << backup.err.substr(backup.err.size() > 40 ? backup.err.size() - 40 : 0);
  EXPECT_EQ(backup.out, "");
}

TEST_F(CliTransferTest, TerminalAsksBeforeWriting) {
  ASSERT_EQ(Cli({"backup", Path("x.hex")}, dir).status, 0);
  const auto no = CliOnTerminal({"restore", Path("x.hex")}, dir, "n\n");
  EXPECT_EQ(no.status, 1);
  EXPECT_NE(no.err.find("Attention!"), std::string::npos) << no.err;
  EXPECT_NE(no.err.find("New tables \r\n" + Path("x.hex") + "\r\n will write into device"),
            std::string::npos)
      << no.err;
  EXPECT_NE(no.err.find("vantrel-cli: not confirmed; nothing was written"), std::string::npos)
      << no.err;
  EXPECT_EQ(no.err.find("rows"), std::string::npos);

  const auto yes = CliOnTerminal({"restore", Path("x.hex")}, dir, "y\n");
  EXPECT_EQ(yes.status, 0) << yes.err;
  EXPECT_NE(yes.err.find("100%"), std::string::npos);
}

}  // namespace
}  // namespace vantrel
