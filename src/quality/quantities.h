#pragma once
// The quantities a product specification can limit, and which of them each measuring mode
// yields from a result.

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "measure/readout.h"
#include "measure/result_columns.h"

namespace vantrel::quality {

enum class Quantity { kRon, kMon, kAki, kCetane, kFreezing };

struct QuantityInfo {
  Quantity quantity;
  const char* key;   // as the catalogue file names it
  const char* name;  // as the protocol names it
  const char* unit;  // "" for a dimensionless number
  int decimals;      // as the measurement page shows it; results are judged at this precision
};

inline constexpr std::array<QuantityInfo, 5> kQuantities = {{
    {Quantity::kRon, "RON", "Research octane number", "", 1},
    {Quantity::kMon, "MON", "Motor octane number", "", 1},
    {Quantity::kAki, "AKI", "Anti-knock index", "", 1},
    {Quantity::kCetane, "CN", "Cetane number", "", 1},
    {Quantity::kFreezing, "FT", "Freezing temperature", "\u00B0C", 1},
}};

const QuantityInfo& InfoOf(Quantity q);
// The quantity a catalogue key names (exact spelling, also accepted without regard to case).
std::optional<Quantity> QuantityOfKey(std::string_view key);

struct QuantityValue {
  Quantity quantity;
  double value;
};

// The quantities the mode yields (its row of the caption table, measure/mode_tables.h): RON,
// MON and AKI in the octane modes 0-4 (the first and second octane models alike), cetane
// number and freezing temperature in the diesel modes 8 and 9; none in the other modes.
std::vector<QuantityValue> QuantitiesOf(int mode, const MeasurementRecord& r);

// The same from a results row's numbers (the history keeps the 23 columns as numbers, empty
// where the mode has none): the columns the mode's row of the results row table fills.
using ColumnNumbers = std::array<std::optional<double>, kResultColumnCount>;
std::vector<QuantityValue> QuantitiesOfColumns(int mode, const ColumnNumbers& columns);

// value rounded to the quantity's shown precision, as printf rounds it.
double RoundedAsShown(Quantity q, double value);
// The value as shown ("95.1").
std::string FormatQuantity(Quantity q, double value);

}  // namespace vantrel::quality
