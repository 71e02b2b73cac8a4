#include "link/com_port.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "link/frame.h"
#include "pty_peer.h"
#include "send_windows.h"
#include "test_files.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using test::MostSends;
using test::PtyPeer;
using test::Timed;

std::string Text(const uint8_t* r) { return reinterpret_cast<const char*>(r); }

// A poll answer: its 53-byte record beginning with the given hex digits, zeros after them.
std::string PollAnswer(const std::string& start) {
  return ":3604" + start + std::string(106 - start.size(), '0');
}

// Answers every request with the same reply frame (checksum appended).
PtyPeer::Script AnswerWith(std::string reply) {
  return [reply](const std::string&, PtyPeer& peer) { peer.SendFrame(reply); };
}

struct RoutingCase {
  const char* name;
  std::string request;  // a request the reply answers
  std::string reply;    // without checksum
  int code;
  // Expectations on the 256 bytes handed to the caller.
  std::function<void(const uint8_t* r, const std::string& frame)> check;
};

TEST(ComPortRouting, EveryReplyCodeLandsWhereItsCallerLooks) {
  std::string longReply = ":8481";  // LL = 0x84, 269 characters on the wire
  for (int i = 0; i < 0x83; ++i) AppendHexByte(longReply, static_cast<uint8_t>(i));
  const RoutingCase cases[] = {
      {"0x14 text from the data on", ":0114", ":0314AABB", 0x14,
       [](const uint8_t* r, const std::string& f) {
         EXPECT_EQ(Text(r), "AABB" + f.substr(f.size() - 2));
       }},
      {"0x05 decoded bytes", ":020501", ":0405010203", 0x05,
       [](const uint8_t* r, const std::string&) {
         EXPECT_EQ(r[0], 1);
         EXPECT_EQ(r[1], 2);
         EXPECT_EQ(r[2], 3);
         EXPECT_EQ(r[3], 0);
       }},
      {"0x03 row text after table and row", ":03031502", ":070315021234ABCD", 0x03,
       [](const uint8_t* r, const std::string&) { EXPECT_EQ(Text(r), "1234ABCD"); }},
      {"0x04 measurement text", ":0104", PollAnswer("112233"), 0x04,
       [](const uint8_t* r, const std::string& f) {
         EXPECT_EQ(Text(r), f.substr(5, 106) + f.substr(f.size() - 2));
         EXPECT_EQ(Text(r).substr(0, 6), "112233");
       }},
      {"0x10 clock digits", ":0110", ":081020141028140509", 0x10,
       [](const uint8_t* r, const std::string&) {
         EXPECT_EQ(Text(r), "20141028140509");
         EXPECT_EQ(r[14], 0);
       }},
      {"0x07 one byte as text", ":0107", ":02075A", 0x07,
       [](const uint8_t* r, const std::string&) { EXPECT_EQ(Text(r), "5A"); }},
      {"0x01 text from the fourth data byte", ":0101", ":0501AABBCCDD", 0x01,
       [](const uint8_t* r, const std::string& f) {
         EXPECT_EQ(Text(r), "DD" + f.substr(f.size() - 2));
       }},
      {"LL 0x84 routed like 0x01", ":0101", longReply, 0x81,
       [](const uint8_t* r, const std::string& f) {
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(r), 256), f.substr(11, 256));
       }},
      {"0x84 decoded from the second data byte", ":0104", ":0384AABB", 0x84,
       [](const uint8_t* r, const std::string&) {
         EXPECT_EQ(r[0], 0xBB);
         EXPECT_EQ(r[1], 0);
       }},
      {"other codes: decoded from the second data byte", ":020001", ":050001483A5A", 0x00,
       [](const uint8_t* r, const std::string&) { EXPECT_EQ(Text(r), "H:Z"); }},
  };
  PtyPeer peer;
  ComPort port(peer.SlavePath());
  ASSERT_TRUE(port.IsOpen());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    peer.SetScript(AnswerWith(c.reply));
    const LinkReply reply = port.Transact(c.request);
    ASSERT_TRUE(reply.answered);
    EXPECT_EQ(reply.code, c.code);
    c.check(reply.buffer.data(), AppendChecksum(c.reply));
  }
}

