// The correction log after "Set" and "Reset" against the simulated instrument.
#include <gtest/gtest.h>

#include "../measure/sim_values.h"
#include "../measure/test_instrument.h"
#include "measure/correction.h"
#include "measure/measurement_page_state.h"
#include "measure/modes.h"
#include "measure/readout.h"
#include "quality/correction_log.h"
#include "reply_frames.h"
#include "sim/simulated_instrument.h"

namespace vantrel::quality {
namespace {

using test::Succeeded;

using test::SingleHex;

// Sets and resets corrections on the simulated instrument and checks what reaches the log, which
// is kept in memory and can be told to refuse entries. A correction is the typed figure less the
// measured one, so each test that sets one first calls Measure to select a mode and bring a result
// onto the page. The outcome reports the instrument's write and the log's own success separately,
// and the tests drive the two apart.
class MemoryLog : public CorrectionLog {
 public:
  Failure Append(const CorrectionLogEntry& entry) override {
    // Returns before anything is stored, so a full log leaves the entries as they were.
    if (full) return Failure::Of(Failure::Kind::kDatabase, "the log is full");
    entries.push_back(entry);
    return {};
  }
  std::vector<CorrectionLogEntry> entries;
  bool full = false;
};

class CorrectionLogSim : public ::testing::Test {
 protected:
  void SetUp() override {
    t.clock.now = test::At(2026, 12, 18, 9, 5, 7);
    ASSERT_TRUE(t.instrument.OpenPort(simulator.SlavePath()));
    t.instrument.setConnected(true);
    AttachInstrument(t.instrument, page);
  }
  // An ASSERT that fails in here ends only this helper, not the test that called it.
  void Measure(const char* node, float first, float second) {
    ASSERT_TRUE(SelectMode(t.instrument, page, node));
    sim::ResultValues v;
    v.par1 = first, v.par2 = second, v.temp1 = 20.0f;
    simulator.TriggerResult(v);
    std::lock_guard lock(t.instrument.deviceLock());
    bool fresh = false;
    ASSERT_TRUE(Succeeded(PollMeasurement(t.instrument, page, &fresh)));
    // Without a fresh result the page would keep its earlier figures, and the deltas expected
    // later would be wrong.
    ASSERT_TRUE(fresh);
  }

