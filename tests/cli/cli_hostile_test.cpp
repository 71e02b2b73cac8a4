// Every command against instruments that misbehave: a hang-up in the middle of a reply, the
// boot loader running, refusals of everything but the identification, a flood of frames that
// answer nothing. A command exits 0 only with all its data; otherwise it prints what it got,
// exits 1 and names what is missing in one error line.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "link/frame.h"
#include "pty_peer.h"
#include "reply_frames.h"
#include "run_process.h"
#include "sim/simulated_instrument.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

constexpr const char* kIdentificationFrame = ":020001FD";

// The identification answer, as the instrument gives it: the index, then "H:Rivelgon".
std::string IdentificationReply() {
  std::string data = "01";
  AppendHex(data, std::string_view("H:Rivelgon"));
  return test::ReplyFrame(0x00, data);
}

enum class Peer { kHangUp, kHangUpIdentifying, kBootLoader, kRefusing, kFlood };

// One misbehaving instrument; the command under test opens Path().
class HostilePeer {
 public:
  explicit HostilePeer(Peer kind) {
    sim::SimOptions options;
    options.resultPeriod = 0ms;
    switch (kind) {
      case Peer::kHangUp:
        // Identifies, then sends half of its next reply and goes away.
        pty_ = std::make_unique<test::PtyPeer>([](const std::string& f, test::PtyPeer& p) {
          if (f == kIdentificationFrame) return p.SendFrame(IdentificationReply());
          p.Send(AppendChecksum(":0404000102").substr(0, 7));
          p.HangUp();
        });
        break;
      case Peer::kHangUpIdentifying:
        // Goes away in the middle of its first reply.
        pty_ = std::make_unique<test::PtyPeer>([](const std::string&, test::PtyPeer& p) {
          p.Send(AppendChecksum(IdentificationReply()).substr(0, 11));
          p.HangUp();
        });
        break;
      case Peer::kRefusing:
        // Identifies, then refuses every request (its code with bit 7 set, no data).
        pty_ = std::make_unique<test::PtyPeer>([](const std::string& f, test::PtyPeer& p) {
          if (f == kIdentificationFrame) return p.SendFrame(IdentificationReply());
          p.SendFrame(test::ReplyFrame(static_cast<uint8_t>(HexPairValue(f, 3) | 0x80), ""));
        });
        break;
      case Peer::kBootLoader:
        options.bootLoader = true;
        sim_ = std::make_unique<sim::SimulatedInstrument>(options);
        break;
      case Peer::kFlood:
        // Late answers and frames of its own all the time, the right answers among them.
        options.unaskedPeriod = 3ms;
        options.noiseProbability = 0.3;
        sim_ = std::make_unique<sim::SimulatedInstrument>(options);
        break;
    }
  }
  std::string Path() const { return sim_ ? sim_->SlavePath() : pty_->SlavePath(); }

 private:
  std::unique_ptr<test::PtyPeer> pty_;
  std::unique_ptr<sim::SimulatedInstrument> sim_;
};

struct Case {
  Peer peer;
  std::vector<std::string> command;
  int status;
  std::string out;  // exact, or the start of it when outPrefix
  bool outPrefix;
  std::string err;  // exact, or "" for none
};

const std::string kCsvHeader =
    "Where,Product,Time,Mode,RON1,RON2,MON1,MON2,Temp,Cet,T_Freez,%/Pur,Eps,Sens,K/Kw,SEL,T,ON,P/"
    "Tbd,Typ/AKI,Alk/Pol,Tga,VBr\n";
const std::string kAllInfoMissing =
    "ID program, ID device, Program Ver., Date/Ser.Num, Time/Date, Name/Load cnt";
const std::string kTableRows =
    "0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, "
    "25, 26, 27";

std::string Err(const std::string& line) { return "vantrel-cli: " + line + "\n"; }

