// The journal's files: list files, the daily text journal and workbook, delete and rewrite.
// The instrument has no port here, so the clock read goes unanswered and the PC time is used.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>

#include "../sheet/sheet_test_support.h"
#include "failure_check.h"
#include "journal/results_journal.h"
#include "journal/rewrite_plan.h"
#include "journal_test_support.h"
#include "sheet/c_spread_sheet.h"

namespace vantrel {
namespace {

using test::Cells;
using test::CetaneRow;
using test::Header;
using test::kBackup;
using test::kText;
using test::kWorkbook;
using test::ReadBytes;
using test::Succeeded;
using test::WriteBytes;

// The header a save writes into a new text journal. A delete rewrites the file in another layout,
// with the 23 column names as header, so this string does not fit a journal after a delete.
const std::string kHeaderLine =
    "Where     Product     Date      Mode    RON1  RON2  MON1  MON2  Temp  Cet.T_Freez %  Eps. "
    "Sens. K  SEL  T  ON+ P \n";

// One program on a folder of its own.
class JournalFiles : public ::testing::Test,
                     protected test::JournalFolder,
                     protected test::JournalProgram {
 protected:
  // Bases are built in the order the class lists them, so JournalFolder has to stay before
  // JournalProgram: the folder must exist when its path is handed on.
  JournalFiles() : JournalProgram(dir.Path()) {}
  // A cetane result (51.23, -12.0 at 20.0 degrees) taken in mode, saved with place and product.
  SaveOutcome SaveCetane(int mode = 9, const std::string& place = "Lab 2",
                         const std::string& product = "") {
    HoldCetane(mode);
    return Save(place, product);
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir.File(name)); }
  // The folder's files, without the side files of the independent reader.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    // The order of dir.Entries() is kept, and the tests compare the whole vector, so order counts
    // as well as names.
    for (const std::string& name : dir.Entries())
      if (!name.ends_with(".xlrd.txt") && !name.ends_with(".expected.json")) names.push_back(name);
    return names;
  }
  // Every file of the folder with its bytes.
  std::map<std::string, std::string> Snapshot() const {
    // Keyed by name, so two snapshots differ when a file is added, removed or changed. The
    // independent reader's side files are not filtered out here, unlike in Entries().
    std::map<std::string, std::string> all;
    for (const std::string& name : dir.Entries()) all[name] = File(name);
    return all;
  }
};

TEST_F(JournalFiles, FirstSaveOfTheDayWritesTheHeaderThenEachSaveOneRecord) {
  Start();
  // The text record keeps one decimal, 51.23 becoming 51.2, and joins date and time with an
  // underscore, while the workbook cell has a space there and a four-digit year. An empty product
  // is written as "...".
  const std::string record = "Lab 2  ...  03.02.24_14:05    Cet+Cet    51.2    -12.0    20.0   \n";

  SaveOutcome first = SaveCetane();
  EXPECT_TRUE(first.Complete()) << first.report;
  EXPECT_EQ(File(kText), kHeaderLine + record);
  EXPECT_EQ(File("Octane_Place.txt"), "Lab 2\n");
  EXPECT_FALSE(Exists("Octane_Product.txt")) << "\"...\" is not a list entry";
  ASSERT_EQ(journal.list.size(), 1u);
  EXPECT_EQ(journal.list[0].cells, CetaneRow("Lab 2", "..."));
  EXPECT_TRUE(journal.list[0].inWorkbook);
  EXPECT_EQ(test::XlrdMismatch(dir.File(kWorkbook),
                               {{kResultsSheet, {Header(), Cells(CetaneRow("Lab 2", "..."))}}}),
            "");

  // The place is already listed, so its file stays at one line, while the new product starts a
  // file of its own. The text journal grows by one record under the same header.
  SaveOutcome second = SaveCetane(9, "Lab 2", "Diesel");
  EXPECT_TRUE(second.Complete()) << second.report;
  EXPECT_EQ(File(kText),
            kHeaderLine + record +
                "Lab 2  Diesel  03.02.24_14:05    Cet+Cet    51.2    -12.0    20.0   \n");
  EXPECT_EQ(File("Octane_Place.txt"), "Lab 2\n");
  EXPECT_EQ(File("Octane_Product.txt"), "Diesel\n");
  // The backup sheet holds the rows from before this save: the header and the first result. Later
  // saves on the same day leave it at that one row, as the test with four saves shows below.
  EXPECT_EQ(
      test::XlrdMismatch(
          dir.File(kWorkbook),
          {{kResultsSheet,
            {Header(), Cells(CetaneRow("Lab 2", "...")), Cells(CetaneRow("Lab 2", "Diesel"))}},
           {kBackup, {Header(), Cells(CetaneRow("Lab 2", "..."))}}}),
      "");
  EXPECT_EQ(sink.Shown(), std::vector<std::string>{});
  EXPECT_EQ(Entries(), (std::vector<std::string>{"Octane 03-02-24.txt", "Octane 03-02-24.xls",
                                                 "Octane_Place.txt", "Octane_Product.txt"}));
}

