// vantrel-cli backup, restore and diff: the real executable against its in-process simulated
// instrument, or against one of the test's own on a pseudo-terminal.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "failure_check.h"
#include "run_process.h"
#include "sim/simulated_instrument.h"
#include "test_files.h"
#include "transfer/backup_file.h"

namespace vantrel {
namespace {

using test::Succeeded;

namespace fs = std::filesystem;
using test::ReadBytes;
using test::WriteBytes;
using Clock = std::chrono::steady_clock;

// Each call starts a process with its own simulated instrument, so table changes made by one run
// are not seen by the next; only files carry over. The folder becomes the working folder, against
// which relative names resolve.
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
  // Close-on-exec: execv drops these descriptors in the child, while the copies dup2 makes on 0, 1
  // and 2 lack the flag and stay open.
  if (pipe2(out, O_CLOEXEC) != 0) return run;
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
  const std::string slave = ptsname(master);
  const pid_t pid = fork();
  // The child leaves by _exit so that the test's exit handlers and copied stdio buffers are not
  // run in it as well; 126 marks a failed set-up, 127 a failed execv.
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
  // The child has its own copy. While this one stayed open, reading out[0] would never reach end
  // of file and the loop would last until its time limit.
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
    // poll ignores an entry whose descriptor is -1, so a stream that has ended is not read again.
    // The 1000 ms limit brings a silent wait back to the check of the clock.
    pollfd fds[2] = {{open[0] ? out[0] : -1, POLLIN, 0}, {open[1] ? master : -1, POLLIN, 0}};
    if (poll(fds, 2, 1000) < 0) break;
    for (int k = 0; k < 2; ++k) {
      // Hang-up and error are reported though only POLLIN was asked for, so the end of a stream
      // also gets to the read below.
      if (!fds[k].revents) continue;
      char buffer[4096];
      const ssize_t n = read(fds[k].fd, buffer, sizeof buffer);
      if (n > 0)
        (k == 0 ? run.out : run.err).append(buffer, static_cast<size_t>(n));
      else
        open[k] = false;
    }
  }
  // A stream still open means the loop gave up; without the kill, waitpid could block as long as
  // the program hangs. A killed program yields status -1.
  if (open[0] || open[1]) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  close(out[0]);
  close(master);
  return run;
}

class CliTransferTest : public ::testing::Test {
 protected:
  std::string Path(const char* name) const { return scratch.File(name); }
  test::TempDir scratch;
  const fs::path dir{scratch.Path()};
};

TEST_F(CliTransferTest, BackupThenRestoreSucceedQuietly) {
  const auto backup = Cli({"backup", Path("x.hex")}, dir);
  EXPECT_EQ(backup.status, 0) << backup.err;
  EXPECT_EQ(backup.out, "");
  EXPECT_EQ(backup.err, "");
  BackupPlan plan;
  EXPECT_TRUE(Succeeded(LoadBackupPlan(Path("x.hex"), plan)));
  EXPECT_TRUE(ReadBytes(Path("x.hex")).ends_with("\r\nFINISH  = 28 tables\r\n"));

  const auto restore = Cli({"restore", Path("x.hex"), "--yes"}, dir);
  EXPECT_EQ(restore.status, 0) << restore.err;
  EXPECT_EQ(restore.out, "");
  EXPECT_EQ(restore.err, "");
}

TEST_F(CliTransferTest, BackupGoesToBackupTblHexInTheWorkingFolder) {
  const auto backup = Cli({"backup"}, dir);
  EXPECT_EQ(backup.status, 0) << backup.err;
  EXPECT_TRUE(ReadBytes(Path("backup_tbl.hex")).starts_with("Table0\r\n"));
}

