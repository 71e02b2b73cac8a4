#include "measure/modes.h"

#include "device/instrument.h"
#include "link/com_port.h"
#include "link/frame.h"
#include "measure/correction.h"
#include "measure/measurement_page_state.h"
#include "tables/catalogue.h"

namespace vantrel {

namespace {

// One base mode's part of the tree: its top node, the images of all its nodes, its children.
struct TreeBranch {
  const char* top;
  int image;
  int selectedImage;
  std::array<const char*, 4> children;
};

// Indexed by base mode.
constexpr std::array<TreeBranch, kBaseModeCount> kTreeBranches = {{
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

}  // namespace

std::optional<int> ModeCodeOf(std::string_view name) {
  for (const ModeEntry& e : kModeTable)
    if (name == e.name) return e.code;
  return std::nullopt;
}

std::optional<std::string_view> ModeNameOf(int code) {
  for (auto it = kModeTable.rbegin(); it != kModeTable.rend(); ++it)
    if (it->code == code) return std::string_view(it->name);
  return std::nullopt;
}

std::string_view ProductModeName(int mode) {
  const int base = BaseMode(mode);
  return base < kBaseModeCount ? kProductModeNames[static_cast<size_t>(base)] : std::string_view();
}

int ReadEnabledModes(Instrument& instrument, const MeasurementPageState& page,
                     ModeEnableFlags& flags) {
  if (!page.attached) return 0;
  DeviceLockHold hold(instrument, instrument.messages());
  if (!hold) return 0;
  const std::optional<std::string> id = instrument.AskProgramId();
  if (!id) return 1;  // the flags stay and the tree is rebuilt from them
  if (ShowsBootLoaderWhole(*id) && !instrument.SwitchProgram()) return 1;
  for (int r = 0; r < NominalRows(kEnableTable); ++r) {
    char row[kReplySize] = {};
    if (instrument.ReadTableRow(kEnableTable, r, row) == kNoReply) continue;
    // A refused row carries no row text.
    if (instrument.LastReplyCode() & 0x80) continue;
    const int v = HexPairValue(row, 0);
    if (v == 0 || v == 1) flags.setFlag(r, v);
  }
  return 1;
}

ModeTree BuildModeTree(const ModeEnableFlags& flags) {
  ModeTree tree;
  for (int base = 0; base < kBaseModeCount; ++base) {
    if (!flags.enables(base)) continue;
    const TreeBranch& b = kTreeBranches[static_cast<size_t>(base)];
    ModeTreeNode top{b.top, b.image, b.selectedImage, false, {}};
    ++tree.nodeCount;
    for (const char* child : b.children) {
      if (!child) break;
      top.children.push_back({child, b.image, b.selectedImage, false, {}});
      ++tree.nodeCount;
    }
    top.expanded = !top.children.empty();
    tree.roots.push_back(std::move(top));
  }
  return tree;
}

void AttachInstrument(Instrument& instrument, MeasurementPageState& page) {
  page.attached = true;
  DeviceLockHold hold(instrument, instrument.messages());
  if (hold) instrument.SetMode(page.selectedMode);
}

int AfterConnect(Instrument& instrument, MeasurementPageState& page, ModeEnableFlags& flags) {
  const int r = ReadEnabledModes(instrument, page, flags);
  if (r) page.tree = BuildModeTree(flags);
  return r;
}

bool SelectMode(Instrument& instrument, MeasurementPageState& page, std::string_view nodeText) {
  const std::optional<int> code = ModeCodeOf(nodeText);
  if (!code) return false;
  page.selectedMode = *code;
  ApplyModeLabels(page.selectedMode, page.selectedMode, page.labels);
  page.correctionAllowed = CorrectionOffered(page.selectedMode);
  if (page.attached) {
    // One hold for both steps, so a busy instrument gives one message, not two.
    DeviceLockHold hold(instrument, instrument.messages());
    if (!hold) return true;
    // Without an answer the page keeps the chosen mode; nothing is reported.
    instrument.SetMode(page.selectedMode);
    LeaveCorrection(instrument, page);
  }
  return true;
}

}  // namespace vantrel