TEST_F(JournalFiles, AfterMidnightTheTextGoesToTheNewDayAndTheRowToTheStartDaysWorkbook) {
  Start();
  // The clock moves only after Start, which has already fixed the day of the workbook. The text
  // journal takes its day from the save, and none exists for the first day because Start alone
  // creates none.
  clock.now = test::At(2024, 2, 4, 0, 1);
  EXPECT_TRUE(SaveCetane().Complete());
  EXPECT_TRUE(Exists("Octane 04-02-24.txt"));
  EXPECT_FALSE(Exists(kText));
  EXPECT_TRUE(Exists(kWorkbook));
  EXPECT_EQ(journal.list[0].cells[kTimeColumn], "04.02.2024 00:01");
}

TEST_F(JournalFiles, ListFilesGiveOneEntryPerLine) {
  // Entries come out whole, without line ends or byte order mark, and the encoding is settled line
  // by line. When adding a case, mind that a \x escape swallows each hex digit after it: a Latin a
  // to f or a number right behind one needs a split literal.
  const struct {
    const char* content;
    std::vector<std::string> entries;
  } cases[] = {
      {"A\nBB\nCCC\n", {"A", "BB", "CCC"}},
      {"A\nBB\nCCC", {"A", "BB", "CCC"}},  // the last line without a line feed counts
      {"Fifteen chars!!\nSixteen  chars!!\n", {"Fifteen chars!!", "Sixteen  chars!!"}},
      {"Lab 1\r\nLab 2\r\n", {"Lab 1", "Lab 2"}},
      {"\xEF\xBB\xBFСклад №3\n", {"Склад №3"}},
      {"\xD1\xEA\xEB\xE0\xE4\nСклад\n", {"Склад", "Склад"}},  // a CP1251 line among UTF-8 ones
      {"", {}},
  };
  for (const auto& c : cases) {
    WriteBytes(dir.File("Octane_Place.txt"), c.content);
    EXPECT_EQ(ReadListFile(dir.File("Octane_Place.txt")).entries, c.entries) << c.content;
  }
  const ListFile none = ReadListFile(dir.File("none.txt"));
  EXPECT_EQ(none.entries, std::vector<std::string>{});
  EXPECT_FALSE(none.failure.failed()) << "a missing list file is an empty one";
}

