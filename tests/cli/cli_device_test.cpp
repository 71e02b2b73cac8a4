// vantrel-cli as scripts use it: the real executable against the simulated instrument.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "pty_peer.h"
#include "run_process.h"
#include "sim/simulated_instrument.h"
#include "test_files.h"

namespace vantrel {
namespace {

using test::RunProcess;

// The arguments are taken by value so that the path of the executable can be put in front of them.
test::ProcessResult Cli(std::vector<std::string> args) {
  args.insert(args.begin(), VANTREL_CLI_PATH);
  return RunProcess(args);
}

// The caption before ": " of every line.
std::vector<std::string> CaptionsOf(const std::string& text) {
  std::vector<std::string> captions;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end - start);
    // A line without ": " is kept whole, because find then gives npos, so an unexpected line shows
    // up in the comparison instead of vanishing.
    captions.push_back(line.substr(0, line.find(": ")));
    // For a last line without a line end, npos + 1 would wrap to 0 and the loop would begin again
    // at the start.
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return captions;
}

// "YYYY MM DD hh:mm\n"
bool LooksLikeClock(const std::string& t) {
  const std::string shape = "dddd dd dd dd:dd\n";
  // Equal lengths are needed before the loop, which uses one index for both texts.
  if (t.size() != shape.size()) return false;
  // A "d" in the shape stands for any digit; every other character has to match exactly. The cast
  // is needed because isdigit is undefined for negative char values.
  for (size_t i = 0; i < t.size(); ++i)
    if (shape[i] == 'd' ? !std::isdigit(static_cast<unsigned char>(t[i])) : shape[i] != t[i])
      return false;
  return true;
}

std::vector<std::string> Frames(sim::SimulatedInstrument& s) {
  std::vector<std::string> out;
  for (const auto& r : s.RequestLog()) out.push_back(r.frame);
  return out;
}

TEST(CliUsage, HelpAndUsageErrors) {
  const auto help = Cli({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("identify"), std::string::npos);
  // No command at all, an unknown option, and a misspelt "--set". The last must not pass as a
  // plain clock read, which would leave a script believing that the clock was set.
  for (const auto& args :
       std::vector<std::vector<std::string>>{{}, {"--bogus", "ports"}, {"clock", "--sett"}}) {
    const auto r = Cli(args);
    // Status 2 is for wrong usage; the tests below expect 1 for a command that got no answer and 3
    // for a port without a usable instrument.
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with("vantrel-cli: ")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(CliDemo, PortsIdentifyInfoClockTables) {
  const auto ports = Cli({"--demo", "ports"});
  EXPECT_EQ(ports.status, 0);
  EXPECT_TRUE(ports.out.starts_with("/dev/pts/") && ports.out.ends_with("\n")) << ports.out;
  EXPECT_EQ(std::count(ports.out.begin(), ports.out.end(), '\n'), 1);

  const auto identify = Cli({"--demo", "identify"});
  EXPECT_EQ(identify.status, 0);
  EXPECT_EQ(identify.out, "type 2\n");

  // The empty text stands for a run without the option and is not passed on, since an empty
  // argument would still be an argument.
  for (const char* boot : {"", "--boot"}) {
    std::vector<std::string> args = {"--demo", "info"};
    if (*boot) args.push_back(boot);
    const auto info = Cli(args);
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(CaptionsOf(info.out),
              (std::vector<std::string>{"ID program", "ID device", "Program Ver.", "Date/Ser.Num",
                                        "Time/Date", "Name/Load cnt"}))
        << info.out;
    EXPECT_NE(info.out.find("\nID device: H:Rivelgon"), std::string::npos) << info.out;
    // Compares two truth values: the boot loader's name has to come first with --boot and must not
    // come first without it.
    EXPECT_EQ(info.out.starts_with("ID program: S:oboot"), *boot != '\0') << info.out;
  }

  const auto clock = Cli({"--demo", "clock"});
  EXPECT_EQ(clock.status, 0);
  EXPECT_TRUE(LooksLikeClock(clock.out)) << clock.out;
  const auto set = Cli({"--demo", "clock", "--set"});
  EXPECT_EQ(set.status, 0);
  EXPECT_EQ(set.out, "");

  const auto tables = Cli({"--demo", "tables"});
  EXPECT_EQ(tables.status, 0);
  // One line per directory row, 0 to 27, and no header line: the output starts with row 0 itself.
  EXPECT_EQ(std::count(tables.out.begin(), tables.out.end(), '\n'), 28);
  EXPECT_TRUE(tables.out.starts_with("0,TABLE_ZERO,30,")) << tables.out;
  EXPECT_NE(tables.out.find("\n22,Storing results,20,"), std::string::npos);
}

TEST(CliPort, IdentifiesOnceThenSendsOnlyItsOwnRequests) {
  sim::SimulatedInstrument instrument;
  const auto r = Cli({"--port", instrument.SlavePath(), "clock"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The whole log is compared, so a repeated or additional request fails too. In each frame the
  // first byte counts the bytes before the checksum, and the checksum brings the sum to zero: 02 +
  // 00 + 01 = 03 gives FD, and 01 + 10 = 11 gives EF.
  EXPECT_EQ(Frames(instrument), (std::vector<std::string>{":020001FD", ":0110EF"}));
}

TEST(CliPort, TypesAndMissingInstruments) {
  sim::SimOptions sibling;
  sibling.applicationInfo[1] = "H:lumbex 5";
  sim::SimulatedInstrument other(sibling);
  auto r = Cli({"--port", other.SlavePath(), "identify"});
  // The type found is printed even though the status is 3: a script can see that something
  // answered, but not the type 2 that the commands work with.
  EXPECT_EQ(r.out, "type 1\n");
  EXPECT_EQ(r.status, 3);
  r = Cli({"--port", other.SlavePath(), "info"});
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(r.err.starts_with("vantrel-cli: ")) << r.err;
  r = Cli({"--port", "/dev/does-not-exist-vantrel", "identify"});
  EXPECT_EQ(r.status, 3);

  sim::SimOptions silentOptions;
  // An instrument that never answers gives type -1, unlike the port that does not exist, where
  // only the status is checked.
  silentOptions.silent = true;
  sim::SimulatedInstrument silent(silentOptions);
  r = Cli({"--port", silent.SlavePath(), "identify"});
  EXPECT_EQ(r.out, "type -1\n");
  EXPECT_EQ(r.status, 3);
}

// A mistyped --port naming a file or a device that is no terminal writes nothing into it.
TEST(CliPort, OnlyTerminalsAreOpened) {
  const test::TempDir dir;
  const std::string file = dir.File("data.bin");
  test::WriteBytes(file, "keep me as I am");
  // The two paths fail at different checks: the file is no character device, while /dev/null is
  // one but is no terminal. Either way the refusal has to come before the identification request
  // is written.
  for (const std::string& path : {file, std::string("/dev/null")}) {
    for (const char* command : {"identify", "info"}) {
      const auto r = Cli({"--port", path, command});
      EXPECT_EQ(r.status, 3) << path;
      EXPECT_EQ(r.err, "vantrel-cli: cannot open " + path +
                           (path == file ? ": not a serial device (not a character device)\n"
                                         : ": not a serial device (not a terminal)\n"));
    }
  }
  EXPECT_EQ(test::ReadBytes(file), "keep me as I am");
}

// A port the user may not open says how to get the right, as the window does.
TEST(CliPort, APermissionDeniedPortNamesTheDialoutGroup) {
  sim::SimulatedInstrument instrument;
  std::vector<std::string> args = {VANTREL_CLI_PATH, "--port", instrument.SlavePath(), "identify"};
  // Permission bits do not stop root, so taking them away would not make the open fail.
  if (::geteuid() == 0) {
    // root may open anything: run the command as nobody.
    args.insert(args.begin(),
                {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"});
  } else {
    // Mode 0 takes the right from the owner too, and the user running the test owns the
    // pseudo-terminal.
    ASSERT_EQ(::chmod(instrument.SlavePath().c_str(), 0), 0);
  }
  const auto r = RunProcess(args);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.err, "vantrel-cli: cannot open " + instrument.SlavePath() +
                       ": Permission denied \u2014 add your user to the group dialout and log in "
                       "again\n");
}

TEST(CliPort, UnansweredClockReadIsAFailure) {
  // Answers the identification only.
  test::PtyPeer peer([](const std::string& f, test::PtyPeer& p) {
    // 0D counts 13 bytes: the code 00, the index 01, the ten characters of "H:Rivelgon" and a
    // closing zero. The clock request that follows gets no reply.
    if (f == ":020001FD") p.SendFrame(":0D0001483A526976656C676F6E00");
  });
  const auto r = Cli({"--port", peer.SlavePath(), "clock"});
  // The status is 1 and not 3, because the instrument was identified and only the command failed.
  // Nothing goes to the standard output, so a script cannot take a partial result for a time.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("vantrel-cli: ")) << r.err;
}

}  // namespace
}  // namespace vantrel
