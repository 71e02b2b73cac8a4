// The correction log kept in the history database after "Set" and "Reset" against the
// simulated instrument, on a real SQLite file and a real PostgreSQL server.
#include <gtest/gtest.h>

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

using test::Succeeded;

// Sets and resets a correction on the simulated instrument and reads both back as rows of the
// history database, once for each kind of database. Setup opens the port and attaches the page;
// the test then selects a mode, polls a result and types the wanted figures. The log writes
// through one store while a second store on the same target reads, so the rows must really have
// reached the database.
class CorrectionLogInHistory : public ::testing::TestWithParam<test::Db> {
 protected:
  void SetUp() override {
    t.clock.now = test::At(2026, 12, 18, 9, 5, 7);
    ASSERT_TRUE(t.instrument.OpenPort(simulator.SlavePath()));
    t.instrument.setConnected(true);
    AttachInstrument(t.instrument, page);
  }
  // Declared before the instrument, so it is destroyed after it and the port's other end outlives
  // its user.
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
    ASSERT_TRUE(Succeeded(PollMeasurement(t.instrument, page)));
  }
  // Row 9 belongs to the mode selected above. All zeros mean deltas of 0.0, the "before" expected
  // of the first row.
  ASSERT_TRUE(simulator.SetTableRow(20, 9, std::string(24, '0')));
  ASSERT_TRUE(Succeeded(ToggleCorrection(t.instrument, page, true)));
  page.correctionFirstText = "51.5";
  page.correctionSecondText = "-21.0";

  history::HistoryStore store(target);
  HistoryCorrectionLog log(store);
  const std::string id = "OKA-2 v4.12 SN 04173";
  LoggedCorrection r = SetCorrectionLogged(t.instrument, page, id, "Ирина", log);
  ASSERT_TRUE(Succeeded(r.written));
  ASSERT_TRUE(r.logged) << r.kept.text;
  t.clock.now = test::At(2026, 12, 19, 8, 0, 0);
  r = ResetCorrectionLogged(t.instrument, page, id, "Ирина", log);
  ASSERT_TRUE(r.logged) << r.kept.text;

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
  // A delta is the typed figure less the measured one: 51.5 - 50.0 = 1.5 and -21.0 - -20.0 = -1.0.
  // It is worked out in single precision and only then widened.
  EXPECT_EQ(rows[0].afterFirst, static_cast<double>(51.5f - 50.0f));
  EXPECT_EQ(rows[0].afterSecond, static_cast<double>(-21.0f - -20.0f));
  EXPECT_EQ(rows[0].operatorName, "Ирина");
  EXPECT_EQ(rows[1].action, "Reset");
  EXPECT_EQ(rows[1].beforeFirst, rows[0].afterFirst);
  EXPECT_EQ(rows[1].afterFirst, 0.0);
  EXPECT_EQ(rows[1].afterSecond, 0.0);

  history::HistoryFilter day;
  // Both ends of the range count: the same day twice still finds the Reset made at 08:00 that day,
  // and leaves out the Set of the day before.
  day.from = day.to = "2026-12-19";
  ASSERT_EQ(again.Corrections(day).size(), 1u);
  // Conditions add up: the day still matches, but no row has this serial.
  day.serial = "99999";
  EXPECT_TRUE(again.Corrections(day).empty());

  // A row the log could not read first is kept with its "before" empty.
  CorrectionLogEntry blind;
  blind.time = "2026-12-19 09:00:00";
  blind.mode = 8;
  history::CorrectionRecord rec = RecordOfEntry(blind);
  store.AppendCorrection(rec);
  // The reading store was opened before this row was added and must see it all the same.
  const auto all = again.Corrections({});
  ASSERT_EQ(all.size(), 3u);
  EXPECT_FALSE(all[2].beforeFirst);
  EXPECT_FALSE(all[2].beforeSecond);
}

// GoogleTest takes only letters, digits and underscores in these suffixes, so DbName must return
// nothing else.
INSTANTIATE_TEST_SUITE_P(Databases, CorrectionLogInHistory,
                         ::testing::Values(test::Db::kSqlite, test::Db::kPostgresql),
                         [](const auto& info) { return std::string(test::DbName(info.param)); });

}  // namespace
}  // namespace vantrel::quality
