// vantrel-cli results and poll --save: the real executable against the simulated instrument,
// run in a scratch folder that plays the working directory.
#include <gtest/gtest.h>

#include <cctype>
#include <ctime>
#include <filesystem>

#include "../sheet/sheet_test_support.h"
#include "daily_files.h"
#include "run_process.h"
#include "sheet/c_spread_sheet.h"
#include "sim/simulated_instrument.h"

namespace vantrel {
namespace {

using test::DailyNames;
using test::FindDaily;
using test::ReadBytes;
using test::ResultColumns;
using test::TempDir;

// The adjacent literals join into one line of 23 columns; "P/" and "Tbd" form the single name
// P/Tbd across the break. The CSV rows below and the 23-cell row of the poll test follow this
// order.
constexpr const char* kHeaderCsv =
    "Where,Product,Time,Mode,RON1,RON2,MON1,MON2,Temp,Cet,T_Freez,%/Pur,Eps,Sens,K/Kw,SEL,T,ON,P/"
    "Tbd,Typ/AKI,Alk/Pol,"
    "Tga,VBr\n";
// The first row stored by SetUp: 51.23 appears as "51.2 " and the trailing spaces are part of the
// cells. W lands in the Typ/AKI column, index 19, where the poll test with par2 -12.0 expects S.
constexpr const char* kCetCetCsv =
    "---,---,4.3.2024 11:11:05 ,Cet+Cet ,,,,,20.0,51.2 ,-20.0 ,,,,,,,,,W,,,\n";
// The second row stored by SetUp. Its Temp column carries par1, 3.0, and not temp1, 21.0. The
// maker's name holds a comma, so the CSV has to quote it.
constexpr const char* kOilCsv =
    "---,---,4.3.2024 11:11:05 ,Oil manufacturer ,,,,,3.0 ,,,,,,,,,,,\"Borvik, Ltd \",,,\n";

// The zero period leaves it to the tests to supply new results through TriggerResult, so the
// expected rows stay predictable.
sim::SimOptions Quiet(int stored) {
  sim::SimOptions o;
  o.resultPeriod = std::chrono::milliseconds(0);
  o.storedResults = stored;
  return o;
}

// Whether text has the shape of pattern, each '9' of which stands for any digit.
bool Shaped(const std::string& text, const std::string& pattern) {
  // Equal lengths must be settled first, because the loop indexes pattern with positions taken
  // from text.
  if (text.size() != pattern.size()) return false;
  for (size_t i = 0; i < text.size(); ++i)
    if (pattern[i] == '9' ? !std::isdigit(static_cast<unsigned char>(text[i]))
                          : text[i] != pattern[i])
      return false;
  return true;
}

// The header comes back as the first row, so a workbook with n results yields n + 1 rows.
std::vector<std::vector<std::string>> SheetRows(const std::string& path) {
  CSpreadSheet sheet(path, "Octane_sheet", false);
  std::vector<std::vector<std::string>> rows;
  for (std::vector<std::string> row; sheet.FetchRow(row, 0);) rows.push_back(row);
  return rows;
}

// Each test gets its own simulator and scratch folder. The executable reaches the simulator
// through SlavePath, and the files it writes are looked for in dir.
class ResultsCli : public ::testing::Test {
 protected:
  // Two stored results, matching the rows 0 and 1 that SetUp overwrites and the two CSV lines
  // expected.
  sim::SimulatedInstrument simulator{Quiet(2)};
  TempDir dir;

