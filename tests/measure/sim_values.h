#pragma once
// Results for the simulated instrument with only the fields a test cares about.

#include <chrono>
#include <initializer_list>
#include <optional>
#include <utility>

#include "sim/simulated_instrument.h"

namespace vantrel::test {

using V = sim::ResultValues;
using Field = std::optional<float> V::*;

// The fields given; the instrument makes up the others for its mode.
inline V Values(std::initializer_list<std::pair<Field, float>> fields) {
  V v;
  for (const auto& [field, value] : fields) v.*field = value;
  return v;
}

// Results only when a test makes them.
inline sim::SimOptions OnRequestOnly() {
  sim::SimOptions o;
  o.resultPeriod = std::chrono::milliseconds(0);
  return o;
}

}  // namespace vantrel::test