TEST_F(JournalFiles, NewPlacesAreAppendedOnlyWhenNoEntryBeginsWithThem) {
  // The match is on the beginning and ignores case: "Lab 2" begins "lab 21" and is not appended,
  // "Lab 3" is. The row still gets the text as typed, not the entry it matched. With nothing typed
  // the selected entry counts, 1 being "Tank 7". A missing last line feed is supplied before the
  // append, and a line feed inside the text becomes a space, so one entry stays one line. The
  // padding after "Laboratory" goes to the row, not to the list file.
  const struct {
    const char* before;  // nullptr: no file
    const char* typed;
    std::optional<size_t> select;
    const char* after;
    std::vector<std::string> entries;
    const char* where;
  } cases[] = {
      {"lab 21\n", "Lab 2", {}, "lab 21\n", {"lab 21"}, "Lab 2"},
      {"lab 21\n", "Lab 3", {}, "lab 21\nLab 3\n", {"lab 21", "Lab 3"}, "Lab 3"},
      {"lab 21", "Lab 3", {}, "lab 21\nLab 3\n", {"lab 21", "Lab 3"}, "Lab 3"},
      {"lab 21\nTank 7\n", "", size_t{1}, "lab 21\nTank 7\n", {"lab 21", "Tank 7"}, "Tank 7"},
      {nullptr, "", {}, nullptr, {}, "..."},
      {nullptr, "Lab\n7", {}, "Lab 7\n", {"Lab 7"}, "Lab 7"},
      {nullptr, "Laboratory", {}, "Laboratory\n", {"Laboratory"}, "Laboratory   "},
  };
  for (const auto& c : cases) {
    const std::string path = dir.File("Octane_Place.txt");
    std::filesystem::remove(path);
    if (c.before) WriteBytes(path, c.before);
    // A new journal for each case, so entries and rows of the case before do not count. The folder
    // has to be set and the list file written before LoadListFiles reads it.
    journal = ResultsJournal{};
    journal.folder = dir.Path();
    StartJournal(journal, clock.now);
    static_cast<void>(LoadListFiles(journal));
    page.selectedMode = 9;
    journal.place.Type(c.typed);
    // Set after Type, so the case's own selection holds whatever Type leaves there.
    journal.place.selection = c.select;
    ASSERT_TRUE(AddAndSave(instrument, page, journal, instrument.messages()).Complete()) << c.typed;
    EXPECT_EQ(std::filesystem::exists(path), c.after != nullptr) << c.typed;
    if (c.after) {
      EXPECT_EQ(ReadBytes(path), c.after) << c.typed;
    }
    EXPECT_EQ(journal.place.entries, c.entries) << c.typed;
    EXPECT_EQ(journal.list.rows().back().cells[kWhereColumn], c.where) << c.typed;
    const std::string text = File(kText);
    // The text journal is not removed between cases, so only its last line is looked at. The
    // search starts at size - 2 to pass over the final line feed: in "h\nr\n" it starts at 2,
    // finds the line feed at 1, and the record begins at 2.
    const std::string lastRecord = text.substr(text.rfind('\n', text.size() - 2) + 1);
    // The 7 is the length of "  ...  ", the empty product with its two spaces on either side; for
    // "Lab 2" the first 12 characters are compared.
    EXPECT_EQ(lastRecord.substr(0, std::string(c.where).size() + 7),
              std::string(c.where) + "  ...  ")
        << c.typed;
  }
}

TEST_F(JournalFiles, ModeColumnTakesTheLastModeOfTheCode) {
  Start();
  // 0x26 and 6 differ only in the bit 0x20 and yet give different names, so that bit must not be
  // masked off. 0x1F has no name: the save still completes, with an empty cell.
  const struct {
    int mode;
    const char* name;
  } cases[] = {
      {0x26, "Oct A91/Regular"}, {6, "Oct A80/Normal"}, {0x0F, "Trans Sensor1"}, {0x1F, ""}};
  for (const auto& c : cases) {
    ASSERT_TRUE(SaveCetane(c.mode).Complete());
    EXPECT_EQ(journal.list.rows().back().cells[kModeColumn], c.name) << c.mode;
  }
}

TEST_F(JournalFiles, JournalThatCannotBeOpenedRecordsNothing) {
  Start();
  // A directory under the journal's name makes the open fail. The text journal comes first in a
  // save, so its failure has to leave the list, the workbook and the place file untouched.
  std::filesystem::create_directory(dir.File(kText));
  const SaveOutcome outcome = SaveCetane(9, "Lab 9");
  EXPECT_FALSE(outcome.inList);
  EXPECT_TRUE(journal.list.empty());
  EXPECT_FALSE(Exists(kWorkbook));
  EXPECT_FALSE(Exists("Octane_Place.txt"));
  ASSERT_EQ(sink.Shown().size(), 1u);
  // The 66 is the length of the literal below, which stops inside the file name; change both
  // together. The rest of the message is not compared.
  EXPECT_EQ(sink.Shown()[0].substr(0, 66),
            "Error|The result was not recorded: the journal <Octane 03-02-24.tx");
}

TEST_F(JournalFiles, UnreadableWorkbookFailureIsWhatTheOperatorWasShown) {
  EXPECT_FALSE(LoadResultsList(journal, sink).failed()) << "a missing workbook is an empty list";
  WriteBytes(dir.File(kWorkbook), "this is no workbook");
  // The caller gets the same failure the operator saw: the sink records the text behind "Error|",
  // so the two can be compared directly.
  const Failure failure = LoadResultsList(journal, sink);
  EXPECT_EQ(failure.kind, Failure::Kind::kFile);
  ASSERT_EQ(sink.Shown().size(), 1u);
  EXPECT_EQ(sink.Shown()[0], "Error|" + failure.text);
}