// Without a terminal nobody can answer the question: --yes is the answer.
TEST_F(CliTransferTest, FailuresAreOneLineAndExitNonZero) {
  ASSERT_EQ(Cli({"backup", Path("good.hex")}, dir).status, 0);
  std::string damaged = ReadBytes(Path("good.hex"));
  // The searched text is 10 characters long, 2 + 6 + 2, so table3 is the offset of the first
  // character of row 0. The x put there makes that row invalid.
  const size_t table3 = damaged.find("\r\nTable3\r\n") + 10;
  damaged.insert(table3, "x");
  const int line = static_cast<int>(std::count(damaged.begin(),
                                               damaged.begin() + static_cast<long>(table3), '\n')) +
                   1;
  WriteBytes(Path("bad.hex"), damaged);

  // Status 2 stands for a command line that cannot be carried out as given, 1 for a job that
  // failed. Messages are compared whole, so extra output fails the case.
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
           ": row 0 of table 3 is not upper-case hexadecimal\n"},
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

// Progress goes to stderr and leaves stdout empty. The last bytes must be a return to the line's
// start and the sequence that erases to its end, which removes the progress line.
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

// Without --yes the typed answer decides. On n the status is 1 and the word rows, part of the
// progress text, appears nowhere in the output; on y the restore runs to 100%.
TEST_F(CliTransferTest, TerminalAsksBeforeWriting) {
  ASSERT_EQ(Cli({"backup", Path("x.hex")}, dir).status, 0);
  const auto no = CliOnTerminal({"restore", Path("x.hex")}, dir, "n\n");
  EXPECT_EQ(no.status, 1);
  EXPECT_NE(no.err.find("Attention!"), std::string::npos) << no.err;
  // The terminal's output processing turns each line feed into carriage return and line feed, so
  // the text is matched with both.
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

// Against a simulated instrument of the test's own, so its tables and request log can be
// looked at: vantrel-cli --port on its terminal.
class CliTransferSimTest : public CliTransferTest {
 protected:
  void SetUp() override {
    CliTransferTest::SetUp();
    sim.SetResultPeriod(std::chrono::milliseconds(0));  // table 22 stays as it is
  }
  // Unlike Cli, each run talks to the same sim in this process, so table changes and the request
  // log last from one run to the next within a test.
  test::ProcessResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {VANTREL_CLI_PATH, "--port", sim.SlavePath()});
    return test::RunProcess(args, dir.string());
  }
  // Gives the tables in the form of a backup file, so that a test can compare them byte for byte
  // with one. The temporary file is removed at once.
  std::string Dump() {
    const std::string path = Path("dump.hex");
    EXPECT_TRUE(sim.DumpTables(path));
    const std::string text = ReadBytes(path);
    fs::remove(path);
    return text;
  }
  // A frame is a colon, two digits of length, two of code, then data and two of checksum. Reads
  // and writes of a row share code 03: a read, such as :03031502 with its checksum, has exactly 11
  // characters, and a write is longer by its row data.
  size_t RowWrites() {
    size_t n = 0;
    for (const auto& r : sim.RequestLog())
      if (r.frame.size() > 11 && r.frame.compare(3, 2, "03") == 0) ++n;
    return n;
  }
  // The number of rows a restore of the file has to deal with: the directory's rows count as well
  // as the tables' rows. Rows no write can carry are included, so tests subtract them.
  size_t RowsOf(const std::string& file) {
    BackupPlan plan;
    EXPECT_TRUE(Succeeded(LoadBackupPlan(file, plan)));
    return plan.directory.size() + plan.rows.size();
  }
  sim::SimulatedInstrument sim;
};

