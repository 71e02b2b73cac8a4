/*
 * Keeps track of the last result's origin and decides from it whether that result may be recorded.
 * NoteNewResult stamps the connection and time and clears the recorded mark; WhyNotRecordable
 * later compares these with the present connection and the selected mode.
 */
#include "measure/measurement_page_state.h"

namespace vantrel {

MeasurementPageState::MeasurementPageState() {
  // As the page starts: its fixed captions, then those of mode 0.
  labels.pairs[kFirstField].caption = "RON1";
  labels.pairs[kSecondField].caption = "MON1";
  labels.pairs[kFourthField].caption = "Type";
  ApplyModeLabels(selectedMode, selectedMode, labels);
  correctionAllowed = CorrectionOffered(selectedMode);
}

// Does not touch current: the decoded record has to be put there separately.
void NoteNewResult(Readout& readout, int connection, std::string pcTime) {
  readout.hasResult = true;
  readout.resultConnection = connection;
  readout.resultRecorded = false;
  readout.resultTime = std::move(pcTime);
}

// Compares the whole code, variant bits included, so a result of mode 0x26 does not count for
// 0x46.
bool ResultIsOfMode(const Readout& readout, int mode) {
  return readout.hasResult && readout.current.mode == mode;
}

// Only the texts go; current and hasResult stay.
void ClearValues(Readout& readout) {
  for (std::string& t : readout.displayTexts) t.clear();
}

// The order decides which reason is given: kAlreadyRecorded comes last, so its question is asked
// only when nothing else stands in the way.
RecordRefusal WhyNotRecordable(const MeasurementPageState& page, int connection) {
  if (!page.hasResult) return RecordRefusal::kNoResult;
  if (page.resultConnection != connection) return RecordRefusal::kStale;
  if (!ResultIsOfMode(page, page.selectedMode)) return RecordRefusal::kOtherMode;
  if (page.resultRecorded) return RecordRefusal::kAlreadyRecorded;
  return RecordRefusal::kNone;
}

const char* RecordRefusalText(RecordRefusal refusal) {
  switch (refusal) {
    case RecordRefusal::kNone:
      return "";
    case RecordRefusal::kNoResult:
      return "Nothing recorded: no result has come from the instrument yet.";
    case RecordRefusal::kOtherMode:
      return "Nothing recorded: the last result was measured in another mode. Wait for a result "
             "of the selected mode.";
    case RecordRefusal::kStale:
      return "Nothing recorded: the last result came before the instrument was lost. Wait for "
             "a new result.";
    case RecordRefusal::kAlreadyRecorded:
      return "This result has been recorded already. Record it once more?";
  }
  // Reached only for a value outside the enumerators, as each case returns.
  return "";
}

}  // namespace vantrel
