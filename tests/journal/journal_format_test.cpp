// Row formatting, journal lines, stored-result decoding: pure functions, no files.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "journal/results_journal.h"
#include "journal/stored_results.h"
#include "journal_test_support.h"
#include "link/frame.h"
#include "measure/mode_tables.h"
#include "measure/readout.h"

namespace vantrel {
namespace {

using test::At;
using test::StoredRowText;

// The values differ from one another so that a cell taking the wrong field shows up in the text.
// 92.5 and 84.1 also give a mean of 88.3, which is the type text expected for modes 0 and 4. The
// mode and the date are not set here: the tests pass or set them themselves.
MeasurementRecord SampleRecord() {
  MeasurementRecord r;
  // par3 is this small to exercise exponent output: 0.000123 reads "1.23e-04" for mode 0x50 and
  // "1.2e-04 " for mode 0x32.
  r.temp1 = 21.6f, r.temp2 = 25.3f, r.par1 = 92.5f, r.par2 = 84.1f, r.par3 = 0.000123f,
  r.par4 = 1.5f;
  r.freq = 1000.0f;
  return r;
}

using Cells = std::vector<std::pair<int, const char*>>;

// Every code of the mode table has one row of cells, each cell naming a column.
TEST(FormatRow, EveryModeCodeHasOneRowOfCells) {
  // Exactly 1 rules out both a mode without a rule and a mode claimed by two rules.
  for (const ModeEntry& mode : kModeTable)
    EXPECT_EQ(RowsForMode(kJournalRowTable, mode.code), 1) << mode.name;
  // A blank cell must carry a negative column, and any other cell must index inside the row. A
  // failure prints the first code of the rule concerned.
  for (const JournalRowRule& rule : kJournalRowTable)
    for (const ModeCell& cell : rule.cells)
      EXPECT_TRUE(cell.kind == CellKind::kBlank
                      ? cell.column < 0
                      : cell.column >= 0 && cell.column < kResultColumnCount)
          << rule.codes[0];
}

TEST(FormatRow, OneCodeOfEachGroupFillsOnlyItsColumns) {
  // The same field is rounded differently by mode: temp1 = 21.6 becomes "22 " for 0x46 but "21.6 "
  // for 0x30. The trailing space belongs to the expected text, and some cells have none.
  const struct {
    int mode;
    Cells cells;
  } cases[] = {
      {0, {{kRon1Column, "92.5 "}, {kMon1Column, "84.1 "}, {kTypeColumn, "88.3"}}},
      {4, {{kRon2Column, "92.5 "}, {kMon2Column, "84.1 "}, {kTypeColumn, "88.3"}}},
      {5, {{kKColumn, "92.50 "}, {kOnColumn, "84.1 "}}},
      {0x46, {{kTColumn, "22 "}, {kTbdColumn, "92.5 "}}},
      {11, {{kTColumn, "25.3 "}, {kTbdColumn, "9.25e+01 "}}},
      {9, {{kCetColumn, "92.5 "}, {kFreezingColumn, "84.1 "}, {kTypeColumn, "S"}}},
      {10, {{kPurityColumn, "S"}, {kKColumn, "92.5 "}}},
      {0x4C, {{kPurityColumn, "92.5 "}, {kEpsColumn, "84.1000 "}}},
      {13, {{kTempColumn, "25.3 "}, {kAlkColumn, "92.5 "}}},
      {14, {{kTempColumn, "92.5 "}, {kTypeColumn, "Borvik Oil "}}},
      {15, {{kTgaColumn, "92.5000 "}, {kVbrColumn, "84.1 "}}},
      {0x2F, {{kTgaColumn, "92.5000 "}, {kVbrColumn, "84.1 "}}},
      {0x30, {{kTempColumn, "21.6 "}, {kEpsColumn, "84.1000 "}}},
      {0x50, {{kTempColumn, "21.6 "}, {kTbdColumn, "1.23e-04"}}},
      {0x31, {{kKColumn, "92.50 "}}},
      {0x12, {{kEpsColumn, "92.5000 "}, {kTgaColumn, "84.1000 "}}},
      {0x13, {{kTypeColumn, "92.5 "}, {kVbrColumn, "84.1 "}}},
      {0x32, {{kTbdColumn, "1.2e-04 "}, {kAlkColumn, "1.5000 "}}},
      {0x33, {}},  // no such mode: nothing changes
      {0x0E | 0x20, {}},
  };
  for (const auto& c : cases) {
    ResultRow row;
    // The marker text fills every cell first, so a cell that FormatRow should leave alone but
    // clears or overwrites fails the comparison of whole rows.
    row.fill("keep");
    FormatRow(c.mode, SampleRecord(), "Borvik Oil", row);
    ResultRow expected;
    expected.fill("keep");
    for (const auto& [column, text] : c.cells) expected[static_cast<size_t>(column)] = text;
    EXPECT_EQ(row, expected) << "mode " << c.mode;
  }
}

// The limit of -50.0 itself already counts as "A", while -49.9 is still "W". The change from "S"
// to "W" lies somewhere between -14.9 and -16.0.
TEST(FormatRow, DieselLetterFollowsTheFreezingTemperature) {
  const struct {
    float freezing;
    const char* letter;
  } cases[] = {{-14.9f, "S"}, {-16.0f, "W"}, {-49.9f, "W"}, {-50.0f, "A"}};
  for (const auto& c : cases) {
    MeasurementRecord r;
    r.par2 = c.freezing;
    ResultRow row;
    FormatRow(8, r, "", row);
    EXPECT_EQ(row[kTypeColumn], c.letter) << c.freezing;
  }
}

TEST(JournalLine, FormatFollowsThePageMode) {
  const std::tm at = At(2024, 2, 3, 14, 5);
  // Modes differ in decimals and in spacing: 51.23 prints as "51.2" for modes 9, 7 and 0 but in
  // full for 8 and 0x26, where -12 also gets three decimals. The order is par1, par2, temp1.
  const struct {
    int selectedMode;
    int resultMode;
    const char* line;
  } cases[] = {
      {9, 9, "03.02.24_14:05    Cet+Cet    51.2    -12.0    20.0   "},
      {8, 8, "03.02.24_14:05    Cetane    51.23    -12.000    20.0   "},
      {7, 7, "03.02.24_14:05    Oct+Resist    51.2  -12.0    20.0   "},
      {0, 0x20, "03.02.24_14:05    Octane(ron/mon)    51.2  -12.0    20.0   "},
      {0x26, 0x26, "03.02.24_14:05    Oct+BreakDown Time    51.23    -12.000    20.0   "},
  };
  for (const auto& c : cases) {
    MeasurementRecord r;
    r.mode = static_cast<uint8_t>(c.resultMode), r.par1 = 51.23f, r.par2 = -12.0f, r.temp1 = 20.0f;
    EXPECT_EQ(JournalLine(c.selectedMode, r, at), c.line) << c.selectedMode;
  }
  // Fields are joined by two spaces, and the record brings its own line end, so records can be
  // appended one after another.
  EXPECT_EQ(JournalRecord("Lab 2", "...", "L"), "Lab 2  ...  L\n");
  EXPECT_EQ(JournalHeader(),
            "Where     Product     Date      Mode    RON1  RON2  MON1  MON2  Temp  Cet.T_Freez %  "
            "Eps. Sens. K  SEL  "
            "T  ON+ P \n");
}

TEST(JournalTexts, NamesTimesAndPadding) {
  EXPECT_EQ(DailyWorkbookName(At(2024, 2, 3, 0, 0)), "Octane 03-02-24.xls");
  EXPECT_EQ(DailyTextFileName(At(2000, 12, 31, 0, 0)), "Octane 31-12-00.txt");
  // The year is reduced to its last two digits, so 2105 gives "05".
  EXPECT_EQ(DailyTextFileName(At(2105, 1, 9, 0, 0)), "Octane 09-01-05.txt");

  EXPECT_EQ(DeviceTimeText("20240203140559"), "03.02.2024 14:05");
  // Seconds may be absent and are dropped when present. Ten digits lack the minutes and give no
  // text, as does a letter O standing among the digits.
  EXPECT_EQ(DeviceTimeText("202402031405"), "03.02.2024 14:05");
  EXPECT_EQ(DeviceTimeText(""), std::nullopt);  // the zeroed buffer of an unanswered read
  EXPECT_EQ(DeviceTimeText("2024020314"), std::nullopt);
  EXPECT_EQ(DeviceTimeText("2024O2031405"), std::nullopt);
  EXPECT_EQ(PcTimeText(At(2024, 2, 3, 9, 7)), "03.02.2024 09:07");

  // Padding is added only to text longer than the header, one space for each character beyond it.
  // "Laboratory" has 10 characters against a width of 7, hence 3 spaces; "Diesel summer" has 13
  // against 11, hence 2.
  const struct {
    const char* text;
    size_t width;
    const char* padded;
  } cases[] = {
      {"Laboratory", kPlaceHeaderWidth, "Laboratory   "},
      {"Lab 5", kPlaceHeaderWidth, "Lab 5"},
      {"Склад №3", kPlaceHeaderWidth, "Склад №3 "},  // characters, not bytes
      {"Diesel summer", kProductHeaderWidth, "Diesel summer  "},
      {"Diesel summ", kProductHeaderWidth, "Diesel summ"},
  };
  for (const auto& c : cases) EXPECT_EQ(PadToHeader(c.text, c.width), c.padded) << c.text;
}

TEST(EntryTexts, TypedTextCannotBreakLinesOrCells) {
  // Each control character becomes one space, so the length stays the same.
  EXPECT_EQ(CleanEntryText("Lab\n2\r\t"), "Lab 2  ");
  // Quotes turn into apostrophes only around the sequence ,;.? between them; the quotes in the
  // next case stay as typed.
  EXPECT_EQ(CleanEntryText("a\",;.?\"b"), "a',;.?'b");
  EXPECT_EQ(CleanEntryText("Tank \"B\", 3"), "Tank \"B\", 3");
  EXPECT_EQ(CleanEntryText("../../etc/x"), "../../etc/x");  // never part of a path

  EntryCombo combo;
  combo.entries = {"lab 21", "Склад №3"};
  // Matching is by prefix and ignores case, for Cyrillic too. Typed text longer than the entry
  // does not match, and empty text matches.
  const struct {
    const char* typed;
    bool found;
  } cases[] = {{"Lab 2", true}, {"LAB 21", true},    {"lab 21x", false}, {"Lab 3", false},
               {"СКЛАД", true}, {"склад №4", false}, {"", true}};
  for (const auto& c : cases) EXPECT_EQ(combo.HasEntryBeginningWith(c.typed), c.found) << c.typed;

  // Typing drops the list selection and keeps at most 15 characters.
  combo.selection = 1;
  combo.Type("Sixteen chars!!!");
  EXPECT_EQ(combo.typed, "Sixteen chars!!");
  EXPECT_EQ(combo.selection, std::nullopt);
  combo.Type("Ёлкино-Южное-13-Б");  // 17 characters, 31 bytes
  EXPECT_EQ(combo.Text(), "Ёлкино-Южное-13");
}

TEST(ResultsList, RowNumbersSelectionAndCellLimit) {
  ResultsList list;
  ResultRow a, b, c;
  a[0] = "a", b[0] = "b", c[0] = "c";
  list.AppendRow(1, a);
  list.AppendRow(5, c);  // beyond the end: appended
  // Select counts from zero and AppendRow from one: index 1 is "c", and inserting "b" as row 2
  // moves it to index 2.
  list.Select(1);
  list.AppendRow(2, b);  // inserted before the selected row, which stays selected
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].cells[0], "a");
  EXPECT_EQ(list[1].cells[0], "b");
  EXPECT_EQ(list[2].cells[0], "c");
  EXPECT_EQ(list.selection(), 2u);
  // An index past the end clears the selection, so the delete that follows has nothing to remove
  // and returns false.
  list.Select(7);
  EXPECT_EQ(list.selection(), std::nullopt);
  EXPECT_FALSE(list.DeleteSelected());
  list.Select(0);
  EXPECT_TRUE(list.DeleteSelected());
  EXPECT_EQ(list[0].cells[0], "b");
  EXPECT_EQ(list.selection(), std::nullopt);

