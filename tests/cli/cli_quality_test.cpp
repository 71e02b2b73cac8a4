// poll --product: the verdict line after the temperature, from the product catalogue in the
// configuration folder, against the simulated instrument.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "../sheet/sheet_test_support.h"
#include "history/history_store.h"
#include "history/recording.h"
#include "history_test_support.h"
#include "raw_session.h"
#include "run_process.h"
#include "sim/simulated_instrument.h"

namespace vantrel {
namespace {

using test::ReadBytes;
using test::TempDir;

// Each test runs the built program as a child process in its own scratch folder and compares its
// exit status, standard output and standard error. The simulator lives in the test process and is
// reached through the slave path given as --port.
class QualityCli : public ::testing::Test {
 protected:
  // Options() is static because this initializer runs before the fixture is complete. The exact
  // output checks below need the result triggered by Poll to be the only one the program prints.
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
    // Only the path is set here. No file is created, so a test can tell whether the program itself
    // wrote the catalogue.
    catalogue = dir.File("config/vantrel/products.json");
  }
  // The environment belongs to the whole test process, so a value left behind would point later
  // tests at a folder of this one. The variable is removed, not put back to an earlier value.
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }
  // Triggers one result and then runs one poll for it, in that order, with the scratch folder as
  // working folder. `more` goes after the mode, so a caller can add --product or leave it out.
  test::ProcessResult Poll(int mode, float first, float second, std::vector<std::string> more) {
    sim::ResultValues v;
    // What the two parameters mean depends on the mode: in the cases below they come out as RON
    // and MON for modes 0 and 1, and as cetane number and freezing temperature for mode 8. The
    // temperature is fixed, hence the 20.0 in each expected text.
    v.mode = static_cast<uint8_t>(mode), v.par1 = first, v.par2 = second, v.temp1 = 20.0f;
    simulator.TriggerResult(v);
    std::vector<std::string> args = {VANTREL_CLI_PATH, "--port", simulator.SlavePath(),
                                     "poll",           "--mode", std::to_string(mode)};
    args.insert(args.end(), more.begin(), more.end());
    return test::RunProcess(args, dir.Path());
  }
};

// Limits are inclusive: 95.0 and 85.0 lie exactly on those of AI-95 and pass, while 91.9 misses
// the 92.0 of AI-92 and only RON is named, since MON 83.0 just meets its limit. The first product
// is given in lower-case Cyrillic and must still find its entry.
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
  // The cases share one scratch folder, so the first run finds no catalogue and the later ones
  // read the file it left. Every poll has to use up its own result, or the next case would print
  // the wrong numbers.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.product);
    const auto r = Poll(c.mode, c.first, c.second, {"--product", c.product});
    // A failed or missing verdict is still a successful measurement, so the status is 0 and
    // standard error stays empty in all five cases.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);
  }
  // The defaults were written on first use; nothing went into the working folder.
  EXPECT_NE(ReadBytes(catalogue).find("\"GOST 32513\""), std::string::npos);
  // The scratch folder is also the program's working folder, so a stray file written there would
  // show up beside "config".
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"config"});
}

TEST_F(QualityCli, NoProductNoVerdict) {
  const auto r = Poll(0, 95.0f, 85.0f, {});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "RON1: 95.0\nMON1: 85.0\nAKI: 90.0\nT\u00B0C: 20.0\n\n");
  // Without a product there is nothing to judge, and the program must not even create the default
  // catalogue.
  EXPECT_FALSE(std::filesystem::exists(catalogue));
}

// Two runs on one folder: the first finds no catalogue, writes the defaults and lists them with
// their other names in brackets; the second reads a file replaced by the test, which must be used
// as it is and not covered by the defaults.
TEST_F(QualityCli, ProductsPrintsTheCatalogue) {
  auto r = test::RunProcess({VANTREL_CLI_PATH, "products"}, dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            catalogue +
                " (written with the defaults)\n"
                "Euro 95 (EN 228 95, Unleaded 95): EN 228; RON \u2265 95.0, MON \u2265 85.0\n"
                "AI-92 (\u0410\u0418-92, AI92, \u0410\u041892): GOST 32513; RON \u2265 92.0, MON "
                "\u2265 83.0\n"
                "AI-95 (\u0410\u0418-95, AI95, \u0410\u041895): GOST 32513; RON \u2265 95.0, MON "
                "\u2265 85.0\n"
                "AI-98 (\u0410\u0418-98, AI98, \u0410\u041898): GOST 32513; RON \u2265 98.0, MON "
                "\u2265 88.0\n"
                "Diesel EN 590 (EN 590, EN590): EN 590; CN \u2265 51.0\n"
                "DT GOST 32511 (ДТ ГОСТ 32511, GOST 32511, ДТ-Л-К5, ДТ-Е-К5, ДТ-З-К5, ДТ-А-К5): "
                "GOST 32511; CN \u2265 51.0\n"
                "DT GOST 305 (ДТ ГОСТ 305, GOST 305, ДТ-Л, ДТ-Е, ДТ-З, ДТ-А): GOST 305; "
                "CN \u2265 45.0\n"
                "No. 2-D (2-D, D975 2-D, Diesel No. 2): ASTM D975; CN \u2265 40.0\n");
  test::WriteBytes(catalogue,
                   "{\"products\": [\n  {\"name\": \"X\", \"limits\": [\n"
                   "    {\"quantity\": \"RON\", \"min\": \"95\"}]}]}\n");
  r = test::RunProcess({VANTREL_CLI_PATH, "products"}, dir.Path());
  EXPECT_EQ(r.status, 1);
  // With a faulty catalogue nothing is listed, so a script reading standard output never gets a
  // partial list.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "vantrel-cli: " + catalogue +
                       ":3: products[0].limits[0].min: \"min\" must be a number\n");
}

