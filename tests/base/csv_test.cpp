#include "base/csv.h"

#include <gtest/gtest.h>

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
