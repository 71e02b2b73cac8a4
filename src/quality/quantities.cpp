/*
 * Ties the measuring modes to the quantities they yield and fixes the precision at which values
 * are shown and judged. QuantitiesOf works from a fresh record and QuantitiesOfColumns from a
 * stored results row; both give the same quantities in the same order for a mode.
 */
#include "quality/quantities.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "base/printf_text.h"
#include "measure/mode_tables.h"

namespace vantrel::quality {

const QuantityInfo& InfoOf(Quantity q) {
  for (const QuantityInfo& info : kQuantities)
    if (info.quantity == q) return info;
  return kQuantities.front();  // unreachable: every enumerator has its row
}

std::optional<Quantity> QuantityOfKey(std::string_view key) {
  for (const QuantityInfo& info : kQuantities) {
    const std::string_view k = info.key;
    // The lengths are compared first, as key need not end in a zero byte and a mere prefix such as
    // "R" must not match "RON".
    if (k.size() == key.size() && ::strncasecmp(k.data(), key.data(), k.size()) == 0)
      return info.quantity;
  }
  return std::nullopt;
}

std::vector<QuantityValue> QuantitiesOf(int mode, const MeasurementRecord& r) {
  const ModeYield yields = YieldOf(mode);
  if (yields == ModeYield::kOctane) {
    // The index is computed in single precision, as the page shows it.
    const float aki = (r.par1 + r.par2) / 2.0f;
    return {{Quantity::kRon, static_cast<double>(r.par1)},
            {Quantity::kMon, static_cast<double>(r.par2)},
            {Quantity::kAki, static_cast<double>(aki)}};
  }
  if (yields == ModeYield::kDiesel)
    return {{Quantity::kCetane, static_cast<double>(r.par1)},
            {Quantity::kFreezing, static_cast<double>(r.par2)}};
  return {};
}

std::vector<QuantityValue> QuantitiesOfColumns(int mode, const ColumnNumbers& c) {
  std::vector<QuantityValue> out;
  // A negative column is dropped before the cast, which would turn it into a huge index. Empty
  // cells add nothing, so the list can be shorter than the mode allows.
  auto take = [&](Quantity q, int column) {
    if (column < 0) return;
    if (const auto& v = c[static_cast<size_t>(column)]) out.push_back({q, *v});
  };
  const MainColumns main = MainColumnsOf(mode);
  switch (YieldOf(mode)) {
    case ModeYield::kOctane:
      take(Quantity::kRon, main.par1);
      take(Quantity::kMon, main.par2);
      take(Quantity::kAki, ColumnOfKind(mode, CellKind::kAki));
      break;
    case ModeYield::kDiesel:
      take(Quantity::kCetane, main.par1);
      take(Quantity::kFreezing, main.par2);
      break;
    case ModeYield::kNothing:
      break;
  }
  return out;
}

std::string FormatQuantity(Quantity q, double value) {
  return PrintfText("%.*f", InfoOf(q).decimals, value);
}

// Rounds by way of the printed text, so judging and display cannot differ: 94.96 prints as "95.0"
// and is judged as 95.0.
double RoundedAsShown(Quantity q, double value) {
  return std::strtod(FormatQuantity(q, value).c_str(), nullptr);
}

}  // namespace vantrel::quality