  ResultRow longRow;
  longRow[1] = std::string(300, 'x');
  for (int i = 0; i < 300; ++i) longRow[2] += "ж";
  // Row number 1 puts the new row at the front, hence the checks on index 0.
  list.AppendRow(1, longRow);
  EXPECT_EQ(list[0].cells[1], std::string(kMaxCellChars, 'x'));
  EXPECT_EQ(list[0].cells[2].size(), 2 * kMaxCellChars);  // characters, not bytes
}

// ---- Stored results ----

constexpr uint32_t Packed(int year, int month, int day, int hour, int minute, int second) {
  // Seconds take bits 0 to 5, minutes 6 to 11, hours 12 to 16, the day 17 to 21, the month 22 to
  // 25 and the year since 2000 the top six, which makes 2063 the last year that fits.
  return static_cast<uint32_t>((year - 2000) << 26 | month << 22 | day << 17 | hour << 12 |
                               minute << 6 | second);
}

TEST(StoredResults, PackedDate) {
  EXPECT_EQ(StoredTimeText(Packed(2024, 3, 4, 11, 11, 5)), "4.3.2024 11:11:05 ");
  // Seconds beyond 59 wrap without carrying into the minute: 61 shows as 01.
  EXPECT_EQ(StoredTimeText(Packed(2024, 3, 4, 11, 11, 61)), "4.3.2024 11:11:01 ");
  EXPECT_EQ(StoredTimeText(Packed(2063, 12, 31, 23, 59, 59)), "31.12.2063 23:59:59 ");
  EXPECT_EQ(StoredTimeText(0), "0.0.2000 00:00:00 ");
}

