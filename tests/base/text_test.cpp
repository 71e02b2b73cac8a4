#include "base/text.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(Text, TrimTakesOnlyTheGivenCharactersAtTheEnds) {
  const struct {
    std::string_view text, chars, trimmed, trimmedEnd;
  } cases[] = {
      {"  51.2 ", " ", "51.2", "  51.2"},
      {"Lab 2", " ", "Lab 2", "Lab 2"},
      {"   ", " ", "", ""},
      {"", " ", "", ""},
      {"\r Lab \r\n", " \r", "Lab \r\n", "\r Lab \r\n"},
      {"line\r\n", "\n\r", "line", "line"},
      {"\t a b \v", kAsciiWhiteSpace, "a b", "\t a b"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Trim(c.text, c.chars), c.trimmed) << '"' << c.text << '"';
    EXPECT_EQ(TrimEnd(c.text, c.chars), c.trimmedEnd) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace vantrel
