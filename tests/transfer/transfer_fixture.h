#pragma once
// The instrument under test is the simulated one over a pseudo-terminal; the operator, the
// clock and the pauses are stand-ins, and every test gets a folder of its own.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "device/instrument.h"
#include "failure_check.h"
#include "sim/simulated_instrument.h"
#include "stand_ins.h"
#include "test_files.h"
#include "transfer/table_transfer.h"

namespace vantrel::test {

// The settings page as the transfers see it, recorded.
class RecordingView : public TransferView {
 public:
  void ShowTableProgress(int done, int total) override { progress.push_back({done, total}); }
  void SetStateText(const std::string& text) override { states.push_back(text); }
  void SetWaitCursor(bool on) override { cursor.push_back(on); }
  bool Confirm(const std::string& title, const std::string& text) override {
    questions.push_back(title + "|" + text);
    return answer;
  }
  bool answer = true;
  std::vector<std::pair<int, int>> progress;
  std::vector<std::string> states;
  std::vector<bool> cursor;
  std::vector<std::string> questions;
};

// Compares two files line by line and names the first line that differs.
inline ::testing::AssertionResult SameLines(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  std::istringstream x(a), y(b);
  std::string p, q;
  for (int line = 1;; ++line) {
    const bool more = static_cast<bool>(std::getline(x, p)),
               moreToo = static_cast<bool>(std::getline(y, q));
    if (!more && !moreToo) return ::testing::AssertionFailure() << "line ends differ";
    if (more != moreToo || p != q)
      return ::testing::AssertionFailure()
             << "line " << line << ": \"" << p << "\" vs \"" << q << "\"";
  }
}

class TransferTest : public ::testing::Test {
 protected:
  TransferTest() : instrument(pauser, clock, messages) {}

  void SetUp() override {
    // Restores keep their safety backups in backups/ of the working folder.
    previous = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    sim.SetResultPeriod(std::chrono::milliseconds(0));  // table 22 stays as it is
    ASSERT_TRUE(instrument.OpenPort(sim.SlavePath()));
  }
  void TearDown() override {
    instrument.DropPort();
    std::filesystem::current_path(previous);
  }

  std::string Path(const char* name) const { return (dir / name).string(); }

  // The frames of the request log, checksums cut off.
  std::vector<std::string> Requests() const {
    std::vector<std::string> out;
    for (const auto& r : sim.RequestLog()) out.push_back(r.frame.substr(0, r.frame.size() - 2));
    return out;
  }
  // Row requests that carry row bytes: writes.
  size_t RowWrites() const {
    size_t n = 0;
    for (const std::string& f : Requests())
      if (f.size() > 9 && f.compare(3, 2, "03") == 0) ++n;
    return n;
  }
  // Tables 0-27 of the simulated instrument as a backup file would hold them.
  std::string DumpOf(sim::SimulatedInstrument& s) const {
    const auto path = dir / "dump.hex";
    EXPECT_TRUE(s.DumpTables(path.string()));
    return ReadBytes(path);
  }

  sim::SimulatedInstrument sim;
  RecordingPauser pauser;
  FixedClock clock;
  RecordingSink messages;
  Instrument instrument;
  RecordingView view;
  TempDir scratch;
  const std::filesystem::path dir{scratch.Path()};
  std::filesystem::path previous;
};

}  // namespace vantrel::test
