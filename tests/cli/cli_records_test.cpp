// vantrel-cli records what it shows: poll --save keeps only results of the mode it polls in,
// a reply of the wrong size is no result, a catalogue fault costs no result, and the messages
// name where a result was kept when a file missed it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <future>
#include <thread>

#include "../sheet/sheet_test_support.h"
#include "daily_files.h"
#include "journal/folder_lock.h"
#include "link/frame.h"
#include "pty_peer.h"
#include "reply_frames.h"
#include "run_process.h"
#include "sheet/c_spread_sheet.h"
#include "sim/simulated_instrument.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using test::DailyNames;
using test::FindDaily;
using test::ReadBytes;
using test::TempDir;

std::vector<std::vector<std::string>> SheetRows(const std::string& path) {
  CSpreadSheet sheet(path, "Octane_sheet", false);
  std::vector<std::vector<std::string>> rows;
  for (std::vector<std::string> row; sheet.FetchRow(row, 0);) rows.push_back(row);
  return rows;
}

size_t Lines(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

class RecordsCli : public ::testing::Test {
 protected:
  sim::SimulatedInstrument simulator{Quiet()};
  TempDir dir;
  std::string catalogue;

  static sim::SimOptions Quiet() {
    sim::SimOptions o;
    o.resultPeriod = 0ms;
    return o;
  }
  void SetUp() override {
    // The children inherit them: catalogue and history go into the scratch folder.
    ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
    ::unsetenv("VANTREL_DB");
    catalogue = dir.File("config/vantrel/products.json");
  }
  void TearDown() override {
    ::unsetenv("XDG_CONFIG_HOME");
    ::unsetenv("XDG_DATA_HOME");
  }
  test::ProcessResult Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {VANTREL_CLI_PATH, "--port", simulator.SlavePath()});
    return test::RunProcess(args, dir.Path(), 120);
  }
  // The history's rows as `history` lists them, the header first.
  std::string HistoryListing() {
    return test::RunProcess({VANTREL_CLI_PATH, "history"}, dir.Path()).out;
  }
  static sim::ResultValues Values(int mode, float first, float second) {
    sim::ResultValues v;
    v.mode = static_cast<uint8_t>(mode), v.par1 = first, v.par2 = second, v.temp1 = 20.0f;
    return v;
  }
  // Waits (generously) until the poll has taken the pending result.
  void WaitUntilPolled() {
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (simulator.ResultPending() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    ASSERT_FALSE(simulator.ResultPending()) << "the poll never took the result";
  }
};

// A result of another mode comes first: shown with a note, but neither recorded anywhere nor
// counted; the result of the polled mode after it is recorded in all three places, once.
TEST_F(RecordsCli, PollSaveRecordsOnlyResultsOfItsMode) {
  simulator.TriggerResult(Values(8, 51.2f, -20.0f));
  auto run = std::async(std::launch::async, [this] {
    return Cli({"poll", "--mode", "0", "--save", "--count", "1", "--timeout", "60"});
  });
  WaitUntilPolled();
  simulator.TriggerResult(Values(0, 95.0f, 85.0f));
  const test::ProcessResult r = run.get();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("vantrel-cli: note: this result was measured in mode 0x08 (Cetane), not "
                       "in mode 0x00 (Octane); it is neither recorded nor counted\n"),
            std::string::npos)
      << r.err;
  const size_t first = r.out.find("T\u00B0C: ");
  EXPECT_NE(r.out.find("T\u00B0C: ", first + 1), std::string::npos)
      << "both results are shown: " << r.out;

  const std::vector<std::vector<std::string>> rows = SheetRows(FindDaily(dir, "xls"));
  ASSERT_EQ(rows.size(), 2u);  // the header and the one result
  EXPECT_EQ(rows[1][3], "Octane");
  EXPECT_EQ(rows[1][4], "95.0 ");
  const std::string journal = ReadBytes(FindDaily(dir, "txt"));
  EXPECT_EQ(Lines(journal), 2u) << journal;  // the header and the one result
  EXPECT_NE(journal.find("Octane(ron/mon)    95.0  85.0"), std::string::npos) << journal;
  EXPECT_EQ(Lines(HistoryListing()), 2u) << HistoryListing();
}

