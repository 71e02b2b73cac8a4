/*
 * Checks how correction values are read and stepped, without an instrument or a window. The first
 * tests feed text and hex rows to the parsers: one falls back to zero, the others return an empty
 * optional for bad input. The rest fill a MeasurementPageState by hand, call one function on it
 * and look at the answer or at the fields it changed. In the step tests the data runs from the
 * edit text to an unrounded target, and from there to the rounded text and the delta.
 */
#include "measure/correction.h"

#include <gtest/gtest.h>

#include "measure/measurement_page_state.h"

namespace vantrel {
namespace {

// The number at the start counts and what follows it is dropped, so " 12.5x" is 12.5. An exponent
// is accepted, but "inf" and "nan" give 0 although strtof would read them.
TEST(ParseCorrectionText, DecimalNumbersAndZeroForTheRest) {
  const struct {
    const char* text;
    float value;
  } cases[] = {{"95.0", 95.0f}, {" 12.5x", 12.5f}, {"-3", -3.0f}, {"+4.25", 4.25f}, {"1e2", 100.0f},
               {"abc", 0.0f},   {"", 0.0f},        {"-", 0.0f},   {"inf", 0.0f},    {"nan", 0.0f}};
  for (const auto& c : cases)
    EXPECT_EQ(ParseCorrectionText(c.text), c.value) << '"' << c.text << '"';
}

// A correction row: 0.0, then the two differences, as little-endian singles in upper-case hex.
TEST(DecodeCorrectionRow, TwoSinglesOrNothing) {
  // Each single takes 8 hex digits, lowest byte first: 0000003F is the bit pattern 0x3F000000,
  // which is 0.5, and 000080BE is 0xBE800000, which is -0.25. The result holds the second and
  // third singles; the leading zero is not part of it.
  const std::string row =
      "00000000"
      "0000003F"
      "000080BE";  // 0, 0.5, -0.25
  const auto deltas = DecodeCorrectionRow(row);
  ASSERT_TRUE(deltas);
  EXPECT_EQ(*deltas, (CorrectionDeltas{0.5f, -0.25f}));
  EXPECT_TRUE(DecodeCorrectionRow(row + "FFFF"));  // what follows the row is not looked at
  // In order: one digit short of the 24 needed, a lower-case digit, a blank in place of the last
  // digit, and no text.
  for (const std::string& bad : {row.substr(0, 23),
                                 std::string("00000000"
                                             "0000003f"
                                             "000080BE"),
                                 std::string("00000000"
                                             "0000003F"
                                             "000080B "),
                                 std::string()})
    EXPECT_FALSE(DecodeCorrectionRow(bad)) << '"' << bad << '"';
  // A row of zeros is still a valid row: it decodes, and NonZero() tells it from one that holds a
  // correction.
  EXPECT_FALSE(DecodeCorrectionRow("000000000000000000000000")->NonZero());
}

// What an operator may type: a point or a comma, a sign, blanks; nothing else is a number.
TEST(ParseCorrectionInput, DecimalPointOrCommaAndNothingElse) {
  // Unlike ParseCorrectionText, the whole text must be a number, so "12.5x" and "1e2" are refused
  // here. The 40 nines have a valid form but exceed the largest float, about 3.4e38, and are
  // refused for their range.
  const struct {
    const char* text;
    std::optional<float> value;
  } cases[] = {{"72.9", 72.9f},
               {"72,9", 72.9f},
               {" -3 ", -3.0f},
               {"+4,25", 4.25f},
               {".5", 0.5f},
               {"7.", 7.0f},
               {"abc", std::nullopt},
               {"", std::nullopt},
               {"-", std::nullopt},
               {"1e2", std::nullopt},
               {"12.5x", std::nullopt},
               {"1.2.3", std::nullopt},
               {"1,2.3", std::nullopt},
               {"--1", std::nullopt},
               {"inf", std::nullopt},
               {"nan", std::nullopt},
               {"1-", std::nullopt},
               {"1e39", std::nullopt},
               {"9999999999999999999999999999999999999999", std::nullopt}};
  for (const auto& c : cases)
    EXPECT_EQ(ParseCorrectionInput(c.text), c.value) << '"' << c.text << '"';
}

TEST(CorrectionInputProblem, NamesTheEditThatIsNoNumber) {
  MeasurementPageState page;
  page.correctionFirstText = "95,0";
  page.correctionSecondText = "84.5";
  EXPECT_EQ(CorrectionInputProblem(page), std::nullopt);
  page.correctionSecondText = "abc";
  // The ASSERT stops the test before the next line would dereference an empty optional.
  ASSERT_TRUE(CorrectionInputProblem(page));
  EXPECT_NE(CorrectionInputProblem(page)->find("second"), std::string::npos);
}

// A comma reads as the decimal point in the steps too.
TEST(StepCorrection, TakesADecimalComma) {
  MeasurementPageState page;
  page.correctionFirstText = "72,9";
  page.correctionSecondText = "80";
  // 72.9 + 0.1 = 73.0, and the edit is written back with a point whatever separator was typed.
  StepCorrection(page, CorrectionStep::kFirstUp);
  EXPECT_EQ(page.correctionFirstText, "73.0");
}

// "Add and Save" records a result of the selected mode from the current connection, once.
TEST(WhyNotRecordable, OnlyALiveResultOfTheSelectedModeOnce) {
  MeasurementPageState page;
  page.selectedMode = 8;
  EXPECT_EQ(WhyNotRecordable(page, 1), RecordRefusal::kNoResult);
  page.current.mode = 0;
  // The result is noted for connection 1. The checks below pass 1 or 2 as the current connection,
  // so 2 makes the same result stale.
  NoteNewResult(page, 1, "10:00:00");
  EXPECT_EQ(WhyNotRecordable(page, 1), RecordRefusal::kOtherMode);
  page.current.mode = 8;
  EXPECT_EQ(WhyNotRecordable(page, 1), RecordRefusal::kNone);
  EXPECT_EQ(WhyNotRecordable(page, 2), RecordRefusal::kStale);
  page.resultRecorded = true;
  EXPECT_EQ(WhyNotRecordable(page, 1), RecordRefusal::kAlreadyRecorded);
  // A newer result clears the recorded mark, which makes the page recordable again.
  NoteNewResult(page, 1, "10:00:01");
  EXPECT_EQ(WhyNotRecordable(page, 1), RecordRefusal::kNone);
}

// One step: the texts of both edits before it and the texts expected after it.
struct StepCase {
  CorrectionStep step;
  const char* first;
  const char* second;
  const char* firstAfter;
  const char* secondAfter;
};

TEST(StepCorrection, ChangesTheChosenEditsAndTheDeltas) {
  // The two kinds of step differ in size: kBothUp and kBothDown move each value by 1/500 of itself
  // (90 - 0.18 = 89.82, shown as 89.8), while a step of one edit moves it by a fixed 0.1, also
  // below zero. Text that is no number counts as 0, so "abc" steps down to -0.1.
  const StepCase cases[] = {
      {CorrectionStep::kBothUp, "90.0", "80.0", "90.2", "80.2"},  // +x/500: 90.18 and 80.16
      {CorrectionStep::kBothDown, "90.0", "80.0", "89.8", "79.8"},
      {CorrectionStep::kFirstUp, "90.0", "80.04", "90.1",
       "80.04"},  // the other edit keeps its text
      {CorrectionStep::kFirstDown, "abc", "80.0", "-0.1", "80.0"},
      {CorrectionStep::kSecondUp, "90.04", "80.0", "90.04", "80.1"},
      {CorrectionStep::kSecondDown, "90.0", "-25.0", "90.0", "-25.1"},
  };
  for (const StepCase& c : cases) {
    MeasurementPageState page;
    // The measured values differ from the edits, so a delta taken from the wrong one shows: 90.0
    // stepped up gives the target 90.18 and the delta 1.18 against 89.0.
    page.current.par1 = 89.0f;
    page.current.par2 = 81.0f;
    page.correctionFirstText = c.first;
    page.correctionSecondText = c.second;
    StepCorrection(page, c.step);
    EXPECT_EQ(page.correctionFirstText, c.firstAfter) << c.first;
    EXPECT_EQ(page.correctionSecondText, c.secondAfter) << c.second;
    // The deltas follow the targets, which keep their unrounded values.
    EXPECT_EQ(page.deltaFirst, page.targetFirst - 89.0f);
    // Both deltas are checked in each case, so a step of one edit has to leave the other side's
    // target and delta consistent too.
    EXPECT_EQ(page.deltaSecond, page.targetSecond - 81.0f);
  }
}

// Rounding enters with the second step: it reads 90.2 from the edit and reaches 90.3, where going
// on from the unrounded target would give 90.28.
TEST(StepCorrection, TargetIsUnroundedUntilTheNextStepReadsTheEdit) {
  MeasurementPageState page;
  page.current.par1 = 90.0f;
  page.correctionFirstText = "90.0";
  StepCorrection(page, CorrectionStep::kBothUp);
  EXPECT_FLOAT_EQ(page.targetFirst, 90.18f);
  StepCorrection(page, CorrectionStep::kFirstUp);  // from the edit's 90.2
  EXPECT_FLOAT_EQ(page.targetFirst, 90.3f);
}

}  // namespace
}  // namespace vantrel
