// The one UTF-8 module: what counts as UTF-8, and counting and cutting by characters.
#include "base/utf8.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(Utf8, WellFormedOrNot) {
  const struct {
    const char* what;
    std::string text;
    bool valid;
    // The counts equal the number of bytes that are not continuation bytes (10xxxxxx), also in
    // malformed text. "\xE2\x82x" gives 2, for E2 and x; a lone 0x80 gives 0; the three CP1251
    // bytes all look like lead bytes and give 3.
    size_t characters;
  } cases[] = {
      {"ASCII", "Lab 2", true, 5},
      {"Cyrillic", "АИ-95", true, 5},
      {"four bytes", "\xF0\x9F\x98\x80", true, 1},
      {"cut at the end", "\xD0", false, 1},
      {"cut before the end", "\xE2\x82x", false, 2},
      {"overlong", "\xC0\xAF", false, 1},
      {"surrogate", "\xED\xA0\x80", false, 1},
      {"past U+10FFFF", "\xF4\x90\x80\x80", false, 1},
      {"lone continuation", "\x80", false, 0},
      {"CP1251", "\xCB\xE0\xE1", false, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8::IsValid(c.text), c.valid) << c.what;
    EXPECT_EQ(utf8::Length(c.text), c.characters) << c.what;
  }
}

TEST(Utf8, DecodeNextAndPrefix) {
  char32_t cp = 0;
  EXPECT_EQ(utf8::Decode("Ж", 0, cp), 2u);
  EXPECT_EQ(cp, U'Ж');
  // A length of 0 marks malformed input, so a caller that adds the result to its position would
  // not move on; Next is the one that always advances.
  EXPECT_EQ(utf8::Decode("\xC0\xAF", 0, cp), 0u);
  EXPECT_EQ(cp, 0xFFFDu);
  // A malformed byte stands for itself and is passed.
  const std::string_view mixed = "\xCBЖ";
  // The position goes 0, 1, 3: CB announces two bytes but D0 is no continuation, so it is passed
  // alone, and then Ж takes two bytes.
  size_t i = 0;
  EXPECT_EQ(utf8::Next(mixed, i), 0xCBu);
  EXPECT_EQ(utf8::Next(mixed, i), U'Ж');
  EXPECT_EQ(i, mixed.size());

  // The limit is in characters, not bytes: two Cyrillic letters are four bytes. A limit past the
  // end gives the whole text.
  EXPECT_EQ(utf8::Prefix("АИ-95", 2), "АИ");
  EXPECT_EQ(utf8::Prefix("АИ", 5), "АИ");
  EXPECT_EQ(utf8::Prefix("abc", 0), "");
}

TEST(Utf8, WorkbookForms) {
  utf8::Info latin = utf8::Inspect("café");
  EXPECT_TRUE(latin.valid && latin.latin1);
  // Four characters in five bytes of UTF-8; é is U+00E9, so it fits the single Latin-1 byte E9.
  EXPECT_EQ(latin.characters, 4u);
  std::string out;
  utf8::AppendLatin1(out, "café");
  EXPECT_EQ(out, "caf\xE9");

  const utf8::Info wide = utf8::Inspect("Ж\xF0\x9F\x98\x80");
  EXPECT_TRUE(wide.valid);
  EXPECT_FALSE(wide.latin1);
  EXPECT_EQ(wide.characters, 2u);
  // Ж takes one unit, 0416. U+1F600 lies above U+FFFF and takes the pair D83D DE00, so two
  // characters make three units.
  EXPECT_EQ(wide.utf16Units, 3u);
  // The Append functions add to what the text already holds.
  out.clear();
  utf8::AppendUtf16Le(out, "Ж\xF0\x9F\x98\x80");
  // Low byte first in each unit. The length is given because the fifth byte is zero and would end
  // the literal.
  EXPECT_EQ(out, std::string("\x16\x04\x3D\xD8\x00\xDE", 6));

  EXPECT_FALSE(utf8::Inspect(std::string("a\0b", 3)).valid);  // readers refuse U+0000
  EXPECT_FALSE(utf8::Inspect("\xCB").valid);
}

// Every code point goes out and comes back; names compare without letter case in the scripts
// operators type.
TEST(Utf8, AppendAndFoldCase) {
  // The values cover all encoded lengths from one to four bytes, up to the last code point.
  for (const char32_t cp : {U'a', U'\u00E9', U'\u042F', U'\u20AC', U'\U0001F600', U'\U0010FFFF'}) {
    std::string out;
    utf8::Append(out, cp);
    char32_t back = 0;
    EXPECT_EQ(utf8::Decode(out, 0, back), out.size()) << static_cast<uint32_t>(cp);
    EXPECT_EQ(back, cp);
  }
  // U+00D7 is the multiplication sign: it lies among the Latin-1 capitals, which fold by adding
  // 0x20, but must not become the division sign U+00F7. The distance differs elsewhere: 0x50 for
  // U+0401, 1 for U+0490.
  const struct {
    char32_t in, folded;
  } cases[] = {{U'Q', U'q'},           {U'q', U'q'},           {U'\u00C9', U'\u00E9'},
               {U'\u00D7', U'\u00D7'}, {U'\u0410', U'\u0430'}, {U'\u042F', U'\u044F'},
               {U'\u0401', U'\u0451'}, {U'\u0406', U'\u0456'}, {U'\u0490', U'\u0491'},
               {U'\u0491', U'\u0491'}, {U'7', U'7'},           {U'\u20AC', U'\u20AC'},
               {U'\u04D8', U'\u04D9'}, {U'\u0141', U'\u0142'}, {U'\u0391', U'\u03B1'}};
  for (const auto& c : cases)
    EXPECT_EQ(utf8::FoldCase(c.in), c.folded) << static_cast<uint32_t>(c.in);
  // Whole texts fold fully (one letter may become two); names as they are matched.
  EXPECT_EQ(utf8::FoldText("STRASSE"), utf8::FoldText("Straße"));
  // The last letter is a final sigma, which has to fold to the same letter as the capital and the
  // ordinary small sigma.
  EXPECT_EQ(utf8::FoldText("ΑΛΦΑΣ"), utf8::FoldText("αλφας"));
  // Besides folding, the key drops outer white space and turns an inner run of it into one space.
  EXPECT_EQ(utf8::NameKey("  ӘЛЕМ \t  95 "), "әлем 95");
  // Read as Latin-1, C0 and C8 are capitals whose small letters are E0 and E8.
  EXPECT_EQ(utf8::NameKey("\xC0\xC8"), utf8::NameKey("\xE0\xE8")) << "malformed bytes as Latin-1";
  EXPECT_EQ(utf8::FoldText("\U0001F600 ok"), "\U0001F600 ok");
}

}  // namespace
}  // namespace vantrel
