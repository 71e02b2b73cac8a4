// Modes, readout and correction against the simulated instrument, through the real port.
#include <gtest/gtest.h>

#include "device/text_codec.h"
#include "measure/correction.h"
#include "measure/measurement_page_state.h"
#include "measure/modes.h"
#include "measure/readout.h"
#include "reply_frames.h"
#include "sim/sim_tables.h"
#include "sim/simulated_instrument.h"
#include "sim_values.h"
#include "test_instrument.h"

namespace vantrel {
namespace {

using test::Succeeded;

using test::OnRequestOnly;
using test::SingleHex;
using test::V;
using test::Values;

// The same functions as in the device test, but against a simulator that keeps its own mode and
// tables. The tests therefore check the state the instrument ends up in, not the text of the
// requests.
class MeasureSim : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(t.instrument.OpenPort(simulator.SlavePath()));
    t.instrument.setConnected(true);
    // Attaching sends the page's mode, so simulator and page start out agreeing.
    AttachInstrument(t.instrument, page);
  }
  // A new result in the instrument, then the timer's poll of it.
  bool PollNew(const V& values) {
    // The result must be in the simulator before the poll, since a poll that finds nothing new
    // still succeeds.
    simulator.TriggerResult(values);
    bool fresh = false;
    std::lock_guard lock(t.instrument.deviceLock());
    // Both conditions count: a poll that succeeds with fresh false has decoded nothing, and the
    // texts compared afterwards would be left from the case before.
    return !PollMeasurement(t.instrument, page, &fresh).failed() && fresh;
  }

  // Declared before the instrument so that it outlives it: members are destroyed in reverse order.
  // The tests rely on no result turning up unasked, as the last poll of PollShowsEachModesResult
  // expects none.
  sim::SimulatedInstrument simulator{OnRequestOnly()};
  test::TestInstrument t;
  MeasurementPageState page;
  ModeEnableFlags flags;
};

// Flags 6 and 8 give two roots: "Oct+BDTime" with four children and "Cetane" with none, six nodes
// in all. The rows can be read only once the application runs, so the right tree also shows that
// the start came first.
TEST_F(MeasureSim, ConnectingToTheBootLoaderStartsTheApplicationAndBuildsTheTree) {
  for (int r = 0; r < 21; ++r)
    ASSERT_TRUE(simulator.SetTableRow(21, r, r == 6 || r == 8 ? "01" : "00"));
  simulator.SetBootLoader(true);
  ASSERT_TRUE(Succeeded(AfterConnect(t.instrument, page, flags)));
  EXPECT_FALSE(simulator.IsBootLoader());
  ASSERT_EQ(page.tree.roots.size(), 2u);
  EXPECT_EQ(page.tree.roots[0].text, "Oct+BDTime");
  EXPECT_EQ(page.tree.roots[1].text, "Cetane");
  EXPECT_EQ(page.tree.nodeCount, 6);

  ASSERT_TRUE(SelectMode(t.instrument, page, page.tree.FirstVisible()->text));
  EXPECT_EQ(simulator.SelectedMode(), 0x06);
  // The second child is "Oct A91/Regular", whose code 0x26 differs from its parent's 0x06, so the
  // simulator can tell which node was chosen.
  ASSERT_TRUE(SelectMode(t.instrument, page, page.tree.roots[0].children[1].text));
  EXPECT_EQ(simulator.SelectedMode(), 0x26);
  EXPECT_TRUE(t.messages.Shown().empty());
}

