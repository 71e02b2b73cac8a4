// Verdicts against the default limits and bands: at, just below and just above each limit.
#include "quality/verdict.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "measure/mode_tables.h"
#include "quality/quantities.h"

namespace vantrel::quality {
namespace {

// Judges measured results against product limits and checks which quantities each mode yields. The
// mode decides what the two figures of a record mean, the product's name finds its limits, and the
// figures are judged as they are displayed, the worst outcome deciding the verdict. Single limits,
// whole products and complete results are tested in turn, by outcome and by exact wording. The
// last part walks through the modes and holds the quantities against the page's caption table and
// the columns of a results row.
MeasurementRecord Octane(float ron, float mon) {
  MeasurementRecord r;
  r.par1 = ron;
  r.par2 = mon;
  return r;
}

// Also used for the cases of mode 9: JudgeResult is given the mode as an argument of its own.
MeasurementRecord Diesel(float cetane, float freezing) {
  MeasurementRecord r;
  r.mode = 8;
  r.par1 = cetane;
  r.par2 = freezing;
  return r;
}

struct Case {
  const char* product;
  int mode;
  // The record's two figures in order: RON and MON in the octane modes, cetane number and freezing
  // temperature in the diesel ones.
  float first, second;
  Outcome outcome;
  const char* text;
};

TEST(Verdict, DefaultLimitsAtBelowAndAbove) {
  const ProductCatalogue catalogue = DefaultCatalogue();
  // The default diesel products limit only the cetane number, so a freezing temperature of 5.0
  // still passes. Modes 6 and 0x13 yield no quantity to judge, whatever the figures are.
  const Case cases[] = {
      {"AI-92", 0, 92.0f, 83.0f, Outcome::kPass, "pass"},
      {"AI-92", 0, 91.9f, 83.0f, Outcome::kFail, "fail: RON 91.9 < 92.0 (GOST 32513)"},
      {"AI-92", 0, 92.1f, 82.9f, Outcome::kFail, "fail: MON 82.9 < 83.0 (GOST 32513)"},
      {"AI-92", 0, 91.0f, 82.0f, Outcome::kFail,
       "fail: RON 91.0 < 92.0, MON 82.0 < 83.0 (GOST 32513)"},
      // Shown as 92.0, judged as 92.0 (the page and the protocol show this figure).
      {"AI-92", 0, 91.96f, 83.0f, Outcome::kPass, "pass"},
      {"AI-92", 0, 91.94f, 83.0f, Outcome::kFail, "fail: RON 91.9 < 92.0 (GOST 32513)"},
      {"AI-95", 1, 95.0f, 85.0f, Outcome::kPass, "pass"},
      {"AI-95", 4, 94.9f, 85.1f, Outcome::kFail, "fail: RON 94.9 < 95.0 (GOST 32513)"},
      {"AI-98", 2, 98.1f, 88.0f, Outcome::kPass, "pass"},
      {"AI-98", 3, 98.0f, 87.9f, Outcome::kFail, "fail: MON 87.9 < 88.0 (GOST 32513)"},
      {"Euro 95", 0, 95.0f, 85.0f, Outcome::kPass, "pass"},
      {"Euro 95", 0, 94.9f, 85.0f, Outcome::kFail, "fail: RON 94.9 < 95.0 (EN 228)"},
      {"Diesel EN 590", 8, 51.0f, -20.0f, Outcome::kPass, "pass"},
      {"Diesel EN 590", 9, 50.9f, -20.0f, Outcome::kFail, "fail: CN 50.9 < 51.0 (EN 590)"},
      {"Diesel EN 590", 8, 51.1f, 5.0f, Outcome::kPass, "pass"},
      {"No. 2-D", 8, 40.0f, 0.0f, Outcome::kPass, "pass"},
      {"No. 2-D", 8, 39.9f, 0.0f, Outcome::kFail, "fail: CN 39.9 < 40.0 (ASTM D975)"},
      {"No. 2-D", 9, 40.1f, 0.0f, Outcome::kPass, "pass"},
      // Case, blanks and aliases (Cyrillic too).
      {"  ai-92 ", 0, 92.0f, 83.0f, Outcome::kPass, "pass"},
      {"\u0430\u0438-95", 0, 94.0f, 85.0f, Outcome::kFail, "fail: RON 94.0 < 95.0 (GOST 32513)"},
      {"EN590", 8, 50.0f, 0.0f, Outcome::kFail, "fail: CN 50.0 < 51.0 (EN 590)"},
      // Not judged.
      {"Kerosene X", 0, 92.0f, 83.0f, Outcome::kNotJudged,
       "not judged: no specification for \"Kerosene X\""},
      {"...", 0, 92.0f, 83.0f, Outcome::kNotJudged, "not judged: no specification for \"...\""},
      {"", 0, 92.0f, 83.0f, Outcome::kNotJudged, "not judged: no product given"},
      {"AI-92", 8, 92.0f, 83.0f, Outcome::kNotJudged,
       "not judged: the mode measures none of RON, MON"},
      {"AI-92", 6, 92.0f, 83.0f, Outcome::kNotJudged,
       "not judged: the mode measures none of RON, MON"},
      {"EN 590", 0, 60.0f, 60.0f, Outcome::kNotJudged, "not judged: the mode measures none of CN"},
      {"EN 590", 0x13, 60.0f, 60.0f, Outcome::kNotJudged,
       "not judged: the mode measures none of CN"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.product) + " mode " + std::to_string(c.mode) + " " +
                 std::to_string(c.first));
    const MeasurementRecord r =
        c.mode == 8 || c.mode == 9 ? Diesel(c.first, c.second) : Octane(c.first, c.second);
    const Verdict v = JudgeResult(catalogue, c.product, c.mode, r);
    EXPECT_EQ(v.outcome, c.outcome);
    // The whole text is compared, since it tells apart cases with the same outcome: no product
    // given, an unknown product, and a mode that measures none of the limited quantities.
    EXPECT_EQ(v.Text(), c.text);
  }
}

TEST(Verdict, BandsMaximaAndRanges) {
  Limit min;
  min.quantity = Quantity::kRon;
  min.min = 95.0;
  // The band lies on the passing side: 95.0 up to but not including 95.3 is borderline. In doubles
  // 95.3 - 95.0 comes out just under 0.3, so comparing that difference with the band would wrongly
  // call 95.3 borderline.
  min.band = 0.3;
  Limit max;
  max.quantity = Quantity::kFreezing;
  max.max = -15.0;
  // For a maximum the band reaches downwards: -15.0 to -15.9 is borderline, -16.0 passes and -14.9
  // fails.
  max.band = 1.0;
  Limit both;
  both.quantity = Quantity::kCetane;
  both.min = 45.0;
  // With no band there is nothing borderline, and both ends themselves pass.
  both.max = 55.0;
  struct {
    double value;
    // Refers to the limits above instead of copying them, so they must not change before the loop
    // is done.
    const Limit& limit;
    Outcome outcome;
  } cases[] = {
      {94.9, min, Outcome::kFail},        {95.0, min, Outcome::kBorderline},
      {95.2, min, Outcome::kBorderline},  {95.3, min, Outcome::kPass},
      {95.4, min, Outcome::kPass},        {-14.9, max, Outcome::kFail},
      {-15.0, max, Outcome::kBorderline}, {-15.9, max, Outcome::kBorderline},
      {-16.0, max, Outcome::kPass},       {44.9, both, Outcome::kFail},
      {45.0, both, Outcome::kPass},       {55.0, both, Outcome::kPass},
      {55.1, both, Outcome::kFail},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(Judge(c.value, c.limit), c.outcome);
  }

  ProductSpec p;
  p.name = "Winter diesel";
  p.standard = "TS 1";
  // The limits are copied here. The unit given to "max" further down does not reach this product,
  // whose verdict texts show no unit.
  p.limits = {both, max};
  Verdict v = JudgeQuantities(&p, "Winter diesel",
                              {{Quantity::kCetane, 50.0}, {Quantity::kFreezing, -15.5}});
  // Cetane 50.0 passes and -15.5 is 0.5 from its maximum, inside the band of 1.0; the worse of the
  // two decides.
  EXPECT_EQ(v.outcome, Outcome::kBorderline);
  EXPECT_EQ(v.Text(), "borderline: FT -15.5 within 1.0 of -15.0 (TS 1)");
  // A failure outweighs a borderline value.
  v = JudgeQuantities(&p, "Winter diesel",
                      {{Quantity::kCetane, 56.0}, {Quantity::kFreezing, -15.5}});
  // The text names only the failed check; the borderline freezing temperature is left out.
  EXPECT_EQ(v.Text(), "fail: CN 56.0 > 55.0 (TS 1)");
  EXPECT_EQ(LimitText(min), "\u2265 95.0");
  max.unit = "\u00B0C";
  EXPECT_EQ(LimitText(max), "\u2264 -15.0 \u00B0C");
  EXPECT_EQ(LimitText(both), "45.0 \u2013 55.0");
}

TEST(Verdict, AntiKnockIndexAndSecondModelColumns) {
  // AKI is judged like the page shows it: (RON + MON) / 2 in single precision.
  ProductSpec p;
  // No standard is set, so the failure text below ends without the usual brackets.
  p.name = "Regular";
  Limit aki;
  aki.quantity = Quantity::kAki;
  aki.min = 87.0;
  p.limits = {aki};
  ProductCatalogue catalogue({p});
  // (91.0 + 83.0) / 2 = 87.0, exactly the minimum.
  EXPECT_EQ(JudgeResult(catalogue, "regular", 0, Octane(91.0f, 83.0f)).outcome, Outcome::kPass);
  EXPECT_EQ(JudgeResult(catalogue, "regular", 0, Octane(90.9f, 83.0f)).Text(),
            "fail: AKI 86.9 < 87.0");  // 86.95 in single precision lies below and shows 86.9

  ColumnNumbers columns;
  // Only the second model's columns and the index are filled, the index matching its pair: (95.5 +
  // 85.5) / 2 = 90.5. Mode 1 reads this pair and gives three values, while mode 0 looks to the
  // first pair.
  columns[kRon2Column] = 95.5;
  columns[kMon2Column] = 85.5;
  columns[kTypeColumn] = 90.5;
  const auto values = QuantitiesOfColumns(1, columns);
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0].value, 95.5);
  EXPECT_EQ(values[2].quantity, Quantity::kAki);
  EXPECT_TRUE(QuantitiesOfColumns(0, columns).size() == 1);  // only the index: RON1 is empty
  EXPECT_TRUE(QuantitiesOfColumns(12, columns).empty());
}

