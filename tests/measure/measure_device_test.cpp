// Modes, readout and correction against a scripted instrument on a pseudo-terminal.
#include <gtest/gtest.h>

#include <cstdio>

#include "fake_instrument.h"
#include "link/frame.h"
#include "measure/correction.h"
#include "measure/measurement_page_state.h"
#include "measure/modes.h"
#include "measure/readout.h"
#include "reply_frames.h"
#include "test_instrument.h"

namespace vantrel {
namespace {

using test::Succeeded;

// Each byte becomes two uppercase digits in memory order, so a one-byte mode 0x0E gives "0E". The
// buffer holds three characters because snprintf ends the pair with a NUL.
std::string Hex(const void* data, size_t n) {
  std::string text;
  const auto* b = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", b[i]);
    text += pair;
  }
  return text;
}

using test::SingleHex;

// 53 result bytes: mode, then temp1, freq, par1, par2 and zeros for the rest.
std::string ResultHex(uint8_t mode, float temp1, float par1, float par2) {
  // The 0.0f is the frequency, which none of these tests looks at. Padding goes on two digits at a
  // time, so the text always holds whole bytes. A test that wants a reply too short to decode cuts
  // this text afterwards.
  std::string hex =
      Hex(&mode, 1) + SingleHex(temp1) + SingleHex(0.0f) + SingleHex(par1) + SingleHex(par2);
  while (hex.size() < kPollTextChars) hex += "00";
  return hex;
}

// Runs the measure functions against a fake that records each request, so a test can check both
// what the page shows and exactly what was sent. Tests script the answers first, call one
// function, then compare. Where an earlier step has already sent something, ClearRequests() comes
// before the step under test, as the comparisons cover the whole record.
class MeasureDevice : public ::testing::Test {
 protected:
  // The page is marked attached by hand instead of through AttachInstrument(), which would send
  // the page's mode and put a request on the record before the test starts. OpenPort() is asserted
  // because no test here means anything without the port.
  void SetUp() override {
    ASSERT_TRUE(t.instrument.OpenPort(fake.SlavePath()));
    t.instrument.setConnected(true);
    page.attached = true;
  }
  // The requests of this test, each with its checksum dropped.
  std::vector<std::string> Requests() { return fake.Requests(); }