// A catalogue that cannot be used is said before the poll starts (even when no result comes),
// and a result polled with it is "not judged" with the reason, and recorded as always.
TEST_F(RecordsCli, ACatalogueFaultCostsNoResult) {
  std::filesystem::create_directories(catalogue);  // a folder where the file should be
  auto r = Cli({"poll", "--save", "--product", "AI-95", "--timeout", "0.5"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("vantrel-cli: product catalogue: " + catalogue +
                                " is a folder, not a file\n"))
      << r.err;

  std::filesystem::remove(catalogue);
  test::WriteBytes(catalogue, std::string(200000, '[') + std::string(200000, ']'));
  simulator.TriggerResult(Values(0, 95.0f, 85.0f));
  r = Cli({"poll", "--save", "--product", "AI-95", "--timeout", "60"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("Verdict: not judged: the product catalogue cannot be used (" + catalogue +
                       ":1: nested more than 32 levels deep"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(SheetRows(FindDaily(dir, "xls")).size(), 2u);
  EXPECT_EQ(Lines(HistoryListing()), 2u) << HistoryListing();
}

// When the workbook cannot take the result, the message says it is in the journal and in the
// history; a list file that is a folder says the new entry was not kept.
TEST_F(RecordsCli, MessagesNameWhatWasKept) {
  for (const std::string& name : DailyNames("xls"))
    std::filesystem::create_directory(dir.File(name));
  std::filesystem::create_directory(dir.File("Octane_Place.txt"));
  simulator.TriggerResult(Values(0, 95.0f, 85.0f));
  const auto r = Cli({"poll", "--save", "--place", "Lab 9", "--timeout", "60"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("The new entry \"Lab 9\" was not kept in <Octane_Place.txt> ("),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("but not in the workbook"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(" It is in the history.\n"), std::string::npos) << r.err;
  EXPECT_EQ(Lines(HistoryListing()), 2u) << HistoryListing();
  EXPECT_NE(ReadBytes(FindDaily(dir, "txt")).find("Lab 9"), std::string::npos);
}

// results --save records in the history only what the day's workbook kept: while another
// program holds the folder the workbook keeps none of the results read, so neither does the
// history (they stay in the instrument, and the message says so); once the folder is free both
// have them.
TEST_F(RecordsCli, ResultsSaveRecordsInTheHistoryOnlyWhatTheWorkbookKept) {
  JournalLock other;
  ASSERT_FALSE(other.Acquire(dir.Path(), 0ms).failed());
  const auto held = Cli({"results", "--save"});
  EXPECT_EQ(held.status, 1) << held.err;
  EXPECT_NE(held.err.find("in use by another program"), std::string::npos) << held.err;
  EXPECT_NE(held.err.find("The results read are not in the history either; they stay in the "
                          "instrument's memory"),
            std::string::npos)
      << held.err;
  EXPECT_EQ(Lines(HistoryListing()), 1u) << HistoryListing();
  other.Release();

  const auto free = Cli({"results", "--save"});
  ASSERT_EQ(free.status, 0) << free.err;
  const size_t stored = Lines(free.out) - 1;
  ASSERT_GT(stored, 0u);
  EXPECT_EQ(SheetRows(FindDaily(dir, "xls")).size(), 1 + stored);
  EXPECT_EQ(Lines(HistoryListing()), 1 + stored) << HistoryListing();
}

// A poll answer or a clock answer of the right code and the wrong size is no answer: nothing
// garbled is shown or recorded.
TEST(RecordsCliSizes, AnAnswerOfTheWrongSizeIsNoResult) {
  TempDir dir;
  ::setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
  const auto hex = [](size_t bytes, char code) {
    std::string data;
    for (size_t i = 0; i < bytes; ++i) AppendHexByte(data, static_cast<uint8_t>(0x41 + i % 7));
    return test::ReplyFrame(static_cast<uint8_t>(code), data);
  };
  for (const size_t size : {size_t{52}, size_t{54}, size_t{0x83}}) {
    SCOPED_TRACE(size);
    test::PtyPeer peer([&](const std::string& f, test::PtyPeer& p) {
      if (f == ":020001FD") {
        std::string data = "01";
        AppendHex(data, std::string_view("H:Rivelgon"));
        return p.SendFrame(test::ReplyFrame(0x00, data));
      }
      if (f.starts_with(":0104")) return p.SendFrame(hex(size, 0x04));
      if (f.starts_with(":0110")) return p.SendFrame(hex(size, 0x10));
      p.SendFrame(test::ReplyFrame(static_cast<uint8_t>(HexPairValue(f, 3)), "00"));
    });
    const auto r = test::RunProcess(
        {VANTREL_CLI_PATH, "--port", peer.SlavePath(), "poll", "--save", "--timeout", "1.5"},
        dir.Path(), 120);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_NE(r.err.find("0 of 1 results"), std::string::npos) << r.err;
    EXPECT_EQ(FindDaily(dir, "xls"), "");
  }
  ::unsetenv("XDG_DATA_HOME");
}

}  // namespace
}  // namespace vantrel