// What a mode yields is its caption row's: RON, MON and AKI where the page captions the
// octane numbers, cetane number and freezing temperature where it captions the diesel
// figures, nothing elsewhere; from a results row, each quantity comes from the column named
// as its caption.
TEST(Quantities, EachModeYieldsWhatItsCaptionRowShows) {
  std::vector<Quantity> octane = {Quantity::kRon, Quantity::kMon, Quantity::kAki};
  std::vector<Quantity> diesel = {Quantity::kCetane, Quantity::kFreezing};
  ColumnNumbers columns;
  // Each column holds its own number, so a value that comes back tells which column it was taken
  // from.
  for (size_t c = 0; c < columns.size(); ++c) columns[c] = static_cast<double>(c);
  MeasurementRecord r;
  r.par1 = 95.0f;
  r.par2 = 85.0f;
  // Covers modes without a caption row too; these must yield nothing.
  for (int mode = 0; mode < 0x80; ++mode) {
    SCOPED_TRACE(mode);
    const LabelRow* row = RowForMode(kLabelTable, mode);
    // A missing row or caption becomes an empty text, because a std::string must not be built from
    // a null pointer. The fifth caption is read without such a check, but only once the first two
    // have matched.
    const std::string first = row && row->captions[1] ? row->captions[1] : "";
    const std::string second = row && row->captions[2] ? row->captions[2] : "";
    const bool octaneCaptions = first.starts_with("RON") && second.starts_with("MON") &&
                                std::string(row->captions[4]) == "AKI";
    const bool dieselCaptions = first == "Cet." && second == "T\u00B0 Freezing";
    // The modes are spelled out here, so a change to the caption table cannot quietly move the
    // expectation along with it.
    EXPECT_EQ(octaneCaptions, mode <= 4);
    EXPECT_EQ(dieselCaptions, mode == 8 || mode == 9);

    std::vector<Quantity> got;
    for (const QuantityValue& v : QuantitiesOf(mode, r)) got.push_back(v.quantity);
    EXPECT_EQ(got, octaneCaptions ? octane : dieselCaptions ? diesel : std::vector<Quantity>{});

    std::vector<std::string> named;
    std::vector<Quantity> fromColumns;
    for (const QuantityValue& v : QuantitiesOfColumns(mode, columns)) {
      fromColumns.push_back(v.quantity);
      // Turns the value back into a column number and looks up that column's name.
      named.emplace_back(kResultColumns[static_cast<size_t>(v.value)]);
    }
    // The same quantities in the same order, whether taken from a record or from a results row.
    EXPECT_EQ(fromColumns, got);
    // RON and MON columns carry exactly the page's caption, which separates the first model from
    // the second. The index and the diesel figures have column names of their own.
    const std::vector<std::string> expected =
        octaneCaptions   ? std::vector<std::string>{first, second, "Typ/AKI"}
        : dieselCaptions ? std::vector<std::string>{"Cet", "T_Freez"}
                         : std::vector<std::string>{};
    EXPECT_EQ(named, expected);
  }
}

TEST(Verdict, OutcomeWords) {
  EXPECT_EQ(OutcomeOfWord("fail"), Outcome::kFail);
  EXPECT_EQ(OutcomeOfWord("PASS"), Outcome::kPass);
  EXPECT_EQ(OutcomeOfWord("Borderline"), Outcome::kBorderline);
  EXPECT_EQ(OutcomeOfWord("not-judged"), Outcome::kNotJudged);
  EXPECT_EQ(OutcomeOfWord("not judged"), Outcome::kNotJudged);
  // The whole word has to match: a known word at the start is not enough, and an empty text gives
  // no outcome rather than a default one.
  EXPECT_FALSE(OutcomeOfWord("failed"));
  EXPECT_FALSE(OutcomeOfWord(""));
}

}  // namespace
}  // namespace vantrel::quality
