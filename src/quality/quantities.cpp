#include "quality/quantities.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "base/printf_text.h"
#include "measure/modes.h"

namespace vantrel::quality {
namespace {

bool OctaneMode(int mode) { return mode >= 0 && mode <= 4; }
bool DieselMode(int mode) { return mode == 8 || mode == 9; }
// Modes 1 and 4 use the second octane model: the row keeps them in RON2/MON2.
bool SecondOctaneModel(int mode) { return mode == 1 || mode == 4; }

}  // namespace

const QuantityInfo& InfoOf(Quantity q) {
  for (const QuantityInfo& info : kQuantities)
    if (info.quantity == q) return info;
  return kQuantities.front();  // unreachable: every enumerator has its row
}

std::optional<Quantity> QuantityOfKey(std::string_view key) {
  for (const QuantityInfo& info : kQuantities) {
    const std::string_view k = info.key;
    if (k.size() == key.size() && ::strncasecmp(k.data(), key.data(), k.size()) == 0)
      return info.quantity;
  }
  return std::nullopt;
}

bool ModeYields(int mode, Quantity q) {
  switch (q) {
    case Quantity::kRon:
    case Quantity::kMon:
    case Quantity::kAki:
      return OctaneMode(mode);
    case Quantity::kCetane:
    case Quantity::kFreezing:
      return DieselMode(mode);
  }
  return false;
}

std::vector<QuantityValue> QuantitiesOf(int mode, const MeasurementRecord& r) {
  if (OctaneMode(mode)) {
    // The index is computed in single precision, as the page shows it.
    const float aki = (r.par1 + r.par2) / 2.0f;
    return {{Quantity::kRon, static_cast<double>(r.par1)},
            {Quantity::kMon, static_cast<double>(r.par2)},
            {Quantity::kAki, static_cast<double>(aki)}};
  }
  if (DieselMode(mode))
    return {{Quantity::kCetane, static_cast<double>(r.par1)},
            {Quantity::kFreezing, static_cast<double>(r.par2)}};
  return {};
}

std::vector<QuantityValue> QuantitiesOfColumns(int mode, const ColumnNumbers& c) {
  std::vector<QuantityValue> out;
  auto take = [&](Quantity q, int column) {
    if (const auto& v = c[static_cast<size_t>(column)]) out.push_back({q, *v});
  };
  if (OctaneMode(mode)) {
    const bool second = SecondOctaneModel(mode);
    take(Quantity::kRon, second ? kRon2Column : kRon1Column);
    take(Quantity::kMon, second ? kMon2Column : kMon1Column);
    take(Quantity::kAki, kTypeColumn);
  } else if (DieselMode(mode)) {
    take(Quantity::kCetane, kCetColumn);
    take(Quantity::kFreezing, kFreezingColumn);
  }
  return out;
}

std::string FormatQuantity(Quantity q, double value) {
  return PrintfText("%.*f", InfoOf(q).decimals, value);
}

double RoundedAsShown(Quantity q, double value) {
  return std::strtod(FormatQuantity(q, value).c_str(), nullptr);
}

}  // namespace vantrel::quality
