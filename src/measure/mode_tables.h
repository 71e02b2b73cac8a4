#pragma once
// Everything the program says about one mode, side by side: the mode table, the product mode
// names, the branches of the mode tree, the page's value cells and captions (with what a
// product specification can judge of the mode's results), the correction captions and the
// value cells of a results row. Each table keeps the shape it is given in; they share one cell
// vocabulary and one lookup by code.
//
// A mode code is one byte: the low five bits are the base mode (0-19), 0x20, 0x40 and 0x60
// select a variant (a gasoline grade or a sensor).

#include <array>
#include <cstdint>

#include "measure/readout.h"
#include "measure/result_columns.h"

namespace vantrel {

struct ModeEntry {
  const char* name;
  int code;
};

// The 36 modes in tree order; several names share a code (a parent and its first child).
inline constexpr std::array<ModeEntry, 36> kModeTable = {{
    {"Octane", 0x00},           {"Octane1", 0x01},        {"Oct+Oct", 0x02},
    {"Oct+Dope", 0x03},         {"Oct1+Dope", 0x04},      {"Oct+%Addit", 0x05},
    {"Oct+BDTime", 0x06},       {"Oct A80/Normal", 0x06}, {"Oct A91/Regular", 0x26},
    {"Oct A95/Premium", 0x46},  {"Oct Super", 0x66},      {"Oct+Resist", 0x07},
    {"Cetane", 0x08},           {"Cet+Cet", 0x09},        {"% kerosene", 0x0A},
    {"Cet+Resist", 0x0B},       {"MotorOil", 0x0C},       {"Mot Mineral", 0x0C},
    {"Mot Syntetic", 0x2C},     {"Mot I-20", 0x4C},       {"MotorOil2", 0x0D},
    {"Oil manufacturer", 0x0E}, {"TransOil", 0x0F},       {"Trans Sensor1", 0x0F},
    {"Trans Sensor2", 0x2F},    {"Oil product", 0x10},    {"Oil Sensor1 U", 0x10},
    {"Oil Sensor1 B", 0x30},    {"Oil Sensor2", 0x50},    {"Water Cut", 0x11},
    {"Wat Sensor1 U", 0x11},    {"Wat Sensor1 B", 0x31},  {"Kerosene", 0x12},
    {"Kerosene Sen1", 0x12},    {"Kerosene Sen2", 0x32},  {"Measure", 0x13},
}};

inline constexpr int kBaseModeCount = 20;
inline constexpr int kBaseModeMask = 0x1F;

// Names of the base modes as the journal and the stored-results list write them.
inline constexpr std::array<const char*, kBaseModeCount> kProductModeNames = {{
    "Octane(ron/mon)", "Octane1(ron1/mon1)", "Oct+Oct",    "Oct+Dope", "Oct1+Dope",
    "Oct+% additive",  "Oct+BreakDown Time", "Oct+Resist", "Cetane",   "Cet+Cet",
    "% kerosene",      "Cet+Resist",         "MotorOil",   "MotorOil", "Oil manufacturer",
    "TransOil",        "Oil product",        "Water Cut",  "Kerosene", "Measure",
}};

// ---- The vocabulary ----

inline constexpr int kNoCode = -1;
// The codes one row of a table serves; unused places hold kNoCode.
using ModeCodes = std::array<int, 5>;

constexpr bool Lists(const ModeCodes& codes, int mode) {
  for (int c : codes)
    if (c != kNoCode && c == mode) return true;
  return false;
}

// The first row of table that serves mode, or null: the one lookup by code.
template <typename Row, size_t Count>
constexpr const Row* RowForMode(const Row (&table)[Count], int mode) {
  for (const Row& row : table)
    if (Lists(row.codes, mode)) return &row;
  return nullptr;
}

// How many rows of table serve mode: 1 for every code a table covers.
template <typename Row, size_t Count>
constexpr int RowsForMode(const Row (&table)[Count], int mode) {
  int n = 0;
  for (const Row& row : table) n += Lists(row.codes, mode) ? 1 : 0;
  return n;
}

using FloatField = float MeasurementRecord::*;

enum class CellKind : uint8_t {
  kBlank,         // two spaces on the page; no cell in a journal row
  kText,          // a fixed text
  kValue,         // a field with a printf format
  kAki,           // anti-knock index: mean of par1 and par2 in single precision, "%.1f"
  kManufacturer,  // the oil manufacturer's name
  kDieselType,    // diesel type text of par2 ("S (summer) ")
  kDieselLetter,  // diesel type letter of par2 ("S")
};

// One cell: what it shows and, in a journal row, the column it goes into.
struct ModeCell {
  CellKind kind = CellKind::kBlank;
  FloatField field = nullptr;
  const char* text = nullptr;  // the fixed text, or the format of a value
  int column = -1;             // journal rows only
};

namespace mode_cells {
// Shorthands that keep the rows of the tables readable.
using R = MeasurementRecord;
inline constexpr int N = kNoCode;
inline constexpr const char* H = nullptr;  // a hidden caption

constexpr ModeCell Blank() { return {CellKind::kBlank}; }
constexpr ModeCell Text(const char* t) { return {CellKind::kText, nullptr, t}; }
constexpr ModeCell Value(FloatField f, const char* format) { return {CellKind::kValue, f, format}; }
constexpr ModeCell Aki() { return {CellKind::kAki, nullptr, "%.1f"}; }
constexpr ModeCell Manufacturer() { return {CellKind::kManufacturer}; }
constexpr ModeCell DieselType() { return {CellKind::kDieselType}; }
constexpr ModeCell DieselLetter() { return {CellKind::kDieselLetter}; }
// The cell in a journal column.
constexpr ModeCell In(int column, ModeCell cell) {
  cell.column = column;
  return cell;
}
}  // namespace mode_cells

// ---- The mode tree ----

// One base mode's part of the tree: its top node, the images of all its nodes, its children.
struct TreeBranch {
  const char* top;
  int image;
  int selectedImage;
  std::array<const char*, 4> children;
};

// Indexed by base mode.
inline constexpr std::array<TreeBranch, kBaseModeCount> kTreeBranches = {{
    {"Octane", 0, 1, {}},
    {"Octane1", 2, 3, {}},
    {"Oct+Oct", 4, 5, {}},
    {"Oct+Dope", 6, 7, {}},
    {"Oct1+Dope", 8, 9, {}},
    {"Oct+%Addit", 10, 11, {}},
    {"Oct+BDTime", 12, 13, {"Oct A80/Normal", "Oct A91/Regular", "Oct A95/Premium", "Oct Super"}},
    {"Oct+Resist", 0, 1, {}},
    {"Cetane", 0, 1, {}},
    {"Cet+Cet", 0, 1, {}},
    {"% kerosene", 0, 1, {}},
    {"Cet+Resist", 0, 1, {}},
    {"MotorOil", 2, 3, {"Mot Mineral", "Mot Syntetic", "Mot I-20"}},
    {"MotorOil2", 4, 5, {}},
    {"Oil manufacturer", 4, 5, {}},
    {"TransOil", 6, 7, {"Trans Sensor1", "Trans Sensor2"}},
    {"Oil product", 8, 9, {"Oil Sensor1 U", "Oil Sensor1 B", "Oil Sensor2"}},
    {"Water Cut", 10, 11, {"Wat Sensor1 U", "Wat Sensor1 B"}},
    {"Kerosene", 12, 13, {"Kerosene Sen1", "Kerosene Sen2"}},
    {"Measure", 0, 1, {}},
}};

// ---- The page's value fields ----

struct DisplayRow {
  ModeCodes codes;
  std::array<ModeCell, kValueFieldCount> cells;  // note, first, second, third, fourth
};

namespace mode_cells {
inline constexpr DisplayRow kDisplayTable[] = {
    {{0, 1, 2, 3, 4}, {Blank(), Value(&R::par1, "%.1f"), Value(&R::par2, "%.1f"), Blank(), Aki()}},
    {{5, N, N, N, N},
     {Blank(), Value(&R::par1, "%.2f"), Value(&R::par2, "%.1f"), Blank(), Blank()}},
    {{6, 0x26, 0x46, 0x66, N},
     {Blank(), Value(&R::temp1, "%.1f"), Value(&R::par1, "%.1f"), Blank(), Blank()}},
    {{7, 11, N, N, N},
     {Blank(), Value(&R::temp2, "%.1f"), Value(&R::par1, "%.2e"), Blank(), Blank()}},
    {{8, 9, N, N, N},
     {Blank(), Value(&R::par1, "%.1f"), Value(&R::par2, "%.1f"), Blank(), DieselType()}},
    {{10, N, N, N, N}, {Blank(), Text("S"), Value(&R::par1, "%.1f"), Blank(), Blank()}},
    {{12, 0x2C, 0x4C, N, N},
     {Blank(), Value(&R::par1, "%.1f"), Value(&R::par2, "%.4f"), Blank(), Blank()}},
    {{13, N, N, N, N},
     {Blank(), Value(&R::temp2, "%.1f"), Value(&R::par1, "%.1f"), Blank(), Blank()}},
    {{14, N, N, N, N}, {Manufacturer(), Value(&R::temp1, "%.1f"), Blank(), Blank(), Blank()}},
    {{15, N, N, N, N},
     {Text("Sensor1"), Value(&R::par1, "%.4f"), Value(&R::par2, "%.0f"), Blank(), Blank()}},
    {{0x2F, N, N, N, N},
     {Text("Sensor2"), Value(&R::par1, "%.4f"), Value(&R::par2, "%.0f"), Blank(), Blank()}},
    {{0x10, N, N, N, N},
     {Text("Sensor1 U"), Value(&R::temp1, "%.1f"), Value(&R::par2, "%.4f"), Blank(), Blank()}},
    {{0x30, N, N, N, N},
     {Text("Sensor1 B"), Value(&R::temp1, "%.1f"), Value(&R::par2, "%.4f"), Blank(), Blank()}},
    // The first pair is captioned "Temp" like the other sensor modes, so it shows temp1 too.
    {{0x50, N, N, N, N},
     {Text("Sensor2"), Value(&R::temp1, "%.1f"), Value(&R::par3, "%.2e"), Blank(), Blank()}},
    {{0x11, N, N, N, N},
     {Text("Sensor U"), Value(&R::temp1, "%.1f"), Value(&R::par1, "%.1f"), Blank(), Blank()}},
    {{0x31, N, N, N, N},
     {Text("Sensor B"), Value(&R::temp1, "%.1f"), Value(&R::par1, "%.1f"), Blank(), Blank()}},
    {{0x12, N, N, N, N},
     {Blank(), Value(&R::par1, "%.4f"), Value(&R::par2, "%.4f"), Blank(), Blank()}},
    {{0x32, N, N, N, N},
     {Blank(), Value(&R::par3, "%.4e"), Value(&R::par4, "%.4f"), Blank(), Blank()}},
    {{0x13, N, N, N, N},
     {Blank(), Value(&R::freq, "%.1f"), Value(&R::par3, "%.4f"), Value(&R::par2, "%.1f"),
      Value(&R::par4, "%.1f")}},
};
}  // namespace mode_cells
using mode_cells::kDisplayTable;

// What a product specification can judge of a mode's results: the octane numbers (RON, MON
// and the anti-knock index) or the diesel figures (cetane number, freezing temperature).
enum class ModeYield : uint8_t { kNothing, kOctane, kDiesel };

// Captions of the value fields; null hides a pair.
struct LabelRow {
  ModeCodes codes;
  std::array<const char*, kValueFieldCount> captions;  // note, first, second, third, fourth
  ModeYield yields = ModeYield::kNothing;
};

namespace mode_cells {
inline constexpr LabelRow kLabelTable[] = {
    {{0, 2, 3, N, N}, {H, "RON1", "MON1", H, "AKI"}, ModeYield::kOctane},
    {{1, 4, N, N, N}, {H, "RON2", "MON2", H, "AKI"}, ModeYield::kOctane},
    {{5, N, N, N, N}, {H, "K", "ON+", H, H}},
    {{6, 0x26, 0x46, 0x66, N}, {H, "T", "Tbd", H, H}},
    {{7, 11, N, N, N}, {H, "T", "P", H, H}},
    {{8, 9, N, N, N}, {H, "Cet.", "T\u00B0 Freezing", H, "CET Type"}, ModeYield::kDiesel},
    {{10, N, N, N, N}, {H, "Type", "K", H, H}},
    {{12, 0x2C, 0x4C, N, N}, {H, "% Clarity", "Epsilon", H, H}},
    {{13, N, N, N, N}, {H, "Temp", "ALK", H, H}},
    {{14, N, N, N, N}, {"Oil Manufacturer", "Temp", H, H, H}},
    {{15, N, N, N, N}, {"SEL", "tangent d. ", "Voltage kv", H, H}},
    {{0x10, 0x30, N, N, N}, {"SEL", "Temp", "Epsilon", H, H}},
    {{0x50, N, N, N, N}, {"SEL", "Temp", "P", H, H}},
    {{0x11, 0x31, N, N, N}, {"SEL", "Temp", "Kw", H, H}},
    {{0x12, N, N, N, N}, {H, "Epsilon", "tangent d. ", H, H}},
    {{0x32, N, N, N, N}, {H, "P", "POL", H, H}},
    {{0x13, N, N, N, N}, {"SEL", "f", "d", "r", "K"}},
};
}  // namespace mode_cells
using mode_cells::kLabelTable;
// Codes of the mode table the caption table leaves out: their captions stay as they were.
inline constexpr std::array<int, 1> kCodesWithoutLabels = {0x2F};

// What the mode's results can be judged for; nothing for a code without captions.
constexpr ModeYield YieldOf(int mode) {
  const LabelRow* row = RowForMode(kLabelTable, mode);
  return row ? row->yields : ModeYield::kNothing;
}

// ---- The correction edits ----

struct CorrectionCaptionRow {
  ModeCodes codes;
  const char* first;
  const char* second;
};

namespace mode_cells {
// Only the modes that offer correction (CorrectionOffered) have captions; others show " ".
inline constexpr CorrectionCaptionRow kCorrectionCaptions[] = {
    {{0, 2, 3, N, N}, "RON1", "MON1"},
    {{1, 4, N, N, N}, "RON2", "MON2"},
    {{8, 9, N, N, N}, "Cet.", "T\u00B0 Freezing"},
};
}  // namespace mode_cells
using mode_cells::kCorrectionCaptions;

// Correction is offered for the octane modes 0-4 and the diesel modes 8 and 9.
constexpr bool CorrectionOffered(int mode) {
  return (mode >= 0 && mode < 5) || mode == 8 || mode == 9;
}

// ---- The value cells of a results row ----

// The cells a result of the mode writes into its results row, each naming its column.
struct JournalRowRule {
  ModeCodes codes;
  std::array<ModeCell, 3> cells;  // a cell without a column writes nothing
};

namespace mode_cells {
inline constexpr JournalRowRule kJournalRowTable[] = {
    {{0, 2, 3, N, N},
     {In(kRon1Column, Value(&R::par1, "%.1lf ")), In(kMon1Column, Value(&R::par2, "%.1lf ")),
      In(kTypeColumn, Aki())}},
    {{1, 4, N, N, N},
     {In(kRon2Column, Value(&R::par1, "%.1lf ")), In(kMon2Column, Value(&R::par2, "%.1lf ")),
      In(kTypeColumn, Aki())}},
    {{5, N, N, N, N},
     {In(kKColumn, Value(&R::par1, "%.2lf ")), In(kOnColumn, Value(&R::par2, "%.1lf "))}},
    {{6, 0x26, 0x46, 0x66, N},
     {In(kTColumn, Value(&R::temp1, "%.0lf ")), In(kTbdColumn, Value(&R::par1, "%.1lf "))}},
    {{7, 11, N, N, N},
     {In(kTColumn, Value(&R::temp2, "%.1f ")), In(kTbdColumn, Value(&R::par1, "%.2e "))}},
    {{8, 9, N, N, N},
     {In(kCetColumn, Value(&R::par1, "%.1lf ")), In(kFreezingColumn, Value(&R::par2, "%.1lf ")),
      In(kTypeColumn, DieselLetter())}},
    {{10, N, N, N, N}, {In(kPurityColumn, Text("S")), In(kKColumn, Value(&R::par1, "%.1lf "))}},
    {{12, 0x2C, 0x4C, N, N},
     {In(kPurityColumn, Value(&R::par1, "%.1lf ")), In(kEpsColumn, Value(&R::par2, "%.4lf "))}},
    {{13, N, N, N, N},
     {In(kTempColumn, Value(&R::temp2, "%.1lf ")), In(kAlkColumn, Value(&R::par1, "%.1lf "))}},
    {{14, N, N, N, N},
     {In(kTempColumn, Value(&R::par1, "%.1lf ")), In(kTypeColumn, Manufacturer())}},
    {{15, N, N, N, N},
     {In(kTgaColumn, Value(&R::par1, "%.4lf ")), In(kVbrColumn, Value(&R::par2, "%.1f "))}},
    {{0x2F, N, N, N, N},
     {In(kTgaColumn, Value(&R::par1, "%.4lf ")), In(kVbrColumn, Value(&R::par2, "%.1lf "))}},
    {{0x10, 0x30, N, N, N},
     {In(kTempColumn, Value(&R::temp1, "%.1lf ")), In(kEpsColumn, Value(&R::par2, "%.4lf "))}},
    {{0x50, N, N, N, N},
     {In(kTempColumn, Value(&R::temp1, "%.1lf ")), In(kTbdColumn, Value(&R::par3, "%.2e"))}},
    {{0x11, 0x31, N, N, N}, {In(kKColumn, Value(&R::par1, "%.2lf "))}},
    {{0x12, N, N, N, N},
     {In(kEpsColumn, Value(&R::par1, "%.4lf ")), In(kTgaColumn, Value(&R::par2, "%.4lf "))}},
    {{0x13, N, N, N, N},
     {In(kTypeColumn, Value(&R::par1, "%.1lf ")), In(kVbrColumn, Value(&R::par2, "%.1f "))}},
    {{0x32, N, N, N, N},
     {In(kTbdColumn, Value(&R::par3, "%.1e ")), In(kAlkColumn, Value(&R::par4, "%.4f "))}},
};
}  // namespace mode_cells
using mode_cells::kJournalRowTable;

// The results row's columns that hold par1 and par2 of a mode's result (-1: none).
struct MainColumns {
  int par1 = -1;
  int par2 = -1;
};
constexpr MainColumns MainColumnsOf(int mode) {
  MainColumns main;
  if (const JournalRowRule* rule = RowForMode(kJournalRowTable, mode))
    for (const ModeCell& cell : rule->cells) {
      if (cell.kind != CellKind::kValue || cell.column < 0) continue;
      if (cell.field == &MeasurementRecord::par1 && main.par1 < 0) main.par1 = cell.column;
      if (cell.field == &MeasurementRecord::par2 && main.par2 < 0) main.par2 = cell.column;
    }
  return main;
}
// The column of the mode's cell of that kind (the anti-knock index, the diesel letter), or -1.
constexpr int ColumnOfKind(int mode, CellKind kind) {
  if (const JournalRowRule* rule = RowForMode(kJournalRowTable, mode))
    for (const ModeCell& cell : rule->cells)
      if (cell.kind == kind && cell.column >= 0) return cell.column;
  return -1;
}
// The printf format a result of the mode writes its number in the column with ("%.1lf " for
// RON1 in the octane modes, "%.1lf " for the sample temperature), or null where the mode writes
// no number there: the precision a value of that column is shown with.
constexpr const char* ColumnFormat(int mode, int column) {
  if (const JournalRowRule* rule = RowForMode(kJournalRowTable, mode))
    for (const ModeCell& cell : rule->cells)
      if (cell.column == column)
        return cell.kind == CellKind::kValue || cell.kind == CellKind::kAki ? cell.text : nullptr;
  // Every row has the sample temperature, unless the mode's own cells put another value there.
  return column == kTempColumn ? "%.1lf " : nullptr;
}

}  // namespace vantrel
