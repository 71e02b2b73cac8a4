#pragma once
// What the measurement page shows and works with, as plain data in three parts: the mode
// selection, the readout of the last result, and correction. The desktop page binds its
// widgets to it; the operations of modes.h, readout.h and correction.h change it.

#include <string>

#include "measure/modes.h"
#include "measure/readout.h"

namespace vantrel {

// The chosen mode, the captions it gives the value fields, and the tree to choose from.
struct ModeSelection {
  int selectedMode = 0;  // the mode chosen on the page, "Octane" until changed
  ModeLabels labels;     // captions and visibility of the value fields
  ModeTree tree;
};

// The last result and what the page knows about where it came from.
struct Readout {
  MeasurementRecord current;     // the last decoded result
  std::string manufacturerName;  // oil manufacturer of the last mode-14 result
  DisplayTexts displayTexts;     // the five value fields' texts
  std::string temperatureText;   // the live sample temperature

  // Whether current holds a result received since the page started, the connection it
  // came on (the main window counts them), and whether "Add and Save" has recorded it.
  bool hasResult = false;
  int resultConnection = 0;
  bool resultRecorded = false;
  std::string resultTime;  // PC time of its arrival, "%H:%M:%S"
};

struct CorrectionState {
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

struct MeasurementPageState : ModeSelection, Readout, CorrectionState {
  MeasurementPageState();

  // Set once the main program has handed the page its instrument (an instrument was found);
  // before that the device operations do nothing and report failure.
  bool attached = false;
};

// A new result arrived on the given connection at the given PC time ("%H:%M:%S").
void NoteNewResult(Readout& readout, int connection, std::string pcTime);
// Whether the result in readout was measured in mode (the record carries its mode code).
bool ResultIsOfMode(const Readout& readout, int mode);
// After a mode change: the value fields are emptied until a result of the new mode comes.
void ClearValues(Readout& readout);

// Why "Add and Save" would record nothing, or kNone.
enum class RecordRefusal { kNone, kNoResult, kOtherMode, kStale, kAlreadyRecorded };
RecordRefusal WhyNotRecordable(const MeasurementPageState& page, int connection);
// What the operator is told for a refusal (kAlreadyRecorded is a question).
const char* RecordRefusalText(RecordRefusal refusal);

}  // namespace vantrel
