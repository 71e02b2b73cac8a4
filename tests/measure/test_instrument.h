#pragma once
// An Instrument on the shared stand-ins.

#include "device/instrument.h"
#include "failure_check.h"
#include "stand_ins.h"

namespace vantrel::test {

// An Instrument with stand-ins and no port until one is opened.
struct TestInstrument {
  FixedClock clock;
  RecordingPauser pauser;
  RecordingSink messages;
  Instrument instrument{pauser, clock, messages};
};

}  // namespace vantrel::test
