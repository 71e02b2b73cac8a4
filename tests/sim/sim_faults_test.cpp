// Each fault of the simulated line, shown to happen: through the real Transact where the
// program sees it, through a raw reading of the slave where the program hides it.

#include <gtest/gtest.h>
#include <sys/ioctl.h>

#include <thread>

#include "reply_frames.h"
#include "send_windows.h"
#include "sim/simulated_instrument.h"
#include "sim_line.h"

namespace vantrel::sim {
namespace {

using namespace std::chrono_literals;
using test::Ask;
using test::Joined;
using test::RawLine;
using test::Reply;
using vantrel::test::MostSends;
using vantrel::test::Timed;

constexpr const char* kId = kDefaultIdentification;

SimOptions Quiet(uint64_t seed = 1) {
  SimOptions o;
  o.resultPeriod = 0ms;
  o.seed = seed;
  return o;
}

// The frame inside what came, from its colon on; empty if there is none.
std::string FrameIn(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return {};
  const std::string frame = text.substr(colon);
  const int c = FrameCharCount(frame);
  return frame.size() == static_cast<size_t>(c) && VerifyFrame(frame, c) ? frame : std::string();
}

class SimFaults : public ::testing::Test {
 protected:
  SimulatedInstrument sim{Quiet()};
};

TEST_F(SimFaults, SilentInstrumentMakesTransactGiveUp) {
  ComPort port(sim.SlavePath());
  sim.SetSilent(true);
  EXPECT_EQ(Ask(port, ":020001").ok, 0);
  const auto log = sim.RequestLog();
  ASSERT_EQ(log.size(), 4u) << "four sends";
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(log[i].frame, ":020001FD");
    EXPECT_TRUE(log[i].intact);
    if (i > 0) {
      EXPECT_GE(log[i].at, log[i - 1].at);
    }
  }
  sim.SetSilent(false);
  EXPECT_EQ(Ask(port, ":020001").Text(), kId);
}

TEST_F(SimFaults, LateReplyEndsALaterWait) {
  ComPort port(sim.SlavePath());
  sim.SetLatency(250ms);  // twice one send's waits, so the first send times out
  Reply reply;
  const auto took = Timed([&] { reply = Ask(port, ":020001"); });
  EXPECT_EQ(reply.ok, 1);
  EXPECT_EQ(reply.Text(), kId);
  // (On a busy machine the port may look only after the answer came: then one send was enough.)
  EXPECT_GE(took, 250ms);
  EXPECT_LE(sim.RequestLog().size(), MostSends(took));
}

// A latency of its own for one request code: the row reads answer late, the rest at once.
TEST_F(SimFaults, LatencyForOneCode) {
  ComPort port(sim.SlavePath());
  sim.SetCodeLatency(0x03, 250ms);
  Reply id;
  const auto took = Timed([&] { id = Ask(port, ":020001"); });
  ASSERT_EQ(id.ok, 1);
  EXPECT_LE(sim.RequestLog().size(), MostSends(took));
  sim.ClearLog();
  Reply row;
  const auto tookRow = Timed([&] { row = Ask(port, ":03031613"); });
  EXPECT_EQ(row.ok, 1);
  EXPECT_EQ(row.Text(), sim.TableRows(22)[19]);
  EXPECT_GE(tookRow, 250ms) << "the row read answers late";
  sim.SetCodeLatency(0x03, -1ms);
  std::this_thread::sleep_for(300ms);  // the answer to the second send goes out first
  sim.ClearLog();
  Reply again;
  const auto tookAgain = Timed([&] { again = Ask(port, ":03031613"); });
  ASSERT_EQ(again.ok, 1);
  EXPECT_LE(sim.RequestLog().size(), MostSends(tookAgain));
}

TEST_F(SimFaults, DroppedAndCorruptedRepliesAreNotTaken) {
  ComPort port(sim.SlavePath());
  sim.SetDropProbability(1.0);
  EXPECT_EQ(Ask(port, ":020001").ok, 0);
  EXPECT_EQ(sim.RequestLog().size(), 4u);
  sim.SetDropProbability(0.0);
  sim.SetCorruptProbability(1.0);
  sim.ClearLog();
  const Reply reply = Ask(port, ":020001");
  EXPECT_EQ(reply.ok, 0);
  EXPECT_EQ(reply.code, -1) << "a bad checksum leaves no reply code";
  EXPECT_EQ(sim.RequestLog().size(), 4u);
}

TEST_F(SimFaults, CorruptedRepliesAreRetried) {
  ComPort port(sim.SlavePath());
  sim.SetCorruptProbability(0.3);
  constexpr int kAsks = 10;
  int answered = 0;
  for (int i = 0; i < kAsks; ++i) {
    const Reply reply = Ask(port, ":020001");
    if (reply.ok) {
      ++answered;
      EXPECT_EQ(reply.Text(), kId);
    }
  }
  EXPECT_GE(answered, kAsks - 2);
  EXPECT_GT(sim.RequestLog().size(), static_cast<size_t>(kAsks)) << "some were sent again";
}

TEST_F(SimFaults, NoiseComesBeforeRepliesAndIsSkipped) {
  sim.SetNoise(1.0, 6);
  {
    RawLine raw(sim.SlavePath());
    ASSERT_TRUE(raw.IsOpen());
    const std::string came = Joined(raw.Exchange(":020001"));
    const size_t colon = came.find(':');
    ASSERT_NE(colon, std::string::npos);
    EXPECT_GE(colon, 1u);
    EXPECT_LE(colon, 6u);
    std::string id = "01";
    AppendHex(id, std::string_view(kId));
    EXPECT_EQ(FrameIn(came), AppendChecksum(vantrel::test::ReplyFrame(0x00, id)));
  }
  ComPort port(sim.SlavePath());
  sim.ClearLog();
  size_t most = 0;  // one send each, unless a busy machine held a reply beyond its waits
  for (int i = 0; i < 10; ++i)
    most += MostSends(Timed([&] { EXPECT_EQ(Ask(port, ":020001").Text(), kId); }));
  EXPECT_GE(sim.RequestLog().size(), 10u);
  EXPECT_LE(sim.RequestLog().size(), most) << "no retries needed";
}

TEST_F(SimFaults, SplitRepliesComeInSeveralWrites) {
  sim.SetSplitReplies(true, 20ms);
  {
    // The pieces are 20 ms apart: the reply cannot come whole sooner (a reader that a busy
    // machine keeps waiting may find them together).
    RawLine raw(sim.SlavePath());
    std::vector<std::string> pieces;
    const auto took = Timed([&] { pieces = raw.Exchange(":0303001C", 30000); });
    EXPECT_GE(took, 20ms);
    EXPECT_EQ(Joined(pieces), AppendChecksum(":0503001C3004"));
  }
  ComPort port(sim.SlavePath());
  sim.SetSplitReplies(true, 2ms);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Ask(port, ":0303001C").Text(), "3004");
}

