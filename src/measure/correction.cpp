/*
 * Turns the two edit texts into target values and differences, and reads or writes those
 * differences as one row of the instrument's table. The texts are the source: a step or Set parses
 * them anew, and target minus last result gives each difference. ToggleCorrection switches the on
 * flag, the controls flag and the polling suspension together and loads the row through
 * ReadCorrection; LeaveCorrection undoes all three. The public operations that use the instrument
 * check attached first, then hold the device lock until they return, while StepCorrection works on
 * the page alone.
 */
#include "measure/correction.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/hex.h"
#include "base/printf_text.h"
#include "device/instrument.h"
#include "measure/measurement_page_state.h"
#include "tables/catalogue.h"

namespace vantrel {

// Lenient reading: parsing stops at the first character that cannot continue the number, so
// "72.9x" gives 72.9 and "72,9" gives 72.
float ParseCorrectionText(std::string_view text) {
  size_t p = 0;
  while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
  if (p < text.size() && text[p] == '+') ++p;  // from_chars takes '-' only
  double value = 0;
  // The longest number at the start counts, in the "C" notation whatever the locale.
  const auto [end, ec] = std::from_chars(text.data() + p, text.data() + text.size(), value);
  (void)end;
  // from_chars accepts "inf" and "nan" without an error, so the finiteness test is what turns
  // those into 0.
  if (ec != std::errc() || !std::isfinite(value)) return 0;
  return static_cast<float>(value);
}

std::optional<float> ParseCorrectionInput(std::string_view text) {
  size_t b = 0;
  size_t e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  // A copy, because the loop below rewrites a comma as a point and a string_view is read-only.
  std::string s(text.substr(b, e - b));
  if (!s.empty() && s[0] == '+') s.erase(0, 1);
  // Digits, at most one decimal separator, a sign only in front: no exponents, no words.
  int digits = 0;
  int separators = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    char& ch = s[i];
    if (ch >= '0' && ch <= '9') {
      ++digits;
    } else if (ch == '.' || ch == ',') {
      ch = '.';
      ++separators;
    } else if (!(ch == '-' && i == 0)) {
      return std::nullopt;
    }
  }
  // A lone "-" or "." has no digit. "1,234.5" fails on its two separators, but "1,234" passes as
  // 1.234: a comma never groups thousands.
  if (digits == 0 || separators > 1) return std::nullopt;
  double value = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  const float single = static_cast<float>(value);
  // A 1 followed by 39 zeros is finite as a double but beyond the range of a float, hence the
  // second test.
  if (!std::isfinite(single)) return std::nullopt;
  return single;
}

// Names only the first edit when both are bad. SetCorrection makes no such check and reads "abc"
// as 0, so ask here before calling it if bad text is to stop the write.
std::optional<std::string> CorrectionInputProblem(const MeasurementPageState& page) {
  const char* which = nullptr;
  if (!ParseCorrectionInput(page.correctionFirstText))
    which = "first";
  else if (!ParseCorrectionInput(page.correctionSecondText))
    which = "second";
  if (!which) return std::nullopt;
  return std::string("The ") + which +
         " correction value is not a number. Type a decimal number such as 72.9 or 72,9; "
         "nothing was changed.";
}

std::string FormatCorrectionValue(float value) {
  return PrintfText("%0.1f", static_cast<double>(value));
}

