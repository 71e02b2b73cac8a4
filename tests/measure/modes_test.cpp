/*
 * Checks the static mode tables, the tree built from the enable flags, and mode selection on a
 * page, all without an instrument. The tables refer to each other by mode code, so a large part of
 * the checks is consistency: each code of the mode table must be found in the others, and the
 * tree's branches must list the same names in the same order. A new mode therefore has to be added
 * to several tables together, and these tests fail until that is done. The tree tests then go from
 * flags through BuildModeTree() to nodes, counts and images.
 */
#include "measure/modes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <vector>

#include "measure/measurement_page_state.h"
#include "measure/mode_tables.h"
#include "test_instrument.h"

namespace vantrel {
namespace {

// Names match exactly: another case, a trailing blank or an empty text finds nothing. Callers must
// pass the node's text unchanged.
TEST(ModeTable, FirstEqualNameGivesTheCode) {
  const struct {
    const char* name;
    int code;
  } cases[] = {{"Octane", 0x00},          {"Oct+BDTime", 0x06},    {"Oct A80/Normal", 0x06},
               {"Oct A91/Regular", 0x26}, {"Oct Super", 0x66},     {"TransOil", 0x0F},
               {"Trans Sensor1", 0x0F},   {"Trans Sensor2", 0x2F}, {"Oil Sensor2", 0x50},
               {"Kerosene Sen2", 0x32},   {"Measure", 0x13}};
  for (const auto& c : cases) EXPECT_EQ(ModeCodeOf(c.name), c.code) << c.name;
  EXPECT_EQ(ModeCodeOf("octane"), std::nullopt);
  EXPECT_EQ(ModeCodeOf("Octane "), std::nullopt);
  EXPECT_EQ(ModeCodeOf(""), std::nullopt);
}

// Codes are not unique, so the way back from a code is a choice: 0x06 belongs to "Oct+BDTime" and
// "Oct A80/Normal", and the later entry wins. Product names are looser than mode names, as 0x53
// still gives "Measure", whose own code is 0x13. An unknown code gives nullopt from one function
// and an empty text from the other.
TEST(ModeTable, LastEntryNamesACodeAndBaseModesNameProducts) {
  EXPECT_EQ(ModeNameOf(0x06), "Oct A80/Normal");
  EXPECT_EQ(ModeNameOf(0x26), "Oct A91/Regular");
  EXPECT_EQ(ModeNameOf(0x0F), "Trans Sensor1");
  EXPECT_EQ(ModeNameOf(0x09), "Cet+Cet");
  EXPECT_EQ(ModeNameOf(0x14), std::nullopt);
  EXPECT_EQ(ProductModeName(0x00), "Octane(ron/mon)");
  EXPECT_EQ(ProductModeName(0x46), "Oct+BreakDown Time");
  EXPECT_EQ(ProductModeName(0x0D), "MotorOil");
  EXPECT_EQ(ProductModeName(0x53), "Measure");
  EXPECT_EQ(ProductModeName(0x14), "");
}

// Starts at -1 so that a negative code is refused too; within the range just seven codes, 0 to 4,
// 8 and 9, offer correction.
TEST(ModeTable, CorrectionIsOfferedForOctaneAndDieselModes) {
  for (int mode = -1; mode < 0x70; ++mode)
    EXPECT_EQ(CorrectionOffered(mode), (mode >= 0 && mode <= 4) || mode == 8 || mode == 9) << mode;
}

// Each table that goes by code has one row for every code of the mode table, or names the
// code as left out; a second row for a code would never be reached.
TEST(ModeTables, EveryCodeHasOneRowInEachTableOrIsLeftOut) {
  auto leftOut = [](std::span<const int> codes, int code) {
    return std::find(codes.begin(), codes.end(), code) != codes.end();
  };
  // Goes from the mode table to the others. Caption rows must exist exactly where correction is
  // offered: a missing row would leave an offered mode without captions, and an extra one would
  // never be used.
  for (const ModeEntry& mode : kModeTable) {
    const int code = mode.code;
    EXPECT_EQ(RowsForMode(kDisplayTable, code), 1) << mode.name;
    EXPECT_EQ(RowsForMode(kLabelTable, code), leftOut(kCodesWithoutLabels, code) ? 0 : 1)
        << mode.name;
    EXPECT_EQ(RowsForMode(kCorrectionCaptions, code), CorrectionOffered(code) ? 1 : 0) << mode.name;
    EXPECT_NE(ProductModeName(code), "") << mode.name;
  }
  // The tables name no code the mode table does not know.
  auto known = [](int code) {
    // kNoCode passes as well, since a row's code list may contain it without naming a mode.
    return code == kNoCode || std::any_of(kModeTable.begin(), kModeTable.end(),
                                          [code](const ModeEntry& e) { return e.code == code; });
  };
  for (const DisplayRow& row : kDisplayTable)
    for (int code : row.codes) EXPECT_TRUE(known(code)) << code;
  for (const LabelRow& row : kLabelTable)
    for (int code : row.codes) EXPECT_TRUE(known(code)) << code;
  for (const CorrectionCaptionRow& row : kCorrectionCaptions)
    for (int code : row.codes) EXPECT_TRUE(known(code)) << code;
}

// The columns that hold a result's two main values come from the mode's row of the results
// row table, for every code of the mode table and the codes only that table has.
TEST(ModeTables, TheMainValuesAreInTheColumnsTheRowWrites) {
  // A -1 means that the row writes no column for that value. The last case gathers codes with
  // neither, among them codes the mode table does not have and -1 itself.
  const struct {
    std::vector<int> codes;
    int par1, par2;
  } cases[] = {
      {{0, 2, 3}, kRon1Column, kMon1Column},
      {{1, 4}, kRon2Column, kMon2Column},
      {{5}, kKColumn, kOnColumn},
      {{6, 0x26, 0x46, 0x66, 7, 11}, kTbdColumn, -1},
      {{8, 9}, kCetColumn, kFreezingColumn},
      {{10, 0x11, 0x31}, kKColumn, -1},
      {{12, 0x2C, 0x4C}, kPurityColumn, kEpsColumn},
      {{13}, kAlkColumn, -1},
      {{14}, kTempColumn, -1},
      {{15, 0x2F}, kTgaColumn, kVbrColumn},
      {{0x10, 0x30}, -1, kEpsColumn},
      {{0x12}, kEpsColumn, kTgaColumn},
      {{0x13}, kTypeColumn, kVbrColumn},
      {{0x50, 0x32, 0x14, 0x20, -1}, -1, -1},
  };
  std::vector<int> seen;
  for (const auto& c : cases)
    for (int code : c.codes) {
      const MainColumns main = MainColumnsOf(code);
      EXPECT_EQ(main.par1, c.par1) << code;
      EXPECT_EQ(main.par2, c.par2) << code;
      seen.push_back(code);
    }
  // Guards the list above: a code added to the mode table but not to these cases fails here
  // instead of going unchecked.
  for (const ModeEntry& mode : kModeTable)
    EXPECT_NE(std::find(seen.begin(), seen.end(), mode.code), seen.end()) << mode.name;
  // The same kind lookup serves both text columns: the type column holds the index for mode 1 and
  // the diesel letter for mode 9. A kind the mode's row lacks gives -1.
  EXPECT_EQ(ColumnOfKind(1, CellKind::kAki), kTypeColumn);
  EXPECT_EQ(ColumnOfKind(9, CellKind::kDieselLetter), kTypeColumn);
  EXPECT_EQ(ColumnOfKind(12, CellKind::kAki), -1);
}

// The tree holds every name of the mode table once, in the table's order.
TEST(ModeTables, TheTreeBranchesAreTheModeTableInOrder) {
  // Flattened as each branch's top followed by its children, skipping null child slots. One
  // comparison of the two lists then catches a missing, repeated or misplaced name.
  std::vector<std::string> names;
  for (const TreeBranch& branch : kTreeBranches) {
    names.emplace_back(branch.top);
    for (const char* child : branch.children)
      if (child) names.emplace_back(child);
  }
  std::vector<std::string> table;
  for (const ModeEntry& mode : kModeTable) table.emplace_back(mode.name);
  EXPECT_EQ(names, table);
}

// A new ModeEnableFlags has everything set, so all flags are cleared before the wanted ones are
// set.
ModeEnableFlags Only(std::initializer_list<int> set) {
  ModeEnableFlags flags;
  for (int r = 0; r < ModeEnableFlags::kCount; ++r) flags.setFlag(r, 0);
  for (int r : set) flags.setFlag(r, 1);
  return flags;
}

TEST(BuildModeTree, AllFlagsClearedGiveAnEmptyTree) {
  const ModeTree tree = BuildModeTree(Only({20}));  // row 20 enables nothing
  EXPECT_TRUE(tree.roots.empty());
  EXPECT_EQ(tree.nodeCount, 0);
  // The height is the node count times the row height plus 10: no nodes give 10 whatever the row
  // height, and five nodes of 16 give 5 * 16 + 10 = 90 in the next test.
  EXPECT_EQ(tree.Height(17), 10);
  EXPECT_EQ(tree.FirstVisible(), nullptr);
}

// One flag governs the parent and all its children; there is no separate flag for a child.
TEST(BuildModeTree, OnlyFlagSixGivesTheBreakDownBranchExpanded) {
  const ModeTree tree = BuildModeTree(Only({6}));
  ASSERT_EQ(tree.roots.size(), 1u);
  const ModeTreeNode& top = tree.roots[0];
  EXPECT_EQ(top.text, "Oct+BDTime");
  EXPECT_TRUE(top.expanded);
  EXPECT_EQ(tree.nodeCount, 5);
  EXPECT_EQ(tree.Height(16), 90);
  std::vector<std::string> children;
  for (const ModeTreeNode& c : top.children) {
    children.push_back(c.text);
    EXPECT_EQ(c.image, 12);
    EXPECT_EQ(c.selectedImage, 13);
    EXPECT_TRUE(c.children.empty());
  }
  EXPECT_EQ(children, (std::vector<std::string>{"Oct A80/Normal", "Oct A91/Regular",
                                                "Oct A95/Premium", "Oct Super"}));
  EXPECT_EQ(top.image, 12);
  EXPECT_EQ(top.selectedImage, 13);
}

// Twenty roots and sixteen children make the 36 nodes. There are 21 flags for 20 roots because
// flag 20 adds none. A root is expanded exactly when it has children.
TEST(BuildModeTree, EveryFlagSetGivesEveryModeOnceInTableOrder) {
  const ModeTree tree = BuildModeTree(ModeEnableFlags());
  EXPECT_EQ(tree.roots.size(), 20u);
  EXPECT_EQ(tree.nodeCount, 36);
  std::vector<std::string> order;
  for (const ModeTreeNode& top : tree.roots) {
    order.push_back(top.text);
    EXPECT_EQ(top.expanded, !top.children.empty()) << top.text;
    for (const ModeTreeNode& c : top.children) order.push_back(c.text);
  }
  ASSERT_EQ(order.size(), kModeTable.size());
  for (size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], kModeTable[i].name);
  EXPECT_EQ(tree.FirstVisible()->text, "Octane");
  // Images as the image list pairs them.
  EXPECT_EQ(tree.roots[14].text, "Oil manufacturer");
  EXPECT_EQ(tree.roots[14].image, 4);
  EXPECT_EQ(tree.roots[18].children[1].selectedImage, 13);
}

// Choosing a mode does not depend on an instrument: code, labels and the correction permission
// change all the same, and no warning is shown. An unknown name changes none of them, so 0x09
// remains.
TEST(SelectMode, WithoutAnInstrumentRelabelsAndSendsNothing) {
  test::TestInstrument t;  // no port: any request would fail
  Instrument& noInstrument = t.instrument;
  MeasurementPageState page;
  ASSERT_TRUE(SelectMode(noInstrument, page, "Oct+BDTime"));
  EXPECT_EQ(page.selectedMode, 0x06);
  EXPECT_FALSE(page.correctionAllowed);
  EXPECT_EQ(page.labels.pairs[kSecondField].caption, "Tbd");
  ASSERT_TRUE(SelectMode(noInstrument, page, "Cet+Cet"));
  EXPECT_EQ(page.selectedMode, 0x09);
  EXPECT_TRUE(page.correctionAllowed);
  EXPECT_EQ(page.labels.correctionSecond, "T\u00B0 Freezing");
  EXPECT_FALSE(SelectMode(noInstrument, page, "Cet+Cet2"));
  EXPECT_EQ(page.selectedMode, 0x09);
  EXPECT_TRUE(t.messages.Shown().empty());
}

// The labels are already those of mode 0 before any mode is selected. The correction edits start
// as "0", not empty.
TEST(MeasurementPageState, StartsAsThePageDoesInModeZero) {
  const MeasurementPageState page;
  EXPECT_EQ(page.selectedMode, 0);
  EXPECT_FALSE(page.attached);
  EXPECT_FALSE(page.labels.pairs[kNoteField].visible);
  EXPECT_FALSE(page.labels.pairs[kThirdField].visible);
  EXPECT_EQ(page.labels.pairs[kFirstField].caption, "RON1");
  EXPECT_EQ(page.labels.pairs[kFourthField].caption, "AKI");
  EXPECT_EQ(page.labels.correctionFirst, "RON1");
  EXPECT_EQ(page.correctionFirstText, "0");
  EXPECT_EQ(page.correctionSecondText, "0");
  EXPECT_EQ(page.current.par1, 0.0f);
}

}  // namespace
}  // namespace vantrel
