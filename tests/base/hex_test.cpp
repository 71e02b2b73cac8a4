#include "base/hex.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace vantrel {
namespace {

TEST(Hex, BytesAndTextsBecomeUpperCasePairs) {
  const std::vector<uint8_t> bytes{0x00, 0x0A, 0x7F, 0x80, 0xFF};
  EXPECT_EQ(HexText(bytes), "000A7F80FF");
  EXPECT_EQ(HexText(std::string_view("H:\xE0")), "483AE0");  // a CP1251 byte stays one byte
  EXPECT_EQ(HexText(std::span<const uint8_t>()), "");
  std::string out = ":01";
  AppendHex(out, bytes);
  AppendHexLe32(out, 0x12345678u);
  EXPECT_EQ(out, ":01000A7F80FF78563412");
}

TEST(Hex, DecodingKeepsWhatAnInvalidPairGives) {
  std::array<uint8_t, 4> bytes{};
  DecodeHex("xx0AFFg1", 2, bytes);
  // "g1": 255 * 16 + 1 cut to a byte (0xF1); past the end: 4335 cut to a byte (0xEF).
  EXPECT_EQ(bytes, (std::array<uint8_t, 4>{0x0A, 0xFF, 0xF1, 0xEF}));
  std::array<uint8_t, 3> round{};
  DecodeHex(HexText(std::string_view("abc")), 0, round);
  EXPECT_EQ(round, (std::array<uint8_t, 3>{'a', 'b', 'c'}));
}

// A row text ends at the first pair that is not two upper-case digits: what follows is not
// read, and the bytes not reached keep what they held.
TEST(Hex, PrefixStopsAtTheFirstPairThatIsNone) {
  const struct {
    const char* text;
    size_t decoded;
    std::array<uint8_t, 3> bytes;
  } cases[] = {
      {"0A1B2C", 3, {0x0A, 0x1B, 0x2C}}, {"0A1B2C3D", 3, {0x0A, 0x1B, 0x2C}},
      {"0A1", 1, {0x0A, 0xEE, 0xEE}},    {"0Ax12C", 1, {0x0A, 0xEE, 0xEE}},
      {"0a1B", 0, {0xEE, 0xEE, 0xEE}},   {"", 0, {0xEE, 0xEE, 0xEE}},
  };
  for (const auto& c : cases) {
    std::array<uint8_t, 3> out;
    out.fill(0xEE);
    EXPECT_EQ(DecodeHexPrefix(c.text, out), c.decoded) << c.text;
    EXPECT_EQ(out, c.bytes) << c.text;
  }
}

}  // namespace
}  // namespace vantrel
