#pragma once
// Measuring modes: lookups in the mode tables (mode_tables.h), the program-wide enable flags
// read from the instrument's enable table, the mode tree built from them, and mode selection.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "measure/mode_tables.h"

namespace vantrel {

class Instrument;
struct MeasurementPageState;

inline constexpr int BaseMode(int mode) { return mode & kBaseModeMask; }

// The code of the first mode-table entry with this name.
std::optional<int> ModeCodeOf(std::string_view name);
// The name of the last mode-table entry with this code (the results list's "Mode" column),
// or nothing for a code outside the table.
std::optional<std::string_view> ModeNameOf(int code);
// The product mode name of the mode's base mode; empty for base codes 20-31.
std::string_view ProductModeName(int mode);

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

// What a page operation returns when the page has no instrument yet: kNoDevice.
Failure NotAttachedFailure();

// Refreshes the flags from the enable table under the device lock. No failure = go on and
// rebuild the tree (also when the instrument did not answer: the flags stay); a failure = not
// (no instrument yet, or the lock could not be had).
Failure ReadEnabledModes(Instrument& instrument, const MeasurementPageState& page,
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
// Returns what ReadEnabledModes returned. Selecting the first node is left to the caller
// (the tree widget does it and so runs SelectMode).
Failure AfterConnect(Instrument& instrument, MeasurementPageState& page, ModeEnableFlags& flags);

// A tree node was selected: look its text up, take the code as the page's mode, relabel the
// value fields, enable "CORRECTION" for the modes that offer it, tell the instrument and leave
// correction mode; another mode empties the correction edits. false when the text names no
// mode (nothing changes).
bool SelectMode(Instrument& instrument, MeasurementPageState& page, std::string_view nodeText);

}  // namespace vantrel