// Paced, the 113 characters of a poll reply cannot come sooner than 29 ms after the request
// (a busy machine only makes them later; the speed itself is measured in bench/).
TEST_F(SimFaults, PacingDeliversAtLineSpeed) {
  sim.SetPacing(true);
  sim.TriggerResult();
  {
    RawLine raw(sim.SlavePath());
    std::vector<std::string> pieces;
    const auto took = Timed([&] { pieces = raw.Exchange(":0104", 30000); });
    const std::string frame = Joined(pieces);
    EXPECT_EQ(frame.size(), 113u);
    EXPECT_FALSE(FrameIn(frame).empty());
    EXPECT_GE(took, 29ms);
  }
  ComPort port(sim.SlavePath());
  const Reply reply = Ask(port, ":03031613");
  EXPECT_EQ(reply.code, 0x03);
  EXPECT_EQ(reply.Text(), sim.TableRows(22)[19]);
}

// The instrument's own frames answer no request: with every reply dropped the request stays
// unanswered however many of them come.
TEST_F(SimFaults, UnaskedFrameIsNotTakenAsTheReply) {
  ComPort port(sim.SlavePath());
  sim.SetDropProbability(1.0);  // no replies, only the instrument's own frames
  sim.SetUnasked(10ms);
  const Reply reply = Ask(port, ":020001");
  EXPECT_EQ(reply.ok, 0);
  EXPECT_EQ(reply.code, -1);
  sim.SetDropProbability(0.0);
  const Reply answered = Ask(port, ":020001");
  EXPECT_EQ(answered.ok, 1);
  EXPECT_EQ(answered.code, 0x00);
}

TEST_F(SimFaults, HangUpClosesTheProgramsPort) {
  ComPort port(sim.SlavePath());
  ASSERT_EQ(Ask(port, ":020001").ok, 1);
  sim.HangUp();
  EXPECT_TRUE(sim.IsHungUp());
  for (int i = 0; i < 1000 && port.IsOpen(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(Ask(port, ":020001").ok, 0);
}

TEST_F(SimFaults, PortOpensAgainAfterTheProgramClosedIt) {
  {
    ComPort first(sim.SlavePath());
    ASSERT_EQ(Ask(first, ":020001").ok, 1);
  }
  // The program's exclusive lock must not outlive its port: the line stays held open here.
  const int fd = ::open(sim.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int exclusive = -1;
  ASSERT_EQ(ioctl(fd, TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  ::close(fd);
  ComPort second(sim.SlavePath());
  ASSERT_TRUE(second.IsOpen());
  EXPECT_EQ(Ask(second, ":020001").Text(), kId);
}

TEST(SimSeed, TheSameSeedDropsTheSameReplies) {
  const auto pattern = [](uint64_t seed) {
    SimulatedInstrument sim(Quiet(seed));
    sim.SetDropProbability(0.5);
    RawLine raw(sim.SlavePath());
    std::string answered;
    // Each answer that comes is complete at once; a busy machine may still take a while to
    // write it, so a dropped one is only known after a generous quiet time.
    for (int i = 0; i < 16; ++i) answered += raw.Exchange(":020001", 400).empty() ? '-' : 'x';
    return answered;
  };
  const std::string a = pattern(42);
  EXPECT_EQ(a, pattern(42));
  EXPECT_NE(a.find('x'), std::string::npos);
  EXPECT_NE(a.find('-'), std::string::npos);
}

TEST(SimLog, BrokenRequestsAreLoggedButNotAnswered) {
  SimulatedInstrument sim(Quiet());
  RawLine raw(sim.SlavePath());
  EXPECT_TRUE(raw.Exchange(":020001FE", 60, false).empty()) << "bad checksum";
  // A frame cut short by the next one: the second is still answered.
  const auto pieces = raw.Exchange(":0303:020001FD", 300, false);
  EXPECT_EQ(FrameIn(Joined(pieces)).substr(3, 4), "0001");
  const auto log = sim.RequestLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].frame, ":020001FE");
  EXPECT_FALSE(log[0].intact);
  EXPECT_EQ(log[1].frame, ":0303");
  EXPECT_FALSE(log[1].intact);
  EXPECT_EQ(log[2].frame, ":020001FD");
  EXPECT_TRUE(log[2].intact);
}

}  // namespace
}  // namespace vantrel::sim