TEST_F(JournalFiles, UnreadableWorkbookIsReportedAndNeverReplaced) {
  const std::string junk = "this is no workbook";
  WriteBytes(dir.File(kWorkbook), junk);
  Start();
  ASSERT_EQ(sink.Shown().size(), 1u);
  EXPECT_NE(sink.Shown()[0].find("The workbook <Octane 03-02-24.xls> cannot be opened"),
            std::string::npos)
      << sink.Shown()[0];

  // The save goes on without the workbook: the result reaches the list and the text journal, and
  // the row is marked as outside the workbook. A second message names what was and was not
  // written, and the returned failure carries that same text.
  const SaveOutcome outcome = SaveCetane();
  EXPECT_TRUE(outcome.inList);
  EXPECT_FALSE(outcome.inWorkbook);
  EXPECT_TRUE(outcome.inTextFile);
  EXPECT_FALSE(journal.list[0].inWorkbook) << "a row outside the workbook must not look saved";
  ASSERT_EQ(sink.Shown().size(), 2u);
  EXPECT_NE(sink.Shown()[1].find(
                "in the list and in the journal <Octane 03-02-24.txt> but not in the workbook"),
            std::string::npos)
      << sink.Shown()[1];
  EXPECT_EQ(outcome.failure.kind, Failure::Kind::kFile);
  EXPECT_EQ("Error|" + outcome.failure.text, sink.Shown()[1]);

  // Neither a rewrite nor a delete may put a new workbook over one that could not be read, since
  // its contents would be lost. The delete still takes the row off the list, so listChanged does
  // not tell that the workbook followed.
  EXPECT_TRUE(RewriteWorkbook(journal, sink).failed());
  EXPECT_EQ(File(kWorkbook), junk);
  journal.list.Select(0);
  EXPECT_TRUE(DeleteResult(journal, sink).listChanged);
  EXPECT_EQ(File(kWorkbook), junk);
  EXPECT_EQ(Entries(), (std::vector<std::string>{kText, kWorkbook, "Octane_Place.txt"}));
}

TEST_F(JournalFiles, ListIsLoadedFromTheWorkbook) {
  {
    // The block ends the writing sheet's life before Start reads the same file.
    CSpreadSheet sheet(dir.File(kWorkbook), kResultsSheet, false);
    sheet.BeginBatch();
    ASSERT_TRUE(sheet.StoreHeaders(Header(), false));
    ASSERT_TRUE(sheet.StoreRow(Cells(CetaneRow("Lab 1", "A")), 0));
    ASSERT_TRUE(sheet.StoreRow(Cells(CetaneRow("Lab 2", "B")), 0));
    ASSERT_TRUE(sheet.WriteSheet());
  }
  Start();
  ASSERT_EQ(journal.list.size(), 2u);
  EXPECT_EQ(journal.list[0].cells, CetaneRow("Lab 1", "A"));
  EXPECT_EQ(journal.list[1].cells, CetaneRow("Lab 2", "B"));
  EXPECT_EQ(sink.Shown(), std::vector<std::string>{});

  // A sheet of fewer columns fills the first ones.
  std::filesystem::remove(dir.File(kWorkbook));
  {
    CSpreadSheet sheet(dir.File(kWorkbook), kResultsSheet, false);
    sheet.BeginBatch();
    ASSERT_TRUE(sheet.StoreHeaders({"Where", "Product", "Time"}, false));
    ASSERT_TRUE(sheet.StoreRow({"x", "y", "z"}, 0));
    ASSERT_TRUE(sheet.WriteSheet());
  }
  // Emptied first, so that the one row found afterwards can only come from the new workbook.
  journal.list = ResultsList{};
  Start();
  ASSERT_EQ(journal.list.size(), 1u);
  // Cells past the third are left as a new ResultRow has them, so the comparison also covers the
  // columns the sheet lacks.
  ResultRow expected;
  expected[0] = "x", expected[1] = "y", expected[2] = "z";
  EXPECT_EQ(journal.list[0].cells, expected);
}

