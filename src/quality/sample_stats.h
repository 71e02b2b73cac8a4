#pragma once
// Repeat statistics of one sample: the results taken under one sample id, per quantity.

#include <optional>
#include <vector>

#include "quality/product_catalogue.h"
#include "quality/quantities.h"
#include "quality/verdict.h"

namespace vantrel::quality {

struct QuantityStats {
  Quantity quantity;
  int n = 0;
  double mean = 0;
  std::optional<double> standardDeviation;  // sample (n - 1) deviation; none for n = 1
  double min = 0;
  double max = 0;
  double range() const { return max - min; }
  std::optional<double> repeatability;  // the product's limit, when it gives one
  bool repeatabilityExceeded = false;   // range above it: the repeats disagree
};

struct SampleStats {
  std::vector<QuantityStats> quantities;  // in the order of kQuantities, measured ones only
  const QuantityStats* Of(Quantity q) const;
};

// Each element holds one result's quantities. product may be null (no repeatability limits).
SampleStats ComputeSampleStats(const std::vector<std::vector<QuantityValue>>& results,
                               const ProductSpec* product);

// The sample's verdict: its means judged against the product.
Verdict JudgeSample(const SampleStats& stats, const ProductSpec* product,
                    std::string_view typedProduct);

}  // namespace vantrel::quality