TEST_F(MeasureSim, PollShowsEachModesResult) {
  struct Case {
    const char* node;
    sim::ResultValues values;
    DisplayTexts shown;
  };
  // Index 11 matches the par1 of 11.9 used below, whose fraction is dropped. The simulator's names
  // are in code page 1251 while the page holds UTF-8, so the expected name is converted.
  const std::string maker = Cp1251ToUtf8(sim::ManufacturerNames()[11]);
  const Case cases[] = {
      {"Octane",
       Values({{&V::temp1, 21.0f}, {&V::par1, 92.5f}, {&V::par2, 84.1f}}),
       {"  ", "92.5", "84.1", "  ", "88.3"}},
      {"Cetane",
       Values({{&V::temp1, 20.0f}, {&V::par1, 51.23f}, {&V::par2, -15.0f}}),
       {"  ", "51.2", "-15.0", "  ", "W (winter) "}},
      {"Cet+Cet",
       Values({{&V::temp1, 20.0f}, {&V::par1, 45.0f}, {&V::par2, -50.0f}}),
       {"  ", "45.0", "-50.0", "  ", "A (arctic) "}},
      {"Oil manufacturer",
       Values({{&V::temp1, 23.5f}, {&V::par1, 11.9f}}),
       {maker, "23.5", "  ", "  ", "  "}},
      {"Oil Sensor2",
       Values({{&V::temp1, 22.5f}, {&V::par3, 0.000123f}}),
       {"Sensor2", "22.5", "1.23e-04", "  ", "  "}},
      {"Measure",
       Values({{&V::freq, 1234.5f}, {&V::par2, 84.1f}, {&V::par3, 0.5f}, {&V::par4, 3.3f}}),
       {"  ", "1234.5", "0.5000", "84.1", "3.3"}},
  };
  // The order of the cases matters: two other modes follow "Oil manufacturer", which is what lets
  // the check after the loop show that the name is kept. Each pass selects the mode first, because
  // the simulator's selected mode is compared with the one in the decoded record.
  for (const Case& c : cases) {
    ASSERT_TRUE(SelectMode(t.instrument, page, c.node));
    ASSERT_TRUE(PollNew(c.values)) << c.node;
    EXPECT_EQ(page.current.mode, simulator.SelectedMode()) << c.node;
    EXPECT_EQ(page.displayTexts, c.shown) << c.node;
  }
  EXPECT_EQ(page.manufacturerName, maker);  // kept after other modes' results
  // Polled again without a new result: all stays.
  const MeasurementPageState before = page;
  // Starts as true so that the poll itself has to clear it.
  bool fresh = true;
  EXPECT_TRUE(Succeeded(PollMeasurement(t.instrument, page, &fresh)));
  EXPECT_FALSE(fresh);
  EXPECT_EQ(page.displayTexts, before.displayTexts);
  EXPECT_EQ(page.current, before.current);
}

TEST_F(MeasureSim, CorrectionRoundTripInModeOne) {
  ASSERT_TRUE(SelectMode(t.instrument, page, "Octane1"));
  ASSERT_TRUE(PollNew(Values({{&V::temp1, 20.0f}, {&V::par1, 94.2f}, {&V::par2, 85.0f}})));
  // The row is 24 digits, eight for each of three singles. The first difference starts at digit 8
  // and the second at digit 16, which is how it is cut up below. It is kept as text so that the
  // comparison is exact to the bit.
  const std::string factoryRow = simulator.TableRows(20)[1];

  ASSERT_TRUE(Succeeded(ToggleCorrection(t.instrument, page, true)));
  ASSERT_TRUE(page.correctionOn);
  EXPECT_TRUE(t.instrument.pollingSuspended());
  EXPECT_EQ(SingleHex(page.deltaFirst), factoryRow.substr(8, 8));
  EXPECT_EQ(SingleHex(page.deltaSecond), factoryRow.substr(16, 8));
  EXPECT_EQ(page.correctionFirstText, "94.2");
  EXPECT_EQ(page.correctionSecondText, "85.0");

  page.correctionFirstText = "95.0";
  ASSERT_TRUE(Succeeded(SetCorrection(t.instrument, page)));
  // Only the first text was edited. The second still reads "85.0", equal to the measured value, so
  // its difference is 85.0 - 85.0 = 0 and replaces whatever the row held.
  EXPECT_EQ(simulator.TableRows(20)[1], "00000000" + SingleHex(95.0f - 94.2f) + SingleHex(0.0f));

  ASSERT_TRUE(Succeeded(ResetCorrection(t.instrument, page)));
  // This matches the typed 95.0 less the 0.8 just written.
  EXPECT_EQ(page.correctionFirstText, "94.2");
  EXPECT_EQ(simulator.TableRows(20)[1], std::string(24, '0'));

  // A mode change ends correction mode and the polls go on.
  ASSERT_TRUE(SelectMode(t.instrument, page, "Cet+Cet"));
  EXPECT_FALSE(page.correctionOn);
  EXPECT_FALSE(t.instrument.pollingSuspended());
  EXPECT_EQ(simulator.SelectedMode(), 0x09);
}

}  // namespace
}  // namespace vantrel
