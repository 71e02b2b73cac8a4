// Stored results and the poll against the simulated instrument answering late, through the
// real port: every answer that comes after its send's waits must still be the right one.
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>

#include "journal/stored_results.h"
#include "measure/measurement_page_state.h"
#include "measure/modes.h"
#include "measure/readout.h"
#include "sim/simulated_instrument.h"
#include "sim_values.h"
#include "test_instrument.h"

namespace vantrel {
namespace {

using test::Succeeded;

using namespace std::chrono_literals;

// What "Items from dev." must list: each row of the stored-results table, once, in order.
std::vector<ResultRow> ExpectedRows(const sim::SimulatedInstrument& simulator) {
  std::vector<ResultRow> rows;
  std::string name;
  for (const std::string& text : simulator.TableRows(22)) {
    const MeasurementRecord r = DecodeStoredRow(text);
    if (r.mode == 14) {
      const int index = static_cast<int>(r.par1);
      name = index >= 0 && index <= 16 ? ManufacturerNameOfRow(simulator.TableRows(19)[index])
                                       : kUndefinedManufacturer;
    }
    rows.push_back(StoredResultRow(r, name));
  }
  return rows;
}

// About 100 ms late at 38400 baud: each answer comes in the second send's waits, and the answer
// to that second send comes while the next request waits.
TEST(StoredResultsLate, EveryStoredResultComesOnceAndExactly) {
  sim::SimOptions options = test::OnRequestOnly();
  options.storedResults = 12;
  sim::SimulatedInstrument simulator(options);
  sim::ResultValues oil;
  oil.mode = 14;
  for (int i = 0; i < 3; ++i) simulator.TriggerResult(oil);
  test::TestInstrument t;
  ASSERT_TRUE(t.instrument.OpenPort(simulator.SlavePath()));
  t.instrument.setConnected(true);
  simulator.SetPacing(true);
  simulator.SetLatency(100ms);

  std::string manufacturer;
  StoredReadGaps gaps;
  const std::vector<ResultRow> rows = ReadStoredRows(t.instrument, manufacturer, &gaps);
  EXPECT_TRUE(gaps.Complete());
  const std::vector<ResultRow> expected = ExpectedRows(simulator);
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << "row " << i;

  // The live poll right after takes only a result, never a row answer still on its way.
  MeasurementPageState page;
  page.attached = true;
  sim::ResultValues octane;
  octane.mode = 0;
  const sim::Result result = simulator.TriggerResult(octane);
  bool fresh = false;
  {
    std::lock_guard lock(t.instrument.deviceLock());
    ASSERT_TRUE(Succeeded(PollMeasurement(t.instrument, page, &fresh)));
  }
  ASSERT_TRUE(fresh);
  EXPECT_EQ(page.current.par1, result.par1);
  EXPECT_EQ(page.current.date, result.date);
}

}  // namespace
}  // namespace vantrel
