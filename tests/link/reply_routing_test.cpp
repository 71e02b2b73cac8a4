// The pure halves of the receiver: the frame scanner, the routing table and the answer rule.
#include "link/reply_routing.h"

#include <gtest/gtest.h>

#include <string>

#include "base/hex.h"
#include "link/frame.h"
#include "link/frame_scan.h"

namespace vantrel {
namespace {

std::string RoutedText(const std::string& frame) {
  ReplyBuffer out;
  out.fill('x');
  EXPECT_TRUE(RouteReply(frame, out));
  return reinterpret_cast<const char*>(out.data());
}

TEST(FrameScan, StepsOverNoiseBadFramesAndPartialOnes) {
  const std::string good = AppendChecksum(":0405010203");
  const struct {
    const char* name;
    std::string text;
    ScanStep step;
    size_t at;
    size_t length;
  } cases[] = {
      {"nothing", "", ScanStep::kNeedMore, 0, 0},
      {"noise without a colon", "xyz\r\n", ScanStep::kNeedMore, 5, 0},
      {"a colon and one length digit", "ab:0", ScanStep::kNeedMore, 2, 0},
      {"length here, frame not complete", good.substr(0, 8), ScanStep::kNeedMore, 0, 0},
      {"non-hex length waits for the discard", ":0:" + good, ScanStep::kNeedMore, 0, 0},
      {"bad checksum", ":0405010203FF" + good, ScanStep::kInvalid, 0, 13},
      {"frame after noise", "zz" + good, ScanStep::kFrame, 2, good.size()},
      {"empty frame :0000 passes", ":0000", ScanStep::kFrame, 0, 5},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ScanResult r = ScanFrame(c.text, 0);
    EXPECT_EQ(r.step, c.step);
    EXPECT_EQ(r.at, c.at);
    if (c.step != ScanStep::kNeedMore) {
      EXPECT_EQ(r.length, c.length);
    }
  }
  // After a bad frame the scan goes on from the next character and finds the good one.
  const std::string text = ":0405010203FF" + good;
  const ScanResult next = ScanFrame(text, 1);
  EXPECT_EQ(next.step, ScanStep::kFrame);
  EXPECT_EQ(next.at, 13u);
}

TEST(ReplyRoutes, RowsByCodeAndLength) {
  EXPECT_EQ(RouteFor(0x03, 17).from, 9);
  EXPECT_EQ(RouteFor(0x03, 269).from, 9);  // the code's own row comes before the 269 rule
  EXPECT_EQ(RouteFor(0x81, 269).from, 11);
  EXPECT_EQ(RouteFor(0x81, 267).take, RouteTake::kBytes);
  EXPECT_EQ(RouteFor(0x00, 9).from, 7);
}

TEST(ReplyRoutes, TextRowsStopAtTheFrame) {
  EXPECT_EQ(RoutedText(AppendChecksum(":070315021234ABCD")), "1234ABCD");
  EXPECT_EQ(RoutedText(AppendChecksum(":0203FF")), "");  // too short for table and row
  EXPECT_EQ(RoutedText(AppendChecksum(":081020141028140509")), "20141028140509");
  const std::string poll = AppendChecksum(":0404112233");
  EXPECT_EQ(RoutedText(poll), "112233" + poll.substr(poll.size() - 2));
  ReplyBuffer out{};
  EXPECT_FALSE(RouteReply(":0000", out));
  EXPECT_FALSE(RouteReply("x0104FB", out));
}

// A poll answer of n data bytes after its code (the record is 53), in hex, without checksum.
std::string PollAnswer(size_t bytes) {
  std::string frame = ":";
  AppendHexByte(frame, static_cast<uint8_t>(bytes + 1));
  frame += "04";
  for (size_t i = 0; i < bytes; ++i) AppendHexByte(frame, static_cast<uint8_t>(i));
  return frame;
}

TEST(AnswerRules, CodeRefusalAndEcho) {
  const std::string poll = PollAnswer(53), pollShort = PollAnswer(52), pollLong = PollAnswer(54),
                    pollHuge = PollAnswer(0x83);
  const struct {
    const char* request;
    const char* reply;  // without checksum
    bool answers;
  } cases[] = {
      {":0104", poll.c_str(), true},
      // A record of another size is no answer: decoded, it would show garbage.
      {":0104", ":0404112233", false},
      {":0104", pollShort.c_str(), false},
      {":0104", pollLong.c_str(), false},
      {":0104", pollHuge.c_str(), false},  // LL 0x84, routed from another place
      {":0110", ":0710201410281405", false},
      {":0110", ":09102014102814050900", false},
      {":081020141028140509", ":021000", true},  // the clock set: any answer
      {":0104", ":0184", true},                  // no new result
      {":0104", ":020701", false},               // the instrument's own status frame
      {":0104", ":0403010203", false},           // a row answer
      {":020001", ":050001483A5A", true},
      {":020001", ":050002483A5A", false},  // the answer for string 2
      {":020001", ":0100", false},          // no index echoed
      {":020001", ":0180", true},           // refused without data
      {":020001", ":028002", false},        // refused, for string 2
      {":03031502", ":05031502AABB", true},
      {":03031502", ":05031503AABB", false},  // the next row's answer
      {":03031502", ":03031502", true},       // an empty row
      {":03031502", ":0203FF", false},        // too short to echo
      {":03031502", ":0183", true},
      {":03031502", ":03831503", false},
      {":06031502AABBCC", ":03031502", true},  // a write echoing its row
      {":06031502AABBCC", ":03031402", false},
      {":06031502AABBCC", ":020300", true},  // an answer without the echo counts as written
      {":06031502AABBCC", ":0103", true},
      {":02051A", ":02051A", true},
      {":02051A", ":0185", true},
      {":02051A", ":0104", false},
      {":0110", ":081020141028140509", true},
      {":0110", ":0190", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.request) + " <- " + c.reply);
    EXPECT_EQ(Answers(AnswerRuleFor(c.request), AppendChecksum(c.reply)), c.answers);
  }
  EXPECT_FALSE(Answers(AnswerRuleFor("garbage"), AppendChecksum(":0104")));
}

}  // namespace
}  // namespace vantrel