// The two rows are changed after the backup, so the dry run must report exactly these, the
// instrument's value before the arrow and the file's after it.
TEST_F(CliTransferSimTest, DryRunPrintsTheChangesAndSendsNoWriteFrame) {
  ASSERT_EQ(Run({"backup", "x.hex"}).status, 0);
  const std::string row = sim.TableRows(3)[2];
  ASSERT_TRUE(sim.SetTableRow(3, 2, "00112233445566778899AABB"));
  ASSERT_TRUE(sim.SetTableRow(21, 0, "00"));
  sim.ClearLog();
  const auto run = Run({"restore", "x.hex", "--dry-run"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "table 3, row 2: 00112233445566778899AABB -> " + row + "\ntable 21, row 0: 00 -> 01\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(RowWrites(), 0u);
  EXPECT_GT(sim.RequestLog().size(), 28u);
  EXPECT_FALSE(fs::exists(dir / "backups"));
  EXPECT_EQ(sim.TableRows(3)[2], "00112233445566778899AABB");
}

TEST_F(CliTransferSimTest, RestoreMakesTheSafetyBackupUnlessTurnedOff) {
  ASSERT_EQ(Run({"backup", "x.hex"}).status, 0);
  ASSERT_TRUE(sim.SetTableRow(3, 2, "00112233445566778899AABB"));
  const std::string before = Dump();
  const auto run = Run({"restore", "x.hex", "--yes"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<fs::path> kept;
  for (const auto& e : fs::directory_iterator(dir / "backups")) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(kept[0].filename().string().starts_with("before-restore-")) << kept[0];
  EXPECT_EQ(ReadBytes(kept[0]), before);
  EXPECT_EQ(Dump(), ReadBytes(Path("x.hex")));

  // The row is changed again so that the second restore has something to put back; the folder
  // still holding one file shows that no safety backup was added.
  ASSERT_TRUE(sim.SetTableRow(3, 2, "00112233445566778899AABB"));
  EXPECT_EQ(Run({"restore", "x.hex", "--yes", "--no-safety-backup"}).status, 0);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "backups"), {}), 1);
  EXPECT_EQ(Dump(), ReadBytes(Path("x.hex")));
}

TEST_F(CliTransferSimTest, RefusedRowsAreAllSentAndNamedInOneLine) {
  ASSERT_EQ(Run({"backup", "x.hex"}).status, 0);
  // Pairs of table and row. The full count of writes at the end shows that the restore goes on
  // after a refusal and does not send the refused row again.
  sim.SetRefusedWrites({{3, 2}, {20, 7}});
  sim.ClearLog();
  const auto run = Run({"restore", "x.hex", "--yes"});
  const size_t rows = RowsOf(Path("x.hex"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vantrel-cli: the instrument refused 2 of " + std::to_string(rows) +
                         " rows: table 3, row 2; table 20, row 7\n");
  EXPECT_EQ(RowWrites(), rows);
}

TEST_F(CliTransferSimTest, BackupOfRowsARestoreCannotSendIsExactWithAWarning) {
  // One row below and one above what a row write can carry: empty, and 120 characters against a
  // limit of 118. The backup keeps both exactly and still exits 0.
  ASSERT_TRUE(sim.SetTableRow(3, 2, ""));
  ASSERT_TRUE(sim.SetTableRow(5, 0, std::string(120, 'C')));
  const auto run = Run({"backup"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "vantrel-cli: warning: the backup holds 2 rows a restore cannot write back: table 3, "
            "row 2 is empty; table 5, row 0 is longer than 118 characters\n");
  EXPECT_EQ(ReadBytes(Path("backup_tbl.hex")), Dump());
}

// Refused row reads: the backup holds the rest, in one warning line and exit 0; the
// restore's safety backup the same, and the restore goes on. A backup file's rows no row
// write carries are skipped by the restore and named, the rest written, exit 1.
TEST_F(CliTransferSimTest, RefusedReadsAndUnsendableRowsCostOnlyThemselves) {
  sim.SetRefusedReads({{3, 2}});
  ASSERT_TRUE(sim.SetTableRow(5, 0, std::string(120, 'C')));
  const auto backup = Run({"backup"});
  EXPECT_EQ(backup.status, 0) << backup.err;
  EXPECT_EQ(backup.out, "");
  EXPECT_EQ(backup.err,
            "vantrel-cli: warning: the backup lacks 1 row the instrument refused to read (kept "
            "empty): table 3, row 2; the backup holds 1 row a restore cannot write back: table 5, "
            "row 0 is longer than 118 characters\n");
  std::string expected = Dump();
  // Builds the expected file from the dump: from the start of table 3's first row, two line ends
  // are skipped to reach row 2, whose text is erased but whose line end stays, so the rows after
  // it keep their numbers.
  const size_t table3 = expected.find("\r\nTable3\r\n") + 10;
  size_t row2 = table3;
  for (int r = 0; r < 2; ++r) row2 = expected.find("\r\n", row2) + 2;
  expected.erase(row2, expected.find("\r\n", row2) - row2);
  EXPECT_EQ(ReadBytes(Path("backup_tbl.hex")), expected);

  // Both rows now differ from the file. Row 0 of table 4 can be sent and is put back; the file's
  // row 0 of table 5 is too long, so the instrument keeps 0304. Being short now, that row is not
  // in the safety backup's warning.
  ASSERT_TRUE(sim.SetTableRow(4, 0, "0102"));
  ASSERT_TRUE(sim.SetTableRow(5, 0, "0304"));
  sim.ClearLog();
  const auto restore = Run({"restore", "backup_tbl.hex", "--yes"});
  const size_t rows = RowsOf(Path("backup_tbl.hex"));
  EXPECT_EQ(restore.status, 1);
  EXPECT_EQ(restore.out, "");
  EXPECT_EQ(restore.err,
            "vantrel-cli: warning: the safety backup lacks 1 row the instrument refused to read "
            "(kept empty): table 3, row 2\nvantrel-cli: 2 of " +
                std::to_string(rows) +
                " rows not sent (no row write can carry them): table 3, row 2 is empty; table 5, "
                "row 0 is longer than 118 characters\n");
  EXPECT_EQ(RowWrites(), rows - 2);
  EXPECT_NE(sim.TableRows(4)[0], "0102");  // written back
  EXPECT_EQ(sim.TableRows(5)[0], "0304");  // left as it is
  EXPECT_FALSE(sim.TableRows(3)[2].empty());
}

// diff, the dry run and the restore take a file by the same check and the same limits.
TEST_F(CliTransferSimTest, DiffDryRunAndRestoreCheckFilesAlike) {
  ASSERT_EQ(Run({"backup", "a.hex"}).status, 0);
  std::string good = ReadBytes(Path("a.hex"));
  const size_t table27 = good.find("\r\nTable27\r\n") + 11;
  // The last row's line end stands at F-2 and F-1, where F is the offset of FINISH. Searching back
  // from F-3 passes over it and finds the line end before the last row: with F at 100, the one at
  // 98 is skipped.
  const size_t last = good.rfind("\r\n", good.rfind("FINISH") - 3) + 2;  // the last row
  ASSERT_GT(good.size(), last + 3);
  WriteBytes(Path("cut.hex"), good.substr(0, last + 3));
  const int lastLine =
      static_cast<int>(std::count(good.begin(), good.begin() + static_cast<long>(last), '\n')) + 1;
  const int table27Line =
      static_cast<int>(std::count(good.begin(), good.begin() + static_cast<long>(table27), '\n')) +
      1;
  std::string longRow = good;
  longRow.replace(table27, good.find("\r\n", table27) - table27, std::string(129, 'A'));
  WriteBytes(Path("long.hex"), longRow);
  sim.ClearLog();
  const struct {
    const char* file;
    std::string says;
  } damaged[] = {
      {"cut.hex", "line " + std::to_string(lastLine) + ": the file ends inside row"},
      {"long.hex", "line " + std::to_string(table27Line) +
                       ": row 0 of table 27 is longer than 128 characters\n"},
  };
  // Two files by three commands: each run must stop with the message for its file. The count after
  // the loop shows that the restore with --yes wrote no row before the check.
  for (const auto& d : damaged)
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"diff", "a.hex", d.file},
          std::vector<std::string>{"restore", d.file, "--dry-run"},
          std::vector<std::string>{"restore", d.file, "--yes"}}) {
      const auto run = Run(args);
      EXPECT_EQ(run.status, 1) << args[0] << " " << d.file;
      EXPECT_TRUE(run.err.starts_with("vantrel-cli: " + d.says)) << run.err;
    }
  EXPECT_EQ(RowWrites(), 0u);

  // A row of 119-128 characters is a row (a read can return it) that a write cannot carry.
  std::string wide = good;
  wide.replace(table27, good.find("\r\n", table27) - table27, std::string(124, 'A'));
  WriteBytes(Path("wide.hex"), wide);
  const auto diff = Run({"diff", "a.hex", "wide.hex"});
  EXPECT_EQ(diff.status, 0) << diff.err;
  EXPECT_TRUE(diff.out.starts_with("table 27, row 0: ")) << diff.out;
  const auto dry = Run({"restore", "wide.hex", "--dry-run"});
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_EQ(dry.out, diff.out);
  const std::string notSent =
      "rows not sent (no row write can carry them): table 27, row 0 is "
      "longer than 118 characters\n";
  EXPECT_TRUE(dry.err.starts_with("vantrel-cli: warning: 1 of ")) << dry.err;
  EXPECT_TRUE(
      dry.err.ends_with(" rows would not be sent (no row write can carry them): table 27, row 0 is "
                        "longer than 118 characters\n"))
      << dry.err;
  EXPECT_EQ(RowWrites(), 0u);
  // What was a warning with status 0 in the dry run is a failure here, though the remaining rows
  // are written.
  const auto restore = Run({"restore", "wide.hex", "--yes", "--no-safety-backup"});
  EXPECT_EQ(restore.status, 1);
  EXPECT_TRUE(restore.err.ends_with(notSent)) << restore.err;
  EXPECT_EQ(RowWrites(), RowsOf(Path("wide.hex")) - 1);
}