const Case kCases[] = {
    // Hang-up in the middle of the first reply after the identification.
    {Peer::kHangUp, {"info"}, 1, "", false, Err("no answer for " + kAllInfoMissing)},
    {Peer::kHangUp, {"info", "--boot"}, 1, "", false, Err("no answer for " + kAllInfoMissing)},
    {Peer::kHangUp, {"clock"}, 1, "", false, Err("clock not read: no answer")},
    {Peer::kHangUp, {"clock", "--set"}, 1, "", false, Err("clock not set: no answer")},
    {Peer::kHangUp, {"tables"}, 1, "", false, Err("no answer at directory rows " + kTableRows)},
    {Peer::kHangUp, {"mode", "8"}, 1, "", false, Err("mode 0x08 not set: no answer")},
    {Peer::kHangUp,
     {"poll", "--timeout", "0.6"},
     1,
     "",
     false,
     Err("0 of 1 results within 0.6 s; the instrument did not answer")},
    {Peer::kHangUp,
     {"results"},
     1,
     kCsvHeader,
     false,
     Err("the number of stored results was not read (no answer; 20 rows tried); no answer for "
         "stored rows 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19")},
    // Hang-up in the middle of the identification: no instrument.
    {Peer::kHangUpIdentifying, {"identify"}, 3, "type -1\n", false, Err("no instrument found")},
    {Peer::kHangUpIdentifying, {"info"}, 3, "", false, Err("no answer on PORT")},
    // The boot loader: the information strings switch to the application; the rest is refused.
    {Peer::kBootLoader, {"identify"}, 0, "type 2\n", false, ""},
    {Peer::kBootLoader, {"info"}, 0, "ID program: A:Fenmark", true, ""},
    {Peer::kBootLoader, {"info", "--boot"}, 0, "ID program: S:oboot\n", true, ""},
    {Peer::kBootLoader, {"clock"}, 1, "", false, Err("clock not read: refused (reply code 0x90)")},
    {Peer::kBootLoader,
     {"clock", "--set"},
     1,
     "",
     false,
     Err("clock not set: refused (reply code 0x90)")},
    {Peer::kBootLoader, {"tables"}, 1, "", false, Err("refused directory rows " + kTableRows)},
    {Peer::kBootLoader,
     {"mode", "Cetane"},
     1,
     "",
     false,
     Err("mode 0x08 not set: refused (reply code 0x85)")},
    {Peer::kBootLoader,
     {"poll", "--timeout", "0.6"},
     1,
     "",
     false,
     Err("0 of 1 results within 0.6 s")},
    {Peer::kBootLoader,
     {"results"},
     1,
     kCsvHeader,
     false,
     Err("the number of stored results was not read (refused (reply code 0x83); 20 rows "
         "tried)")},
    // Everything but the identification refused: what was got is printed.
    {Peer::kRefusing,
     {"info"},
     1,
     "ID device: H:Rivelgon\n",
     false,
     Err("refused: ID program, Program Ver., Date/Ser.Num, Time/Date, Name/Load cnt")},
    {Peer::kRefusing, {"clock"}, 1, "", false, Err("clock not read: refused (reply code 0x90)")},
    {Peer::kRefusing, {"tables"}, 1, "", false, Err("refused directory rows " + kTableRows)},
    {Peer::kRefusing,
     {"mode", "0x1A"},
     1,
     "",
     false,
     Err("mode 0x1A not set: refused (reply code 0x85)")},
    // A flood of frames that answer nothing: every command still gets exactly its answers.
    {Peer::kFlood, {"identify"}, 0, "type 2\n", false, ""},
    {Peer::kFlood,
     {"info"},
     0,
     "ID program: A:Fenmark analyser app\nID device: H:Rivelgon",
     true,
     ""},
    {Peer::kFlood, {"clock", "--set"}, 0, "", false, ""},
    {Peer::kFlood, {"tables"}, 0, "0,TABLE_ZERO,30,", true, ""},
    {Peer::kFlood, {"mode", "0x26"}, 0, "", false, ""},
    {Peer::kFlood, {"results"}, 0, kCsvHeader + "---,---,", true, ""},
};

