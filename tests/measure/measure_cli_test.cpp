// vantrel-cli mode and poll, run as a process against the simulated instrument.
#include <gtest/gtest.h>

#include <deque>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "link/frame.h"
#include "run_process.h"
#include "sim/simulated_instrument.h"
#include "sim_values.h"

namespace vantrel {
namespace {

using CliRun = test::ProcessResult;

// Puts the tool's path in front as the program to run. The arguments are taken by value, so the
// caller's list stays as it was.
CliRun RunCli(std::vector<std::string> args) {
  args.insert(args.begin(), VANTREL_CLI_PATH);
  return test::RunProcess(args);
}

using test::OnRequestOnly;
using test::V;
using test::Values;

// Runs the real tool against a simulator in this process. A test queues results, the observer
// hands them over one at a time as the tool polls, and the test then compares the exit status, the
// output and what the simulator received.
class MeasureCli : public ::testing::Test {
 protected:
  void SetUp() override {
    // A result is made whenever the tool polls and none waits, until the queue is empty.
    simulator.SetRequestObserver([this](const sim::SimulatedInstrument::LoggedRequest& r) {
      // While a result is still waiting to be fetched no other is triggered, so queued results are
      // not run together and the tool gets them in order.
      if (!r.frame.starts_with(":0104") || simulator.ResultPending()) return;
      // The observer runs on the simulator's serving thread while Queue() is called from the test,
      // so both take the mutex.
      std::lock_guard lock(mutex);
      if (queue.empty()) return;
      simulator.TriggerResult(queue.front());
      queue.pop_front();
    });
  }
  void Queue(const V& values) {
    std::lock_guard lock(mutex);
    queue.push_back(values);
  }
  // Searches the requests logged since the last ClearLog(); a test that asks about one run has to
  // clear the log before it.
  bool Sent(std::string_view prefix) {
    for (const auto& r : simulator.RequestLog())
      if (r.frame.starts_with(prefix)) return true;
    return false;
  }
  // The tool on the simulator's port, with these arguments.
  CliRun RunOnPort(std::vector<std::string> args) {
    // The port option goes in front of the command and its own options.
    args.insert(args.begin(), {"--port", simulator.SlavePath()});
    return RunCli(args);
  }