TEST(StoredResults, RowsByTheirModeByte) {
  MeasurementRecord r = SampleRecord();
  r.date = Packed(2024, 3, 4, 11, 11, 5);
  // -20 lies in the "W" range of the freezing temperature, where the sample's 84.1 would give "S".
  r.par2 = -20.0f;
  const struct {
    uint8_t mode;
    Cells cells;
  } cases[] = {
      {0x09,
       {{kModeColumn, "Cet+Cet "},
        {kTempColumn, "21.6"},
        {kCetColumn, "92.5 "},
        {kFreezingColumn, "-20.0 "},
        {kTypeColumn, "W"}}},
      // Only the low four bits name and format: 0x26 is mode 6.
      {0x26,
       {{kModeColumn, "Oct+BreakDown Time "},
        {kTempColumn, "21.6"},
        {kTColumn, "22 "},
        {kTbdColumn, "92.5 "}}},
      {13, {{kModeColumn, "MotorOil "}, {kTempColumn, "25.3 "}, {kAlkColumn, "92.5 "}}},
      // 0x1E formats as 14 but is not the manufacturer mode itself.
      {0x1E,
       {{kModeColumn, "Oil manufacturer "}, {kTempColumn, "92.5 "}, {kTypeColumn, "Borvik "}}},
  };
  for (const auto& c : cases) {
    // The record goes through the stored text and back, so the row below is built from decoded
    // values.
    const MeasurementRecord decoded = DecodeStoredRow(StoredRowText(7, c.mode, r));
    EXPECT_EQ(decoded.Num, 7);
    EXPECT_EQ(decoded.mode, c.mode);
    EXPECT_EQ(decoded.date, r.date);
    EXPECT_EQ(decoded.par2, r.par2);
    // Columns not named by a case must stay empty. For modes 13 and 14 the temperature cell holds
    // the mode's own value, 25.3 or 92.5, not temp1.
    ResultRow expected;
    expected[kWhereColumn] = "---";
    expected[kProductColumn] = "---";
    expected[kTimeColumn] = "4.3.2024 11:11:05 ";
    for (const auto& [column, text] : c.cells) expected[static_cast<size_t>(column)] = text;
    // Without the cast the mode byte would print as a character.
    EXPECT_EQ(StoredResultRow(decoded, "Borvik"), expected) << int(c.mode);
  }
}

TEST(StoredResults, ShortOrBrokenTextLeavesZeros) {
  const MeasurementRecord full = DecodeStoredRow("0709" + std::string(104, '0'));
  EXPECT_EQ(full.mode, 9);
  // Each byte is two hex digits, lowest byte first: 07 is Num, 09 the mode, and 0000A041 is
  // 0x41A00000, which is 20.0 as a float. Only two bytes of freq remain, so it stays zero.
  const MeasurementRecord cut = DecodeStoredRow("07090000A0410000");  // ends inside freq
  EXPECT_EQ(cut.Num, 7);
  EXPECT_EQ(cut.mode, 9);
  EXPECT_EQ(cut.temp1, 20.0f);
  EXPECT_EQ(cut.freq, 0.0f);
  EXPECT_EQ(cut.date, 0u);
  // G is no hex digit: the field before it keeps its value and the mode stays zero.
  const MeasurementRecord broken = DecodeStoredRow("07G9");
  EXPECT_EQ(broken.Num, 7);
  EXPECT_EQ(broken.mode, 0);
}

}  // namespace
}  // namespace vantrel