TEST_F(CliTransferSimTest, SecondBackupKeepsTheFirstInBackups) {
  ASSERT_EQ(Run({"backup"}).status, 0);
  const std::string first = ReadBytes(Path("backup_tbl.hex"));
  ASSERT_TRUE(sim.SetTableRow(2, 0, "0102030405060708090A0B0C"));
  const auto run = Run({"backup"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<fs::path> kept;
  for (const auto& e : fs::directory_iterator(dir / "backups")) kept.push_back(e.path());
  ASSERT_EQ(kept.size(), 1u);
  const std::string name = kept[0].filename().string();
  // The prefix has 11 characters and the extension 4, which leaves 15 between them: 11 + 15 + 4 =
  // 30.
  EXPECT_TRUE(name.starts_with("backup_tbl-") && name.ends_with(".hex") && name.size() == 30)
      << name;
  EXPECT_EQ(ReadBytes(kept[0]), first);
  EXPECT_EQ(ReadBytes(Path("backup_tbl.hex")), Dump());
}

TEST_F(CliTransferTest, DiffComparesTwoBackupFiles) {
  ASSERT_EQ(Cli({"backup", "a.hex"}, dir).status, 0);
  std::string b = ReadBytes(Path("a.hex"));
  const size_t table21 = b.find("\r\nTable21\r\n") + 11;  // row 0 of table 21: "01"
  b.replace(table21, 2, "00");
  WriteBytes(Path("b.hex"), b);

  const auto same = Cli({"diff", "a.hex", "a.hex"}, dir);
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out, "");
  const auto differ = Cli({"diff", "a.hex", "b.hex"}, dir);
  // Differences are a result, not a failure: the status is 0 with or without them, and 1 for a
  // file that cannot be opened.
  EXPECT_EQ(differ.status, 0) << differ.err;
  EXPECT_EQ(differ.out, "table 21, row 0: 01 -> 00\n");
  EXPECT_EQ(differ.err, "");
  const auto missing = Cli({"diff", "a.hex", "none.hex"}, dir);
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "vantrel-cli: cannot open none.hex: No such file or directory\n");
}

// Endless or blocking input is refused at once, before the instrument is reached.
TEST_F(CliTransferTest, RestoreRefusesWhatIsNoRegularFile) {
  // Nobody writes to this FIFO, so an ordinary open for reading would wait for ever.
  ASSERT_EQ(mkfifo(Path("fifo.hex").c_str(), 0600), 0);
  for (const std::string& file : {std::string("/dev/zero"), Path("fifo.hex")}) {
    const auto run = Cli({"restore", file, "--yes"}, dir);
    EXPECT_EQ(run.status, 1) << file;
    EXPECT_EQ(run.err, "vantrel-cli: " + file + " is not a regular file\n");
  }
}

}  // namespace
}  // namespace vantrel