// Runs the rows of the table for one kind of peer (one test each, so they run side by side).
void RunCases(Peer kind) {
  for (const Case& c : kCases) {
    if (c.peer != kind) continue;
    std::string name;
    for (const std::string& a : c.command) name += a + " ";
    SCOPED_TRACE("peer " + std::to_string(static_cast<int>(c.peer)) + ": " + name);
    HostilePeer peer(c.peer);
    std::vector<std::string> argv = {VANTREL_CLI_PATH, "--port", peer.Path()};
    argv.insert(argv.end(), c.command.begin(), c.command.end());
    const test::ProcessResult r = test::RunProcess(argv, "", 30);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.outPrefix)
      EXPECT_TRUE(r.out.starts_with(c.out)) << r.out;
    else
      EXPECT_EQ(r.out, c.out);
    std::string err = c.err;
    if (const size_t at = err.find("PORT"); at != std::string::npos)
      err.replace(at, 4, peer.Path());
    EXPECT_EQ(r.err, err);
  }
}

TEST(CliHostilePeer, HangUpMidReply) { RunCases(Peer::kHangUp); }
TEST(CliHostilePeer, HangUpWhileIdentifying) { RunCases(Peer::kHangUpIdentifying); }
TEST(CliHostilePeer, BootLoaderRunning) { RunCases(Peer::kBootLoader); }
TEST(CliHostilePeer, EverythingRefused) { RunCases(Peer::kRefusing); }
TEST(CliHostilePeer, FrameFlood) { RunCases(Peer::kFlood); }

// Results of a flooded instrument are the stored rows, each once (20 rows and the header).
TEST(CliHostilePeer, FloodedResultsComeOnceEach) {
  HostilePeer peer(Peer::kFlood);
  const test::ProcessResult r =
      test::RunProcess({VANTREL_CLI_PATH, "--port", peer.Path(), "results"}, "", 30);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 21) << r.out;
}

// Texts from the instrument reach the terminal without their control characters, and a
// manufacturer name made to look like a formula reaches a spreadsheet as text.
TEST(CliHostilePeer, DeviceTextsAreShownSafely) {
  sim::SimOptions options;
  options.resultPeriod = 0ms;
  options.storedResults = 0;
  options.applicationInfo[2] = "\x1B[2JVer.\x07 3";
  sim::SimulatedInstrument simulator(options);
  std::string name;
  AppendHex(name, std::string_view("=cmd|' /C calc'!A0"));
  std::string row = "00000000" + name;
  row.resize(68, '0');
  ASSERT_TRUE(simulator.SetTableRow(19, 3, row));
  sim::ResultValues oil;
  oil.mode = 14;
  oil.par1 = 3.0f;
  simulator.TriggerResult(oil);
  sim::ResultValues cetane;
  cetane.mode = 8;
  cetane.par2 = -20.0f;
  simulator.TriggerResult(cetane);

  auto r = test::RunProcess({VANTREL_CLI_PATH, "--port", simulator.SlavePath(), "info"}, "", 30);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\nProgram Ver.: \uFFFD[2JVer.\uFFFD 3\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x1B'), std::string::npos);

  r = test::RunProcess({VANTREL_CLI_PATH, "--port", simulator.SlavePath(), "results"}, "", 30);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string line = r.out.substr(kCsvHeader.size());
  EXPECT_TRUE(line.starts_with("---,---,")) << line;  // the program's own placeholder stays
  EXPECT_NE(line.find(",-20.0 ,"), std::string::npos) << line;  // numbers stay numbers
  EXPECT_NE(line.find(",'=cmd|' /C calc'!A0 ,"), std::string::npos) << line;
}

}  // namespace
}  // namespace vantrel
