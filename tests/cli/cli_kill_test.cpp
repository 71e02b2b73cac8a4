// vantrel-cli killed (SIGKILL) at random moments while it saves results and while it writes a
// table backup: every file it keeps must always be a complete old or a complete new version.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "failure_check.h"
#include "run_process.h"
#include "sheet/xls_workbook.h"
#include "sim/simulated_instrument.h"
#include "test_files.h"
#include "transfer/backup_file.h"

namespace vantrel {
namespace {

using test::Succeeded;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The files the program keeps in its working folder, by name, with their bytes.
using Snapshot = std::map<std::string, std::string>;

bool IsKeptFile(const std::string& name) {
  const bool daily =
      name.starts_with("Octane ") && (name.ends_with(".xls") || name.ends_with(".txt"));
  return daily || name == "Octane_Place.txt" || name == "Octane_Product.txt" ||
         name == kBackupFileName || name == "backups";
}

Snapshot Take(const fs::path& folder) {
  Snapshot s;
  for (const auto& e : fs::directory_iterator(folder))
    if (IsKeptFile(e.path().filename().string()))
      s[e.path().filename().string()] = test::ReadBytes(e);
  return s;
}

// Length of the day's text journal in a snapshot (0 when there is none yet).
size_t JournalLength(const Snapshot& s) {
  for (const auto& [name, content] : s)
    if (name.starts_with("Octane ") && name.ends_with(".txt")) return content.size();
  return 0;
}

std::vector<std::string> Leftovers(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    if (!IsKeptFile(e.path().filename().string())) names.push_back(e.path().filename().string());
  return names;
}

// The rows of the results sheet, or why the workbook cannot be read.
std::vector<std::string> ResultRows(const fs::path& workbook, std::string& error) {
  std::vector<std::string> rows;
  try {
    for (const SheetCells& sheet : ReadWorkbook(workbook.string()).sheets) {
      if (sheet.name != "Octane_sheet") continue;
      for (size_t r = 0; r < sheet.RowCount(); ++r) {
        std::string row;
        for (size_t c = 0; c < sheet.columns; ++c) row += sheet.Cell(r, c) + '\t';
        rows.push_back(row);
      }
    }
  } catch (const SpreadSheetError& e) {
    error = e.what();
  }
  return rows;
}

// The rows of a workbook held in memory (written outside the folder under test).
std::vector<std::string> RowsOfBytes(const std::string& bytes, std::string& error) {
  if (bytes.empty()) return {};
  const test::TempDir elsewhere;
  const fs::path copy = elsewhere.File("old.xls");
  test::WriteBytes(copy, bytes);
  return ResultRows(copy, error);
}

// Appended files (journal, lists): the old content, then whole lines only.
void ExpectAppendedWhole(const std::string& name, const std::string& before,
                         const std::string& after) {
  EXPECT_TRUE(after.starts_with(before)) << name << ": earlier content changed";
  EXPECT_TRUE(after.empty() || after.back() == '\n') << name << ": ends inside a line";
}

void ExpectCompleteVersion(const fs::path& folder, const Snapshot& before, const Snapshot& after) {
  for (const auto& [name, bytes] : after) {
    SCOPED_TRACE(name);
    const auto old = before.find(name);
    const std::string oldBytes = old == before.end() ? "" : old->second;
    if (name.ends_with(".txt")) {
      ExpectAppendedWhole(name, oldBytes, bytes);
    } else if (name.ends_with(".xls")) {
      if (bytes == oldBytes) continue;
      // Readable, and every row it had is still there: a save adds rows, a kill loses none.
      std::string error;
      const std::vector<std::string> rows = ResultRows(folder / name, error);
      ASSERT_EQ(error, "");
      const std::vector<std::string> oldRows = RowsOfBytes(oldBytes, error);
      ASSERT_GE(rows.size(), oldRows.size());
      for (size_t r = 0; r < oldRows.size(); ++r) EXPECT_EQ(rows[r], oldRows[r]) << "row " << r;
    } else if (name == kBackupFileName) {
      if (bytes == oldBytes) continue;
      std::istringstream in(bytes);
      BackupPlan plan;
      EXPECT_TRUE(Succeeded(ReadBackupPlan(in, plan)));
      EXPECT_TRUE(bytes.ends_with(ClosingLine(28) + kBackupLineEnd));
    }
  }
  for (const auto& [name, bytes] : before) EXPECT_TRUE(after.count(name)) << name << " disappeared";
}

class CliKillTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() / ("vantrel-kill-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    sim::SimOptions options;
    options.resultPeriod = 40ms;  // a result, and so a save, many times a second
    instrument_ = std::make_unique<sim::SimulatedInstrument>(options);
    const unsigned seed = std::random_device{}();
    rng_.seed(seed);
    RecordProperty("seed", std::to_string(seed));
  }
  void TearDown() override {
    instrument_.reset();
    fs::remove_all(folder_);
  }

