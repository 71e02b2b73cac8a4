// Import of daily workbooks and text journals as the program and LibreOffice write them.
#include "history/history_import.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "history/history_store.h"
#include "history/recording.h"
#include "history_test_support.h"
#include "sheet/c_spread_sheet.h"

namespace vantrel::history {
namespace {

using test::WriteBytes;

std::vector<std::string> Row(std::vector<std::pair<int, std::string>> cells) {
  std::vector<std::string> row(kResultColumnCount);
  for (auto& [i, text] : cells) row[static_cast<size_t>(i)] = text;
  return row;
}

void WriteWorkbook(const std::string& path, const std::vector<std::vector<std::string>>& rows) {
  CSpreadSheet sheet(path, "Octane_sheet", true);
  sheet.BeginBatch();
  sheet.StoreHeaders(std::vector<std::string>(kResultColumns.begin(), kResultColumns.end()), false);
  for (const auto& row : rows) ASSERT_TRUE(sheet.StoreRow(row, 0, false)) << sheet.LastErrorText();
  ASSERT_TRUE(sheet.WriteSheet()) << sheet.LastErrorText();
}

// A day as "Add and Save" leaves it: two saved results and two read from the instrument.
const std::vector<std::vector<std::string>> kDayRows = {
    Row({{0, "Laboratory   "},
         {1, "AI-95"},
         {2, "03.02.2024 14:05"},
         {3, "Octane"},
         {4, "92.5 "},
         {6, "84.1 "},
         {8, "20.0 "},
         {19, "88.3"}}),
    Row({{0, "Tank 4"},
         {1, "DT-L"},
         {2, "03.02.2024 14:20"},
         {3, "Cet+Cet"},
         {8, "18.5 "},
         {9, "51.2 "},
         {10, "-12.0 "},
         {19, "S"}}),
    Row({{0, "---"},
         {1, "---"},
         {2, "3.2.2024 09:00:05 "},
         {3, "Cetane "},
         {8, "17.0"},
         {9, "49.9 "},
         {10, "-20.1 "},
         {19, "W"}}),
    Row({{0, "---"},
         {1, "---"},
         {2, "3.2.2024 09:10:00 "},
         {3, "Oil product "},
         {8, "21.0 "},
         {12, "2.1345 "}}),
};

// The journal of the same day: the header and the two saved results, with the PC's time,
// which runs a minute behind the instrument's.
const char kDayJournal[] =
    "Where     Product     Date      Mode    RON1  RON2  MON1  MON2  Temp  Cet.T_Freez %  Eps. "
    "Sens. K  SEL  T  ON+ P \n"
    "Laboratory     AI-95  03.02.24_14:04    Octane(ron/mon)    92.5  84.1    20.0   \n"
    "Tank 4  DT-L  03.02.24_14:19    Cet+Cet    51.2    -12.0    18.5   \n";

class ImportTest : public ::testing::Test {
 protected:
  test::TempDir dir;
  HistoryStore store{ParseTarget(dir.File("history.sqlite"))};
};

TEST_F(ImportTest, AWorkbookAndItsJournalGiveEachResultOnce) {
  WriteWorkbook(dir.File("Octane 03-02-24.xls"), kDayRows);
  WriteBytes(dir.File("Octane 03-02-24.txt"), kDayJournal);
  // Journal named first: workbooks still go in before journals.
  ImportReport r =
      ImportFiles(store, {dir.File("Octane 03-02-24.txt"), dir.File("Octane 03-02-24.xls")});
  EXPECT_EQ(r.files, 2u);
  EXPECT_EQ(r.added, 4u);
  EXPECT_EQ(r.present, 2u);
  EXPECT_TRUE(r.unreadable.empty());
  const auto rows = store.Query({});
  ASSERT_EQ(rows.size(), 4u);
  const HistoryEntry& stored = rows[0];
  EXPECT_EQ(stored.instrumentTime, "2024-02-03 09:00:05");
  EXPECT_EQ(stored.modeCode, 8);
  EXPECT_EQ(stored.Value(10).number, -20.1);
  EXPECT_EQ(stored.Value(19).text, "W");
  EXPECT_EQ(rows[1].modeCode, 0x10);
  EXPECT_EQ(rows[1].Value(12).number, 2.1345);
  const HistoryEntry& saved = rows[2];
  EXPECT_EQ(saved.place, "Laboratory");
  EXPECT_EQ(saved.instrumentTime, "2024-02-03 14:05:00");
  EXPECT_EQ(saved.pcTime, "2024-02-03 14:04:00") << "the journal line added the PC time";
  EXPECT_EQ(saved.importRow, 2);
  EXPECT_EQ(saved.origin, Origin::kImported);

  // Again, whole folder: nothing new.
  r = ImportFiles(store, DailyFilesIn(dir.Path()));
  EXPECT_EQ(r.added, 0u);
  EXPECT_EQ(r.present, 6u);
}

// A day's workbook and journal imported together give each result one row, its PC time from
// the journal line; imported one after the other, the line completes the row with a second one.
// Importing them again adds no row either way.
TEST_F(ImportTest, TheDaysFilesTogetherGiveEachResultOneRow) {
  WriteWorkbook(dir.File("Octane 03-02-24.xls"), kDayRows);
  WriteBytes(dir.File("Octane 03-02-24.txt"), kDayJournal);
  const std::string workbook = dir.File("Octane 03-02-24.xls");
  const std::string journal = dir.File("Octane 03-02-24.txt");
  const struct {
    std::vector<std::vector<std::string>> imports;
    size_t rows;  // kept, with those replaced
  } cases[] = {
      {{{workbook, journal}}, 4},
      {{{workbook}, {journal}}, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.imports.size());
    HistoryStore fresh(ParseTarget(dir.File(std::to_string(c.imports.size()) + ".sqlite")));
    for (const auto& files : c.imports) ImportFiles(fresh, files);
    for (int again = 0; again < 2; ++again) {
      const ChainReport chains = fresh.VerifyChains();
      EXPECT_TRUE(chains.problems.empty());
      EXPECT_EQ(chains.results, c.rows);
      ASSERT_EQ(fresh.Count({}), 4u);
      EXPECT_EQ(fresh.Query({})[2].pcTime, "2024-02-03 14:04:00");
      EXPECT_EQ(ImportFiles(fresh, {workbook, journal}).added, 0u);
    }
  }
}

// An import told to stop ends between two results, wherever that is, and says where; what it
// took in stays, and importing the folder again gives every result once.
TEST_F(ImportTest, AStoppedImportKeepsWhatItTookAndAnotherAddsTheRest) {
  WriteWorkbook(dir.File("Octane 03-02-24.xls"), kDayRows);
  WriteBytes(dir.File("Octane 03-02-24.txt"), kDayJournal);
  const std::vector<std::string> files = DailyFilesIn(dir.Path());
  for (int asks = 0; asks <= 10; ++asks) {
    SCOPED_TRACE(asks);
    HistoryStore fresh(ParseTarget(dir.File("stopped " + std::to_string(asks) + ".sqlite")));
    int asked = 0;
    std::vector<std::string> started;
    ImportControl control;
    control.stop = [&] { return asked++ >= asks; };
    control.fileStarted = [&](size_t index, size_t count, const std::string& path) {
      EXPECT_EQ(count, 2u);
      EXPECT_EQ(index, started.size());
      started.push_back(path);
    };
    const ImportReport stopped = ImportFiles(fresh, files, control);
    EXPECT_EQ(fresh.Count({}), stopped.added);
    if (stopped.stopped) {
      EXPECT_EQ(stopped.filesNotRead + stopped.files, 2u);
      if (!stopped.stoppedIn.empty()) {
        EXPECT_EQ(stopped.stoppedIn, started.back());
        EXPECT_LT(stopped.stoppedAfter, stopped.stoppedOf);
      }
    } else {
      EXPECT_EQ(stopped.added, 4u);
    }
    const ImportReport rest = ImportFiles(fresh, files);
    EXPECT_FALSE(rest.stopped);
    EXPECT_EQ(rest.added + stopped.added, 4u);
    EXPECT_EQ(fresh.Count({}), 4u);
  }
}

// An import killed (SIGKILL) anywhere, inside a batch of files or between two, leaves a
// history of whole files only, and importing the folder again gives every result once: equal
// rows of a file are each one result.
TEST_F(ImportTest, AnImportKilledAnywhereLeavesWholeFilesAndAnotherAddsTheRestOnce) {
  constexpr size_t kDays = 70, kRows = 20;
  for (size_t d = 0; d < kDays; ++d) {
    std::vector<std::vector<std::string>> rows;
    char name[32], time[32], ron[16];
    std::snprintf(name, sizeof name, "Octane %02zu-%02zu-24.xls", 1 + d % 28, 1 + d / 28);
    for (size_t r = 0; r < kRows; ++r) {
      std::snprintf(time, sizeof time, "%02zu.%02zu.2024 %02zu:%02zu", 1 + d % 28, 1 + d / 28,
                    8 + r / 60, r % 60);
      std::snprintf(ron, sizeof ron, "%.1f ", 80.0 + static_cast<double>(r == 1 ? 0 : r) / 10);
      rows.push_back(Row({{0, "Lab"},
                          {1, "AI-95"},
                          {2, r == 1 ? rows[0][2] : time},  // row 1 repeats row 0
                          {3, "Octane"},
                          {4, ron},
                          {6, "84.1 "},
                          {8, "20.0 "}}));
    }
    WriteWorkbook(dir.File(name), rows);
  }
  const std::vector<std::string> files = DailyFilesIn(dir.Path());
  ASSERT_EQ(files.size(), kDays);
  // How often a whole import asks whether to stop: the kills land at parts of that.
  size_t asks = 0;
  {
    HistoryStore counting(ParseTarget(dir.File("counting.sqlite")));
    ImportControl control;
    control.stop = [&] { return ++asks, false; };
    ASSERT_EQ(ImportFiles(counting, files, control).added, kDays * kRows);
  }
  for (const size_t killAt : {size_t{2}, asks / 3, asks / 2, asks - 2}) {
    SCOPED_TRACE("killed at ask " + std::to_string(killAt) + " of " + std::to_string(asks));
    const std::string db = dir.File("killed " + std::to_string(killAt) + ".sqlite");
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      HistoryStore killed(ParseTarget(db));
      size_t asked = 0;
      ImportControl control;
      control.stop = [&] {
        if (++asked == killAt) ::raise(SIGKILL);
        return false;
      };
      ImportFiles(killed, files, control);
      ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
    HistoryStore after(ParseTarget(db));
    const size_t kept = after.Count({});
    EXPECT_LT(kept, kDays * kRows);
    EXPECT_EQ(kept % kRows, 0u) << "part of a file was kept";
    const ImportReport rest = ImportFiles(after, files);
    EXPECT_EQ(rest.added, kDays * kRows - kept);
    EXPECT_EQ(rest.present, kept);
    EXPECT_EQ(after.Count({}), kDays * kRows);
  }
}

// The instrument's clock a day behind the PC's: the workbook shows the instrument's day, the
// journal the PC's; each result is still one, and equal repeats are each one.
TEST_F(ImportTest, TheDaysFilesAreMatchedWhateverClockTheWorkbookShowed) {
  auto saved = [](const char* time) {
    return Row({{0, "Lab"},
                {1, "AI-95"},
                {2, time},
                {3, "Octane"},
                {4, "92.5 "},
                {6, "84.1 "},
                {8, "20.0 "},
                {19, "88.3"}});
  };
  const std::string line =
      "Lab  AI-95  03.02.24_14:04    Octane(ron/mon)    92.5  84.1    20.0   \n";
  // Three equal measurements within a minute, then a fourth.
  WriteWorkbook(dir.File("Octane 03-02-24.xls"),
                {saved("02.02.2024 23:58"), saved("02.02.2024 23:58"), saved("02.02.2024 23:58")});
  WriteBytes(dir.File("Octane 03-02-24.txt"), line + line + line);
  ImportReport r = ImportFiles(store, DailyFilesIn(dir.Path()));
  EXPECT_EQ(r.added, 3u);
  EXPECT_EQ(r.present, 3u);
  r = ImportFiles(store, DailyFilesIn(dir.Path()));
  EXPECT_EQ(r.added, 0u);
  EXPECT_EQ(store.Count({}), 3u);

  std::filesystem::remove(dir.File("Octane 03-02-24.xls"));  // (writing adds to a workbook)
  WriteWorkbook(dir.File("Octane 03-02-24.xls"),
                {saved("02.02.2024 23:58"), saved("02.02.2024 23:58"), saved("02.02.2024 23:58"),
                 saved("02.02.2024 23:58")});
  WriteBytes(dir.File("Octane 03-02-24.txt"), line + line + line + line);
  r = ImportFiles(store, DailyFilesIn(dir.Path()));
  EXPECT_EQ(r.added, 1u);
  EXPECT_EQ(r.present, 7u);
  ASSERT_EQ(store.Count({}), 4u);
  for (const HistoryEntry& e : store.Query({})) {
    EXPECT_EQ(e.instrumentTime, "2024-02-02 23:58:00");
    EXPECT_EQ(e.pcTime, "2024-02-03 14:04:00") << "the journal line gave the PC time";
  }
}

TEST_F(ImportTest, AJournalRewrittenAfterADeleteReadsAsRows) {
  // Every cell followed by three spaces, as a delete rewrites it.
  std::string text;
  for (const char* name : kResultColumns) text += std::string(name) + "   ";
  text += "\n";
  for (const auto& row : {kDayRows[0], kDayRows[2]}) {
    for (const std::string& cell : row) text += cell + "   ";
    text += "\n";
  }
  WriteBytes(dir.File("Octane 03-02-24.txt"), text);
  const FileRows read = ReadJournalRows(dir.File("Octane 03-02-24.txt"));
  ASSERT_TRUE(read.problems.empty()) << read.problems[0].reason;
  ASSERT_EQ(read.entries.size(), 2u);
  EXPECT_EQ(read.entries[0].place, "Laboratory");
  EXPECT_EQ(read.entries[0].Value(4).number, 92.5);
  EXPECT_EQ(read.entries[0].Value(6).number, 84.1);
  EXPECT_EQ(read.entries[0].Value(19).number, 88.3);
  EXPECT_EQ(read.entries[1].Value(9).number, 49.9);
  EXPECT_EQ(read.entries[1].Value(19).text, "W");

  // The same rows in the workbook are the same results.
  WriteWorkbook(dir.File("Octane 03-02-24.xls"), {kDayRows[0], kDayRows[2]});
  const ImportReport r = ImportFiles(store, DailyFilesIn(dir.Path()));
  EXPECT_EQ(r.added, 2u);
  EXPECT_EQ(r.present, 2u);
}

TEST_F(ImportTest, TheLibreOfficeWorkbookAndDamagedFilesAreReportedTheRestImported) {
  WriteWorkbook(dir.File("Octane 05-02-24.xls"), {kDayRows[0]});
  WriteBytes(dir.File("Octane 04-02-24.xls"), std::string("not a workbook\0\1\2", 18));
  WriteBytes(dir.File("Octane 06-02-24.txt"),
             "Lab  AI-92  06.02.24_10:00    Octane(ron/mon)    91.0  83.0    19.0   \n"
             "a line someone typed\n"
             "Lab  AI-92  31.02.24_10:00    Octane(ron/mon)    91.0  83.0    19.0   \n");
  std::vector<std::string> files = DailyFilesIn(dir.Path());
  files.push_back(std::string(VANTREL_SHEET_FIXTURES) + "/libreoffice_daily.xls");
  files.push_back(dir.File("notes.csv"));
  const ImportReport r = ImportFiles(store, files);
  EXPECT_EQ(r.added, 1u + 1u + 2u);
  ASSERT_EQ(r.unreadable.size(), 4u);
  EXPECT_EQ(r.unreadable[0].file, dir.File("Octane 04-02-24.xls"));
  EXPECT_EQ(r.unreadable[0].row, 0);
  EXPECT_EQ(r.unreadable[1].file, dir.File("notes.csv"));
  EXPECT_EQ(r.unreadable[2].row, 2);
  EXPECT_EQ(r.unreadable[3].row, 3);

  HistoryFilter lo;
  lo.place = "Склад №3";
  const auto rows = store.Query(lo);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].product, "АИ-95");
  EXPECT_EQ(rows[0].instrumentTime, "2024-02-03 14:05:00");
  HistoryFilter quoted;
  quoted.place = "Tank \"B\", O'Hare";
  EXPECT_EQ(store.Count(quoted), 1u);
}