// A broken catalogue costs the verdict but not the measurement: the values are printed, the status
// is 0, and the reason appears both in the verdict line and on standard error.
TEST_F(QualityCli, AFaultyCatalogueIsReportedAndKept) {
  // The program has not run yet in this test, so its configuration folder does not exist and must
  // be made before the file can be written.
  std::filesystem::create_directories(dir.File("config/vantrel"));
  const std::string broken = "{\"products\": [\n  {\"name\": \"AI-92\",\n  ]}\n";
  test::WriteBytes(catalogue, broken);
  const auto r = Poll(0, 95.0f, 85.0f, {"--product", "AI-92"});
  EXPECT_EQ(r.status, 0) << r.err;
  // Only the start is compared, because the rest of the line is the detailed description of the
  // JSON error.
  EXPECT_TRUE(
      r.out.starts_with("RON1: 95.0\nMON1: 85.0\nAKI: 90.0\nT\u00B0C: 20.0\n"
                        "Verdict: not judged: the product catalogue cannot be used (" +
                        catalogue + ":3: not valid JSON"))
      << r.out;
  EXPECT_TRUE(r.err.starts_with("vantrel-cli: product catalogue: " + catalogue + ":3: ")) << r.err;
  // The user's file must stay byte for byte the same, so that a typing error does not cost them
  // their own products.
  EXPECT_EQ(ReadBytes(catalogue), broken);
}

// report: the protocol of a sample recorded in the history, read back with pdftotext.
class ReportCli : public ::testing::TestWithParam<test::Db> {
 protected:
  // Must stay declared before `target`: members are initialized in order of declaration, and
  // FreshTarget is given this folder.
  TempDir dir;
  history::DatabaseTarget target = test::FreshTarget(GetParam(), dir);

  // LANGUAGE and LC_ALL outrank LANG, so they have to go before LANG can decide the language. This
  // also clears the LOCPATH and LANG that the locale test sets and does not take back, because
  // TearDown removes only XDG_CONFIG_HOME.
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    // The protocol's language follows the locale: English unless a test says otherwise.
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LC_NUMERIC", "LOCPATH"})
      ::unsetenv(name);
    ::setenv("LANG", "C.UTF-8", 1);
  }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }

  // Builds an octane result without recording it, so a test can still change the product, origin
  // or mode before calling Record. The time is given to the minute; the protocol shows it with
  // seconds, as 18.12.2026 10:42:00.
  static history::HistoryEntry Result(const std::string& sample, const char* time, double ron,
                                      double mon, double temperature) {
    history::Cells cells;
    cells[0] = "\u0410\u0417\u0421 \u2116 7";  // АЗС № 7
    cells[1] = "\u0410\u0418-95";              // АИ-95
    cells[2] = time;
    cells[3] = "Octane";
    // The cells carry the values as text with one decimal and a trailing blank, for example "95.1
    // ".
    char v[32];
    std::snprintf(v, sizeof v, "%.1f ", ron);
    cells[4] = v;
    std::snprintf(v, sizeof v, "%.1f ", mon);
    cells[6] = v;
    std::snprintf(v, sizeof v, "%.1f ", temperature);
    cells[8] = v;
    history::HistoryEntry e = history::EntryFromCells(cells, history::Origin::kLive);
    // Hands over the numbers themselves as well, so that the entry does not depend on the rounded
    // text in the cells.
    history::TakeMeasured(e, 0, ron, mon, temperature);
    e.sampleId = sample;
    e.operatorName = "\u0418. \u041F. \u0421\u0438\u0434\u043E\u0440\u043E\u0432\u0430";
    e.note = "Tank 3";
    e.instrumentId = "H:Rivelgon FX-20 SN 04173";
    e.serial = "04173";
    e.programVersion = "Ver. 3.21";
    // This is what the protocol reports as "Correction of the instrument: none in force".
    e.correction = false;
    return e;
  }
  // The form --db expects: a plain file path for SQLite, and the location behind a "postgresql:"
  // prefix for the server.
  std::string Db() const {
    return GetParam() == test::Db::kSqlite ? target.location : "postgresql:" + target.location;
  }
  test::ProcessResult Cli(std::vector<std::string> args) {
    // No display: the command draws offscreen by itself.
    ::unsetenv("DISPLAY");
    ::unsetenv("QT_QPA_PLATFORM");
    // The program path and --db go in front of the caller's arguments, so the database option
    // precedes the command. A test passes only the command and its own options.
    args.insert(args.begin(), {VANTREL_CLI_PATH, "--db", Db()});
    return test::RunProcess(args, dir.Path());
  }
  // Turns the PDF into one line of text, so that a phrase is found wherever the layout breaks it:
  // "95.3\n  (n = 3)" becomes "95.3 (n = 3)". The exit status is not checked; if pdftotext fails,
  // the text is empty or short and the searches that follow fail.
  static std::string Flow(const std::string& pdf) {
    const auto r = test::RunProcess({"/usr/bin/pdftotext", pdf, "-"});
    std::string out;
    for (char c : r.out) {
      // A form feed is what pdftotext puts at the end of a page. Only ASCII characters are
      // compared, so the bytes of Cyrillic UTF-8 letters pass through untouched.
      const bool blank = c == ' ' || c == '\n' || c == '\f';
      // Drops blanks at the start and all but the first of a run. One blank can remain at the end.
      if (blank && (out.empty() || out.back() == ' ')) continue;
      out += blank ? ' ' : c;
    }
    return out;
  }
};

