#include "base/csv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
}

}  // namespace
}  // namespace vantrel

namespace vantrel {
namespace {

TEST(Csv, GuardedCellDisarmsFormulasAndControlCharacters) {
  const struct {
    std::string_view cell, written;
  } kCases[] = {
      {"AI-95", "AI-95"},
      {"=HYPERLINK(\"http://x\")", "\"'=HYPERLINK(\"\"http://x\"\")\""},
      {"+1+2", "'+1+2"},
      {"-1.5", "-1.5"},  // a number stays a number
      {"+3e2", "+3e2"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tlead", "' lead"},  // the tab itself goes too
      {"a\x01"
       "b\x7f",
       "a b "},
      {"two\nlines", "two lines"},
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(CsvGuardedCell(c.cell), c.written) << c.cell;
  EXPECT_EQ(CsvGuardedLine(std::vector<std::string>{"a,b", "=1", "2"}), "\"a,b\",'=1,2\n");
}

}  // namespace
}  // namespace vantrel