// A day's workbook changed by hand after it was saved: the rows that no longer equal the
// history's result of their instrument, time and mode are named with the cells that differ,
// never added as second results; equal rows and new rows keep the multiset rule.
class EditedWorkbook : public ::testing::TestWithParam<test::Db> {};

TEST_P(EditedWorkbook, RowsChangedAfterSavingNameTheirCellsAndAddNothing) {
  // Three results as "Add and Save" recorded them: two in one minute, one later.
  auto row = [](const char* place, const char* product, const char* time, const char* ron1) {
    return Row({{0, place},
                {1, product},
                {2, time},
                {3, "Octane"},
                {4, ron1},
                {6, "84.1 "},
                {8, "20.0 "},
                {19, "88.3"}});
  };
  const auto r1 = row("Tank 4", "AI-95", "03.02.2024 14:05", "92.5 ");
  const auto r2 = row("Tank 4", "AI-95", "03.02.2024 14:05", "92.7 ");
  const auto r3 = row("Lab", "AI-92", "03.02.2024 14:20", "91.0 ");
  using Diffs = std::vector<std::vector<std::string>>;  // row, column, workbook, history
  const struct {
    const char* what;
    std::vector<std::vector<std::string>> workbook;
    size_t added, present;
    Diffs edited;
    int editedResult = 0;  // 1-3: which recorded result the first edited row names
    bool amendFirst = false;
  } cases[] = {
      {"as saved", {r1, r2, r3}, 0, 3, {}},
      {"a place typed over",
       {row("Tank 5", "AI-95", "03.02.2024 14:05", "92.5 "), r2, r3},
       0,
       2,
       {{"2", "Where", "Tank 5", "Tank 4"}},
       1},
      {"the repeat's value changed: it names the repeat, not the row that is as saved",
       {r1, row("Tank 4", "AI-95", "03.02.2024 14:05", "93.1 "), r3},
       0,
       2,
       {{"3", "RON1", "93.1", "92.7"}},
       2},
      {"two rows changed",
       {row("Tank 4", "AI-92", "03.02.2024 14:05", "92.5 "), r2,
        row("Lab", "AI-92", "03.02.2024 14:20", "90.1 ")},
       0,
       1,
       {{"2", "Product", "AI-92", "AI-95"}, {"4", "RON1", "90.1", "91.0"}},
       1},
      {"a value changed past the row's precision is named in full",
       {row("Tank 4", "AI-95", "03.02.2024 14:05", "92.54 "), r2, r3},
       0,
       2,
       {{"2", "RON1", "92.54", "92.5"}},
       1},
      {"a new row of the same minute still goes in",
       {r1, r2, r3, row("Tank 4", "AI-95", "03.02.2024 14:05", "92.9 ")},
       1,
       3,
       {}},
      {"one equal row more adds one", {r1, r1, r2, r3}, 1, 3, {}},
      {"the place as it was amended is the result",
       {row("Tank 7", "AI-95", "03.02.2024 14:05", "92.5 "), r2, r3},
       0,
       3,
       {},
       0,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    HistoryStore store(test::FreshTarget(GetParam(), dir));
    std::vector<int64_t> ids;
    for (const auto* saved : {&r1, &r2, &r3}) {
      Cells cells;
      std::copy(saved->begin(), saved->end(), cells.begin());
      HistoryEntry e = EntryFromCells(cells, Origin::kLive);
      e.serial = "04173";
      e.pcTime = e.instrumentTime;
      ASSERT_EQ(store.Record(e), RecordOutcome::kNew);
      ids.push_back(e.id);
    }
    if (c.amendFirst) store.Amend(ids[0], {{AmendableField::kPlace, "Tank 7"}}, "", "Ivan", "typo");
    WriteWorkbook(dir.File("Octane 03-02-24.xls"), c.workbook);
    const ImportReport r = ImportFiles(store, {dir.File("Octane 03-02-24.xls")});
    EXPECT_EQ(r.added, c.added);
    EXPECT_EQ(r.present, c.present);
    Diffs edited;
    for (const EditedRow& e : r.edited) {
      EXPECT_EQ(e.file, dir.File("Octane 03-02-24.xls"));
      for (const CellDifference& d : e.cells)
        edited.push_back({std::to_string(e.row), d.column, d.workbook, d.history});
    }
    EXPECT_EQ(edited, c.edited);
    if (c.editedResult && !r.edited.empty()) {
      EXPECT_EQ(r.edited[0].resultId, ids[static_cast<size_t>(c.editedResult - 1)]);
    }
    EXPECT_EQ(store.Count({}), 3 + c.added);
    // Read again, the day gives the same answer and adds nothing more.
    const ImportReport again = ImportFiles(store, {dir.File("Octane 03-02-24.xls")});
    EXPECT_EQ(again.added, 0u);
    EXPECT_EQ(again.edited.size(), r.edited.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Backends, EditedWorkbook,
                         ::testing::Values(test::Db::kSqlite, test::Db::kPostgresql),
                         [](const auto& info) { return test::DbName(info.param); });

}  // namespace
}  // namespace vantrel::history
