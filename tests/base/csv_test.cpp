#include "base/csv.h"

#include <gtest/gtest.h>

#include <array>

namespace vantrel {
namespace {

TEST(Csv, QuotesOnlyWhatNeedsIt) {
  const struct {
    std::string_view cell, quoted;
  } kCases[] = {
      {"", ""},
      {"plain 1.5", "plain 1.5"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"two\nlines", "\"two\nlines\""},
      {"cr\r", "\"cr\r\""},
  };
  for (const auto& c : kCases) EXPECT_EQ(CsvQuoted(c.cell), c.quoted) << c.cell;
}

// The guarded cell every CSV of the program writes: numbers and plain texts as they are,
// formula-like texts made plain text, control characters replaced.
TEST(Csv, GuardedCellsAreNeverFormulasOrControls) {
  const struct {
    std::string_view raw, cell;
  } kCases[] = {
      {"", ""},
      {"AI-95", "AI-95"},
      {"-12.5", "-12.5"},
      {"+3", "+3"},
      {" -1e5 ", " -1e5 "},
      {"---", "---"},
      {"=1+1", "'=1+1"},
      {"-x", "'-x"},
      {"+", "'+"},
      {"@cmd", "'@cmd"},
      {"=HYPERLINK(\"u\",\"t\")", "\"'=HYPERLINK(\"\"u\"\",\"\"t\"\")\""},
      {"\tx", "\xEF\xBF\xBDx"},
      {"a\x1b[31mb", "a\xEF\xBF\xBD[31mb"},
      {"c1\xC2\x9B", "c1\xEF\xBF\xBD"},
      {"two\nlines", "two\xEF\xBF\xBDlines"},
      {"a,b", "\"a,b\""},
  };
  for (const auto& c : kCases) EXPECT_EQ(CsvCell(c.raw), c.cell) << c.raw;
  EXPECT_EQ(CsvLine({"=x", "1", "a\"b"}), "'=x,1,\"a\"\"b\"\n");
  const std::array<std::string, 2> row = {"@SUM(A1)", "-3"};
  EXPECT_EQ(CsvLine(row), "'@SUM(A1),-3\n");
  // A cell added to a line goes before its line end, guarded as every other.
  EXPECT_EQ(CsvWithCell("a,b\r\n", "=1+1"), "a,b,'=1+1\r\n");
  EXPECT_EQ(CsvWithCell("a", "x,y"), "a,\"x,y\"");
}

// A text column (a serial number) is always quoted, so a spreadsheet that takes quoted fields
// as text keeps "04173"; it is guarded as every other cell.
TEST(Csv, TextColumnsAreAlwaysQuoted) {
  const std::array<std::string, 4> row = {"04173", "04173", "=1", "a,b"};
  const std::array<size_t, 3> text = {0, 2, 3};
  EXPECT_EQ(CsvLine(row, text), "\"04173\",04173,\"'=1\",\"a,b\"\n");
}

}  // namespace
}  // namespace vantrel
