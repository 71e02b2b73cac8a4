/*
 * Tests the operations on an instrument, from plain text functions up to finding its port. The
 * text functions run over tables of inputs and expected results. The rest works over
 * pseudo-terminals: a PtyPeer answers frames by a script, mostly a FakeInstrument's, and an
 * Instrument opens the peer's SlavePath. Pauses, the PC's time and messages go through a
 * RecordingPauser, a FixedClock and a RecordingSink, so tests can check the pauses taken, the
 * frames sent and the warnings shown. A script's state, such as silence, has to be set before the
 * call it is meant to affect.
 */
#include "device/instrument.h"

#include <gtest/gtest.h>

#include <thread>

#include "device/discovery.h"
#include "device/info_operations.h"
#include "device/text_codec.h"
#include "failure_check.h"
#include "fake_instrument.h"
#include "link/frame.h"
#include "send_windows.h"
#include "stand_ins.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using test::PtyPeer;
using test::Succeeded;

// The answer xyzivelgon still gives type 2, so its first three characters do not decide there,
// while H:Rivel is cut too short to match. An answer that fits no type gives -1.
TEST(Identification, WordsGiveTheType) {
  const struct {
    const char* answer;
    int type;
  } cases[] = {
      {"H:Rivelgon M2 SN42", 2}, {"x:Rivelgon", 2}, {"xyzivelgon", 2}, {"H:ZUR", 2},
      {"H:lumbex 7", 1},         {"H:Rivel", -1},   {"", -1},          {"S:oboot", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(DeviceTypeOf(c.answer), c.type) << c.answer;
}

// Three degrees of strictness: S:obox agrees with S:oboot in five characters but not in seven, and
// S:oboot v2 agrees in seven but is not equal as a whole.
TEST(BootLoaderTests, FiveSevenAndWhole) {
  EXPECT_TRUE(ShowsBootLoader5("S:obox"));
  EXPECT_FALSE(ShowsBootLoader7("S:obox"));
  EXPECT_TRUE(ShowsBootLoader5("S:oboot v2"));
  EXPECT_TRUE(ShowsBootLoader7("S:oboot v2"));
  EXPECT_FALSE(ShowsBootLoaderWhole("S:oboot v2"));
  EXPECT_TRUE(ShowsBootLoaderWhole("S:oboot"));
}

TEST(ClockTexts, RequestAndDisplay) {
  std::tm t{};
  // tm counts years from 1900 and months from 0, so 9 is October and is sent as 10. In the
  // request, 08 is the length, the code 10 and seven bytes of digits; the checksum is not yet
  // there.
  t.tm_year = 2014 - 1900, t.tm_mon = 9, t.tm_mday = 28, t.tm_hour = 14, t.tm_min = 5, t.tm_sec = 9;
  EXPECT_EQ(ClockRequest(t), ":081020141028140509");
  EXPECT_EQ(ClockDisplay("20141028140509"), "2014 10 28 14:05");
  // The length is given because the text would otherwise end at its first NUL. Digits that are NUL
  // vanish, and only the separators remain.
  EXPECT_EQ(ClockDisplay(std::string_view("\0\0\0\0", 4)), "   :");
}

// The instrument's clock against the PC's: across midnight, a month's end and a leap day, and
// nothing from a reply that holds no time.
TEST(ClockTexts, OffsetFromThePcsTime) {
  std::tm pc{};
  pc.tm_year = 2024 - 1900, pc.tm_mon = 1, pc.tm_mday = 29, pc.tm_hour = 23, pc.tm_min = 30;
  // The PC stands at 23:30:00 on 29 February 2024. 01:00 on 1 March is 30 + 60 = 90 minutes ahead,
  // and 1 March 2025 at the same hour is 366 days ahead. 30 February, hour 24, 13 digits and
  // non-digits give no offset.
  const struct {
    const char* reply;
    std::optional<long long> offset;
  } cases[] = {
      {"20240229233000", 0},
      {"20240301010000", 90 * 60},
      {"20240229220000", -90 * 60},
      {"20240229233059", 59},
      {"20250301233000", 366LL * 86400},
      {"20240230233000", std::nullopt},
      {"20240229243000", std::nullopt},
      {"2024022923300", std::nullopt},
      {"2024-2-29 23:3", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ClockOffsetSeconds(c.reply, pc), c.offset) << c.reply;
}

TEST(TextCodec, DisplayTextReplacesControlCharacters) {
  EXPECT_EQ(DisplayText("Ver. 3.21"), "Ver. 3.21");
  EXPECT_EQ(DisplayText(Cp1251ToUtf8("\xD0\xE8\xE2/37")), "\u0420\u0438\u0432/37");
  // Escape, CR, LF, tab and DEL each become one U+FFFD; the printable rest of the escape sequence
  // stays.
  EXPECT_EQ(DisplayText("\x1B[2J\r\n\t\x7F"), "\uFFFD[2J\uFFFD\uFFFD\uFFFD\uFFFD");
  EXPECT_EQ(DisplayText("a\u009Bb\u00A0"), "a\uFFFDb\u00A0");  // C1 CSI goes, NBSP stays
  EXPECT_EQ(DisplayText(std::string("x\0y", 3)), "x\uFFFDy");
}

constexpr char kAppId[] = "S:Fenmark app 3.1";
constexpr char kWord[] = "H:Rivelgon M2 SN0042";

// The order of the members matters: peer is built from script, and instrument from pauser, clock
// and sink, so those have to be declared first and are destroyed last.
class DeviceOverPty : public ::testing::Test {
 protected:
  DeviceOverPty() {
    script.SetProgramId(kAppId);
    script.SetIdentity(kWord);
    script.SetClock("20141028140509");
  }
  test::FakeInstrument script{test::FakeInstrument::Peer::kNone};
  PtyPeer peer{script.Script()};
  test::RecordingPauser pauser;
  test::FixedClock clock;
  test::RecordingSink sink;
  Instrument instrument{pauser, clock, sink};

  struct View : InfoView {
    std::string lines[6];
    std::string clockText = "unset";
    std::vector<bool> cursor;
    void ShowInfoString(int i, const std::string& t) override { lines[i] = t; }
    void ShowClock(const std::string& t) override { clockText = t; }
    void SetWaitCursor(bool on) override { cursor.push_back(on); }
  } view;

  std::vector<std::string> Frames() {
    std::vector<std::string> out;
    for (const auto& r : peer.Requests()) out.push_back(r.frame);
    return out;
  }
  size_t Count(const std::string& frame) {
    size_t n = 0;
    for (const auto& f : Frames()) n += f == frame;
    return n;
  }
};

// Silence does not wipe a known type: it is -1 until the first answer, then 2 even after a later
// failure. The pauses show one wait of 500 for each of the three calls, answered or not.
TEST_F(DeviceOverPty, IdentifyKeepsTheStoredTypeWhenUnanswered) {
  script.SetSilent(true);
  ASSERT_TRUE(instrument.OpenPort(peer.SlavePath()));
  EXPECT_FALSE(instrument.Identify().answered);
  EXPECT_EQ(instrument.deviceType(), -1);
  script.SetSilent(false);
  EXPECT_EQ(instrument.Identify().type, 2);
  EXPECT_EQ(instrument.deviceType(), 2);
  script.SetSilent(true);
  EXPECT_FALSE(instrument.Identify().answered);
  EXPECT_EQ(instrument.deviceType(), 2);  // the stored type
  EXPECT_EQ(pauser.Taken(), (std::vector<int>{500, 500, 500}));
}

TEST_F(DeviceOverPty, SetModeFrame) {
  ASSERT_TRUE(instrument.OpenPort(peer.SlavePath()));
  EXPECT_TRUE(instrument.SelectMode(0x1A).answered);
  // The checksum brings the sum of the bytes to zero: 02 + 05 + 1A = 21, and 21 + DF = 100, in
  // hexadecimal.
  EXPECT_EQ(Frames().back(), ":02051ADF");
}

TEST_F(DeviceOverPty, TableRowWritesCarryTheirLength) {
  ASSERT_TRUE(instrument.OpenPort(peer.SlavePath()));
  // Code, table and row make three bytes and seven digits hold three whole ones, so the length is
  // 06; the last digit is still sent.
  EXPECT_TRUE(instrument.StoreRow(3, 5, "0102030").answered);  // odd: LL counts whole bytes
  EXPECT_EQ(Frames().back().substr(0, 16), ":060303050102030");
  const Reply values = instrument.StoreRowValues(20, 1, 0, 0x3F4CCCCD, 0xBF800000);
  EXPECT_TRUE(values.answered);
  EXPECT_EQ(values.bytes[0], 0);
  // The length 0F is 3 + 12: code, table and row, then three values of four bytes. Table 20 is 14
  // in hexadecimal, and each value goes low byte first, so 3F4CCCCD is sent as CDCC4C3F.
  EXPECT_EQ(Frames().back(), AppendChecksum(":0F031401"
                                            "00000000"
                                            "CDCC4C3F"
                                            "000080BF"));
}

TEST_F(DeviceOverPty, ProgramInfoLeavesTheBootLoader) {
  script.SetBootLoader(true);
  ASSERT_TRUE(instrument.OpenPort(peer.SlavePath()));
  ShowProgramInfo(instrument, view);
  EXPECT_EQ(Count(":0102FD"), 1u);
  // The 2000 belongs to leaving the boot loader: the next test, which sends no switch, takes only
  // the 1000.
  EXPECT_EQ(pauser.Taken(), (std::vector<int>{2000, 1000}));
  EXPECT_EQ(view.lines[0], kAppId);
  EXPECT_EQ(view.lines[1], kWord);
  EXPECT_EQ(view.lines[5], "app 5");
  EXPECT_EQ(view.cursor, (std::vector<bool>{true, false}));
}

TEST_F(DeviceOverPty, ProgramInfoTestsSevenCharacters) {
  script.SetBootLoader(true);
  script.SetProgramId("S:oboX");  // boot loader for five characters, not for seven
  ASSERT_TRUE(instrument.OpenPort(peer.SlavePath()));
  ShowProgramInfo(instrument, view);
  EXPECT_EQ(Count(":0102FD"), 0u);
  EXPECT_EQ(pauser.Taken(), (std::vector<int>{1000}));
}

TEST_F(DeviceOverPty, BootInfoSwitchesInAndOut) {
  ASSERT_TRUE(instrument.OpenPort(peer.SlavePath()));
  ShowBootInfo(instrument, view);
  EXPECT_EQ(view.lines[0], "S:oboot");
  EXPECT_EQ(view.lines[2], "boot 2");
  // The same frame switches in both directions, so it is sent once to enter the boot loader and
  // once to leave it.
  EXPECT_EQ(Count(":0102FD"), 2u);
  EXPECT_FALSE(script.BootLoader());
  EXPECT_EQ(pauser.Taken(), (std::vector<int>{300, 300, 2000}));
}

TEST_F(DeviceOverPty, BootInfoWithTheBootLoaderRunningOnlyLeaves) {
  script.SetBootLoader(true);
  ASSERT_TRUE(instrument.OpenPort(peer.SlavePath()));
  ShowBootInfo(instrument, view);
  EXPECT_EQ(Count(":0102FD"), 1u);
  EXPECT_FALSE(script.BootLoader());
}

TEST_F(DeviceOverPty, ClockSetAndRead) {
  clock.now.tm_year = 2014 - 1900, clock.now.tm_mon = 9, clock.now.tm_mday = 28;
  clock.now.tm_hour = 14, clock.now.tm_min = 5, clock.now.tm_sec = 9;
  ASSERT_TRUE(instrument.OpenPort(peer.SlavePath()));
  EXPECT_TRUE(Succeeded(SetClock(instrument)));
  EXPECT_EQ(Frames().back(), AppendChecksum(":081020141028140509"));
  EXPECT_TRUE(Succeeded(ReadClock(instrument, view)));
  EXPECT_EQ(view.clockText, "2014 10 28 14:05");
  // A failed read must not leave the earlier time on show: the view gets the bare separators in
  // its place.
  script.SetSilent(true);
  EXPECT_EQ(ReadClock(instrument, view).kind, Failure::Kind::kNoAnswer);
  EXPECT_EQ(view.clockText, "   :");
}

// The replies of the command operations: answered, refused, and only the answer to the
// request itself (a late answer to the previous row, another code) is taken.
TEST(DeviceReplies, OnlyAnswersToTheRequestAreTaken) {
  PtyPeer peer([](const std::string& f, PtyPeer& p) {
    if (f == AppendChecksum(":03031502")) {
      // Two frames that must be passed over: a late answer for row 01 and one with code 04. The
      // right answer for row 02 follows 10 ms later.
      p.Send(AppendChecksum(":05031501AAAA") + AppendChecksum(":0204BB"));
      std::this_thread::sleep_for(10ms);
      p.SendFrame(":05031502CCDD");
    } else if (f == AppendChecksum(":03031503")) {
      // A refusal is the request's code with the top bit set and no data: 03 becomes 83, and
      // likewise 00 becomes 80 and 10 becomes 90 below.
      p.SendFrame(":0183");
    } else if (f.substr(3, 2) == "00") {
      p.SendFrame(":0180");  // information strings refused
    } else if (f == AppendChecksum(":0110")) {
      p.SendFrame(":0190");
    }
  });
  test::RecordingPauser pauser;
  test::FixedClock clock;
  test::RecordingSink sink;
  Instrument instrument(pauser, clock, sink);
  ASSERT_TRUE(instrument.OpenPort(peer.SlavePath()));

  Reply row;
  const auto took = test::Timed([&] { row = instrument.RowOf(0x15, 0x02); });
  EXPECT_TRUE(row.ok());
  EXPECT_EQ(row.code, 0x03);
  EXPECT_EQ(row.text, "CCDD");
  // The request may be repeated while its answer is awaited, so the allowed number of sends
  // depends on the time the call took.
  EXPECT_LE(peer.RequestCount(), test::MostSends(took));

  const Reply refused = instrument.RowOf(0x15, 0x03);
  EXPECT_TRUE(refused.answered);
  EXPECT_TRUE(refused.refused);
  EXPECT_EQ(refused.code, 0x83);
  EXPECT_EQ(ReplyOutcomeText(refused), "refused (reply code 0x83)");
  EXPECT_EQ(FailureOf(refused).kind, Failure::Kind::kRefused);
  EXPECT_EQ(FailureOf(refused).text, "refused (reply code 0x83)");

  // The peer's script has no branch for row 04, so this request stays unanswered; the code is then
  // -1, unlike a refusal, which counts as answered.
  const Reply none = instrument.RowOf(0x15, 0x04);
  EXPECT_FALSE(none.answered);
  EXPECT_EQ(none.code, -1);
  EXPECT_EQ(ReplyOutcomeText(none), "no answer");
  EXPECT_EQ(FailureOf(none).kind, Failure::Kind::kNoAnswer);
  EXPECT_EQ(FailureOf(none).text, "no answer");

  // A refused string is shown nowhere; a refused clock read shows only the separators.
  struct View : InfoView {
    int shown = 0;
    std::vector<int> missing;
    std::string clockText;
    void ShowInfoString(int, const std::string&) override { ++shown; }
    void InfoStringMissing(int index, const Reply&) override { missing.push_back(index); }
    void ShowClock(const std::string& t) override { clockText = t; }
    void SetWaitCursor(bool) override {}
  } view;
  EXPECT_TRUE(ReadInfoStrings(instrument, view).refused);  // answered, with a refusal
  EXPECT_EQ(view.shown, 0);
  EXPECT_EQ(view.missing, (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(ReadClock(instrument, view).kind, Failure::Kind::kRefused);
  EXPECT_EQ(view.clockText, "   :");
}

TEST_F(DeviceOverPty, LockHeldElsewhereSendsNothing) {
  ASSERT_TRUE(instrument.OpenPort(peer.SlavePath()));
  {
    // The lock is recursive for its owner, so a hold by this thread would not keep the operations
    // out.
    test::HeldElsewhere busy(instrument.deviceLock());
    ShowProgramInfo(instrument, view);
    EXPECT_EQ(SetClock(instrument).kind, Failure::Kind::kLock);
  }
  EXPECT_EQ(sink.Shown(), (std::vector<std::string>{"Warning|No answer from device",
                                                    "Warning|No answer from device"}));
  EXPECT_TRUE(Frames().empty());
}

struct Listener : DiscoveryListener {
  std::vector<std::string> steps;
  void DeviceConnected() override { steps.push_back("connected"); }
  void ShowPortCaption(const std::string& path) override { steps.push_back("caption " + path); }
  void AfterConnect() override { steps.push_back("after"); }
};

TEST(Discovery, FirstInstrumentInOrderIsAccepted) {
  test::FakeInstrument silentOne{test::FakeInstrument::Peer::kNone},
      sibling{test::FakeInstrument::Peer::kNone}, realOne{test::FakeInstrument::Peer::kNone};
  silentOne.SetSilent(true);
  sibling.SetIdentity("H:lumbex");
  PtyPeer a(silentOne.Script()), b(sibling.Script()), c(realOne.Script());
  test::RecordingPauser pauser;
  test::FixedClock clock;
  test::RecordingSink sink;
  Instrument instrument(pauser, clock, sink);
  // The first path cannot be opened, the second stays silent and the third answers with type 1;
  // the search has to pass all three to reach the fourth. The silent port costs four requests, the
  // wrong type just one.
  FixedPortLister lister(
      {"/dev/does-not-exist-vantrel", a.SlavePath(), b.SlavePath(), c.SlavePath()});
  Listener listener;
  ASSERT_TRUE(DiscoverDevice(instrument, lister, listener));
  EXPECT_EQ(listener.steps,
            (std::vector<std::string>{"connected", "caption " + c.SlavePath(), "after"}));
  EXPECT_TRUE(instrument.connected());
  EXPECT_EQ(instrument.PortPath(), c.SlavePath());
  EXPECT_EQ(a.RequestCount(), 4u);  // identification sent four times
  EXPECT_EQ(b.RequestCount(), 1u);
}

TEST(Discovery, SilentPortIsNotAcceptedAfterAnEarlierSuccess) {
  test::FakeInstrument realOne{test::FakeInstrument::Peer::kNone},
      silentOne{test::FakeInstrument::Peer::kNone};
  silentOne.SetSilent(true);
  PtyPeer good(realOne.Script()), silent(silentOne.Script());
  test::RecordingPauser pauser;
  test::FixedClock clock;
  test::RecordingSink sink;
  Instrument instrument(pauser, clock, sink);
  Listener listener;
  FixedPortLister first({good.SlavePath()});
  ASSERT_TRUE(DiscoverDevice(instrument, first, listener));
  // This clears the connection but not the stored type 2, which must not make the silent port pass
  // for an instrument.
  instrument.setConnected(false);
  FixedPortLister second({silent.SlavePath()});
  EXPECT_FALSE(DiscoverDevice(instrument, second, listener));
  EXPECT_FALSE(instrument.connected());
  // The stored type itself is kept for IdentifyDevice's other callers.
  EXPECT_EQ(instrument.deviceType(), 2);
}

TEST(Discovery, WorkerHalfFindsThePortAndTheUiHalfAdoptsIt) {
  test::FakeInstrument sibling{test::FakeInstrument::Peer::kNone},
      realOne{test::FakeInstrument::Peer::kNone};
  sibling.SetIdentity("H:lumbex");
  PtyPeer b(sibling.Script()), c(realOne.Script());
  test::RecordingPauser pauser;
  // The search needs no Instrument: it returns the port it found, and AcceptInstrumentPort takes
  // it over by move, so the path is checked before that.
  auto port = FindInstrumentPort({b.SlavePath(), c.SlavePath()}, pauser, nullptr);
  ASSERT_TRUE(port);
  EXPECT_EQ(port->Path(), c.SlavePath());
  test::FixedClock clock;
  test::RecordingSink sink;
  Instrument instrument(pauser, clock, sink);
  Listener listener;
  AcceptInstrumentPort(instrument, std::move(port), listener);
  EXPECT_TRUE(instrument.connected());
  EXPECT_EQ(instrument.deviceType(), 2);
  EXPECT_EQ(listener.steps.size(), 3u);
}

TEST(PortLister, NaturalOrderAndTheLimit) {
  // Digits compare as a number, so 2 comes before 10 though the character 1 sorts before 2. Where
  // the letters differ they decide first: ttyACM9 precedes ttyUSB0.
  EXPECT_TRUE(NaturalLess("ttyUSB2", "ttyUSB10"));
  EXPECT_TRUE(NaturalLess("ttyACM9", "ttyUSB0"));
  EXPECT_FALSE(NaturalLess("ttyUSB10", "ttyUSB2"));
  std::vector<std::string> many(40, "/dev/null");
  FixedPortLister lister(many);
  EXPECT_EQ(lister.ListVirtualPorts().size(), 32u);
}

}  // namespace
}  // namespace vantrel
