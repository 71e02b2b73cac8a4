/*
 * Gathers the repeats of a sample per quantity, computes their mean, spread and range, and judges
 * the means through JudgeQuantities, so that a sample follows the same rules as a single result.
 */
#include "quality/sample_stats.h"

#include <algorithm>
#include <cmath>

namespace vantrel::quality {

const QuantityStats* SampleStats::Of(Quantity q) const {
  for (const QuantityStats& s : quantities)
    if (s.quantity == q) return &s;
  return nullptr;
}

SampleStats ComputeSampleStats(const std::vector<std::vector<QuantityValue>>& results,
                               const ProductSpec* product) {
  SampleStats out;
  for (const QuantityInfo& info : kQuantities) {
    std::vector<double> values;
    // Values that are not finite are dropped here, as one of them would spoil the mean; n counts
    // only what remains.
    for (const auto& result : results)
      for (const QuantityValue& v : result)
        if (v.quantity == info.quantity && std::isfinite(v.value)) values.push_back(v.value);
    if (values.empty()) continue;
    QuantityStats s;
    s.quantity = info.quantity;
    s.n = static_cast<int>(values.size());
    // Two passes: the mean first, then the squares about it (no cancellation).
    double sum = 0;
    for (double v : values) sum += v;
    s.mean = sum / s.n;
    // A single value has no deviation, and n - 1 would divide by zero. For 95.0 and 95.2 the
    // squares add up to 0.02, giving about 0.14.
    if (s.n > 1) {
      double squares = 0;
      for (double v : values) squares += (v - s.mean) * (v - s.mean);
      s.standardDeviation = std::sqrt(squares / (s.n - 1));
    }
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    s.min = *lo;
    s.max = *hi;
    if (product)
      if (const Limit* l = product->LimitOf(info.quantity); l && l->repeatability) {
        s.repeatability = l->repeatability;
        // Compared as shown, so a range printed equal to the limit is not flagged.
        s.repeatabilityExceeded =
            s.n > 1 && RoundedAsShown(info.quantity, s.range()) > *l->repeatability + 1e-9;
      }
    out.quantities.push_back(s);
  }
  return out;
}

Verdict JudgeSample(const SampleStats& stats, const ProductSpec* product,
                    std::string_view typedProduct) {
  // Only measured quantities have an entry, so a limit without results adds no check.
  std::vector<QuantityValue> means;
  for (const QuantityStats& s : stats.quantities) means.push_back({s.quantity, s.mean});
  return JudgeQuantities(product, typedProduct, means);
}

}  // namespace vantrel::quality
