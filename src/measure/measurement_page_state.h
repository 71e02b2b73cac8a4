#pragma once
// What the measurement page shows and works with, as plain data. The desktop page binds its
// widgets to it; the operations of modes.h, readout.h and correction.h change it.

#include <string>

#include "measure/modes.h"
#include "measure/readout.h"

namespace vantrel {

struct MeasurementPageState {
  MeasurementPageState();

  // Set once the main program has handed the page its instrument (an instrument was found);
  // before that the device operations do nothing and report failure.
  bool attached = false;

  int selectedMode = 0;          // the mode chosen on the page, "Octane" until changed
  MeasurementRecord current;     // the last decoded result
  std::string manufacturerName;  // oil manufacturer of the last mode-14 result
  DisplayTexts displayTexts;     // the five value fields' texts
  std::string temperatureText;   // the live sample temperature
  ModeLabels labels;             // captions and visibility of the value fields
  ModeTree tree;

  // Correction.
  bool correctionAllowed = true;           // "CORRECTION" enabled
  bool correctionOn = false;               // "CORRECTION" checked
  bool correctionControlsEnabled = false;  // the edits, step buttons, "Set" and "Reset"
  std::string correctionFirstText = "0";   // the two edits
  std::string correctionSecondText = "0";
  float targetFirst = 0;
  float targetSecond = 0;
  float deltaFirst = 0;
  float deltaSecond = 0;
};

}  // namespace vantrel
