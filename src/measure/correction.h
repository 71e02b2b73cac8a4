#pragma once
// Correction of the two main values of a result against reference values: the operator edits
// the values the instrument should have shown, and the differences go to the instrument's
// correction table (one row per base mode: 0.0, then the two differences, as singles).

#include <optional>
#include <string>
#include <string_view>

#include "base/failure.h"

namespace vantrel {

class Instrument;
struct MeasurementPageState;

// The differences a correction row holds (its singles at bytes 4 and 8).
struct CorrectionDeltas {
  float first = 0;   // RON or cetane number
  float second = 0;  // MON or freezing temperature
  bool NonZero() const { return first != 0.0f || second != 0.0f; }
  bool operator==(const CorrectionDeltas&) const = default;
};
// A correction row's text as the instrument returns it; nothing when it is shorter than a whole
// row or not hexadecimal throughout.
std::optional<CorrectionDeltas> DecodeCorrectionRow(std::string_view rowText);

// The step buttons: 0.1 on one value, or x/500 on both (x being each value itself).
enum class CorrectionStep { kFirstDown, kFirstUp, kSecondDown, kSecondUp, kBothDown, kBothUp };

// An edit's text as a decimal number; text that is not a number reads as 0.
float ParseCorrectionText(std::string_view text);
// What the operator may type into a correction edit: a decimal number with a point or a
// comma, an optional sign and blanks around it. Anything else is no number.
std::optional<float> ParseCorrectionInput(std::string_view text);
// Both edits hold numbers; otherwise the message that says which does not.
std::optional<std::string> CorrectionInputProblem(const MeasurementPageState& page);
// "%0.1f".
std::string FormatCorrectionValue(float value);

// Entering correction mode: reads this mode's correction row and fills the edits with the last
// result's two values. A failure when there is no instrument yet, the lock could not be had or
// the row could not be read (the edits are then left as they were).
Failure ReadCorrection(Instrument& instrument, MeasurementPageState& page);
// Changes one or both targets; nothing is sent.
void StepCorrection(MeasurementPageState& page, CorrectionStep step);
// "Set": writes the differences between the edits and the last result. No failure when the
// instrument answered.
Failure SetCorrection(Instrument& instrument, MeasurementPageState& page);
// "Reset": writes a row of zeros and then shows the uncorrected values again. No failure when
// answered; when not, the page stays as it was (the instrument keeps its differences).
Failure ResetCorrection(Instrument& instrument, MeasurementPageState& page);

// "CORRECTION" checked or unchecked: enables the correction controls, suspends polling and
// reads the row, or the reverse. Nothing happens without an instrument or the lock, and
// correction mode is not entered in a mode that does not offer it, nor when the instrument
// does not send the mode's row (the edits are then empty); the failure says which.
Failure ToggleCorrection(Instrument& instrument, MeasurementPageState& page, bool checked);
// Ends correction mode if it is on (every mode change does this).
void LeaveCorrection(Instrument& instrument, MeasurementPageState& page);

}  // namespace vantrel
