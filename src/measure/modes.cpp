#include "measure/modes.h"

#include "base/hex.h"
#include "device/instrument.h"
#include "measure/correction.h"
#include "measure/measurement_page_state.h"
#include "tables/catalogue.h"

namespace vantrel {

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

Failure NotAttachedFailure() {
  return Failure::Of(Failure::Kind::kNoDevice, "no instrument attached");
}

Failure ReadEnabledModes(Instrument& instrument, const MeasurementPageState& page,
                         ModeEnableFlags& flags) {
  if (!page.attached) return NotAttachedFailure();
  DeviceLockHold hold(instrument, instrument.messages());
  if (!hold) return DeviceLockFailure();
  const Reply id = instrument.ProgramId();
  if (!id.answered) return {};  // the flags stay and the tree is rebuilt from them
  if (ShowsBootLoaderWhole(id.text) && !instrument.Switch().answered) return {};
  for (int r = 0; r < NominalRows(kEnableTable); ++r) {
    // A refused row carries no row text.
    const Reply row = instrument.RowOf(kEnableTable, r);
    if (!row.ok()) continue;
    const int v = HexPairValue(row.text, 0);
    if (v == 0 || v == 1) flags.setFlag(r, v);
  }
  return {};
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
  // The page shows the chosen mode whether or not the instrument answers.
  if (hold) static_cast<void>(instrument.SelectMode(page.selectedMode));
}

Failure AfterConnect(Instrument& instrument, MeasurementPageState& page, ModeEnableFlags& flags) {
  Failure read = ReadEnabledModes(instrument, page, flags);
  if (!read.failed()) page.tree = BuildModeTree(flags);
  return read;
}

bool SelectMode(Instrument& instrument, MeasurementPageState& page, std::string_view nodeText) {
  const std::optional<int> code = ModeCodeOf(nodeText);
  if (!code) return false;
  // The edits held the last mode's correction targets: they show nothing until correction
  // mode reads this mode's row.
  if (*code != page.selectedMode) {
    page.correctionFirstText.clear();
    page.correctionSecondText.clear();
  }
  page.selectedMode = *code;
  ApplyModeLabels(page.selectedMode, page.selectedMode, page.labels);
  page.correctionAllowed = CorrectionOffered(page.selectedMode);
  if (page.attached) {
    // One hold for both steps, so a busy instrument gives one message, not two.
    DeviceLockHold hold(instrument, instrument.messages());
    if (!hold) return true;
    // Without an answer the page keeps the chosen mode; nothing is reported.
    static_cast<void>(instrument.SelectMode(page.selectedMode));
    LeaveCorrection(instrument, page);
  }
  return true;
}

}  // namespace vantrel
