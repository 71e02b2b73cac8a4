// What a recorded result learns of its instrument.
#include "history/recording.h"

#include <gtest/gtest.h>

#include "device/instrument.h"
#include "fake_instrument.h"
#include "stand_ins.h"

namespace vantrel::history {
namespace {

TEST(InstrumentIdentity, RefusedOrUnansweredStringsStayEmpty) {
  test::FakeInstrument device;
  test::FixedClock clock;
  test::RecordingPauser pauser;
  test::RecordingSink sink;
  Instrument instrument{pauser, clock, sink};
  ASSERT_TRUE(instrument.OpenPort(device.SlavePath()));

  device.SetIdentity("H:Rivelgon 0417");
  InstrumentIdentity id = AskInstrumentIdentity(instrument);
  EXPECT_EQ(id.identification, "H:Rivelgon 0417");
  EXPECT_EQ(id.programVersion, "app 2");

  // A refusal carries no string: its bytes are not taken for one.
  device.RefuseInfoString(2);
  id = AskInstrumentIdentity(instrument);
  EXPECT_EQ(id.identification, "H:Rivelgon 0417");
  EXPECT_EQ(id.programVersion, "");
  device.RefuseInfoString(1);
  id = AskInstrumentIdentity(instrument);
  EXPECT_EQ(id.identification, "");
  EXPECT_EQ(id.serial, "");

  device.SetSilent(true);
  id = AskInstrumentIdentity(instrument);
  EXPECT_EQ(id.identification, "");
  EXPECT_EQ(id.programVersion, "");
  instrument.DropPort();
}

}  // namespace
}  // namespace vantrel::history