  // Starts vantrel-cli in the folder, kills it after `after` (counted from when `ready` first
  // holds, when given: a loaded machine may take seconds to start the program), waits for it.
  void RunAndKill(const std::vector<std::string>& args, std::chrono::milliseconds after,
                  const std::function<bool()>& ready = {}) {
    std::vector<std::string> argv{VANTREL_CLI_PATH, "--port", instrument_->SlavePath()};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = fork();
    if (pid == 0) {
      const int null = open("/dev/null", O_RDWR);
      if (null < 0 || chdir(folder_.c_str()) != 0) _exit(126);
      dup2(null, 0);
      dup2(null, 1);
      dup2(null, 2);
      std::vector<char*> v;
      for (std::string& a : argv) v.push_back(a.data());
      v.push_back(nullptr);
      execv(v[0], v.data());
      _exit(127);
    }
    ASSERT_GT(pid, 0);
    if (ready) {
      const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
      int status = 0;
      while (!ready() && std::chrono::steady_clock::now() < limit &&
             waitpid(pid, &status, WNOHANG) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(after);
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    // Killed, or still running until the kill: a program that stopped early tested nothing.
    EXPECT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  }

  // Kills `args` `rounds` times at moments up to `latest`, checking the files after each.
  void KillLoop(const std::vector<std::string>& args, int rounds,
                std::chrono::milliseconds latest) {
    std::uniform_int_distribution<int> moment(0, static_cast<int>(latest.count()));
    for (int round = 0; round < rounds; ++round) {
      SCOPED_TRACE("round " + std::to_string(round));
      const Snapshot before = Take(folder_);
      RunAndKill(args, std::chrono::milliseconds(moment(rng_)));
      ExpectCompleteVersion(folder_, before, Take(folder_));
      if (HasFatalFailure()) return;
    }
  }

  std::vector<std::string> PollArgs(int round) const {
    return {"poll",      "--save",
            "--count",   "1000",
            "--timeout", "5",
            "--place",   "Place " + std::to_string(round % 3),
            "--product", "AI-9" + std::to_string(round % 2)};
  }

  fs::path folder_;
  std::unique_ptr<sim::SimulatedInstrument> instrument_;
  std::mt19937 rng_;
};

TEST_F(CliKillTest, SavedResultsAreAlwaysWholeFiles) {
  // A poll every 250 ms once the program has started (a few hundred ms): most rounds save a
  // few results before the kill.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const Snapshot before = Take(folder_);
    // Half the rounds are killed at a moment after the program's first save of the round, so
    // that the loop proves something however slowly the machine starts the program.
    std::function<bool()> saving;
    if (round % 2)
      saving = [this, &before] { return JournalLength(Take(folder_)) > JournalLength(before); };
    RunAndKill(PollArgs(round),
               std::chrono::milliseconds(std::uniform_int_distribution<int>(100, 900)(rng_)),
               saving);
    ExpectCompleteVersion(folder_, before, Take(folder_));
    if (HasFatalFailure()) return;
  }
  // Some rounds must have got as far as saving, or the loop proves nothing.
  const Snapshot end = Take(folder_);
  EXPECT_TRUE(end.count("Octane_Place.txt"));
  EXPECT_EQ(std::count_if(end.begin(), end.end(),
                          [](const auto& f) { return f.first.ends_with(".xls"); }),
            1);
}

TEST_F(CliKillTest, BackupFileIsAlwaysWhole) {
  // One complete backup first, so that most kills land while an old file is being replaced.
  test::ProcessResult first = test::RunProcess(
      {VANTREL_CLI_PATH, "--port", instrument_->SlavePath(), "backup", kBackupFileName},
      folder_.string());
  ASSERT_EQ(first.status, 0) << first.err;
  KillLoop({"backup", kBackupFileName}, 8, 500ms);
}

// No temporary file of a killed run survives the next start of the program: a start removes the
// stale temporary files of processes that no longer run.
TEST_F(CliKillTest, NoTemporaryFileSurvivesTheNextStart) {
  for (int round = 0; round < 8; ++round) {
    // An unpaced backup takes well under 100 ms: kill it early enough to catch it writing.
    const bool backup = round % 2;
    const auto moment = backup ? std::uniform_int_distribution<int>(5, 50)(rng_)
                               : std::uniform_int_distribution<int>(100, 900)(rng_);
    RunAndKill(backup ? std::vector<std::string>{"backup", kBackupFileName} : PollArgs(round),
               std::chrono::milliseconds(moment));
  }
  const test::ProcessResult next = test::RunProcess(
      {VANTREL_CLI_PATH, "--port", instrument_->SlavePath(), "poll", "--save", "--timeout", "5"},
      folder_.string());
  EXPECT_EQ(next.status, 0) << next.err;
  EXPECT_EQ(Leftovers(folder_), std::vector<std::string>{});
  if (fs::exists(folder_ / "backups")) {
    for (const auto& e : fs::directory_iterator(folder_ / "backups"))
      EXPECT_TRUE(e.path().extension() == ".hex") << e.path();
  }
}

}  // namespace
}  // namespace vantrel
