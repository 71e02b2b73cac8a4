// The escaping helpers and the parsers of request texts.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "web/escape.h"
#include "web/request_parts.h"
#include "web/trend_svg.h"

namespace vantrel::web {
namespace {

// Newline and tab turn into spaces so that words stay apart, while other control characters
// vanish. Invalid UTF-8 is replaced byte by byte, so two broken bytes give two U+FFFD.
TEST(WebEscape, HtmlLeavesNoMarkupAndNoControlCharacters) {
  const struct {
    std::string in, out;
  } kCases[] = {
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"\"'><img src=x onerror=alert(1)>", "&quot;&#39;&gt;&lt;img src=x onerror=alert(1)&gt;"},
      {"a & b", "a &amp; b"},
      {"&amp;", "&amp;amp;"},  // escaped again, never taken as escaped
      {"line\nbreak\ttab", "line break tab"},
      {std::string("nul\0bell\x07"
                   "del\x7f",
                   12),
       "nulbelldel"},
      {"\xC2\x85next", "next"},                      // C1 control (NEL)
      {"\xFF\xFEok", "\xEF\xBF\xBD\xEF\xBF\xBDok"},  // broken bytes become U+FFFD
      {"\xD0\x90\xD0\x98-95 \xC2\xB0\x43", "\xD0\x90\xD0\x98-95 \xC2\xB0\x43"},  // АИ-95 °C kept
  };
  for (const auto& c : kCases) EXPECT_EQ(Html(c.in), c.out) << c.in;
}

// An HTML parser ends a script at its closing tag even inside a JSON string, so no angle bracket
// may survive. The escapes must still be ones JSON decodes, which the final parse proves by giving
// back the same text.
TEST(WebEscape, ScriptJsonCannotCloseTheScriptAndStillParses) {
  const std::string hostile = "</script><script>alert(1)</script>&\xE2\x80\xA8\xE2\x80\xA9";
  // dump() leaves angle brackets, ampersands and non-ASCII text as they are, so the checks below
  // really depend on ScriptJson.
  const std::string json = nlohmann::json{{"place", hostile}}.dump();
  const std::string safe = ScriptJson(json);
  EXPECT_EQ(safe.find('<'), std::string::npos);
  EXPECT_EQ(safe.find('>'), std::string::npos);
  EXPECT_EQ(safe.find('&'), std::string::npos);
  EXPECT_EQ(safe.find("\xE2\x80\xA8"), std::string::npos);
  EXPECT_EQ(nlohmann::json::parse(safe)["place"], hostile);
}

TEST(WebEscape, UrlEncodeKeepsOnlyUnreservedCharacters) {
  // A space becomes %20 rather than a plus, and a two-byte letter becomes two escapes.
  EXPECT_EQ(UrlEncode("a b&c=d/\xD0\x90~._-"), "a%20b%26c%3Dd%2F%D0%90~._-");
  EXPECT_EQ(ParseUrlEncoded("x=" + UrlEncode("'; DROP TABLE results;--")).at("x"),
            "'; DROP TABLE results;--");
}

TEST(WebRequestParts, FormsQueriesAndCookies) {
  // Covers a repeated name, an empty pair, a name without an equals sign, malformed escapes that
  // stay literal, and a value without a name, which is dropped.
  const Fields f = ParseUrlEncoded("a=1&b=x+y%21&a=2&&c&d=%zz%4&=v&e=%E2%9C%93");
  EXPECT_EQ(f.at("a"), "1");  // the first one given
  EXPECT_EQ(f.at("b"), "x y!");
  EXPECT_EQ(f.at("c"), "");
  EXPECT_EQ(f.at("d"), "%zz%4");
  EXPECT_EQ(f.at("e"), "\xE2\x9C\x93");
  EXPECT_EQ(f.count(""), 0u);

  const Target t = ParseTarget("/sample%20x?id=a+b&page=2");
  EXPECT_EQ(t.path, "/sample x");
  EXPECT_EQ(t.query.at("id"), "a b");

  // Spaces around a pair and quotes around a value are stripped. Unlike a form field, a cookie
  // without an equals sign is dropped.
  const Fields c = ParseCookies(" vantrel_session=abc; other=\"q\" ;bad; lang=ru");
  EXPECT_EQ(c.at("vantrel_session"), "abc");
  EXPECT_EQ(c.at("other"), "q");
  EXPECT_EQ(c.at("lang"), "ru");
  EXPECT_EQ(c.count("bad"), 0u);
}

TEST(WebRequestParts, BoundedInFieldsAndSizes) {
  std::string many;
  // The names all differ, so the cap on fields limits the size here and not the merging of
  // duplicates.
  for (int i = 0; i < 10000; ++i) many += "k" + std::to_string(i) + "=v&";
  EXPECT_EQ(ParseUrlEncoded(many).size(), kMaxFields);
  // One byte over the limit loses the whole field; it is not cut short.
  EXPECT_TRUE(ParseUrlEncoded("big=" + std::string(kMaxFieldBytes + 1, 'x')).empty());
  EXPECT_EQ(ParseUrlEncoded(std::string(1000000, '&')).size(), 0u);
}

// The highest weight among the supported languages wins, and a missing q counts as 1. German is
// passed over, so Russian at 0.5 is chosen; RU at 0.3 beats en at 0.2, whatever the case. English
// is the fallback for an empty header or a star.
TEST(WebRequestParts, LanguageByQuality) {
  const struct {
    const char* header;
    Language language;
  } kCases[] = {
      {"", Language::kEnglish},
      {"ru-RU,ru;q=0.9,en-US;q=0.8,en;q=0.7", Language::kRussian},
      {"en-GB,en;q=0.9,ru;q=0.8", Language::kEnglish},
      {"de-DE,de;q=0.9,ru;q=0.5", Language::kRussian},
      {"fr;q=1, en;q=0.2, RU;q=0.3", Language::kRussian},
      {"ru;q=abc, en", Language::kEnglish},
      {"*", Language::kEnglish},
  };
  for (const auto& c : kCases) EXPECT_EQ(LanguageOf(c.header), c.language) << c.header;
}

TEST(WebTrend, DrawsValuesAndLimitsAndEscapesItsTexts) {
  TrendChart chart;
  chart.title = "RON <script>alert(1)</script>";
  chart.points = {{"2024-02-01 10:00:00", 95.2},
                  {"2024-02-03 10:00:00", 94.6},
                  {"not a time", 99},
                  {"2024-02-05 09:30:00", 95.8}};
  chart.min = 95.0;
  const std::string svg = TrendSvg(chart);
  // rfind from position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(svg.rfind("<svg", 0), 0u);
  EXPECT_EQ(svg.find("<script"), std::string::npos);
  EXPECT_NE(svg.find("&lt;script&gt;"), std::string::npos);
  size_t circles = 0;
  for (size_t p = svg.find("<circle"); p != std::string::npos; p = svg.find("<circle", p + 1))
    ++circles;
  EXPECT_EQ(circles, 3u);  // the point without a time is left out
  // Setting min alone is enough to get a limit drawn.
  EXPECT_NE(svg.find("class=\"limit\""), std::string::npos);
  EXPECT_NE(svg.find(">2024-02-01<"), std::string::npos);
  // One day of 86400 seconds plus one second, counted from 1970-01-01.
  EXPECT_EQ(SecondsOf("1970-01-02 00:00:01"), 86401);
  // Month 13 must be refused, not rolled over into the next year.
  EXPECT_FALSE(SecondsOf("2024-13-01 00:00:00"));
}

}  // namespace
}  // namespace vantrel::web
