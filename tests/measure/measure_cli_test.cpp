// vantrel-cli mode and poll, run as a process against a scripted instrument on a pty.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "fake_instrument.h"

namespace vantrel {
namespace {

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

CliRun RunCli(const std::string& args) {
  const std::string errFile = ::testing::TempDir() + "measure_cli_stderr.txt";
  // timeout(1) bounds a hang; the tool's own limits are far below it.
  const std::string command = "timeout 60 " VANTREL_CLI_PATH " " + args + " 2>" + errFile;
  CliRun run;
  FILE* p = popen(command.c_str(), "r");
  if (!p) return run;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) run.out.append(buffer, n);
  const int raw = pclose(p);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream err(errFile);
  std::stringstream s;
  s << err.rdbuf();
  run.err = s.str();
  return run;
}

std::string Hex(const void* data, size_t n) {
  std::string text;
  const auto* b = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; ++i) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", b[i]);
    text += pair;
  }
  return text;
}

// 53 result bytes with mode, temp1, freq, par1, par2, then zeros except par3 and par4.
std::string ResultHex(uint8_t mode, float temp1, float freq, float par1, float par2, float par3 = 0,
                      float par4 = 0) {
  std::string hex = Hex(&mode, 1);
  const float singles[12] = {temp1, freq, par1, par2, 0, 0, 0, 0, 0, 0, par3, par4};
  for (float f : singles) hex += Hex(&f, sizeof f);
  return hex + "00000000";
}

bool Sent(test::FakeInstrument& fake, const std::string& request) {
  for (const std::string& r : fake.Requests())
    if (r == request) return true;
  return false;
}

class MeasureCli : public ::testing::Test {
 protected:
  std::string Port() { return "--port " + fake.SlavePath(); }
  test::FakeInstrument fake;
};

TEST_F(MeasureCli, PollInCetanePrintsTheDieselType) {
  fake.QueueResult(ResultHex(8, 20.0f, 0, 51.2f, -16.0f));
  fake.QueueResult(ResultHex(8, 19.46f, 0, 48.0f, -5.2f));
  const CliRun run = RunCli(Port() + " poll --mode Cetane --count 2");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out,
            "Cet.: 51.2\nT\u00B0 Freezing: -16.0\nCET Type: W (winter) \nT\u00B0C: 20.0\n\n"
            "Cet.: 48.0\nT\u00B0 Freezing: -5.2\nCET Type: S (summer) \nT\u00B0C: 19.5\n\n");
  EXPECT_TRUE(Sent(fake, ":020508"));
}

TEST_F(MeasureCli, PollFormatsByThePageModeWithoutSwitching) {
  struct Case {
    const char* options;
    std::string result;
    const char* printed;
    const char* request;  // the mode sent, or null
  };
  const Case cases[] = {
      {"", ResultHex(0, 21.0f, 0, 92.5f, 84.1f),
       "RON1: 92.5\nMON1: 84.1\nAKI: 88.3\nT\u00B0C: 21.0\n\n", nullptr},
      {"--mode 0x13", ResultHex(0x13, 21.0f, 1234.5f, 0, 84.1f, 0.5f, 3.3f),
       "SEL:   \nf: 1234.5\nd: 0.5000\nr: 84.1\nK: 3.3\nT\u00B0C: 21.0\n\n", ":020513"},
      {"--mode \"Oil Sensor2\"", ResultHex(0x50, 22.5f, 0, 0, 0, 0.000123f),
       "SEL: Sensor2\nTemp: 22.5\nP: 1.23e-04\nT\u00B0C: 22.5\n\n", ":020550"},
  };
  for (const Case& c : cases) {
    fake.ClearRequests();
    fake.QueueResult(c.result);
    const CliRun run = RunCli(Port() + " poll " + c.options);
    EXPECT_EQ(run.status, 0) << c.options << run.err;
    EXPECT_EQ(run.out, c.printed) << c.options;
    bool sentMode = false;
    for (const std::string& r : fake.Requests()) sentMode |= r.starts_with(":0205");
    EXPECT_EQ(sentMode, c.request != nullptr) << c.options;
    if (c.request) {
      EXPECT_TRUE(Sent(fake, c.request)) << c.options;
    }
  }
}

TEST_F(MeasureCli, PollWithoutResultsEndsAfterItsTimeout) {
  const CliRun run = RunCli(Port() + " poll --count 2 --timeout 0.6");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "vantrel-cli: 0 of 2 results within 0.6 s\n");
}

TEST_F(MeasureCli, ModeTakesANameOrACodeOfTheModeTable) {
  CliRun run = RunCli(Port() + " mode \"Oct A91/Regular\"");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Sent(fake, ":020526"));
  run = RunCli(Port() + " mode 12");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(Sent(fake, ":02050C"));

  fake.ClearRequests();
  for (const char* bad : {"Nope", "0x14", "300", "8x", "\"\""}) {
    run = RunCli(Port() + " mode " + bad);
    EXPECT_EQ(run.status, 2) << bad;
    EXPECT_NE(run.err.find("unknown mode"), std::string::npos) << bad;
  }
  EXPECT_TRUE(fake.Requests().empty());  // refused before any request
}

}  // namespace
}  // namespace vantrel
