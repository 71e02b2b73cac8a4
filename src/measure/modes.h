#pragma once
// Measuring modes: the mode table, the product mode names, the program-wide enable flags read
// from the instrument's enable table, the mode tree built from them, and mode selection.
//
// A mode code is one byte: the low five bits are the base mode (0-19), 0x20, 0x40 and 0x60
// select a variant (a gasoline grade or a sensor).

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

class Instrument;
struct MeasurementPageState;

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

inline constexpr int BaseMode(int mode) { return mode & kBaseModeMask; }

// The code of the first mode-table entry with this name.
std::optional<int> ModeCodeOf(std::string_view name);
// The name of the last mode-table entry with this code (the results list's "Mode" column),
// or nothing for a code outside the table.
std::optional<std::string_view> ModeNameOf(int code);
// The product mode name of the mode's base mode; empty for base codes 20-31.
std::string_view ProductModeName(int mode);
// Correction is offered for the octane modes 0-4 and the diesel modes 8 and 9.
constexpr bool CorrectionOffered(int mode) {
  return (mode >= 0 && mode < 5) || mode == 8 || mode == 9;
}

// One flag per row of the enable table; flag b enables base mode b (the flag of row 20 is kept
// but enables nothing). They are program-wide: the main program owns one set for its whole run.
class ModeEnableFlags {
 public:
  static constexpr int kCount = 21;
  ModeEnableFlags() { flags_.fill(1); }
  int flag(int row) const {
    return row >= 0 && row < kCount ? flags_[static_cast<size_t>(row)] : 0;
  }
  void setFlag(int row, int value) {
    if (row >= 0 && row < kCount) flags_[static_cast<size_t>(row)] = value;
  }
  bool enables(int base) const { return base >= 0 && base < kBaseModeCount && flag(base) != 0; }

 private:
  std::array<int, kCount> flags_{};
};

// Refreshes the flags from the enable table under the device lock. 1 = go on and rebuild the
// tree, 0 = not (no instrument yet, or the lock could not be had).
int ReadEnabledModes(Instrument& instrument, const MeasurementPageState& page,
                     ModeEnableFlags& flags);

// The mode tree as a plain model the page draws. Images index the page's image list.
struct ModeTreeNode {
  std::string text;
  int image = 0;
  int selectedImage = 0;
  bool expanded = false;  // parents are expanded once their children are in
  std::vector<ModeTreeNode> children;
};

struct ModeTree {
  std::vector<ModeTreeNode> roots;
  int nodeCount = 0;  // every node, children included
  // The first node the tree shows, or null when it is empty.
  const ModeTreeNode* FirstVisible() const { return roots.empty() ? nullptr : &roots.front(); }
  // The control's height for this many nodes: room for every node plus a margin.
  int Height(int itemHeight) const { return itemHeight * nodeCount + 10; }
};

ModeTree BuildModeTree(const ModeEnableFlags& flags);

// Icon resources of the tree's 14 images (16 x 16), in image-list order.
inline constexpr std::array<int, 14> kModeImageResources = {202, 210, 203, 211, 204, 216, 206,
                                                            212, 207, 213, 208, 214, 209, 215};

// The page side of a new connection: sends the page's mode to the instrument.
void AttachInstrument(Instrument& instrument, MeasurementPageState& page);

// After each connection: refresh the flags and, when that went on, rebuild the page's tree.
// Returns the result of ReadEnabledModes. Selecting the first node is left to the caller
// (the tree widget does it and so runs SelectMode).
int AfterConnect(Instrument& instrument, MeasurementPageState& page, ModeEnableFlags& flags);

// A tree node was selected: look its text up, take the code as the page's mode, relabel the
// value fields, enable "CORRECTION" for the modes that offer it, tell the instrument and leave
// correction mode. false when the text names no mode (nothing changes).
bool SelectMode(Instrument& instrument, MeasurementPageState& page, std::string_view nodeText);

}  // namespace vantrel