  // Members are destroyed in reverse order, so the instrument goes away while the fake at the
  // other end of its port still exists. Keep the fake declared first.
  test::FakeInstrument fake;
  test::TestInstrument t;
  MeasurementPageState page;
  ModeEnableFlags flags;
};

// A new ModeEnableFlags has every flag set, so flag 5 staying at 1 shows that "02" was ignored.
// Flags 8 and 12 are cleared beforehand for the same purpose: 8 must keep its 0 after the refusal,
// and 12 can reach 1 only by being read from its row. A refused row neither fails the call nor
// stops the rows after it.
TEST_F(MeasureDevice, ReadEnabledModesTakesOnlyZeroOrOneFromRowsRead) {
  for (int r = 0; r < 21; ++r) fake.SetRow(21, r, "01");
  fake.SetRow(21, 3, "00");
  fake.SetRow(21, 5, "02");     // not a flag value: flag 5 stays
  fake.SetRow(21, 12, "0100");  // only the first byte counts
  fake.RefuseRow(21, 8);        // refused: flag 8 stays
  flags.setFlag(8, 0);
  flags.setFlag(12, 0);
  ASSERT_TRUE(Succeeded(ReadEnabledModes(t.instrument, page, flags)));
  EXPECT_EQ(flags.flag(3), 0);
  EXPECT_EQ(flags.flag(5), 1);
  EXPECT_EQ(flags.flag(8), 0);
  EXPECT_EQ(flags.flag(12), 1);
  EXPECT_EQ(flags.flag(20), 1);
  const auto requests = Requests();
  // One request for the program id, then one for each of rows 0 to 20. Table and row are sent in
  // hex: 15 is table 21, and the last request ends in 14 for row 20.
  ASSERT_EQ(requests.size(), 22u);
  EXPECT_EQ(requests[0], ":020000");
  EXPECT_EQ(requests[1], ":03031500");
  EXPECT_EQ(requests[21], ":03031514");
  EXPECT_TRUE(t.messages.Shown().empty());
}

// The start request must come after the program id is known and before the first row is read,
// which is why its position in the record is checked and not just its presence. With every row
// answering "00" the flags all end cleared and the tree built from them is empty.
TEST_F(MeasureDevice, ReadEnabledModesStartsTheApplicationFromTheBootLoader) {
  for (int r = 0; r < 21; ++r) fake.SetRow(21, r, "00");
  fake.SetProgramId("S:oboot");
  ASSERT_TRUE(Succeeded(ReadEnabledModes(t.instrument, page, flags)));
  auto requests = Requests();
  // Only a lower bound, so that the indexing below is valid; the exact number of requests is
  // checked in the test before this one.
  ASSERT_GE(requests.size(), 3u);
  EXPECT_EQ(requests[1], ":0102");
  EXPECT_EQ(requests[2], ":03031500");
  EXPECT_EQ(flags.flag(0), 0);
  EXPECT_EQ(BuildModeTree(flags).nodeCount, 0);

  // More than the whole answer "S:oboot" is not the boot loader for this test.
  fake.ClearRequests();
  fake.SetProgramId("S:oboot 2");
  ASSERT_TRUE(Succeeded(ReadEnabledModes(t.instrument, page, flags)));
  requests = Requests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_EQ(requests[1], ":03031500");
}

// Two different outcomes. When the program id is missing the call still succeeds, flag 4 keeps its
// 0 and no table row is asked for; the loop accepts any number of id requests but nothing else.
// When no instrument is attached the call fails before anything is sent.
TEST_F(MeasureDevice, ReadEnabledModesWithoutTheProgramIdKeepsTheFlags) {
  fake.SetProgramId("");
  flags.setFlag(4, 0);
  ASSERT_TRUE(Succeeded(ReadEnabledModes(t.instrument, page, flags)));
  EXPECT_EQ(flags.flag(4), 0);
  for (const std::string& r : Requests()) EXPECT_EQ(r, ":020000");

  page.attached = false;
  fake.ClearRequests();
  EXPECT_TRUE(ReadEnabledModes(t.instrument, page, flags).failed());
  EXPECT_TRUE(Requests().empty());
}

// Flag 6 alone brings in a whole branch: "Oct+BDTime" and its four children make the five nodes.
// The tree is rebuilt on the page itself, so the caller has nothing to copy.
TEST_F(MeasureDevice, AfterConnectRebuildsTheTreeFromTheFlags) {
  for (int r = 0; r < 21; ++r) fake.SetRow(21, r, r == 6 ? "01" : "00");
  ASSERT_TRUE(Succeeded(AfterConnect(t.instrument, page, flags)));
  ASSERT_EQ(page.tree.roots.size(), 1u);
  EXPECT_EQ(page.tree.roots[0].text, "Oct+BDTime");
  EXPECT_EQ(page.tree.nodeCount, 5);
}

// The last byte of the request is the mode code in hex. Different names may share a code:
// "Oct+BDTime" and its child "Oct A80/Normal" both send 06. An unknown name returns false, sends
// nothing and leaves the mode of the last successful call, here 0x13 from "Measure".
TEST_F(MeasureDevice, SelectModeSendsTheCodeOfTheFirstEqualName) {
  const struct {
    const char* node;
    const char* request;
  } cases[] = {{"Oct A91/Regular", ":020526"}, {"Oct+BDTime", ":020506"},
               {"Oct A80/Normal", ":020506"},  {"Trans Sensor1", ":02050F"},
               {"TransOil", ":02050F"},        {"Measure", ":020513"}};
  for (const auto& c : cases) {
    fake.ClearRequests();
    ASSERT_TRUE(SelectMode(t.instrument, page, c.node));
    EXPECT_EQ(Requests(), std::vector<std::string>{c.request}) << c.node;
  }
  fake.ClearRequests();
  EXPECT_FALSE(SelectMode(t.instrument, page, "Unknown"));
  EXPECT_EQ(page.selectedMode, 0x13);
  EXPECT_TRUE(Requests().empty());
}

// A mode chosen while nothing was attached is not lost: attaching sends it, so instrument and page
// agree from then on.
TEST_F(MeasureDevice, AttachingSendsThePageMode) {
  page.attached = false;
  page.selectedMode = 0x09;
  AttachInstrument(t.instrument, page);
  EXPECT_TRUE(page.attached);
  EXPECT_EQ(Requests(), std::vector<std::string>{":020509"});
}

// The last text is the mean of the two values, (92.5 + 84.1) / 2 = 88.3. The temperature 21.46 is
// shown rounded to one decimal, as 21.5.
TEST_F(MeasureDevice, PollDecodesShowsAndLeavesAllAloneWithoutANewResult) {
  fake.QueueResult(ResultHex(0, 21.46f, 92.5f, 84.1f));
  bool fresh = false;
  ASSERT_TRUE(Succeeded(PollMeasurement(t.instrument, page, &fresh)));
  EXPECT_TRUE(fresh);
  EXPECT_EQ(page.current.par1, 92.5f);
  EXPECT_EQ(page.temperatureText, "21.5");
  EXPECT_EQ(page.displayTexts, (DisplayTexts{"  ", "92.5", "84.1", "  ", "88.3"}));

  // 0x84: nothing new, even after the page's mode changed.
  const MeasurementPageState before = page;
  // If the old result were formatted again, mode 0x13 would lay it out differently and the
  // comparison of the texts would fail.
  page.selectedMode = 0x13;
  ASSERT_TRUE(Succeeded(PollMeasurement(t.instrument, page, &fresh)));
  EXPECT_FALSE(fresh);
  EXPECT_EQ(page.displayTexts, before.displayTexts);
  EXPECT_EQ(page.temperatureText, before.temperatureText);
  EXPECT_EQ(page.current, before.current);

  // A reply too short for a result counts as none.
  fake.QueueResult(ResultHex(8, 1.0f, 2.0f, 3.0f).substr(0, 100));
  // The 100 characters are 50 bytes. Such a reply is reported as success with fresh false, and the
  // connection flag stays set, unlike a reply that never comes.
  ASSERT_TRUE(Succeeded(PollMeasurement(t.instrument, page, &fresh)));
  EXPECT_FALSE(fresh);
  EXPECT_EQ(page.current.par1, 92.5f);
  EXPECT_EQ(page.displayTexts, before.displayTexts);
  EXPECT_TRUE(t.instrument.connected());
}

TEST_F(MeasureDevice, PollShowsTheDieselTypeInModeEight) {
  page.selectedMode = 8;
  fake.QueueResult(ResultHex(8, 20.0f, 51.2f, -16.0f));
  ASSERT_TRUE(Succeeded(PollMeasurement(t.instrument, page)));
  EXPECT_EQ(page.displayTexts, (DisplayTexts{"  ", "51.2", "-16.0", "  ", "W (winter) "}));
}

// The two failures differ in their effect. Without an attached instrument nothing is sent and the
// kind is kNoDevice; with the port gone the kind is kNoAnswer and the instrument is also marked as
// not connected. Neither writes to the page, so the temperature text is still empty.
TEST_F(MeasureDevice, PollWithoutAnInstrumentOrAReplyFails) {
  page.attached = false;
  EXPECT_EQ(PollMeasurement(t.instrument, page).kind, Failure::Kind::kNoDevice);
  EXPECT_TRUE(Requests().empty());
  page.attached = true;
  t.instrument.DropPort();
  EXPECT_EQ(PollMeasurement(t.instrument, page).kind, Failure::Kind::kNoAnswer);
  EXPECT_FALSE(t.instrument.connected());
  EXPECT_EQ(page.temperatureText, "");
}

// The manufacturer's number arrives as a float in par1 and its fraction is dropped: 3.7 asks for
// row 3 of table 19, sent as 13 03. For 17.0 the name is "Not def." without any table read. The
// name starts after the first four bytes of the row.
TEST_F(MeasureDevice, ModeFourteenLooksTheManufacturerUp) {
  fake.SetRow(19, 3,
              "00000000"
              "CBF3EA6F696C00");
  page.selectedMode = 14;
  // Filled beforehand so that the test sees all five fields written; the unused ones must become
  // two blanks and not keep "old".
  page.displayTexts = {"old", "old", "old", "old", "old"};

  fake.QueueResult(ResultHex(14, 22.0f, 17.0f, 0.0f));
  ASSERT_TRUE(Succeeded(PollMeasurement(t.instrument, page)));
  EXPECT_EQ(page.manufacturerName, "Not def.");
  EXPECT_EQ(Requests(), std::vector<std::string>{":0104"});  // no table read
  EXPECT_EQ(page.displayTexts, (DisplayTexts{"Not def.", "22.0", "  ", "  ", "  "}));

  fake.ClearRequests();
  fake.QueueResult(ResultHex(14, 22.0f, 3.7f, 0.0f));
  ASSERT_TRUE(Succeeded(PollMeasurement(t.instrument, page)));
  EXPECT_EQ(Requests(), (std::vector<std::string>{":0104", ":03031303"}));
  EXPECT_EQ(page.manufacturerName, "\u041B\u0443\u043Aoil");
  EXPECT_EQ(page.displayTexts[kNoteField], page.manufacturerName);

  // A row that is not answered names nobody.
  fake.QueueResult(ResultHex(14, 22.0f, 4.0f, 0.0f));
  // Row 4 was never scripted. The name found by the poll before must be replaced, or the page
  // would credit this result to the wrong manufacturer.
  ASSERT_TRUE(Succeeded(PollMeasurement(t.instrument, page)));
  EXPECT_EQ(page.manufacturerName, "Not def.");
}

// The stored difference is the typed value minus the measured one, so typing 95.0 over 94.2 gives
// about 0.8, and 85.0 over 85.3 gives about -0.3. The write goes to table 20, hex 14, at the row
// numbered like the mode, and carries three singles of which the first is zero.
TEST_F(MeasureDevice, SetCorrectionWritesTheDifferencesToTheModesRow) {
  page.selectedMode = 1;
  page.current.par1 = 94.2f;
  page.current.par2 = 85.3f;
  page.correctionFirstText = "95.0";
  page.correctionSecondText = "85.0";
  ASSERT_TRUE(Succeeded(SetCorrection(t.instrument, page)));
  // Computed with the same single-precision subtraction instead of written as 0.8f, because the
  // request is compared digit by digit and the two can differ in their last bits.
  const float first = 95.0f - 94.2f;  // 0.8 in single precision
  const float second = 85.0f - 85.3f;
  EXPECT_EQ(Requests(), std::vector<std::string>{":0F031401" + SingleHex(0.0f) + SingleHex(first) +
                                                 SingleHex(second)});
  EXPECT_EQ(page.deltaFirst, first);
  EXPECT_EQ(page.deltaSecond, second);
}

TEST_F(MeasureDevice, CorrectionModeReadsTheRowSuspendsPollingAndEndsOnAModeChange) {
  // Going through SelectMode() instead of setting the field also puts 0x09 into the instrument's
  // request record, hence the ClearRequests() before the toggle.
  ASSERT_TRUE(SelectMode(t.instrument, page, "Cet+Cet"));
  page.current.par1 = 51.23f;
  page.current.par2 = -12.0f;
  fake.SetRow(20, 9, SingleHex(0.0f) + SingleHex(0.5f) + SingleHex(-0.25f));
  fake.ClearRequests();

  ASSERT_TRUE(Succeeded(ToggleCorrection(t.instrument, page, true)));
  EXPECT_EQ(Requests(), std::vector<std::string>{":03031409"});
  EXPECT_TRUE(page.correctionOn);
  EXPECT_TRUE(page.correctionControlsEnabled);
  EXPECT_TRUE(t.instrument.pollingSuspended());
  EXPECT_EQ(page.deltaFirst, 0.5f);
  EXPECT_EQ(page.deltaSecond, -0.25f);
  EXPECT_EQ(page.correctionFirstText, "51.2");
  EXPECT_EQ(page.correctionSecondText, "-12.0");

  // Reset shows the values without the stored differences and writes zeros.
  fake.ClearRequests();
  // The stored differences are taken off the shown values: 51.23 - 0.5 = 50.73 shows as "50.7",
  // and -12.0 + 0.25 = -11.75 shows as "-11.8". The 24 zeros written are three singles of eight
  // digits each.
  ASSERT_TRUE(Succeeded(ResetCorrection(t.instrument, page)));
  EXPECT_EQ(page.correctionFirstText, "50.7");
  EXPECT_EQ(page.correctionSecondText, "-11.8");
  EXPECT_EQ(page.deltaFirst, 0.0f);
  EXPECT_EQ(Requests(), std::vector<std::string>{":0F031409" + std::string(24, '0')});
  EXPECT_EQ(fake.Row(20, 9), std::string(24, '0'));

  fake.ClearRequests();
  // Leaving correction mode this way sends the new mode and nothing else; no correction row is
  // written. Polling has to resume here, or the page would stop updating after the change.
  ASSERT_TRUE(SelectMode(t.instrument, page, "Cetane"));
  EXPECT_EQ(Requests(), std::vector<std::string>{":020508"});
  EXPECT_FALSE(page.correctionOn);
  EXPECT_FALSE(page.correctionControlsEnabled);
  EXPECT_FALSE(t.instrument.pollingSuspended());
}

// A reset the instrument did not take changes nothing on the page: it still shows the
// differences the instrument holds, not zeros.
TEST_F(MeasureDevice, AResetTheInstrumentDidNotTakeLeavesThePageAsItWas) {
  ASSERT_TRUE(SelectMode(t.instrument, page, "Cet+Cet"));
  page.current.par1 = 51.23f;
  page.current.par2 = -12.0f;
  fake.SetRow(20, 9, SingleHex(0.0f) + SingleHex(0.5f) + SingleHex(-0.25f));
  ASSERT_TRUE(Succeeded(ToggleCorrection(t.instrument, page, true)));
  const MeasurementPageState before = page;
  // Silenced only now, because the toggle above needs its answer to the row read.
  fake.SetSilent(true);
  EXPECT_EQ(ResetCorrection(t.instrument, page).kind, Failure::Kind::kNoAnswer);
  EXPECT_EQ(page.deltaFirst, 0.5f);
  EXPECT_EQ(page.deltaSecond, -0.25f);
  EXPECT_EQ(page.targetFirst, before.targetFirst);
  EXPECT_EQ(page.correctionFirstText, "51.2");
  EXPECT_EQ(page.correctionSecondText, "-12.0");
  fake.SetSilent(false);
  EXPECT_EQ(fake.Row(20, 9), SingleHex(0.0f) + SingleHex(0.5f) + SingleHex(-0.25f));
}

// Without the mode's correction row there is nothing to correct against: correction mode is
// not entered, polling goes on, and the edits show nothing (not another mode's values).
TEST_F(MeasureDevice, UnreadableCorrectionRowLeavesCorrectionModeOff) {
  page.selectedMode = 2;
  page.current.par1 = 90.0f;
  // A leftover from some other mode, put there so that clearing the edits can be seen.
  page.correctionFirstText = "94.2";
  fake.RefuseRow(20, 2);
  EXPECT_EQ(ToggleCorrection(t.instrument, page, true).kind, Failure::Kind::kRefused);
  EXPECT_FALSE(page.correctionOn);
  EXPECT_FALSE(page.correctionControlsEnabled);
  EXPECT_FALSE(t.instrument.pollingSuspended());
  EXPECT_EQ(page.correctionFirstText, "");
  EXPECT_EQ(page.correctionSecondText, "");
}

// In the first half an instrument is attached but the mode has no correction; in the second the
// page is detached and each entry point is tried in turn. Both must fail before a request goes out
// and must leave polling running.
TEST_F(MeasureDevice, CorrectionIsRefusedWithoutAnInstrumentOrOutsideItsModes) {
  ASSERT_TRUE(SelectMode(t.instrument, page, "Oct A95/Premium"));
  fake.ClearRequests();
  EXPECT_TRUE(ToggleCorrection(t.instrument, page, true).failed());
  EXPECT_FALSE(page.correctionOn);
  EXPECT_TRUE(Requests().empty());

  ASSERT_TRUE(SelectMode(t.instrument, page, "Oct1+Dope"));
  fake.ClearRequests();
  page.attached = false;
  EXPECT_TRUE(ReadCorrection(t.instrument, page).failed());
  EXPECT_TRUE(SetCorrection(t.instrument, page).failed());
  EXPECT_TRUE(ResetCorrection(t.instrument, page).failed());
  EXPECT_EQ(ToggleCorrection(t.instrument, page, true).kind, Failure::Kind::kNoDevice);
  EXPECT_FALSE(page.correctionOn);
  EXPECT_FALSE(t.instrument.pollingSuspended());
  EXPECT_TRUE(Requests().empty());
}

TEST_F(MeasureDevice, ABusyDeviceLockGivesTheWarningAndSendsNothing) {
  // Built from flags that are all set, giving 36 nodes. The count checked below shows that a
  // failed AfterConnect() leaves the old tree in place.
  page.tree = BuildModeTree(flags);
  page.selectedMode = 1;
  page.correctionFirstText = "95.0";
  {
    // Holds the lock until the end of the block. Each of the two calls gives up with kLock and
    // shows its own warning, hence two equal messages.
    test::HeldElsewhere busy(t.instrument.deviceLock());
    EXPECT_EQ(AfterConnect(t.instrument, page, flags).kind, Failure::Kind::kLock);
    EXPECT_EQ(page.tree.nodeCount, 36);
    EXPECT_EQ(SetCorrection(t.instrument, page).kind, Failure::Kind::kLock);
  }
  EXPECT_EQ(t.messages.Shown(), (std::vector<std::string>(2, "Warning|No answer from device")));
  EXPECT_TRUE(Requests().empty());
}

}  // namespace
}  // namespace vantrel