// A row answer must echo its table and row; one too short to hold them answers nothing (the
// router would give it an empty row text, see the routing table's tests).
TEST(ComPortRouting, ShortRowReplyIsNoAnswer) {
  PtyPeer peer(AnswerWith(":0203FF"));  // 9 characters: too short for table and row
  ComPort port(peer.SlavePath());
  const LinkReply reply = port.Transact(":03031500");
  ASSERT_FALSE(reply.answered);
  EXPECT_EQ(reply.code, -1);
  EXPECT_EQ(peer.RequestCount(), 4u);
}

// Answers to other requests (a late one to the previous row, a frame sent unasked) do not end
// the wait; the row's own answer, behind them in the same burst, does, within the first send
// (on an idle machine; a busy one may take longer than a send's waits).
TEST(ComPortTransact, FramesAnsweringOtherRequestsAreNotTaken) {
  PtyPeer peer([](const std::string&, PtyPeer& p) {
    p.Send(AppendChecksum(":05031501AABB") + AppendChecksum(":020701"));
    std::this_thread::sleep_for(30ms);
    p.Send(AppendChecksum(":0204AA") + AppendChecksum(":05031502CCDD"));
  });
  ComPort port(peer.SlavePath());
  LinkReply reply;
  const auto took = Timed([&] { reply = port.Transact(":03031502"); });
  ASSERT_TRUE(reply.answered);
  EXPECT_EQ(Text(reply.buffer.data()), "CCDD");
  EXPECT_EQ(reply.code, 0x03);
  EXPECT_GE(peer.RequestCount(), 1u);
  EXPECT_LE(peer.RequestCount(), MostSends(took));
}

// A request that only foreign frames come for still gets its four sends and six waits each.
TEST(ComPortTransact, ForeignFramesKeepTheSendWindows) {
  PtyPeer peer([](const std::string&, PtyPeer& p) {
    for (int i = 0; i < 5; ++i) {
      p.SendFrame(":020701");
      std::this_thread::sleep_for(15ms);
    }
  });
  ComPort port(peer.SlavePath());
  const LinkReply reply = port.Transact(":0104");
  EXPECT_FALSE(reply.answered);
  EXPECT_EQ(reply.code, -1);
  // The peer takes the last request once its script has sent the frames for the one before.
  EXPECT_TRUE(peer.WaitForRequests(4, 10s));
  EXPECT_EQ(peer.RequestCount(), 4u);
}

TEST(ComPortTransact, SilentPeerGetsFourSendsAndZero) {
  PtyPeer peer;
  ComPort port(peer.SlavePath());
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(port.Transact(":0104").answered);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);  // catches a hang only
  ASSERT_TRUE(peer.WaitForRequests(4, 10s));
  std::this_thread::sleep_for(50ms);
  const auto requests = peer.Requests();
  ASSERT_EQ(requests.size(), 4u);
  for (const auto& r : requests) EXPECT_EQ(r.frame, ":0104FB");
}

TEST(ComPortTransact, LateReplyAnswersTheSecondSend) {
  // The answer comes only once the first send's waits have ended and it went out again, however
  // late a busy machine lets the port look.
  PtyPeer peer([](const std::string&, PtyPeer& p) {
    if (p.RequestCount() == 2) p.SendFrame(PollAnswer("010203"));
  });
  ComPort port(peer.SlavePath());
  LinkReply reply;
  const auto took = Timed([&] { reply = port.Transact(":0104"); });
  ASSERT_TRUE(reply.answered);
  EXPECT_EQ(Text(reply.buffer.data()).substr(0, 6), "010203");
  // Nothing more goes out once it is answered.
  EXPECT_TRUE(peer.WaitForRequests(2, 10s));
  EXPECT_FALSE(peer.WaitForRequests(MostSends(took) + 1, 200ms));
}