namespace {

// A decimal comma counts as the point; other text reads as the older rule reads it.
float ReadEdit(const std::string& text) {
  // "72,9" passes the strict rule as 72.9; "72.9x" fails it and falls back to 72.9, and "abc"
  // falls back to 0.
  return ParseCorrectionInput(text).value_or(ParseCorrectionText(text));
}

void ReadEdits(MeasurementPageState& page) {
  page.targetFirst = ReadEdit(page.correctionFirstText);
  page.targetSecond = ReadEdit(page.correctionSecondText);
}

// Uses the targets as they stand, so callers run ReadEdits first. A target of 72.9 against a par1
// of 72.5 gives a difference of 0.4.
void RecomputeDeltas(MeasurementPageState& page) {
  page.deltaFirst = page.targetFirst - page.current.par1;
  page.deltaSecond = page.targetSecond - page.current.par2;
}

// Takes no lock itself: the caller must hold it. The differences are parameters, not read from the
// page, so that ResetCorrection can send zeros while the page still shows the old ones.
Failure WriteCorrectionRow(Instrument& instrument, const MeasurementPageState& page, float first,
                           float second) {
  const Reply reply =
      instrument.StoreRowValues(kCorrectionTable, BaseMode(page.selectedMode), SingleBits(0.0f),
                                SingleBits(first), SingleBits(second));
  // An answer whose first byte reads as "no reply" counts as none; a refusal is an answer, but
  // the row was not written.
  if (reply.answered && reply.refused) return FailureOf(reply);
  if (reply.answered && reply.bytes[0] != kNoReply) return {};
  return Failure::Of(Failure::Kind::kNoAnswer, "no answer");
}

}  // namespace

std::optional<CorrectionDeltas> DecodeCorrectionRow(std::string_view rowText) {
  constexpr size_t kRowBytes = kCorrectionRowBytes;
  // Two hexadecimal digits make a byte. Longer text is accepted, and what follows the first row's
  // worth is neither checked nor decoded.
  if (rowText.size() < 2 * kRowBytes) return std::nullopt;
  for (size_t i = 0; i < 2 * kRowBytes; ++i)
    if (HexToNibble(rowText[i]) == kInvalidNibble) return std::nullopt;
  const std::vector<uint8_t> bytes = DecodeRowText(rowText, kRowBytes);
  // The single at byte 0 is skipped; WriteCorrectionRow stores 0.0 there.
  return CorrectionDeltas{ReadSingle(bytes, 4), ReadSingle(bytes, 8)};
}

Failure ReadCorrection(Instrument& instrument, MeasurementPageState& page) {
  if (!page.attached) return NotAttachedFailure();
  DeviceLockHold hold(instrument, instrument.messages());
  if (!hold) return DeviceLockFailure();
  // A refused row carries no row text; a short one no whole singles.
  const Reply reply = instrument.RowOf(kCorrectionTable, page.selectedMode);
  if (!reply.ok()) return FailureOf(reply);
  const std::optional<CorrectionDeltas> deltas = DecodeCorrectionRow(reply.text);
  if (!deltas)
    return Failure::Of(Failure::Kind::kRefused, "the correction row holds no whole values");
  // The page is written only from here on, after the last failure return. The differences are the
  // instrument's stored ones, not target minus result, which would be zero here as the targets
  // equal the result.
  page.deltaFirst = deltas->first;
  page.deltaSecond = deltas->second;
  page.targetFirst = page.current.par1;
  page.targetSecond = page.current.par2;
  page.correctionFirstText = FormatCorrectionValue(page.targetFirst);
  page.correctionSecondText = FormatCorrectionValue(page.targetSecond);
  return {};
}

void StepCorrection(MeasurementPageState& page, CorrectionStep step) {
  // Takes in what was typed since the last step, so the step starts from the text on show and not
  // from an older target.
  ReadEdits(page);
  auto stepBy = [](float& target, double by) { target = static_cast<float>(target + by); };
  // Each value moves by its own 1/500: 72.9 goes up by 0.1458 to 73.0458 and shows as 73.0, from
  // which the next step starts.
  auto share = [](float& target, int sign) {
    target = static_cast<float>(target + sign * (target / 500.0));
  };
  switch (step) {
    case CorrectionStep::kFirstDown:
      stepBy(page.targetFirst, -0.1);
      break;
    case CorrectionStep::kFirstUp:
      stepBy(page.targetFirst, 0.1);
      break;
    case CorrectionStep::kSecondDown:
      stepBy(page.targetSecond, -0.1);
      break;
    case CorrectionStep::kSecondUp:
      stepBy(page.targetSecond, 0.1);
      break;
    case CorrectionStep::kBothDown:
      share(page.targetFirst, -1);
      share(page.targetSecond, -1);
      break;
    case CorrectionStep::kBothUp:
      share(page.targetFirst, 1);
      share(page.targetSecond, 1);
      break;
  }
  // An edit the step does not touch keeps its text as typed, "72,95" for instance, instead of
  // being rewritten with one decimal.
  const bool first = step != CorrectionStep::kSecondDown && step != CorrectionStep::kSecondUp;
  const bool second = step != CorrectionStep::kFirstDown && step != CorrectionStep::kFirstUp;
  if (first) page.correctionFirstText = FormatCorrectionValue(page.targetFirst);
  if (second) page.correctionSecondText = FormatCorrectionValue(page.targetSecond);
  RecomputeDeltas(page);
}

