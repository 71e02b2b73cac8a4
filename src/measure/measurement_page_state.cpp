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

}  // namespace vantrel
