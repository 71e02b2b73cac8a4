/*
 * Checks the helpers for text frames, from single hex digits up to whole frames. Fixed examples
 * pin the value of a digit pair, the frame length and the checksum. The last loop then chains the
 * helpers on one string: build a request, append its checksum, take the length from the text,
 * verify it and read the code back.
 */
#include "link/frame.h"

#include <gtest/gtest.h>

namespace vantrel {
namespace {

TEST(FrameCodec, NibbleConversions) {
  for (int v = 0; v < 16; ++v) {
    const char c = NibbleToHex(static_cast<uint8_t>(v));
    EXPECT_EQ(HexToNibble(c), v);
  }
  for (char c = 'a'; c <= 'f'; ++c) EXPECT_EQ(HexToNibble(c), 255) << c;
  for (int c = 0x3A; c <= 0x40; ++c) EXPECT_EQ(HexToNibble(static_cast<char>(c)), 255) << c;
  EXPECT_EQ(HexToNibble('G'), 255);
  EXPECT_EQ(HexToNibble('\0'), 255);
  // Out-of-range nibbles give the char with all bits set. Where plain char is signed it would
  // compare as -1 without the cast.
  EXPECT_EQ(static_cast<unsigned char>(NibbleToHex(16)), 255);
  EXPECT_EQ(static_cast<unsigned char>(NibbleToHex(255)), 255);
}

TEST(FrameCodec, PairValueKeepsInvalidDigitsWhole) {
  EXPECT_EQ(HexPairValue(":0104", 1), 1);
  EXPECT_EQ(HexPairValue(":FF", 1), 255);
  EXPECT_EQ(HexPairValue(":0G", 1), 0 * 16 + 255);
  EXPECT_EQ(HexPairValue(":gg", 1), 255 * 16 + 255);  // 4335
  // A length field with an invalid digit makes a frame far longer than any buffer.
  EXPECT_GT(FrameCharCount(":0:"), 500);
  EXPECT_EQ(FrameCharCount(":0104FB"), 7);
  // 0x84 is 132 bytes, so 5 + 2 * 132 = 269 characters; the 5 are the colon, the length pair and
  // the checksum pair.
  EXPECT_EQ(FrameCharCount(":8401"), 269);
}

TEST(FrameCodec, AppendChecksumExamples) {
  const struct {
    const char* request;
    const char* frame;
  } cases[] = {
      {":0104", ":0104FB"}, {":0105", ":0105FA"},     {":0110", ":0110EF"},
      {":0102", ":0102FD"}, {":020000", ":020000FE"}, {":020001", ":020001FD"},
      {":01FF", ":01FF00"}, {":02051A", ":02051ADF"},
  };
  // The checksum brings the byte sum to a multiple of 256: for :02051A the sum is 0x21, and 0x100
  // - 0x21 = 0xDF.
  for (const auto& c : cases) EXPECT_EQ(AppendChecksum(c.request), c.frame) << c.request;
}

TEST(FrameCodec, VerifyFrameAndReplyCode) {
  EXPECT_TRUE(VerifyFrame(":020503F6", 9));
  EXPECT_EQ(ReplyCode(":020503F6"), 5);
  EXPECT_FALSE(VerifyFrame(":020503F7", 9));
  EXPECT_TRUE(VerifyFrame(":0000", 5));
  EXPECT_TRUE(VerifyFrame(":01FF00", 7));
  // Lower-case hex is not hex: the checksum pair reads far above 255.
  EXPECT_FALSE(VerifyFrame(":0104fb", 7));
  // Every appended checksum verifies.
  for (int code = 0; code < 256; ++code) {
    std::string req = ":02";
    AppendHexByte(req, static_cast<uint8_t>(code));
    AppendHexByte(req, static_cast<uint8_t>(255 - code));
    const std::string f = AppendChecksum(req);
    EXPECT_TRUE(VerifyFrame(f, FrameCharCount(f))) << f;
    EXPECT_EQ(ReplyCode(f), code);
  }
}

}  // namespace
}  // namespace vantrel