  // Before the simulator: its serving thread calls the observer until it stops.
  std::mutex mutex;
  std::deque<V> queue;
  // The timeout test needs a simulator that makes no result of its own, since it expects no output
  // from an empty queue.
  sim::SimulatedInstrument simulator{OnRequestOnly()};
};

// The diesel type follows from the freezing point: -16.0 prints as winter and -5.2 as summer. The
// text is compared whole, including the blank after the type and the empty line that closes each
// result; 19.46 is rounded to 19.5.
TEST_F(MeasureCli, PollInCetanePrintsTheDieselType) {
  Queue(Values({{&V::temp1, 20.0f}, {&V::par1, 51.2f}, {&V::par2, -16.0f}}));
  Queue(Values({{&V::temp1, 19.46f}, {&V::par1, 48.0f}, {&V::par2, -5.2f}}));
  const CliRun run = RunOnPort({"poll", "--mode", "Cetane", "--count", "2"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Cet.: 51.2\nT\u00B0 Freezing: -16.0\nCET Type: W (winter) \nT\u00B0C: 20.0\n\n"
            "Cet.: 48.0\nT\u00B0 Freezing: -5.2\nCET Type: S (summer) \nT\u00B0C: 19.5\n\n");
  EXPECT_EQ(simulator.SelectedMode(), 0x08);
}

// The selected mode decides which values are printed and how. Without --mode the tool prints the
// octane lines and sends no mode request; AKI is the mean of the other two, (92.5 + 84.1) / 2 =
// 88.3.
TEST_F(MeasureCli, PollFormatsByThePageMode) {
  struct Case {
    std::vector<std::string> options;
    V result;
    const char* printed;
    int modeSent;  // -1: none
  };
  const Case cases[] = {
      {{},
       Values({{&V::temp1, 21.0f}, {&V::par1, 92.5f}, {&V::par2, 84.1f}}),
       "RON1: 92.5\nMON1: 84.1\nAKI: 88.3\nT\u00B0C: 21.0\n\n",
       -1},
      {{"--mode", "0x13"},
       Values({{&V::temp1, 21.0f},
               {&V::freq, 1234.5f},
               {&V::par2, 84.1f},
               {&V::par3, 0.5f},
               {&V::par4, 3.3f}}),
       "SEL:   \nf: 1234.5\nd: 0.5000\nr: 84.1\nK: 3.3\nT\u00B0C: 21.0\n\n",
       0x13},
      {{"--mode", "Oil Sensor2"},
       Values({{&V::temp1, 22.5f}, {&V::par3, 0.000123f}}),
       "SEL: Sensor2\nTemp: 22.5\nP: 1.23e-04\nT\u00B0C: 22.5\n\n",
       0x50},
      {{"--mode", "9"},
       Values({{&V::temp1, 18.0f}, {&V::par1, 47.5f}, {&V::par2, -55.0f}}),
       "Cet.: 47.5\nT\u00B0 Freezing: -55.0\nCET Type: A (arctic) \nT\u00B0C: 18.0\n\n",
       0x09},
  };
  for (const Case& c : cases) {
    // The log is cleared so that Sent() sees this run alone, and the result is queued first
    // because the observer takes it at the tool's first poll. One result per run is enough, as
    // poll without --count ends after one.
    simulator.ClearLog();
    Queue(c.result);
    std::vector<std::string> args = {"poll"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliRun run = RunOnPort(args);
    const std::string options = args.size() > 1 ? args[1] + " " + args[2] : "";
    EXPECT_EQ(run.status, 0) << options << run.err;
    EXPECT_EQ(run.out, c.printed) << options;
    // The prefix is length 02 and code 05 without the mode byte, so it finds a mode request for
    // whichever mode.
    EXPECT_EQ(Sent(":0205"), c.modeSent >= 0) << options;
    if (c.modeSent >= 0) {
      EXPECT_EQ(simulator.SelectedMode(), c.modeSent) << options;
    }
  }
}

// Too few results within the time is a failure with status 1; the count goes to the error output
// and standard output stays empty.
TEST_F(MeasureCli, PollWithoutResultsEndsAfterItsTimeout) {
  const CliRun run = RunOnPort({"poll", "--count", "2", "--timeout", "0.6"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "vantrel-cli: 0 of 2 results within 0.6 s\n");
}

TEST_F(MeasureCli, ModeTakesANameOrACodeOfTheModeTable) {
  CliRun run = RunOnPort({"mode", "Oct A91/Regular"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(simulator.SelectedMode(), 0x26);
  // A plain number is read as decimal, so "12" selects 0x0C.
  run = RunOnPort({"mode", "12"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(simulator.SelectedMode(), 0x0C);

  simulator.ClearLog();
  // Names must match in case, and a code must be a whole number from 0 to 255: "300" and "0x100"
  // are too large, "8x" and " 8" carry extra characters. Status 2 marks such a usage error, apart
  // from the 1 for a refusal by the instrument.
  for (const char* bad : {"Nope", "300", "8x", "", "cetane", "-1", "0x100", " 8"}) {
    run = RunOnPort({"mode", bad});
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_NE(run.err.find("unknown mode"), std::string::npos) << bad;
  }
  EXPECT_TRUE(simulator.RequestLog().empty());  // refused before any request
}

// Any code 0x00-0xFF goes to the instrument, which decides: base modes above 19 it refuses.
TEST_F(MeasureCli, ModeSendsAnyCodeAndReportsARefusal) {
  // The low five bits are the base mode: 0x3A = 32 + 26. The reply code 0x85 is the request's code
  // 05 with the top bit set.
  CliRun run = RunOnPort({"mode", "0x3A"});  // base 26, beyond the instrument's 19
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "vantrel-cli: mode 0x3A not set: refused (reply code 0x85)\n");
  EXPECT_EQ(simulator.RequestLog().back().frame, AppendChecksum(":02053A"));
  // 0x53 = 64 + 19, so the base is still within the instrument's range and the mode is accepted.
  run = RunOnPort({"mode", "0x53"});  // a variant of base 19 no table lists
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(simulator.SelectedMode(), 0x53);
  // Decimal 20 is a base mode just past the limit; after the refusal the earlier mode has to stay
  // selected.
  run = RunOnPort({"mode", "20"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(simulator.SelectedMode(), 0x53);
}

// One decimal, as "%.1f" prints it.
bool IsOneDecimal(std::string_view t) {
  if (t.starts_with('-')) t.remove_prefix(1);
  // The npos test has to come before the sum: npos + 2 wraps round to 1, so a lone digit such as
  // "7" would otherwise pass as having one decimal.
  const size_t dot = t.find('.');
  if (dot == 0 || dot == std::string_view::npos || dot + 2 != t.size()) return false;
  for (size_t i = 0; i < t.size(); ++i)
    if (i != dot && (t[i] < '0' || t[i] > '9')) return false;
  return true;
}

// The demo's values are not set by this test, so it checks the form of each line and not the
// numbers.
TEST(MeasureCliDemo, PollsTheInProcessSimulatorInCetane) {
  const CliRun run = RunCli({"--demo", "poll", "--mode", "Cetane", "--count", "2"});
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> lines;
  std::istringstream in(run.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // Two results of five lines each, the fifth empty. The ASSERT also guards the indexing below.
  ASSERT_EQ(lines.size(), 10u) << run.out;
  for (size_t r = 0; r < 2; ++r) {
    const std::string* l = &lines[5 * r];
    // Returns a view into the line, so the line is passed by reference and must outlive the view.
    // A missing caption gives "?", which fails the checks below.
    auto valueAfter = [](const std::string& line, std::string_view caption) {
      return line.starts_with(caption) ? std::string_view(line).substr(caption.size())
                                       : std::string_view("?");
    };
    EXPECT_TRUE(IsOneDecimal(valueAfter(l[0], "Cet.: "))) << l[0];
    EXPECT_TRUE(IsOneDecimal(valueAfter(l[1], "T\u00B0 Freezing: "))) << l[1];
    const std::string_view type = valueAfter(l[2], "CET Type: ");
    EXPECT_TRUE(type == "S (summer) " || type == "W (winter) " || type == "A (arctic) ") << l[2];
    EXPECT_TRUE(IsOneDecimal(valueAfter(l[3], "T\u00B0C: "))) << l[3];
    EXPECT_EQ(l[4], "");
  }
}

}  // namespace
}  // namespace vantrel
