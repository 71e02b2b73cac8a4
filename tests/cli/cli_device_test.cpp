// vantrel-cli as scripts use it: the real executable against the simulated instrument.
#include <gtest/gtest.h>

#include <regex>

#include "pty_peer.h"
#include "run_process.h"
#include "sim/simulated_instrument.h"

namespace vantrel {
namespace {

using test::RunProcess;

test::ProcessResult Cli(std::vector<std::string> args) {
  args.insert(args.begin(), VANTREL_CLI_PATH);
  return RunProcess(args);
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
  for (const auto& args : std::vector<std::vector<std::string>>{{}, {"--bogus", "ports"}, {"clock", "--sett"}}) {
    const auto r = Cli(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with("vantrel-cli: ")) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  }
}

TEST(CliDemo, PortsIdentifyInfoClockTables) {
  const auto ports = Cli({"--demo", "ports"});
  EXPECT_EQ(ports.status, 0);
  EXPECT_TRUE(std::regex_match(ports.out, std::regex("/dev/pts/[0-9]+\n"))) << ports.out;

  const auto identify = Cli({"--demo", "identify"});
  EXPECT_EQ(identify.status, 0);
  EXPECT_EQ(identify.out, "type 2\n");

  for (const char* boot : {"", "--boot"}) {
    std::vector<std::string> args = {"--demo", "info"};
    if (*boot) args.push_back(boot);
    const auto info = Cli(args);
    EXPECT_EQ(info.status, 0) << info.err;
    EXPECT_TRUE(std::regex_match(info.out, std::regex("ID program: [^\n]*\nID device: H:Rivelgon[^\n]*\n"
                                                      "Program Ver\\.: [^\n]*\nDate/Ser\\.Num: [^\n]*\n"
                                                      "Time/Date: [^\n]*\nName/Load cnt: [^\n]*\n")))
        << info.out;
    EXPECT_EQ(info.out.starts_with("ID program: S:oboot"), *boot != '\0') << info.out;
  }

  const auto clock = Cli({"--demo", "clock"});
  EXPECT_EQ(clock.status, 0);
  EXPECT_TRUE(std::regex_match(clock.out, std::regex("[0-9]{4} [0-9]{2} [0-9]{2} [0-9]{2}:[0-9]{2}\n"))) << clock.out;
  const auto set = Cli({"--demo", "clock", "--set"});
  EXPECT_EQ(set.status, 0);
  EXPECT_EQ(set.out, "");

  const auto tables = Cli({"--demo", "tables"});
  EXPECT_EQ(tables.status, 0);
  EXPECT_EQ(std::count(tables.out.begin(), tables.out.end(), '\n'), 28);
  EXPECT_TRUE(tables.out.starts_with("0,TABLE_ZERO,30,")) << tables.out;
  EXPECT_NE(tables.out.find("\n22,Storing results,20,"), std::string::npos);
}

TEST(CliPort, IdentifiesOnceThenSendsOnlyItsOwnRequests) {
  sim::SimulatedInstrument instrument;
  const auto r = Cli({"--port", instrument.SlavePath(), "clock"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Frames(instrument), (std::vector<std::string>{":020001FD", ":0110EF"}));
}

TEST(CliPort, TypesAndMissingInstruments) {
  sim::SimOptions sibling;
  sibling.applicationInfo[1] = "H:lumbex 5";
  sim::SimulatedInstrument other(sibling);
  auto r = Cli({"--port", other.SlavePath(), "identify"});
  EXPECT_EQ(r.out, "type 1\n");
  EXPECT_EQ(r.status, 3);
  r = Cli({"--port", other.SlavePath(), "info"});
  EXPECT_EQ(r.status, 3);
  EXPECT_TRUE(r.err.starts_with("vantrel-cli: ")) << r.err;
  r = Cli({"--port", "/dev/does-not-exist-vantrel", "identify"});
  EXPECT_EQ(r.status, 3);

  sim::SimOptions silentOptions;
  silentOptions.silent = true;
  sim::SimulatedInstrument silent(silentOptions);
  r = Cli({"--port", silent.SlavePath(), "identify"});
  EXPECT_EQ(r.out, "type -1\n");
  EXPECT_EQ(r.status, 3);
}

TEST(CliPort, UnansweredClockReadIsAFailure) {
  // Answers the identification only.
  test::PtyPeer peer([](const std::string& f, test::PtyPeer& p) {
    if (f == ":020001FD") p.SendFrame(":0D0001483A526976656C676F6E00");
  });
  const auto r = Cli({"--port", peer.SlavePath(), "clock"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("vantrel-cli: ")) << r.err;
}

}  // namespace
}  // namespace vantrel
