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
