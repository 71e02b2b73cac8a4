/*
 * Checks helpers that trim text, escape it for markup, measure the nesting of JSON and choose the
 * XDG data and configuration folders. Most tests walk a table whose rows pair an input with its
 * expected result, and print the input when a row fails. The text helpers are called with nothing
 * but their arguments. The folder test instead works through the process environment, so it saves
 * three variables first and puts them back at the end.
 */
#include "base/text.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <string>

#include "base/json_depth.h"
#include "base/markup.h"
#include "base/xdg_folders.h"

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
  // The characters form a set, not a sequence, and trimming stops at the first one outside it.
  // With the set " \r" the end of "\r Lab \r\n" stays whole, because its last character is "\n".
  for (const auto& c : cases) {
    EXPECT_EQ(Trim(c.text, c.chars), c.trimmed) << '"' << c.text << '"';
    EXPECT_EQ(TrimEnd(c.text, c.chars), c.trimmedEnd) << '"' << c.text << '"';
  }
}

TEST(Text, EachCharacterSetHasItsTrim) {
  EXPECT_EQ(TrimmedSpaces(" \tLab 2 "), "\tLab 2");
  EXPECT_EQ(TrimmedSpacesAndCr("\r Lab \r\n"), "Lab \r\n");
  EXPECT_EQ(TrimWhiteSpace("\v 18.12.2026 \n"), "18.12.2026");
  // Only the end is trimmed here: the leading space stays.
  EXPECT_EQ(TrimmedMessage(" cannot open\n\r "), " cannot open");
}

TEST(Text, MarkupEscapedLeavesNoMarkupAndNoBareControl) {
  const struct {
    // A carriage return becomes a character reference, since an XML parser would turn a bare
    // "\r\n" into "\n". Other controls become a space. The length 8 is given because a plain
    // literal would end at the zero byte.
    std::string_view text, escaped;
  } cases[] = {
      {"A-92 <5%> & \"Lab\" 'B'", "A-92 &lt;5%&gt; &amp; &quot;Lab&quot; &#39;B&#39;"},
      {"line\r\nnext\tcell", "line&#13;\nnext\tcell"},
      {std::string_view("a\0b\x1b[31m", 8), "a b [31m"},
      {"Проба №1", "Проба №1"},
  };
  for (const auto& c : cases) EXPECT_EQ(MarkupEscaped(c.text), c.escaped) << c.text;
}

TEST(Text, JsonDepthCountsOnlyBracketsOutsideStrings) {
  const struct {
    std::string_view text;
    size_t maxDepth;
    // The offset of the first bracket that goes deeper than maxDepth. In the second row the
    // brackets at 0 and 5 reach depth 2 and the one at 8 exceeds it. In the last row the surplus
    // closing brackets do not take the depth below zero, so the bracket at 5 is the second level.
    std::optional<size_t> tooDeepAt;
  } cases[] = {
      {R"({"a":[1,{"b":2}]})", 3, std::nullopt},
      {R"({"a":[1,{"b":2}]})", 2, 8},
      {R"({"a":"[[[[\"{{{{"})", 1, std::nullopt},
      {R"([[]][[]])", 2, std::nullopt},
      {"]]]][[", 1, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(JsonTooDeepAt(c.text, c.maxDepth), c.tooDeepAt) << c.text;
}

// The variable when it holds an absolute path, else under the home folder, else under ".".
TEST(XdgFolders, TheVariableOnlyWhenAbsolute) {
  // The value is copied because a later setenv may invalidate the pointer from getenv. An empty
  // optional keeps "not set" apart from "set to nothing".
  const auto keep = [](const char* name) {
    const char* v = ::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const auto home = keep("HOME"), data = keep("XDG_DATA_HOME"), config = keep("XDG_CONFIG_HOME");
  const struct {
    // nullptr removes the variable and "" sets it to an empty text; both have to lead to the
    // fallback.
    const char *home, *xdg, *data, *config;
  } cases[] = {
      {"/home/u", "/x/y", "/x/y", "/x/y"},
      {"/home/u", "rel/dir", "/home/u/.local/share", "/home/u/.config"},
      {"/home/u", "", "/home/u/.local/share", "/home/u/.config"},
      {"/home/u", nullptr, "/home/u/.local/share", "/home/u/.config"},
      {nullptr, nullptr, "./.local/share", "./.config"},
      {"", nullptr, "./.local/share", "./.config"},
  };
  const auto put = [](const char* name, const char* value) {
    if (value)
      ::setenv(name, value, 1);
    else
      ::unsetenv(name);
  };
  for (const auto& c : cases) {
    put("HOME", c.home);
    put("XDG_DATA_HOME", c.xdg);
    put("XDG_CONFIG_HOME", c.xdg);
    EXPECT_EQ(XdgDataHome(), c.data) << (c.xdg ? c.xdg : "(none)");
    EXPECT_EQ(XdgConfigHome(), c.config) << (c.xdg ? c.xdg : "(none)");
  }
  // EXPECT goes on after a failure, so these lines run whatever the loop found, and later tests in
  // the process see the old environment.
  put("HOME", home ? home->c_str() : nullptr);
  put("XDG_DATA_HOME", data ? data->c_str() : nullptr);
  put("XDG_CONFIG_HOME", config ? config->c_str() : nullptr);
}

}  // namespace
}  // namespace vantrel