TEST(ComPortTransact, BadChecksumThenGoodFrameWithinTheWaits) {
  PtyPeer peer([](const std::string&, PtyPeer& p) {
    p.Send(PollAnswer("010203") + "FF");  // wrong checksum
    std::this_thread::sleep_for(30ms);
    p.SendFrame(PollAnswer("040506"));
  });
  ComPort port(peer.SlavePath());
  LinkReply reply;
  const auto took = Timed([&] { reply = port.Transact(":0104"); });
  ASSERT_TRUE(reply.answered);
  EXPECT_EQ(Text(reply.buffer.data()).substr(0, 6), "040506");
  EXPECT_LE(peer.RequestCount(), MostSends(took));
}

TEST(ComPortTransact, TwoFramesInOneBurstRouteTheFirst) {
  PtyPeer peer([](const std::string&, PtyPeer& p) {
    p.Send(AppendChecksum(":0405010203") + AppendChecksum(":0405070809"));
  });
  ComPort port(peer.SlavePath());
  const LinkReply reply = port.Transact(":020501");
  ASSERT_TRUE(reply.answered);
  EXPECT_EQ(reply.buffer[0], 1);
  EXPECT_EQ(reply.buffer[2], 3);
}

TEST(ComPortTransact, FrameSplitOverTwoBursts) {
  PtyPeer peer([](const std::string&, PtyPeer& p) {
    const std::string f = AppendChecksum(":0405010203");
    p.Send(f.substr(0, 6));
    std::this_thread::sleep_for(40ms);
    p.Send(f.substr(6));
  });
  ComPort port(peer.SlavePath());
  LinkReply reply;
  const auto took = Timed([&] { reply = port.Transact(":020501"); });
  ASSERT_TRUE(reply.answered);
  EXPECT_EQ(reply.buffer[1], 2);
  EXPECT_LE(peer.RequestCount(), MostSends(took));
}

TEST(ComPortTransact, NoiseIsDiscardedAndTheNextFrameRouted) {
  PtyPeer peer([](const std::string&, PtyPeer& p) {
    p.Send(std::string(500, 'x'));
    std::this_thread::sleep_for(40ms);
    p.SendFrame(":0405010203");
  });
  ComPort port(peer.SlavePath());
  const LinkReply reply = port.Transact(":020501");
  ASSERT_TRUE(reply.answered);
  EXPECT_EQ(reply.buffer[0], 1);
}

TEST(ComPortTransact, EmptyFrameWakesNoRequest) {
  PtyPeer peer([](const std::string&, PtyPeer& p) {
    if (p.RequestCount() == 1)
      p.Send(":0000");
    else
      p.SendFrame(":0405010203");
  });
  ComPort port(peer.SlavePath());
  LinkReply reply;
  const auto took = Timed([&] { reply = port.Transact(":020501"); });
  ASSERT_TRUE(reply.answered);
  EXPECT_EQ(reply.code, 5);
  EXPECT_GE(peer.RequestCount(), 2u);
  EXPECT_LE(peer.RequestCount(), MostSends(took));
}

TEST(ComPortTransact, StaleFrameIsNotTakenAsTheNextReply) {
  PtyPeer peer;
  ComPort port(peer.SlavePath());
  ASSERT_FALSE(port.Transact(":020000").answered);
  peer.SendFrame(":050000533A6F");  // the late answer to the request above
  std::this_thread::sleep_for(60ms);
  peer.SetScript(AnswerWith(":0405010203"));
  const LinkReply reply = port.Transact(":020501");
  ASSERT_TRUE(reply.answered);
  EXPECT_EQ(reply.code, 5);
  EXPECT_EQ(reply.buffer[0], 1);
}

