// Repeat statistics against hand-computed figures.
#include <gtest/gtest.h>

#include <cmath>

#include "quality/sample_id.h"
#include "quality/sample_stats.h"

namespace vantrel::quality {
namespace {

TEST(SampleStats, MeanDeviationAndRangeByHand) {
  // RON 95.1, 95.5, 95.3: mean 95.3, squares 0.04 + 0.04 + 0 = 0.08, s = sqrt(0.04) = 0.2,
  // range 0.4. MON 85.0 only once: no deviation.
  const std::vector<std::vector<QuantityValue>> results = {
      {{Quantity::kRon, 95.1}, {Quantity::kMon, 85.0}},
      {{Quantity::kRon, 95.5}},
      {{Quantity::kRon, 95.3}},
  };
  ProductSpec p;
  p.name = "AI-95";
  Limit ron;
  ron.quantity = Quantity::kRon;
  ron.min = 95.0;
  ron.repeatability = 0.3;
  p.limits = {ron};
  const SampleStats stats = ComputeSampleStats(results, &p);
  ASSERT_EQ(stats.quantities.size(), 2u);
  const QuantityStats* r = stats.Of(Quantity::kRon);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->n, 3);
  EXPECT_NEAR(r->mean, 95.3, 1e-12);
  ASSERT_TRUE(r->standardDeviation);
  EXPECT_NEAR(*r->standardDeviation, 0.2, 1e-12);
  EXPECT_NEAR(r->range(), 0.4, 1e-12);
  EXPECT_TRUE(r->repeatabilityExceeded);  // 0.4 > 0.3
  const QuantityStats* m = stats.Of(Quantity::kMon);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->n, 1);
  EXPECT_FALSE(m->standardDeviation);
  EXPECT_EQ(m->range(), 0);
  EXPECT_FALSE(m->repeatabilityExceeded);
  EXPECT_FALSE(stats.Of(Quantity::kCetane));

  // The sample is judged by its means.
  EXPECT_EQ(JudgeSample(stats, &p, "AI-95").Text(), "pass");
}

TEST(SampleStats, RepeatabilityAtItsLimitIsNotFlagged) {
  // 51.2 - 50.5 = 0.7 (0.70000000000000284 in doubles): shown as 0.7, equal to the limit.
  ProductSpec p;
  p.name = "D";
  Limit cn;
  cn.quantity = Quantity::kCetane;
  cn.min = 51.0;
  cn.repeatability = 0.7;
  p.limits = {cn};
  const SampleStats stats =
      ComputeSampleStats({{{Quantity::kCetane, 50.5}}, {{Quantity::kCetane, 51.2}}}, &p);
  const QuantityStats* s = stats.Of(Quantity::kCetane);
  ASSERT_TRUE(s);
  EXPECT_FALSE(s->repeatabilityExceeded);
  // s = |51.2 - 50.5| / sqrt(2) for two values.
  EXPECT_NEAR(*s->standardDeviation, 0.7 / std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(s->mean, 50.85, 1e-12);
  // The mean shows as 50.9 (50.85 lies just below in doubles and prints as 50.8 or 50.9):
  // either way it is judged as shown, never from a hidden digit.
  const Verdict v = JudgeSample(stats, &p, "d");
  EXPECT_EQ(v.outcome, Outcome::kFail);
  EXPECT_EQ(v.checks.at(0).value, RoundedAsShown(Quantity::kCetane, s->mean));
}

TEST(SampleStats, ManyEqualValuesGiveZeroDeviation) {
  std::vector<std::vector<QuantityValue>> results(1000, {{Quantity::kMon, 85.1}});
  const SampleStats stats = ComputeSampleStats(results, nullptr);
  const QuantityStats* s = stats.Of(Quantity::kMon);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->n, 1000);
  EXPECT_NEAR(s->mean, 85.1, 1e-9);
  EXPECT_NEAR(*s->standardDeviation, 0.0, 1e-9);
  EXPECT_FALSE(s->repeatability);
}

TEST(SampleId, DayAndRunningNumber) {
  std::tm day{};
  day.tm_year = 2026 - 1900, day.tm_mon = 11, day.tm_mday = 18;
  EXPECT_EQ(SuggestSampleId(day, {}), "20261218-001");
  EXPECT_EQ(SuggestSampleId(day, {"20261218-001", "20261218-007", "20261218-003"}), "20261218-008");
  // Other days, hand-typed ids and a number of its own length do not get in the way.
  EXPECT_EQ(
      SuggestSampleId(day, {"20261217-045", "20261218-", "20261218-x1", "Tank 3", "20261218-0999"}),
      "20261218-1000");
  EXPECT_EQ(SuggestSampleId(day, {"20261218-99999999999999"}), "20261218-001");
}

}  // namespace
}  // namespace vantrel::quality