// The edits are read only once the lock is held, so without it the targets and differences stay
// unchanged.
Failure SetCorrection(Instrument& instrument, MeasurementPageState& page) {
  if (!page.attached) return NotAttachedFailure();
  DeviceLockHold hold(instrument, instrument.messages());
  if (!hold) return DeviceLockFailure();
  ReadEdits(page);
  RecomputeDeltas(page);
  return WriteCorrectionRow(instrument, page, page.deltaFirst, page.deltaSecond);
}

Failure ResetCorrection(Instrument& instrument, MeasurementPageState& page) {
  if (!page.attached) return NotAttachedFailure();
  DeviceLockHold hold(instrument, instrument.messages());
  if (!hold) return DeviceLockFailure();
  // The page changes only once the instrument has taken the row of zeros: until then it
  // holds the differences the page shows.
  Failure written = WriteCorrectionRow(instrument, page, 0.0f, 0.0f);
  if (written.failed()) return written;
  // Taking the difference off the target gives the uncorrected value: 72.9 with a difference of
  // 0.4 shows 72.5. This must come before the differences are zeroed below. Text typed since the
  // last step or Set is not read.
  const float first = page.targetFirst - page.deltaFirst;
  const float second = page.targetSecond - page.deltaSecond;
  page.correctionFirstText = FormatCorrectionValue(first);
  page.correctionSecondText = FormatCorrectionValue(second);
  page.targetFirst = first;
  page.deltaFirst = 0;
  page.deltaSecond = 0;
  return {};
}

// Unchecking skips the mode test, so correction can be switched off in any mode; the edits then
// keep their texts.
Failure ToggleCorrection(Instrument& instrument, MeasurementPageState& page, bool checked) {
  if (!page.attached) return NotAttachedFailure();
  // Only the modes that offer correction have a row of their own in the correction table.
  if (checked && !page.correctionAllowed)
    return Failure::Of(Failure::Kind::kRefused, "the selected mode has no correction");
  DeviceLockHold hold(instrument, instrument.messages());
  if (!hold) return DeviceLockFailure();
  page.correctionOn = checked;
  page.correctionControlsEnabled = checked;
  instrument.setPollingSuspended(checked);
  if (!checked) return {};
  // ReadCorrection takes the device lock again while this hold is alive, so the lock must admit a
  // nested hold.
  Failure read = ReadCorrection(instrument, page);
  if (!read.failed()) return {};
  // Without the selected mode's row there is nothing to correct against: correction mode
  // stays off and the edits show nothing rather than another mode's values.
  page.correctionOn = false;
  page.correctionControlsEnabled = false;
  page.correctionFirstText.clear();
  page.correctionSecondText.clear();
  instrument.setPollingSuspended(false);
  return read;
}

// Without the lock both flags and the polling suspension stay as they were, so they keep agreeing
// with each other.
void LeaveCorrection(Instrument& instrument, MeasurementPageState& page) {
  if (!page.attached || !page.correctionOn) return;
  DeviceLockHold hold(instrument, instrument.messages());
  if (!hold) return;
  page.correctionOn = false;
  page.correctionControlsEnabled = false;
  instrument.setPollingSuspended(false);
}

}  // namespace vantrel