// The instrument reports a result once. When a poll's first answer ("no new result") comes
// late, the poll has gone out again, and the second answer may carry the result that came
// meanwhile: it answers the next poll, whether it arrived in the burst behind the first
// answer or on its own after the exchange; a repeat of a result taken is no new result.
TEST(ComPortTransact, AResultAnsweringAnAnsweredPollAnswersTheNextPoll) {
  const std::string none = AppendChecksum(":0184");
  const std::string result = AppendChecksum(PollAnswer("0A0B0C"));
  struct Case {
    const char* name;
    std::string burst;  // sent in answer to the first poll
    std::string after;  // sent once that poll has its answer
    bool nextHasResult;
  };
  const Case cases[] = {
      {"in the burst behind the answer", none + result, "", true},
      {"on its own after the exchange", none, result, true},
      {"a repeat of the result taken", result + result, result, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtyPeer peer([&c](const std::string&, PtyPeer& p) {
      if (p.RequestCount() == 1) p.Send(c.burst);
    });
    ComPort port(peer.SlavePath());
    const LinkReply first = port.Transact(":0104");
    ASSERT_TRUE(first.answered);
    peer.SetScript([](const std::string& request, PtyPeer& p) {
      p.SendFrame(request.starts_with(":0205") ? ":0405010203" : ":0184");
    });
    if (!c.after.empty()) {
      // Sent while no poll waits; the mode's answer behind it shows it has been read.
      peer.Send(c.after);
      ASSERT_TRUE(port.Transact(":020501").answered);
    }
    const size_t sentBefore = peer.RequestCount();
    const LinkReply next = port.Transact(":0104");
    ASSERT_TRUE(next.answered);
    if (c.nextHasResult) {
      EXPECT_EQ(next.code, 0x04);
      EXPECT_EQ(Text(next.buffer.data()).substr(0, 6), "0A0B0C");
      EXPECT_EQ(peer.RequestCount(), sentBefore) << "answered without asking";
      const LinkReply third = port.Transact(":0104");
      EXPECT_EQ(third.code, 0x84) << "the kept result answers one poll only";
    } else {
      EXPECT_EQ(next.code, 0x84);
    }
  }
}

TEST(ComPortLifecycle, MissingDeviceIsNotOpen) {
  ComPort port("/dev/does-not-exist-vantrel");
  EXPECT_FALSE(port.IsOpen());
  EXPECT_FALSE(port.Transact(":0104").answered);
}

// Only terminals are opened: a regular file, a character device that is no terminal and a FIFO
// are refused before anything is written into them.
TEST(ComPortLifecycle, OpensOnlyTerminals) {
  const test::TempDir dir;
  const std::string file = dir.File("disk.img");
  const std::string fifo = dir.File("fifo");
  test::WriteBytes(file, "0123456789");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& path : {file, std::string("/dev/null"), fifo}) {
    SCOPED_TRACE(path);
    ComPort port(path);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_NE(port.OpenFailure().text.find("not a serial device"), std::string::npos)
        << port.OpenFailure().text;
    EXPECT_FALSE(port.Transact(":0104").answered);
  }
  EXPECT_EQ(test::ReadBytes(file), "0123456789");
}

// A port one of our programs has open is refused to the next one (a second window, the
// command line) without anything sent, and free again once the first has closed it.
TEST(ComPortLifecycle, APortInUseIsRefusedUntilItIsClosed) {
  PtyPeer peer(AnswerWith(":0405010203"));
  auto first = std::make_unique<ComPort>(peer.SlavePath());
  ASSERT_TRUE(first->IsOpen());
  {
    ComPort second(peer.SlavePath());
    EXPECT_FALSE(second.IsOpen());
    EXPECT_EQ(second.OpenFailure().text, kPortInUseText);
    EXPECT_FALSE(second.Transact(":020501").answered);
  }
  EXPECT_EQ(peer.RequestCount(), 0u);
  EXPECT_TRUE(first->Transact(":020501").answered);
  first.reset();
  ComPort third(peer.SlavePath());
  EXPECT_TRUE(third.IsOpen()) << third.OpenFailure().text;
}

TEST(ComPortLifecycle, StopWhileTheReaderWaits) {
  PtyPeer peer;
  const auto start = std::chrono::steady_clock::now();
  {
    ComPort port(peer.SlavePath());
    ASSERT_TRUE(port.IsOpen());
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(ComPortLifecycle, HangUpEndsTheReaderAndClosesThePort) {
  PtyPeer peer(AnswerWith(":0405010203"));
  auto port = std::make_unique<ComPort>(peer.SlavePath());
  ASSERT_TRUE(port->Transact(":020501").answered);
  peer.HangUp();
  for (int i = 0; i < 1000 && port->IsOpen(); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_FALSE(port->IsOpen());  // the reader has ended: it cannot spin
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(port->Transact(":0104").answered);
  port.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);  // no 2 s wait for a dead reader
}

}  // namespace
}  // namespace vantrel