  // Outlives the instrument that uses its port, since members are destroyed in reverse order.
  sim::SimulatedInstrument simulator{test::OnRequestOnly()};
  test::TestInstrument t;
  MeasurementPageState page;
  MemoryLog log;
};

TEST_F(CorrectionLogSim, SetAndResetAreLoggedWithTheDeltasBeforeAndAfter) {
  Measure("Octane1", 94.2f, 85.0f);
  // A row is 24 hex digits: a leading group of eight, then the first and the second delta as
  // singles. 0.5 and -0.25 have exact binary forms, so they come back unchanged.
  ASSERT_TRUE(simulator.SetTableRow(20, 1, "00000000" + SingleHex(0.5f) + SingleHex(-0.25f)));
  ASSERT_TRUE(Succeeded(ToggleCorrection(t.instrument, page, true)));
  ASSERT_TRUE(page.correctionOn);

  page.correctionFirstText = "95.0";
  page.correctionSecondText = "85.3";
  LoggedCorrection r = SetCorrectionLogged(t.instrument, page, "OKA-2 No. 00417", "Sidorova", log);
  ASSERT_TRUE(Succeeded(r.written));
  EXPECT_TRUE(r.logged) << r.kept.text;
  r = ResetCorrectionLogged(t.instrument, page, "OKA-2 No. 00417", "Sidorova", log);
  ASSERT_TRUE(Succeeded(r.written));
  EXPECT_TRUE(r.logged);
  EXPECT_EQ(simulator.TableRows(20)[1], std::string(24, '0'));

  ASSERT_EQ(log.entries.size(), 2u);
  const CorrectionLogEntry& set = log.entries[0];
  EXPECT_EQ(set.time, "2026-12-18 09:05:07");
  EXPECT_EQ(set.instrument, "OKA-2 No. 00417");
  EXPECT_EQ(set.operatorName, "Sidorova");
  EXPECT_EQ(set.mode, 1);
  EXPECT_EQ(set.action, CorrectionAction::kSet);
  ASSERT_TRUE(set.before);
  EXPECT_EQ(*set.before, (CorrectionDeltas{0.5f, -0.25f}));
  // The new deltas replace the old ones, 0.5 and -0.25 play no part: about 0.8 and 0.3. The
  // subtraction is repeated in single precision because the literals 0.8f and 0.3f could differ in
  // the last bit.
  EXPECT_EQ(set.after, (CorrectionDeltas{95.0f - 94.2f, 85.3f - 85.0f}));
  // What the log says was written is what the instrument holds.
  const CorrectionLogEntry& reset = log.entries[1];
  EXPECT_EQ(reset.action, CorrectionAction::kReset);
  ASSERT_TRUE(reset.before);
  // Reset reads its "before" after Set has written, so the two entries form an unbroken chain.
  EXPECT_EQ(*reset.before, set.after);
  EXPECT_EQ(reset.after, (CorrectionDeltas{0, 0}));
  EXPECT_FALSE(reset.after.NonZero());
  EXPECT_STREQ(CorrectionActionName(reset.action), "Reset");
}

TEST_F(CorrectionLogSim, InForceFollowsTheRowOfTheResultsMode) {
  ASSERT_TRUE(simulator.SetTableRow(20, 8, "00000000" + SingleHex(0.0f) + SingleHex(0.0f)));
  // Only the second delta differs from zero, which is enough for the correction to count as in
  // force. Row 8 stays at zero, so reading the wrong row would show.
  ASSERT_TRUE(simulator.SetTableRow(20, 9, "00000000" + SingleHex(0.0f) + SingleHex(1.5f)));
  // Reading the deltas talks to the instrument directly, so the lock is held here as it is for a
  // poll.
  std::lock_guard lock(t.instrument.deviceLock());
  const auto cetane = ReadCorrectionDeltas(t.instrument, 8);
  ASSERT_TRUE(cetane);
  EXPECT_FALSE(cetane->NonZero());
  const auto cetCet = ReadCorrectionDeltas(t.instrument, 9);
  ASSERT_TRUE(cetCet);
  EXPECT_TRUE(cetCet->NonZero());
  EXPECT_EQ(cetCet->second, 1.5f);
}

TEST_F(CorrectionLogSim, AWriteUnansweredOrRefusedIsNotLoggedAndAFullLogIsReported) {
  Measure("Cetane", 50.0f, -20.0f);
  ASSERT_TRUE(Succeeded(ToggleCorrection(t.instrument, page, true)));
  page.correctionFirstText = "51.0";
  log.full = true;
  LoggedCorrection r = SetCorrectionLogged(t.instrument, page, "id", "op", log);
  EXPECT_TRUE(
      Succeeded(r.written));  // the instrument has the row: the operator must hear the log failed
  EXPECT_FALSE(r.logged);
  EXPECT_EQ(r.kept.text, "the log is full");

  log.full = false;
  // A refusal is an answer, but nothing was written: not logged, and said as a refusal.
  simulator.SetRefusedWrites({{sim::kCorrectionTable, BaseMode(page.selectedMode)}});
  // A different figure from the one already written, so this is a new correction and not a repeat
  // of the last.
  page.correctionFirstText = "52.0";
  r = SetCorrectionLogged(t.instrument, page, "id", "op", log);
  EXPECT_EQ(r.written.kind, Failure::Kind::kRefused) << r.written.text;
  EXPECT_FALSE(r.logged);
  EXPECT_TRUE(log.entries.empty());
  // Lifted before the instrument falls silent, so that the next failure can come only from the
  // missing answer.
  simulator.SetRefusedWrites({});

  simulator.SetSilent(true);
  r = ResetCorrectionLogged(t.instrument, page, "id", "op", log);
  EXPECT_TRUE(r.written.failed());
  EXPECT_FALSE(r.logged);
  EXPECT_TRUE(log.entries.empty());
}

}  // namespace
}  // namespace vantrel::quality