TEST_P(ReportCli, ProtocolOfASampleFromTheHistory) {
  {
    // The store lives only in this block, so it is closed before the program opens the same
    // database from another process.
    history::HistoryStore store(target);
    // The three results of sample 003 average to RON 95.3, MON 84.7 and 21.4 °C, which gives an
    // AKI of (95.3 + 84.7) / 2 = 90.0. RON passes and MON fails, so both outcomes appear in one
    // protocol. Sample 004 is later and must stay out of it.
    history::HistoryEntry rows[] = {
        Result("20261218-003", "18.12.2026 10:42", 95.1, 84.6, 21.0),
        Result("20261218-003", "18.12.2026 10:44", 95.5, 84.8, 21.4),
        Result("20261218-003", "18.12.2026 10:46", 95.3, 84.7, 21.8),
        Result("20261218-004", "18.12.2026 11:00", 92.0, 83.0, 20.0),
    };
    for (history::HistoryEntry& e : rows) ASSERT_EQ(store.Record(e), history::RecordOutcome::kNew);
  }
  const std::string pdf = dir.File("p.pdf");
  auto r = Cli({"report", "--sample", "20261218-003", "-o", pdf, "--organisation",
                "\u041E\u041E\u041E \u00AB\u041B\u0430\u0431\u00BB", "--number", "42/2026"});
  // A sample that fails its specification still gives a valid protocol, so the status is 0 and the
  // shortfall is told only in the text.
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, pdf +
                       ": protocol 42/2026, sample 20261218-003, 3 results\n"
                       "The sample does not meet the requirements of GOST 32513 (\u0410\u0418-95): "
                       "MON 84.7 < 85.0.\n");
  const std::string text = Flow(pdf);
  for (const char* expected :
       {"\u041E\u041E\u041E \u00AB\u041B\u0430\u0431\u00BB", "Protocol of analysis No. 42/2026",
        "\u0410\u0418-95", "20261218-003", "\u0410\u0417\u0421 \u2116 7",
        "18.12.2026 10:42:00 \u2013 18.12.2026 10:46:00",
        "\u0418. \u041F. \u0421\u0438\u0434\u043E\u0440\u043E\u0432\u0430", "Tank 3",
        "H:Rivelgon FX-20 SN 04173", "04173", "Ver. 3.21",
        "95.3 (n = 3) \u2265 95.0 GOST 32513 pass", "84.7 (n = 3) \u2265 85.0 GOST 32513 fail",
        "90.0 (n = 3)", "21.4 \u00B0C (mean of 3)", "Correction of the instrument: none in force",
        "page 1 of 1"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << "missing: " << expected << "\n" << text;
  }

  // Without the options the organisation comes from the desktop program's settings.
  std::filesystem::create_directories(dir.File("config/Vantrel"));
  // The first run named the organisation on the command line; this file is written only now, so
  // the next protocol can have its name and address from nowhere else.
  test::WriteBytes(dir.File("config/Vantrel/vantrel.conf"),
                   "[protocol]\norganisation=\u041E\u041E\u041E \u00AB\u0421\u0435\u0432\u0435"
                   "\u0440\u00BB\naddress=\"Tver, ul. Lesnaya 12\"\n");
  r = Cli({"report", "--sample", "20261218-003", "-o", dir.File("s.pdf")});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string settled = Flow(dir.File("s.pdf"));
  EXPECT_NE(settled.find("\u041E\u041E\u041E \u00AB\u0421\u0435\u0432\u0435\u0440\u00BB "
                         "Tver, ul. Lesnaya 12"),
            std::string::npos)
      << settled;
  // Without --number the sample id serves as the protocol number.
  EXPECT_NE(settled.find("Protocol of analysis No. 20261218-003"), std::string::npos);

  // --last: the newest result's sample, here one result.
  r = Cli({"report", "--last", "-o", dir.File("last.pdf")});
  ASSERT_EQ(r.status, 0) << r.err;
  // Sample 004 holds the newest result, at 11:00. The line break in the expected text also pins
  // the singular "1 result".
  EXPECT_NE(r.out.find("protocol 20261218-004, sample 20261218-004, 1 result\n"), std::string::npos)
      << r.out;
  EXPECT_NE(Flow(dir.File("last.pdf")).find("92.0 (n = 1) \u2265 95.0 GOST 32513 fail"),
            std::string::npos);

  // A sample the history does not hold: an error, no file.
  r = Cli({"report", "--sample", "nope", "-o", dir.File("none.pdf")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("no result of sample \"nope\""), std::string::npos) << r.err;
  // A refused report leaves no file behind. Status 1 stands for a request that cannot be met,
  // while the missing choice of sample below is a usage error with status 2.
  EXPECT_FALSE(std::filesystem::exists(dir.File("none.pdf")));
  // Neither --sample nor --last.
  EXPECT_EQ(Cli({"report", "-o", dir.File("x.pdf")}).status, 2);

  // The history listing judges each result by the product it names.
  r = Cli({"history"});
  ASSERT_EQ(r.status, 0) << r.err;
  const size_t header = r.out.find('\n');
  // Without this stop a missing line break would make the header the whole output, and the check
  // on its last column would mean nothing.
  ASSERT_NE(header, std::string::npos);
  EXPECT_TRUE(r.out.substr(0, header).ends_with(",Verdict")) << r.out;
  // The listing judges each result by itself: this is the 84.6 of the first one, not the mean 84.7
  // that the protocol judged.
  EXPECT_NE(r.out.find(",fail: MON 84.6 < 85.0 (GOST 32513)\n"), std::string::npos) << r.out;
  // Two shortfalls are joined by a comma, so this CSV field has to be quoted; the single shortfall
  // above has no comma and is not.
  EXPECT_NE(r.out.find(",\"fail: RON 92.0 < 95.0, MON 83.0 < 85.0 (GOST 32513)\"\n"),
            std::string::npos)
      << r.out;
  // MON is below 85.0 in all four results, so none passes, even where RON does.
  r = Cli({"history", "--verdict", "pass"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;  // the header only
  r = Cli({"history", "--verdict", "FAIL"});
  // The filter ignores case, and all four results fail: four rows and the header make five lines.
  // A word that is no verdict, such as "failed", is a usage error and not an empty list.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 5) << r.out;
  EXPECT_EQ(Cli({"history", "--verdict", "failed"}).status, 2);
  r = Cli({"history", "--format", "json", "--last", "1"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(
      r.out.ends_with(",\"verdict\":\"fail: RON 92.0 < 95.0, MON 83.0 < 85.0 (GOST 32513)\"}\n"))
      << r.out;
}

// Under a Russian locale the protocol is Russian and the numbers keep their decimal point;
// --language chooses either language whatever the locale.
TEST_P(ReportCli, TheLocaleGivesTheLanguageAndNeverTheNumbers) {
  // A Russian locale of our own: the machine may have none installed.
  const std::string locales = dir.File("locales");
  // localedef writes the finished locale into this folder, so the folder has to exist first.
  std::filesystem::create_directories(locales);
  const auto made = test::RunProcess(
      {"/usr/bin/localedef", "-i", "ru_RU", "-f", "UTF-8", locales + "/ru_RU.UTF-8"});
  // Decided by the file and not by the exit status, since localedef can report warnings through
  // its status and still write a usable locale. LC_NUMERIC is the part that would bring in the
  // decimal comma.
  if (!std::filesystem::exists(locales + "/ru_RU.UTF-8/LC_NUMERIC"))
    GTEST_SKIP() << "no Russian locale can be made here: " << made.err;
  ::setenv("LOCPATH", locales.c_str(), 1);
  ::setenv("LANG", "ru_RU.UTF-8", 1);
  {
    history::HistoryStore store(target);
    history::HistoryEntry e = Result("S-1", "18.12.2026 10:42", 95.3, 84.7, 21.0);
    ASSERT_EQ(store.Record(e), history::RecordOutcome::kNew);
  }
  auto r = Cli({"report", "--sample", "S-1", "-o", dir.File("ru.pdf")});
  ASSERT_EQ(r.status, 0) << r.err;
  // The sentence is Russian, yet the numbers must read 84.7 and 85.0 with a point, although the
  // locale of the child process asks for a comma.
  EXPECT_EQ(r.out, dir.File("ru.pdf") +
                       ": protocol S-1, sample S-1, 1 result\n"
                       "Проба не соответствует требованиям GOST 32513 (АИ-95): МОЧ 84.7 < 85.0.\n");
  const std::string russian = Flow(dir.File("ru.pdf"));
  for (const char* expected : {"Протокол испытаний № S-1", "95.3 (n = 1)", "\u2265 85.0",
                               "21.0 \u00B0C", "Поправка прибора: не действовала"})
    EXPECT_NE(russian.find(expected), std::string::npos) << expected << "\n" << russian;

  // LANG is still Russian here, so only the option can make this protocol English. The run with
  // "ru" further down tests the opposite pair.
  r = Cli({"report", "--sample", "S-1", "--language", "en", "-o", dir.File("en.pdf")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("The sample does not meet the requirements of GOST 32513 (АИ-95): "
                       "MON 84.7 < 85.0."),
            std::string::npos)
      << r.out;
  EXPECT_NE(Flow(dir.File("en.pdf")).find("Protocol of analysis No. S-1"), std::string::npos);

  ::setenv("LANG", "C.UTF-8", 1);
  r = Cli({"report", "--sample", "S-1", "--language", "ru", "-o", dir.File("ru2.pdf")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(Flow(dir.File("ru2.pdf")).find("Протокол испытаний № S-1"), std::string::npos);
  r = Cli({"report", "--sample", "S-1", "--language", "de", "-o", dir.File("de.pdf")});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("--language"), std::string::npos) << r.err;
  // An unknown language is refused as a usage error before any file is written.
  EXPECT_FALSE(std::filesystem::exists(dir.File("de.pdf")));
}

// Two corrections go in, and the CSV listing must give them oldest first. The JSON run then checks
// the date filter and how absent values are written.
TEST_P(ReportCli, CorrectionLogListing) {
  {
    history::HistoryStore store(target);
    history::CorrectionRecord set;
    set.time = "2026-12-18 09:05:07";
    set.instrumentId = "H:Rivelgon FX-20 SN 04173";
    set.serial = "04173";
    set.modeCode = 1;
    set.modeName = "Octane1";
    set.action = "Set";
    set.beforeFirst = 0.0;
    set.beforeSecond = 0.0;
    // A float widened to double is not exactly 0.8, so this checks that the listing rounds it to
    // 0.80.
    set.afterFirst = static_cast<double>(0.8f);
    set.afterSecond = -0.25;
    // The comma in the name forces quotes around the operator's field in the CSV.
    set.operatorName = "\u0418\u0440\u0438\u043D\u0430, lab 2";
    store.AppendCorrection(set);
    history::CorrectionRecord reset = set;
    reset.time = "2026-12-19 08:00:00";
    reset.action = "Reset";
    // Unknown earlier values are not zero: they must come out as empty CSV fields and as null in
    // JSON, while the real zeros after the reset are printed as numbers.
    reset.beforeFirst.reset();
    reset.beforeSecond.reset();
    reset.afterFirst = reset.afterSecond = 0;
    store.AppendCorrection(reset);
  }
  auto r = Cli({"history", "--corrections"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Time,Instrument,Serial,Mode code,Mode,Action,Before 1,Before 2,After 1,After 2,"
            "Operator\n"
            "2026-12-18 09:05:07,H:Rivelgon FX-20 SN 04173,\"04173\",1,Octane1,Set,0.00,0.00,0.80,"
            "-0.25,\"\u0418\u0440\u0438\u043D\u0430, lab 2\"\n"
            "2026-12-19 08:00:00,H:Rivelgon FX-20 SN 04173,\"04173\",1,Octane1,Reset,,,0.00,0.00,"
            "\"\u0418\u0440\u0438\u043D\u0430, lab 2\"\n");
  // A bare date counts from the start of that day, so the entry of 08:00 on the 19th is in and the
  // one of the 18th is out.
  r = Cli({"history", "--corrections", "--from", "2026-12-19", "--format", "json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "{\"time\":\"2026-12-19 08:00:00\",\"instrument\":\"H:Rivelgon FX-20 SN 04173\","
            "\"serial\":\"04173\",\"mode_code\":1,\"mode\":\"Octane1\",\"action\":\"Reset\","
            "\"before_first\":null,\"before_second\":null,\"after_first\":0.0,"
            "\"after_second\":0.0,\"operator\":\"\u0418\u0440\u0438\u043D\u0430, lab 2\"}\n");
}

// Every CSV the tool writes from the history makes a text a spreadsheet would take for a
// formula plain text, whichever column it stands in.
TEST_P(ReportCli, EveryCsvOfTheHistoryKeepsFormulasAsText) {
  // This text holds both quotes and a comma, so it must get the leading apostrophe and CSV quoting
  // together: the apostrophe goes inside the quotes and each inner quote is doubled.
  const std::string link = "=HYPERLINK(\"http://x\",\"y\")";
  const std::string sum = "@SUM(A1)";
  {
    history::HistoryStore store(target);
    history::HistoryEntry e = Result("S-1", "18.12.2026 09:05", 95.1, 85.2, 20.5);
    // The same two texts are placed in the results and in the correction log, so one set of checks
    // serves all the listings.
    e.place = link;
    e.product = sum;
    e.note = "-1+2";
    ASSERT_EQ(store.Record(e), history::RecordOutcome::kNew);
    history::CorrectionRecord c;
    c.time = "2026-12-18 09:05:07";
    c.instrumentId = link;
    c.modeName = "Octane1";
    c.action = "Set";
    c.afterFirst = -0.25;
    c.operatorName = sum;
    store.AppendCorrection(c);
  }
  // The product "@SUM(A1)" has no specification, so its result is not judged and the second
  // listing still contains it.
  const std::vector<std::vector<std::string>> writers = {
      {"history"}, {"history", "--verdict", "not-judged"}, {"history", "--corrections"}};
  for (const auto& args : writers) {
    SCOPED_TRACE(args.back());
    const auto r = Cli(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(",'" + sum), std::string::npos) << r.out;
    // The forms that must not occur: a formula right after a comma, and one that is quoted but
    // lacks the apostrophe.
    for (const std::string& formula : {std::string(",=H"), std::string(",@S"), std::string("\"=H")})
      EXPECT_EQ(r.out.find(formula), std::string::npos) << r.out;
  }
  // A note such as "-1+2" is text and gets the apostrophe, while the measured correction -0.25
  // starts with the same sign but is a number and must stay one.
  EXPECT_NE(Cli({"history"}).out.find(",'-1+2,"), std::string::npos);
  EXPECT_NE(Cli({"history", "--corrections"}).out.find(",-0.25,"), std::string::npos);
}

// One sample is one product: a protocol of a sample with another product's (or another mode
// family's) result refuses, naming both; the same product by another of its names is no mix;
// saving a result of another product under a sample id that has results warns and offers a
// new id, and still records it.
TEST_P(ReportCli, AMixedSampleMakesNoProtocolAndIsWarnedOfWhenRecorded) {
  {
    // S-1 mixes two spellings of AI-95 with a cetane result of another product. S-2 has two
    // spellings of one product only and must still give a protocol.
    history::HistoryStore store(target);
    history::HistoryEntry octane = Result("S-1", "18.12.2026 10:42", 95.1, 84.6, 21.0);
    history::HistoryEntry alias = Result("S-1", "18.12.2026 10:44", 95.3, 84.8, 21.0);
    alias.product = "ai95";  // the catalogue's alias of AI-95, in other case
    history::HistoryEntry cetane = Result("S-1", "18.12.2026 10:50", 48.6, 0, 21.0);
    cetane.product = "DT-L";
    cetane.modeCode = 8;
    cetane.modeName = "Cetane";
    history::HistoryEntry same = Result("S-2", "18.12.2026 11:00", 95.1, 84.6, 21.0);
    history::HistoryEntry same2 = Result("S-2", "18.12.2026 11:02", 95.2, 84.6, 21.0);
    same2.product = "AI-95";
    for (history::HistoryEntry* e : {&octane, &alias, &cetane, &same, &same2})
      ASSERT_EQ(store.Record(*e), history::RecordOutcome::kNew);
  }
  auto r = Cli({"report", "--sample", "S-1", "-o", dir.File("mixed.pdf")});
  EXPECT_EQ(r.status, 1) << r.out;
  // Each product is named once, by its catalogue name and mode, so the two spellings of AI-95
  // count as one.
  EXPECT_NE(r.err.find("more than one product: AI-95 (Octane(ron/mon)), DT-L (Cetane"),
            std::string::npos)
      << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("mixed.pdf")));
  r = Cli({"report", "--sample", "S-2", "-o", dir.File("one.pdf")});
  EXPECT_EQ(r.status, 0) << r.err;

  // Recording another product under S-2 (the demo instrument measures octane).
  r = Cli({"--demo", "poll", "--save", "--product", "DT-L", "--sample", "S-2", "--count", "1",
           "--timeout", "30"});
  // The warning does not stop the recording, so the status stays 0.
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("warning: the sample \"S-2\" already has results of AI-95"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("give it a new sample id, e.g. "), std::string::npos) << r.err;
  history::HistoryStore store(target);
  history::HistoryFilter dt;
  // Written in lower case on purpose: the filter has to find "DT-L" all the same.
  dt.product = "dt-l";
  // One result of DT-L was recorded under S-1 above and one has just been added under S-2.
  EXPECT_EQ(store.Count(dt), 1u + 1u) << "the result is recorded as asked";
  // The same product again: no warning.
  r = Cli({"--demo", "poll", "--save", "--product", "АИ-95", "--sample", "S-2", "--count", "1",
           "--timeout", "30"});
  EXPECT_EQ(r.status, 0) << r.err;
  // S-2 now also holds the DT-L result recorded above, yet another result of a product the sample
  // already has must not warn.
  EXPECT_EQ(r.err.find("warning"), std::string::npos) << r.err;
}

// A protocol carries the names and digests of its results in its metadata: verify reads them
// back and finds each in the history, naming every one that was withdrawn, changed behind the
// program's back or is gone; a PDF without them is no protocol of a history.
TEST_P(ReportCli, AProtocolVerifiesUntilItsResultsChange) {
  // Kept outside the store's block because Record fills in each entry's id and event id, which the
  // expected output below is built from.
  std::vector<history::HistoryEntry> rows = {
      Result("S-1", "18.12.2026 10:42", 95.1, 84.6, 21.0),
      Result("S-1", "18.12.2026 10:44", 95.5, 84.8, 21.4),
      Result("S-1", "18.12.2026 10:46", 95.3, 84.7, 21.8),
  };
  rows[2].origin = history::Origin::kImported;  // a row read from a file: no event id
  rows[2].importFile = "Octane 18-12-26.xls";
  {
    history::HistoryStore store(target);
    for (history::HistoryEntry& e : rows) ASSERT_EQ(store.Record(e), history::RecordOutcome::kNew);
  }
  // Confirms the two kinds of name the rest relies on: a live result gets an event id of 32
  // characters, an imported one gets none.
  ASSERT_EQ(rows[0].eventId.size(), 32u);
  ASSERT_TRUE(rows[2].eventId.empty());
  // A result without an event id goes by its row number: "row-" and the id in the output of
  // verify, "#" and the id in the printed protocol.
  const std::string row = "row-" + std::to_string(rows[2].id);
  const std::string pdf = dir.File("p.pdf");
  auto r = Cli({"report", "--sample", "S-1", "-o", pdf});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string text = Flow(pdf);
  // The page shows only the first 8 characters of each event id, while verify prints all 32.
  const std::string keys = "Results in the history: " + rows[0].eventId.substr(0, 8) + ", " +
                           rows[1].eventId.substr(0, 8) + ", #" + std::to_string(rows[2].id);
  EXPECT_NE(text.find(keys), std::string::npos) << text;
  EXPECT_NE(text.find("Digest of the results (SHA-256): "), std::string::npos) << text;

  r = Cli({"report", "verify", pdf});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(pdf + ": protocol S-1, made "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(", 3 results, digest "), std::string::npos) << r.out;
  // The expected text starts and ends with line breaks, so it fixes whole lines and their order,
  // which is that of the protocol.
  EXPECT_NE(r.out.find("\n" + rows[0].eventId + " unchanged\n" + rows[1].eventId + " unchanged\n" +
                       row + " unchanged\nOK: the history "),
            std::string::npos)
      << r.out;
  EXPECT_TRUE(r.out.ends_with(" holds all 3 results unchanged\n")) << r.out;

  {
    history::HistoryStore store(target);
    // Withdrawing marks the result and leaves it in the database, which is why verify can say when
    // and by whom. The count 1 shows that exactly one result was marked.
    ASSERT_EQ(store.MarkDeleted(rows[1], "2026-12-19 08:00:00", "Ирина"), 1u);
  }
  // Changed and removed with plain SQL, as a hand at the database would.
  {
    soci::session s = test::RawSession(target);
    // RON goes from 95.1 to 96.1 past the store, with no amendment recorded, so only the
    // comparison with the protocol's digest can reveal it. The deleted row below leaves no trace
    // and is reported as missing.
    s << "UPDATE results SET v_ron1 = 96.1 WHERE event_id = '" << rows[0].eventId << "'";
    s << "DELETE FROM results WHERE id = " << rows[2].id;
  }
  r = Cli({"report", "verify", pdf});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.out.find("\n" + rows[0].eventId + " changed\n" + rows[1].eventId +
                       " withdrawn (2026-12-19 08:00:00, Ирина)\n" + row + " missing\n"),
            std::string::npos)
      << r.out;
  // One bad result is enough to withhold the final OK line.
  EXPECT_EQ(r.out.find("OK"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("3 of 3 results of " + pdf + " not as the protocol shows them"),
            std::string::npos)
      << r.err;

  // No seal: a PDF of another program, and the seal's digest broken by hand.
  test::WriteBytes(dir.File("other.pdf"), "%PDF-1.4\n1 0 obj << /Type /Catalog >> endobj\n%%EOF\n");
  r = Cli({"report", "verify", dir.File("other.pdf")});
  // Status 2 means the file is no protocol of a history at all; a protocol whose seal is damaged
  // gives 1.
  EXPECT_EQ(r.status, 2) << r.out;
  EXPECT_NE(r.err.find("holds no seal"), std::string::npos) << r.err;
  std::string bytes = ReadBytes(pdf);
  // The search works on the raw bytes of the PDF, so it needs the metadata to be stored
  // uncompressed. The first match is the opening tag, with the digest right after it.
  const size_t at = bytes.find(":ResultsDigest>");
  ASSERT_NE(at, std::string::npos);
  // The text searched for is 15 characters long, so this is the first character of the digest.
  char& digit = bytes[at + 15];
  // The new digit always differs from the old one and has the same length, so nothing else in the
  // PDF moves and only the seal is wrong.
  digit = digit == '0' ? '1' : '0';
  test::WriteBytes(dir.File("forged.pdf"), bytes);
  r = Cli({"report", "verify", dir.File("forged.pdf")});
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_NE(r.err.find("the seal in its metadata is damaged"), std::string::npos) << r.err;
  EXPECT_EQ(Cli({"report", "verify", dir.File("absent.pdf")}).status, 1);
}

// A result amended after its protocol (place, product, sample, operator or note) verifies as
// amended, naming only the amendments made since, with the measured values said to hold; an
// amendment made before the protocol is part of what it shows. A measured value changed by hand
// stays "changed" whatever amendments the result has.
TEST_P(ReportCli, AResultAmendedAfterItsProtocolVerifiesAsAmended) {
  std::vector<history::HistoryEntry> rows = {
      Result("S-1", "18.12.2026 10:42", 95.1, 84.6, 21.0),
      Result("S-1", "18.12.2026 10:44", 95.5, 84.8, 21.4),
  };
  using Field = history::AmendableField;
  {
    history::HistoryStore store(target);
    for (history::HistoryEntry& e : rows) ASSERT_EQ(store.Record(e), history::RecordOutcome::kNew);
    // Made before the report, so the protocol already shows "Pier 3" and must verify as unchanged
    // at first.
    store.Amend(rows[0].id, {{Field::kPlace, "Pier 3"}}, "2026-12-19 08:00:00", "Ирина",
                "the pier's number");
  }
  const std::string pdf = dir.File("p.pdf");
  ASSERT_EQ(Cli({"report", "--sample", "S-1", "-o", pdf}).status, 0);
  // The starting point: without this check, a later "amended" could come from the earlier change
  // of place.
  ASSERT_EQ(Cli({"report", "verify", pdf}).status, 0);
  {
    history::HistoryStore store(target);
    // Two fields changed in one call are listed one by one, each with its old and new value and
    // the shared time, name and reason.
    store.Amend(rows[0].id, {{Field::kNote, "retest"}, {Field::kOperator, "Петрова"}},
                "2026-12-19 09:00:00", "Ирина", "told by phone");
  }
  auto r = Cli({"report", "verify", pdf});
  // An amendment also gives status 1, since the protocol no longer shows what the history holds,
  // but the message on standard error says that the measured values stand.
  EXPECT_EQ(r.status, 1) << r.out;
  const std::string amended =
      "\n" + rows[0].eventId +
      " amended (measured values unchanged; note: \"Tank 3\" \u2192 \"retest\", "
      "2026-12-19 09:00:00, Ирина: told by phone; operator: \"И. П. Сидорова\" \u2192 "
      "\"Петрова\", 2026-12-19 09:00:00, Ирина: told by phone)\n" +
      rows[1].eventId + " unchanged\n";
  EXPECT_NE(r.out.find(amended), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find("Pier 3"), std::string::npos) << "made before the protocol: " << r.out;
  EXPECT_NE(r.err.find("1 result of 2 of " + pdf + " amended in the history"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("the measured values are as it shows them"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("OK"), std::string::npos) << r.out;

  {
    soci::session s = test::RawSession(target);
    s << "UPDATE results SET v_ron1 = 96.1 WHERE event_id = '" << rows[0].eventId << "'";
  }
  r = Cli({"report", "verify", pdf});
  EXPECT_EQ(r.status, 1) << r.out;
  // The result still has its amendments, but a changed measured value outweighs them, so the line
  // must say only "changed".
  EXPECT_NE(r.out.find("\n" + rows[0].eventId + " changed\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("1 of 2 results of " + pdf + " not as the protocol shows them"),
            std::string::npos)
      << r.err;
}

// Every protocol made is kept in the history; made again from there, in another process and
// a while later, it is the same file byte for byte.
TEST_P(ReportCli, AKeptProtocolIsMadeAgainTheSameFile) {
  {
    history::HistoryStore store(target);
    history::HistoryEntry rows[] = {
        Result("S-1", "18.12.2026 10:42", 95.1, 84.6, 21.0),
        Result("S-1", "18.12.2026 10:44", 95.5, 84.8, 21.4),
    };
    for (history::HistoryEntry& e : rows) ASSERT_EQ(store.Record(e), history::RecordOutcome::kNew);
  }
  const std::string en = dir.File("en.pdf"), ru = dir.File("ru.pdf");
  // This protocol is kept with id 1 and its own number. The Russian one after it gets id 2 and,
  // having no --number, the number S-1.
  auto r = Cli({"report", "--sample", "S-1", "--number", "7/2026", "-o", en});
  ASSERT_EQ(r.status, 0) << r.err;
  r = Cli({"report", "--sample", "S-1", "--language", "ru", "-o", ru});
  ASSERT_EQ(r.status, 0) << r.err;

  r = Cli({"report", "kept"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with("Id,Number,Sample,Language,Made at,Made by,File,Results,SHA-256\n"))
      << r.out;
  // The line break in front ties the match to the start of a row, so the 2 can only be the id.
  const size_t second = r.out.find("\n2,S-1,S-1,ru,");
  const size_t first = r.out.find("\n1,7/2026,S-1,en,");
  EXPECT_NE(second, std::string::npos) << r.out;
  EXPECT_NE(first, std::string::npos) << r.out;
  EXPECT_LT(second, first) << "newest first";
  EXPECT_NE(r.out.find("," + en + ","), std::string::npos) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;
  // Both protocols are of sample S-1, yet only one row is expected beside the header: the argument
  // selects by protocol number, not by sample.
  r = Cli({"report", "kept", "S-1"});
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;

  r = Cli({"report", "again", "7/2026", "-o", dir.File("en again.pdf")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("protocol 7/2026 (kept as 1, made "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find(") made again, the same "), std::string::npos) << r.out;
  // Equal bytes mean that nothing from the moment of the second run, such as the time or the new
  // file name, may enter the PDF.
  EXPECT_EQ(ReadBytes(dir.File("en again.pdf")), ReadBytes(en));
  r = Cli({"report", "again", "--id", "2", "-o", dir.File("ru again.pdf")});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadBytes(dir.File("ru again.pdf")), ReadBytes(ru));
  EXPECT_EQ(test::RunProcess({"/usr/bin/cmp", ru, dir.File("ru again.pdf")}).status, 0);
  // The copy is the protocol: it verifies as the first one does.
  EXPECT_EQ(Cli({"report", "verify", dir.File("ru again.pdf")}).status, 0);

  r = Cli({"report", "again", "8/2026", "-o", dir.File("none.pdf")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("keeps no protocol No. 8/2026"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("none.pdf")));
  // Id 2 is the protocol numbered S-1, so the id and the number name different protocols and the
  // request fails with 1. Leaving out the output file, or both id and number, is a usage error
  // with 2.
  EXPECT_EQ(Cli({"report", "again", "--id", "2", "7/2026", "-o", dir.File("x.pdf")}).status, 1);
  EXPECT_EQ(Cli({"report", "again", "7/2026"}).status, 2);
  EXPECT_EQ(Cli({"report", "again", "-o", dir.File("x.pdf")}).status, 2);

  // A record damaged or changed behind the program's back is said so, never taken as made.
  {
    soci::session s = test::RawSession(target);
    // The two records are spoiled in different ways: the first has inputs that cannot be read,
    // while the second keeps readable inputs and a digest of the right length, so it fails only
    // when the new file is compared with it.
    s << "UPDATE protocols SET inputs = '[' WHERE id = 1";
    s << "UPDATE protocols SET pdf_sha256 = '" << std::string(64, '0') << "' WHERE id = 2";
  }
  r = Cli({"report", "again", "--id", "1", "-o", dir.File("damaged.pdf")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("the record of protocol 1 in the history is damaged"), std::string::npos)
      << r.err;
  r = Cli({"report", "again", "--id", "2", "-o", dir.File("other.pdf")});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("not the same file as it was"), std::string::npos) << r.err;
}

// Runs every ReportCli test once for each database, so both must give the same output. The last
// argument puts the database's name into the test's name in place of a bare index.
INSTANTIATE_TEST_SUITE_P(Databases, ReportCli,
                         ::testing::Values(test::Db::kSqlite, test::Db::kPostgresql),
                         [](const auto& info) { return std::string(test::DbName(info.param)); });

}  // namespace
}  // namespace vantrel
