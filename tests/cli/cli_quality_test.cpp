// poll --product: the verdict line after the temperature, from the product catalogue in the
// configuration folder, against the simulated instrument.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../sheet/sheet_test_support.h"
#include "run_process.h"
#include "sim/simulated_instrument.h"

namespace vantrel {
namespace {

using test::ReadBytes;
using test::TempDir;

class QualityCli : public ::testing::Test {
 protected:
  sim::SimulatedInstrument simulator{Options()};
  TempDir dir;
  std::string catalogue;

  static sim::SimOptions Options() {
    sim::SimOptions o;
    o.resultPeriod = std::chrono::milliseconds(0);
    return o;
  }
  void SetUp() override {
    // The child inherits it: the catalogue goes into the scratch folder, not the user's.
    ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    catalogue = dir.File("config/vantrel/products.json");
  }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }
  test::ProcessResult Poll(int mode, float first, float second, std::vector<std::string> more) {
    sim::ResultValues v;
    v.mode = static_cast<uint8_t>(mode), v.par1 = first, v.par2 = second, v.temp1 = 20.0f;
    simulator.TriggerResult(v);
    std::vector<std::string> args = {VANTREL_CLI_PATH, "--port", simulator.SlavePath(),
                                     "poll",           "--mode", std::to_string(mode)};
    args.insert(args.end(), more.begin(), more.end());
    return test::RunProcess(args, dir.Path());
  }
};

TEST_F(QualityCli, VerdictFollowsTheTemperatureLine) {
  struct Case {
    int mode;
    float first, second;
    const char* product;
    const char* out;
  } cases[] = {
      {0, 95.0f, 85.0f, "\u0430\u0438-95",
       "RON1: 95.0\nMON1: 85.0\nAKI: 90.0\nT\u00B0C: 20.0\nVerdict: pass\n\n"},
      {1, 91.9f, 83.0f, "AI-92",
       "RON2: 91.9\nMON2: 83.0\nAKI: 87.4\nT\u00B0C: 20.0\n"
       "Verdict: fail: RON 91.9 < 92.0 (GOST 32513)\n\n"},
      {8, 50.9f, -20.0f, "EN590",
       "Cet.: 50.9\nT\u00B0 Freezing: -20.0\nCET Type: W (winter) \nT\u00B0C: 20.0\n"
       "Verdict: fail: CN 50.9 < 51.0 (EN 590)\n\n"},
      {8, 52.0f, -20.0f, "AI-92",
       "Cet.: 52.0\nT\u00B0 Freezing: -20.0\nCET Type: W (winter) \nT\u00B0C: 20.0\n"
       "Verdict: not judged: the mode measures none of RON, MON\n\n"},
      {0, 95.0f, 85.0f, "Jet A-1",
       "RON1: 95.0\nMON1: 85.0\nAKI: 90.0\nT\u00B0C: 20.0\n"
       "Verdict: not judged: no specification for \"Jet A-1\"\n\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.product);
    const auto r = Poll(c.mode, c.first, c.second, {"--product", c.product});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);
  }
  // The defaults were written on first use; nothing went into the working folder.
  EXPECT_NE(ReadBytes(catalogue).find("\"GOST 32513\""), std::string::npos);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"config"});
}

TEST_F(QualityCli, NoProductNoVerdict) {
  const auto r = Poll(0, 95.0f, 85.0f, {});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "RON1: 95.0\nMON1: 85.0\nAKI: 90.0\nT\u00B0C: 20.0\n\n");
  EXPECT_FALSE(std::filesystem::exists(catalogue));
}

TEST_F(QualityCli, AFaultyCatalogueIsReportedAndKept) {
  std::filesystem::create_directories(dir.File("config/vantrel"));
  const std::string broken = "{\"products\": [\n  {\"name\": \"AI-92\",\n  ]}\n";
  test::WriteBytes(catalogue, broken);
  const auto r = Poll(0, 95.0f, 85.0f, {"--product", "AI-92"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "RON1: 95.0\nMON1: 85.0\nAKI: 90.0\nT\u00B0C: 20.0\n"
            "Verdict: not judged: the product catalogue cannot be read\n\n");
  EXPECT_TRUE(r.err.starts_with("vantrel-cli: product catalogue: " + catalogue + ":3: ")) << r.err;
  EXPECT_EQ(ReadBytes(catalogue), broken);
}

}  // namespace
}  // namespace vantrel