  void SetUp() override {
    sim::Result cet;
    cet.num = 1, cet.mode = 0x09, cet.temp1 = 20.0f, cet.par1 = 51.23f, cet.par2 = -20.0f;
    cet.date = sim::PackDate({2024, 3, 4, 11, 11, 5});
    // Copying cet keeps its date, which is why both expected lines show 11:11:05.
    sim::Result oil = cet;
    // par1 = 3.0 matches row 3 of table 19, filled below with the maker's name; change one and the
    // other must follow.
    oil.num = 2, oil.mode = 14, oil.temp1 = 21.0f, oil.par1 = 3.0f, oil.par2 = 0.0f;
    ASSERT_TRUE(simulator.SetTableRow(22, 0, sim::ToHex(sim::EncodeStoredRow(cet))));
    ASSERT_TRUE(simulator.SetTableRow(22, 1, sim::ToHex(sim::EncodeStoredRow(oil))));
    // The text starts after four zero bytes: 4 + 11 characters make 15 bytes, and the resize pads
    // the row with zeros to 34.
    std::vector<uint8_t> maker(4, 0);
    for (char c : std::string("Borvik, Ltd")) maker.push_back(static_cast<uint8_t>(c));
    maker.resize(34, 0);
    ASSERT_TRUE(simulator.SetTableRow(19, 3, sim::ToHex(maker)));
  }
  test::ProcessResult Cli(std::vector<std::string> args) {
    // The program and its port go ahead of the subcommand, so callers pass only what follows them.
    args.insert(args.begin(), {VANTREL_CLI_PATH, "--port", simulator.SlavePath()});
    return test::RunProcess(args, dir.Path());
  }
};

TEST_F(ResultsCli, PrintsTheStoredResultsAsCsvAndWritesNothing) {
  const auto r = Cli({"results"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, std::string(kHeaderCsv) + kCetCetCsv + kOilCsv);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

TEST_F(ResultsCli, SaveAppendsThemToTheDaysWorkbook) {
  // Whatever the day's workbook held stays ahead of the stored results.
  const std::vector<std::string> earlier = test::ResultRow(1);
  // Every candidate name is prepared, so whichever one the run picks already holds a header and
  // one result.
  for (const std::string& name : DailyNames("xls")) {
    CSpreadSheet sheet(dir.File(name), "Octane_sheet", false);
    sheet.BeginBatch();
    ASSERT_TRUE(sheet.StoreHeaders(ResultColumns(), false));
    ASSERT_TRUE(sheet.StoreRow(earlier, 0));
    ASSERT_TRUE(sheet.WriteSheet());
  }
  const auto r = Cli({"results", "--save"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, std::string(kHeaderCsv) + kCetCetCsv + kOilCsv);
  const std::string workbook = FindDaily(dir, "xls");
  ASSERT_FALSE(workbook.empty());
  const auto rows = SheetRows(workbook);
  // The header, the earlier result and the two stored ones.
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], ResultColumns());
  EXPECT_EQ(rows[1], earlier);
  EXPECT_EQ(rows[2][3], "Cet+Cet ");
  // The quotes belong to the CSV form only; the workbook cell holds the bare text with its
  // trailing space.
  EXPECT_EQ(rows[3][19], "Borvik, Ltd ");
}

TEST_F(ResultsCli, SaveRefusesAWorkbookItCannotRead) {
  for (const std::string& name : DailyNames("xls"))
    test::WriteBytes(dir.File(name), "not a workbook");
  const auto r = Cli({"results", "--save"});
  EXPECT_EQ(r.status, 1);
  // Even the results themselves are held back when the workbook is refused.
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("vantrel-cli: The workbook <Octane ")) << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(ReadBytes(FindDaily(dir, "xls")), "not a workbook");
}

// A day's workbook that crashes the .xls library: the tool reports it and keeps it, it does not
// crash with it.
TEST(ResultsCliDemo, PollSaveRefusesAWorkbookThatBreaksTheReader) {
  TempDir dir;
  const std::string damaged = ReadBytes(VANTREL_FUZZ_KNOWN "/freexl_open_segv.xls");
  for (const std::string& name : DailyNames("xls")) test::WriteBytes(dir.File(name), damaged);
  const auto r =
      test::RunProcess({VANTREL_CLI_PATH, "--demo", "poll", "--save", "--count", "1"}, dir.Path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find(": Cannot read the workbook file Octane "), std::string::npos) << r.err;
  EXPECT_NE(r.err.find(".xls: it is damaged"), std::string::npos) << r.err;
  EXPECT_EQ(ReadBytes(FindDaily(dir, "xls")), damaged);
}

TEST_F(ResultsCli, PollSaveRecordsEveryNewResult) {
  sim::ResultValues v;
  v.mode = 9, v.par1 = 51.23f, v.par2 = -12.0f, v.temp1 = 20.0f;
  // The result is left pending before the poll starts. Its mode must equal the one given to
  // --mode, otherwise it would be neither recorded nor counted and the poll would go on waiting.
  simulator.TriggerResult(v);
  const auto r = Cli({"poll", "--mode", "9", "--save", "--place", "Lab 2", "--product", "АИ-92"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");

  EXPECT_EQ(ReadBytes(dir.File("Octane_Place.txt")), "Lab 2\n");
  EXPECT_EQ(ReadBytes(dir.File("Octane_Product.txt")), "АИ-92\n");
  const std::string text = ReadBytes(FindDaily(dir, "txt"));
  const std::string header =
      "Where     Product     Date      Mode    RON1  RON2  MON1  MON2  Temp  Cet.T_Freez %  Eps. "
      "Sens. K  SEL  T  ON+ P \n";
  // The nine in the product name is a wildcard here too; the list file check above pins the exact
  // name.
  EXPECT_TRUE(Shaped(
      text, header + "Lab 2  АИ-92  99.99.99_99:99    Cet+Cet    51.2    -12.0    20.0   \n"))
      << text;

  const auto rows = SheetRows(FindDaily(dir, "xls"));
  ASSERT_EQ(rows.size(), 2u);
  std::vector<std::string> row = rows[1];
  EXPECT_TRUE(Shaped(row[2], "99.99.9999 99:99")) << row[2];
  // The time varies from run to run, so once its shape is checked a fixed word replaces it and the
  // whole row can be compared at once.
  row[2] = "time";
  // Brings the row to the 23 columns of the expected one, whatever number of trailing empty cells
  // the reader returned.
  row.resize(23);
  EXPECT_EQ(row, (std::vector<std::string>{"Lab 2", "АИ-92", "time",   "Cet+Cet", "", "", "", "",
                                           "20.0 ", "51.2 ", "-12.0 ", "",        "", "", "", "",
                                           "",      "",      "",       "S",       "", "", ""}));
}

TEST_F(ResultsCli, PollSaveThatCannotWriteTheJournalFails) {
  // A folder under the journal's name cannot be opened for writing as a file, which forces the
  // failure.
  for (const std::string& name : DailyNames("txt"))
    std::filesystem::create_directory(dir.File(name));
  simulator.TriggerResult();
  const auto r = Cli({"poll", "--save"});
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(r.err.starts_with("vantrel-cli: The result was not recorded: the journal <Octane "))
      << r.err;
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  // A journal failure also keeps the result out of the workbook: none is created.
  EXPECT_EQ(FindDaily(dir, "xls"), "");
}

TEST(ResultsCliUsage, EntryTextsNeedSaveAndFitTheEdit) {
  // One case gives --place without --save, the other a product text of 16 characters. Both end
  // with status 2, unlike the 1 of a run that fails at its work.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"poll", "--place", "Lab 2"}, {"poll", "--save", "--product", "Sixteen chars 16"}}) {
    std::vector<std::string> argv = {VANTREL_CLI_PATH, "--demo"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto r = test::RunProcess(argv);
    EXPECT_EQ(r.status, 2) << r.err;
  }
}

TEST(ResultsCliDemo, PrintsTheSimulatedInstrumentsStoredResults) {
  const auto r = test::RunProcess({VANTREL_CLI_PATH, "--demo", "results"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.out.starts_with(kHeaderCsv)) << r.out;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 21) << r.out;  // 20 stored at start
}

}  // namespace
}  // namespace vantrel