TEST_F(JournalFiles, DeleteWithoutSelectionChangesNothingOnDisk) {
  Start();
  SaveCetane();
  SaveCetane();
  const auto before = Snapshot();
  // Cleared by hand, so the test does not depend on what the saves leave selected. Having nothing
  // to delete is no failure, and the snapshot, taken after the saves, must match byte for byte.
  journal.list.Select(std::nullopt);
  const RowChange none = DeleteResult(journal, sink);
  EXPECT_FALSE(none.listChanged);
  EXPECT_FALSE(none.failure.failed());
  EXPECT_EQ(journal.list.size(), 2u);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(JournalFiles, DeleteRewritesTextFileAndWorkbookFromTheList) {
  Start();
  SaveCetane(9, "P1");
  SaveCetane(9, "P2");
  SaveCetane(9, "P3");
  // Rows count from 0, so this is P2. The selection is gone after the delete, so a further delete
  // needs a new Select.
  journal.list.Select(1);
  ASSERT_TRUE(Succeeded(DeleteResult(journal, sink).failure));
  EXPECT_EQ(journal.list.selection(), std::nullopt);

  // In the rewritten layout three spaces follow each cell, an empty one too: the 15 spaces between
  // "Cet+Cet" and "20.0" are its own three and three for each of RON1, RON2, MON1 and MON2. Date
  // and time are those of the list, with a space between.
  std::string expected =
      "Where   Product   Time   Mode   RON1   RON2   MON1   MON2   Temp   Cet   T_Freez   %/Pur   "
      "Eps   Sens   K/Kw   "
      "SEL   T   ON   P/Tbd   Typ/AKI   Alk/Pol   Tga   VBr   \n";
  for (const char* place : {"P1", "P3"})
    expected += std::string(place) +
                "   ...   03.02.2024 14:05   Cet+Cet               20.0    51.2    -12.0           "
                "                 S"
                "            \n";
  EXPECT_EQ(File(kText), expected);
  // The results sheet is replaced; the backup copy made by the second save stays.
  EXPECT_EQ(test::XlrdMismatch(
                dir.File(kWorkbook),
                {{kResultsSheet,
                  {Header(), Cells(CetaneRow("P1", "...")), Cells(CetaneRow("P3", "..."))}},
                 {kBackup, {Header(), Cells(CetaneRow("P1", "..."))}}}),
            "");
  EXPECT_EQ(Entries(), (std::vector<std::string>{kText, kWorkbook, "Octane_Place.txt"}));
  EXPECT_EQ(sink.Shown(), std::vector<std::string>{});
}

// The rows of the workbook's store a delete takes out, found in memory when the store's rows
// are the list's with deleted ones between; anything else is left to the check of every row.
TEST(RowsToTakeOut, OnlyRowsDeletedFromTheListGo) {
  using Plan = std::optional<std::vector<int32_t>>;
  // Row numbers count the header as row 1, so B in A, B, C is row 3. Of two equal rows the list's
  // copy claims the first, which leaves row 4 to go. The numbers ascend whatever the order of
  // deletion: C then A gives 2 and 4. An empty vector means nothing has to go; nullopt means the
  // plan cannot be told from memory. One deletion accounts for one stored row, so two stored B
  // with one deleted give nullopt.
  const struct Case {
    const char* what;
    std::vector<std::string> stored, list, deleted, outside;  // places; outside: not in the file
    Plan out;
  } cases[] = {
      {"one deleted", {"A", "B", "C"}, {"A", "C"}, {"B"}, {}, std::vector<int32_t>{3}},
      {"equal rows, one deleted",
       {"A", "B", "B", "C"},
       {"A", "B", "C"},
       {"B"},
       {},
       std::vector<int32_t>{4}},
      {"two deleted, the last too",
       {"A", "B", "C"},
       {"B"},
       {"C", "A"},
       {},
       std::vector<int32_t>{2, 4}},
      {"nothing deleted", {"A", "B"}, {"A", "B"}, {}, {}, std::vector<int32_t>{}},
      {"a row the list lacks", {"A", "B", "C"}, {"A", "C"}, {}, {}, std::nullopt},
      {"a deleted row standing for two", {"A", "B", "B"}, {"A"}, {"B"}, {}, std::nullopt},
      {"another row than the deleted one", {"A", "X", "C"}, {"A", "C"}, {"B"}, {}, std::nullopt},
      {"another order", {"A", "B"}, {"B", "A"}, {}, {}, std::nullopt},
      {"a row not yet in the file", {"A"}, {"A"}, {}, {"D"}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The name is only a label here: the sheet is filled in memory and WriteSheet is not called.
    CSpreadSheet sheet("unused.xls", kResultsSheet, CSpreadSheet::FreshWorkbook{});
    sheet.BeginBatch();
    ASSERT_TRUE(sheet.StoreHeaders(Header(), false));
    for (const std::string& place : c.stored) ASSERT_TRUE(sheet.StoreRow(Cells(CetaneRow(place))));
    ResultsList list;
    for (const std::string& place : c.list) list.Add(CetaneRow(place), true);
    for (const std::string& place : c.outside) list.Add(CetaneRow(place), false);
    // A row must be in the list to be deleted from it, so each is added at the end, marked as in
    // the workbook, and taken out again. The list's rows end up as in the case, and the deletions
    // are remembered in the order given.
    for (const std::string& place : c.deleted) {
      list.Add(CetaneRow(place), true);
      list.Select(list.size() - 1);
      ASSERT_TRUE(list.DeleteSelected());
    }
    EXPECT_EQ(journal_detail::RowsToTakeOut(list, sheet), c.out);
  }
  // Another header, or a row whose cells differ from the list's, is checked the long way.
  CSpreadSheet sheet("unused.xls", kResultsSheet, CSpreadSheet::FreshWorkbook{});
  sheet.BeginBatch();
  std::vector<std::string> header = Header();
  // The stored row equals the list's, so this one header cell alone turns the answer from an empty
  // plan into nullopt.
  header[0] = "Place";
  ASSERT_TRUE(sheet.StoreHeaders(header, false));
  ASSERT_TRUE(sheet.StoreRow(Cells(CetaneRow("A"))));
  ResultsList list;
  list.Add(CetaneRow("A"), true);
  EXPECT_EQ(journal_detail::RowsToTakeOut(list, sheet), std::nullopt);
}

// Delete Item after the day's saves: the workbook this program wrote is not read again, its
// other rows stay as they were. A rewrite that failed leaves its deleted row to the next one,
// which reads the file (no longer known) and takes both out.
TEST_F(JournalFiles, DeleteTakesTheRowOutOfTheWorkbookAsHeld) {
  Start();
  for (const char* place : {"P1", "P2", "P3", "P4"}) ASSERT_TRUE(SaveCetane(9, place).Complete());
  journal.list.Select(1);
  // Taken after the saves and just before the delete, so an equal count afterwards shows that the
  // delete itself read no workbook.
  const uint64_t reads = CSpreadSheet::FileReads();
  ASSERT_TRUE(Succeeded(DeleteResult(journal, sink).failure));
  EXPECT_EQ(CSpreadSheet::FileReads(), reads) << "the workbook was read again";
  auto sheetOf = [](std::initializer_list<const char*> places) {
    std::vector<std::vector<std::string>> rows = {Header()};
    for (const char* place : places) rows.push_back(Cells(CetaneRow(place, "...")));
    return rows;
  };
  EXPECT_EQ(test::XlrdMismatch(dir.File(kWorkbook), {{kResultsSheet, sheetOf({"P1", "P3", "P4"})},
                                                     {kBackup, sheetOf({"P1"})}}),
            "");
  EXPECT_EQ(sink.Shown(), std::vector<std::string>{});

  const std::string workbook = File(kWorkbook);
  {
    // The limit has to lie between the sizes of the two files and lasts until the end of the
    // block. The list is now P1, P3, P4, so row 1 is P3: it leaves the list and the text journal,
    // while the workbook keeps it.
    test::FileSizeLimit full(2048);  // the text journal fits, the workbook does not
    ASSERT_TRUE(full.Active());
    journal.list.Select(1);
    const RowChange change = DeleteResult(journal, sink);
    EXPECT_TRUE(change.listChanged);
    EXPECT_EQ(change.failure.kind, Failure::Kind::kFile);
  }
  EXPECT_EQ(File(kWorkbook), workbook);
  ASSERT_EQ(sink.Shown().size(), 1u);
  EXPECT_EQ(sink.Shown()[0].substr(0, 58),
            "Error|The workbook <Octane 03-02-24.xls> was not rewritten");
  sink.Clear();
  // The list is P1, P4, so this deletes P1. The workbook must lose P3 as well, left over from the
  // failed rewrite, which leaves P4 alone.
  journal.list.Select(0);
  ASSERT_TRUE(Succeeded(DeleteResult(journal, sink).failure));
  EXPECT_EQ(sink.Shown(), std::vector<std::string>{});
  EXPECT_EQ(test::XlrdMismatch(dir.File(kWorkbook),
                               {{kResultsSheet, sheetOf({"P4"})}, {kBackup, sheetOf({"P1"})}}),
            "");
  // Skips the header line and reads the first two characters of the first record.
  EXPECT_EQ(File(kText).substr(File(kText).find('\n') + 1, 2), "P4");

  // Neither file can be written: the operator hears of the text journal first, then of the
  // workbook, and the failure returned is the text journal's.
  sink.Clear();
  const std::string text = File(kText);
  {
    // Too small for either file. The failed text journal does not stop the attempt on the
    // workbook, hence two messages, and the old text stays in place unharmed.
    test::FileSizeLimit full(16);
    ASSERT_TRUE(full.Active());
    journal.list.Select(0);
    const RowChange change = DeleteResult(journal, sink);
    ASSERT_EQ(sink.Shown().size(), 2u);
    EXPECT_EQ(sink.Shown()[0].substr(0, 57),
              "Error|The journal <Octane 03-02-24.txt> was not rewritten");
    EXPECT_EQ(sink.Shown()[1].substr(0, 58),
              "Error|The workbook <Octane 03-02-24.xls> was not rewritten");
    EXPECT_EQ("Error|" + change.failure.text, sink.Shown()[0]);
  }
  EXPECT_EQ(File(kText), text);
}

TEST_F(JournalFiles, WorkbookInUseIsRetriedOnceAfterTheMessage) {
  Start();
  SaveCetane();
  std::filesystem::remove(dir.File(kWorkbook));
  const std::string inUse = "Vantrel|File <Octane 03-02-24.xls> in use, close it ...";

  // The operator closes it when told: the second try puts the new workbook in place.
  std::filesystem::create_directory(dir.File(kWorkbook));
  // Runs while the message is being shown, that is between the two tries, so the second one finds
  // the name free. The new workbook has no backup sheet, since it is built from the list alone.
  sink.onMessage = [&](const std::string&) { std::filesystem::remove(dir.File(kWorkbook)); };
  EXPECT_FALSE(RewriteWorkbook(journal, sink).failed());
  EXPECT_EQ(sink.Shown(), std::vector<std::string>{inUse});
  EXPECT_EQ(test::XlrdMismatch(dir.File(kWorkbook),
                               {{kResultsSheet, {Header(), Cells(CetaneRow("Lab 2", "..."))}}}),
            "");

  // Still in use at the second try: told so, and the old one stays.
  sink.Clear();
  // Without this reset the handler would remove the directory again and the second try would
  // succeed.
  sink.onMessage = nullptr;
  std::filesystem::remove(dir.File(kWorkbook));
  std::filesystem::create_directory(dir.File(kWorkbook));
  const Failure notRewritten = RewriteWorkbook(journal, sink);
  EXPECT_EQ(notRewritten.kind, Failure::Kind::kFile);
  // The in-use message comes once, after the first try; the second failure is told as an error,
  // and that text is what the caller gets back.
  ASSERT_EQ(sink.Shown().size(), 2u);
  EXPECT_EQ(sink.Shown()[0], inUse);
  EXPECT_EQ(sink.Shown()[1].substr(0, 58),
            "Error|The workbook <Octane 03-02-24.xls> was not rewritten");
  EXPECT_EQ("Error|" + notRewritten.text, sink.Shown()[1]);
  EXPECT_TRUE(std::filesystem::is_directory(dir.File(kWorkbook)));
  EXPECT_EQ(Entries(), (std::vector<std::string>{kText, kWorkbook, "Octane_Place.txt"}))
      << "no temporary file left";
}

}  // namespace
}  // namespace vantrel
