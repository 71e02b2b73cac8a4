// The correction log after "Set" and "Reset" against the simulated instrument.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "../measure/sim_values.h"
#include "../measure/test_instrument.h"
#include "history_test_support.h"
#include "measure/correction.h"
#include "measure/measurement_page_state.h"
#include "measure/modes.h"
#include "measure/readout.h"
#include "quality/correction_log.h"
#include "quality/history_correction_log.h"
#include "sim/simulated_instrument.h"

namespace vantrel::quality {
namespace {

std::string SingleHex(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  char hex[9];
  std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", bits & 0xFF, (bits >> 8) & 0xFF,
                (bits >> 16) & 0xFF, bits >> 24);
  return hex;
}

class MemoryLog : public CorrectionLog {
 public:
  bool Append(const CorrectionLogEntry& entry, std::string* error) override {
    if (full) {
      if (error) *error = "the log is full";
      return false;
    }
    entries.push_back(entry);
    return true;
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
  void Measure(const char* node, float first, float second) {
    ASSERT_TRUE(SelectMode(t.instrument, page, node));
    sim::ResultValues v;
    v.par1 = first, v.par2 = second, v.temp1 = 20.0f;
    simulator.TriggerResult(v);
    std::lock_guard lock(t.instrument.deviceLock());
    bool fresh = false;
    ASSERT_EQ(PollMeasurement(t.instrument, page, &fresh), 1);
    ASSERT_TRUE(fresh);
  }

  sim::SimulatedInstrument simulator{test::OnRequestOnly()};
  test::TestInstrument t;
  MeasurementPageState page;
  MemoryLog log;
};

TEST_F(CorrectionLogSim, SetAndResetAreLoggedWithTheDeltasBeforeAndAfter) {
  Measure("Octane1", 94.2f, 85.0f);
  ASSERT_TRUE(simulator.SetTableRow(20, 1, "00000000" + SingleHex(0.5f) + SingleHex(-0.25f)));
  ToggleCorrection(t.instrument, page, true);
  ASSERT_TRUE(page.correctionOn);

  page.correctionFirstText = "95.0";
  page.correctionSecondText = "85.3";
  LoggedCorrection r = SetCorrectionLogged(t.instrument, page, "OKA-2 No. 00417", "Sidorova", log);
  ASSERT_EQ(r.result, 1);
  EXPECT_TRUE(r.logged) << r.error;
  r = ResetCorrectionLogged(t.instrument, page, "OKA-2 No. 00417", "Sidorova", log);
  ASSERT_EQ(r.result, 1);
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
  EXPECT_EQ(set.after, (CorrectionDeltas{95.0f - 94.2f, 85.3f - 85.0f}));
  // What the log says was written is what the instrument holds.
  const CorrectionLogEntry& reset = log.entries[1];
  EXPECT_EQ(reset.action, CorrectionAction::kReset);
  ASSERT_TRUE(reset.before);
  EXPECT_EQ(*reset.before, set.after);
  EXPECT_EQ(reset.after, (CorrectionDeltas{0, 0}));
  EXPECT_FALSE(reset.after.NonZero());
  EXPECT_STREQ(CorrectionActionName(reset.action), "Reset");
}

TEST_F(CorrectionLogSim, InForceFollowsTheRowOfTheResultsMode) {
  ASSERT_TRUE(simulator.SetTableRow(20, 8, "00000000" + SingleHex(0.0f) + SingleHex(0.0f)));
  ASSERT_TRUE(simulator.SetTableRow(20, 9, "00000000" + SingleHex(0.0f) + SingleHex(1.5f)));
  std::lock_guard lock(t.instrument.deviceLock());
  const auto cetane = ReadCorrectionDeltas(t.instrument, 8);
  ASSERT_TRUE(cetane);
  EXPECT_FALSE(cetane->NonZero());
  const auto cetCet = ReadCorrectionDeltas(t.instrument, 9);
  ASSERT_TRUE(cetCet);
  EXPECT_TRUE(cetCet->NonZero());
  EXPECT_EQ(cetCet->second, 1.5f);
}

TEST_F(CorrectionLogSim, AWriteWithoutAnAnswerIsNotLoggedAndAFullLogIsReported) {
  Measure("Cetane", 50.0f, -20.0f);
  ToggleCorrection(t.instrument, page, true);
  page.correctionFirstText = "51.0";
  log.full = true;
  LoggedCorrection r = SetCorrectionLogged(t.instrument, page, "id", "op", log);
  EXPECT_EQ(r.result, 1);  // the instrument has the row: the operator must hear the log failed
  EXPECT_FALSE(r.logged);
  EXPECT_EQ(r.error, "the log is full");

  log.full = false;
  simulator.SetSilent(true);
  r = ResetCorrectionLogged(t.instrument, page, "id", "op", log);
  EXPECT_EQ(r.result, 0);
  EXPECT_FALSE(r.logged);
  EXPECT_TRUE(log.entries.empty());
}

// The same log kept in the history database, on a real SQLite file and a real PostgreSQL server.
class CorrectionLogInHistory : public ::testing::TestWithParam<test::Db> {
 protected:
  void SetUp() override {
    t.clock.now = test::At(2026, 12, 18, 9, 5, 7);
    ASSERT_TRUE(t.instrument.OpenPort(simulator.SlavePath()));
    t.instrument.setConnected(true);
    AttachInstrument(t.instrument, page);
  }
  sim::SimulatedInstrument simulator{test::OnRequestOnly()};
  test::TestInstrument t;
  MeasurementPageState page;
  test::TempDir dir;
  history::DatabaseTarget target = test::FreshTarget(GetParam(), dir);
};

TEST_P(CorrectionLogInHistory, SetAndResetAreRowsOfTheHistory) {
  ASSERT_TRUE(SelectMode(t.instrument, page, "Cet+Cet"));
  sim::ResultValues v;
  v.par1 = 50.0f, v.par2 = -20.0f;
  simulator.TriggerResult(v);
  {
    std::lock_guard lock(t.instrument.deviceLock());
    ASSERT_EQ(PollMeasurement(t.instrument, page), 1);
  }
  ASSERT_TRUE(simulator.SetTableRow(20, 9, std::string(24, '0')));
  ToggleCorrection(t.instrument, page, true);
  page.correctionFirstText = "51.5";
  page.correctionSecondText = "-21.0";

  history::HistoryStore store(target);
  HistoryCorrectionLog log(store);
  const std::string id = "OKA-2 v4.12 SN 04173";
  LoggedCorrection r = SetCorrectionLogged(t.instrument, page, id, "Ирина", log);
  ASSERT_EQ(r.result, 1);
  ASSERT_TRUE(r.logged) << r.error;
  t.clock.now = test::At(2026, 12, 19, 8, 0, 0);
  r = ResetCorrectionLogged(t.instrument, page, id, "Ирина", log);
  ASSERT_TRUE(r.logged) << r.error;

  history::HistoryStore again(target);  // what another station reads
  const auto rows = again.Corrections({});
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].time, "2026-12-18 09:05:07");
  EXPECT_EQ(rows[0].instrumentId, id);
  EXPECT_EQ(rows[0].serial, "04173");
  EXPECT_EQ(rows[0].modeCode, 9);
  EXPECT_EQ(rows[0].modeName, "Cet+Cet");
  EXPECT_EQ(rows[0].action, "Set");
  EXPECT_EQ(rows[0].beforeFirst, 0.0);
  EXPECT_EQ(rows[0].beforeSecond, 0.0);
  EXPECT_EQ(rows[0].afterFirst, static_cast<double>(51.5f - 50.0f));
  EXPECT_EQ(rows[0].afterSecond, static_cast<double>(-21.0f - -20.0f));
  EXPECT_EQ(rows[0].operatorName, "Ирина");
  EXPECT_EQ(rows[1].action, "Reset");
  EXPECT_EQ(rows[1].beforeFirst, rows[0].afterFirst);
  EXPECT_EQ(rows[1].afterFirst, 0.0);
  EXPECT_EQ(rows[1].afterSecond, 0.0);

  history::HistoryFilter day;
  day.from = day.to = "2026-12-19";
  ASSERT_EQ(again.Corrections(day).size(), 1u);
  day.serial = "99999";
  EXPECT_TRUE(again.Corrections(day).empty());

  // A row the log could not read first is kept with its "before" empty.
  CorrectionLogEntry blind;
  blind.time = "2026-12-19 09:00:00";
  blind.mode = 8;
  history::CorrectionRecord rec = RecordOfEntry(blind);
  store.AppendCorrection(rec);
  const auto all = again.Corrections({});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_FALSE(all[2].beforeFirst);
  EXPECT_FALSE(all[2].beforeSecond);
}

INSTANTIATE_TEST_SUITE_P(Databases, CorrectionLogInHistory,
                         ::testing::Values(test::Db::kSqlite, test::Db::kPostgresql),
                         [](const auto& info) { return std::string(test::DbName(info.param)); });

}  // namespace
}  // namespace vantrel::quality
