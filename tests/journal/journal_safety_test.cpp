// The journal's files never lose rows: a full disk at the backup copy, a list that did not load
// every row, two programs in one folder, links planted in the folder, half-written lines.
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>

#include "../sheet/sheet_test_support.h"
#include "base/atomic_file.h"
#include "child_processes.h"
#include "journal/folder_lock.h"
#include "journal/results_journal.h"
#include "journal_test_support.h"
#include "sheet/c_spread_sheet.h"

namespace vantrel {
namespace {

namespace fs = std::filesystem;
using test::Cells;
using test::CetaneRow;
using test::FileSizeLimit;
using test::Header;
using test::JournalProgram;
using test::kBackup;
using test::kText;
using test::kWorkbook;
using test::ReadBytes;
using test::WriteBytes;

using test::Spawn;
using test::WaitChild;

class JournalSafety : public ::testing::Test, protected test::JournalFolder {
 protected:
  // Another process holds the folder's lock for 300 ms; this returns once it holds it (the
  // holder's pid, or -1 when it could not take the lock).
  pid_t HoldFolderAWhile() const {
    int ready[2];
    if (pipe(ready) != 0) return -1;
    const pid_t holder = Spawn([&] {
      close(ready[0]);
      JournalLock lock;
      if (lock.Acquire(dir.Path(), std::chrono::milliseconds(0)).failed()) return 1;
      char c = 'x';
      if (write(ready[1], &c, 1) != 1) return 1;
      usleep(300 * 1000);
      return 0;
    });
    close(ready[1]);  // a holder that ends without the lock ends the read below
    char c = 0;
    const bool holds = holder > 0 && read(ready[0], &c, 1) == 1;
    close(ready[0]);
    if (holds) return holder;
    WaitChild(holder);
    return -1;
  }
  // The data rows of the results sheet, as the list would hold them.
  std::vector<std::vector<std::string>> SheetRows() const {
    CSpreadSheet sheet(dir.File(kWorkbook), kResultsSheet, false);
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> values;
    sheet.FetchRow(values, 0);
    while (sheet.FetchRow(values, 0)) rows.push_back(values);
    return rows;
  }
  size_t TextRecords() const {
    const std::string text = File(kText);
    return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) - 1;  // the header
  }
  void WriteWorkbook(const std::vector<std::string>& places) {
    CSpreadSheet sheet(dir.File(kWorkbook), kResultsSheet, false);
    sheet.BeginBatch();
    ASSERT_TRUE(sheet.StoreHeaders(Header(), false));
    for (const std::string& place : places) ASSERT_TRUE(sheet.StoreRow(Cells(CetaneRow(place)), 0));
    ASSERT_TRUE(sheet.WriteSheet());
  }
};

TEST_F(JournalSafety, BackupCopyThatCannotBeWrittenStillLoadsTheListAndKeepsTheRows) {
  std::vector<std::string> morning;
  for (int i = 0; i < 200; ++i) morning.push_back("Morning " + std::to_string(i));
  WriteWorkbook(morning);
  const std::string before = File(kWorkbook);
  JournalProgram window(dir.Path());
  {
    // Room for the workbook as it is, none for it with the backup sheet added.
    FileSizeLimit full(before.size());
    ASSERT_TRUE(full.Active());
    window.Start();
    EXPECT_EQ(window.sink.Shown(), std::vector<std::string>{});
    ASSERT_EQ(window.journal.list.size(), 200u);
    EXPECT_TRUE(File(kWorkbook) == before) << "the workbook is as it was";
    // A delete then drops the one row, not the morning's others.
    window.journal.list.Select(0);
    EXPECT_TRUE(DeleteResult(window.journal, window.sink).listChanged);
  }
  morning.erase(morning.begin());
  std::vector<std::vector<std::string>> expected;
  for (const std::string& place : morning) expected.push_back(Cells(CetaneRow(place)));
  EXPECT_TRUE(SheetRows() == expected);
  EXPECT_EQ(SheetRows().size(), 199u);
  EXPECT_EQ(window.sink.Shown(), std::vector<std::string>{});
}

// Rows with equal values are results of their own: a file holding one more of them than the
// list knows is not rewritten from the list; with both known, it is.
TEST_F(JournalSafety, EqualRowsAreCountedOneByOne) {
  WriteWorkbook({"Same", "Same", "Other"});
  const std::string workbook = File(kWorkbook);
  JournalProgram program(dir.Path());
  program.journal.list.Add(CetaneRow("Same"), true);
  program.journal.list.Add(CetaneRow("Other"), true);
  EXPECT_TRUE(RewriteWorkbook(program.journal, program.sink).failed());
  EXPECT_EQ(File(kWorkbook), workbook);

  program.journal.list.Add(CetaneRow("Same"), true);
  program.sink.Clear();
  EXPECT_FALSE(RewriteWorkbook(program.journal, program.sink).failed());
  EXPECT_EQ(program.sink.Shown(), std::vector<std::string>{});
  EXPECT_EQ(SheetRows(),
            (std::vector<std::vector<std::string>>{
                Cells(CetaneRow("Same")), Cells(CetaneRow("Other")), Cells(CetaneRow("Same"))}));
}

TEST_F(JournalSafety, ListWithoutTheFilesRowsRewritesNothing) {
  WriteWorkbook({"Morning 1", "Morning 2"});
  WriteBytes(dir.File(kText), "the morning's journal\n");
  const std::string workbook = File(kWorkbook);
  JournalProgram program(dir.Path());  // the list was never loaded from the workbook
  program.journal.list.Add(CetaneRow("Stored"), false);

  EXPECT_TRUE(RewriteWorkbook(program.journal, program.sink).failed());
  EXPECT_TRUE(RewriteTextFile(program.journal, program.sink).failed());
  EXPECT_EQ(File(kWorkbook), workbook);
  EXPECT_EQ(File(kText), "the morning's journal\n");
  ASSERT_EQ(program.sink.Shown().size(), 2u);
  EXPECT_EQ(program.sink.Shown()[0],
            "Error|The workbook <Octane 03-02-24.xls> was not rewritten: it holds results the list "
            "does not have (they were not all loaded, or another program added some since). It "
            "holds what it held before.");
  EXPECT_EQ(program.sink.Shown()[1],
            "Error|The journal <Octane 03-02-24.txt> was not rewritten: the workbook <Octane "
            "03-02-24.xls> holds results the list does not have (they were not all loaded, or "
            "another program added some since). It holds what it held before.");
  EXPECT_FALSE(program.journal.list[0].inWorkbook);

  // Loaded, the same list rewrites both, deleted rows included.
  program.journal.list = ResultsList{};
  program.sink.Clear();
  program.Start();
  program.journal.list.Add(CetaneRow("Stored"), false);
  program.journal.list.Select(0);
  EXPECT_TRUE(DeleteResult(program.journal, program.sink).listChanged);
  EXPECT_EQ(program.sink.Shown(), std::vector<std::string>{});
  EXPECT_EQ(SheetRows(), (std::vector<std::vector<std::string>>{Cells(CetaneRow("Morning 2")),
                                                                Cells(CetaneRow("Stored"))}));
  EXPECT_EQ(TextRecords(), 2u);
}

TEST_F(JournalSafety, OnlyTheSavedRowCountsAsInTheWorkbook) {
  JournalProgram program(dir.Path());
  program.Start();
  fs::create_directory(dir.File(kWorkbook));  // in the way: the first save misses the workbook
  EXPECT_FALSE(program.Save("First").inWorkbook);
  fs::remove(dir.File(kWorkbook));
  EXPECT_TRUE(program.Save("Second").inWorkbook);
  ASSERT_EQ(program.journal.list.size(), 2u);
  EXPECT_FALSE(program.journal.list[0].inWorkbook) << "the file does not hold it";
  EXPECT_TRUE(program.journal.list[1].inWorkbook);
  EXPECT_TRUE(program.journal.list.HasRowsOutsideWorkbook());
  EXPECT_EQ(SheetRows(), std::vector<std::vector<std::string>>{Cells(CetaneRow("Second"))});
}

TEST_F(JournalSafety, TwoProcessesSavingIntoOneFolderLoseNothing) {
  constexpr int kSaves = 12;
  auto saver = [&](const std::string& who) {
    return [&, who] {
      JournalProgram program(dir.Path());
      // On a busy machine the other program may hold the folder for long; what is tested is
      // that nothing is lost, not how fast the lock comes.
      program.journal.lockWait = std::chrono::minutes(2);
      program.Start();
      for (int i = 0; i < kSaves; ++i)
        if (!program.Save(who + std::to_string(i)).Complete()) return 1;
      return 0;
    };
  };
  const pid_t a = Spawn(saver("A"));
  const pid_t b = Spawn(saver("B"));
  ASSERT_EQ(WaitChild(a), 0);
  ASSERT_EQ(WaitChild(b), 0);

  std::multiset<std::string> places;
  for (const auto& row : SheetRows()) places.insert(row[kWhereColumn]);
  std::multiset<std::string> expected;
  for (const char* who : {"A", "B"})
    for (int i = 0; i < kSaves; ++i) expected.insert(PadToHeader(who + std::to_string(i), 7));
  EXPECT_EQ(places, expected);
  EXPECT_EQ(TextRecords(), 2u * kSaves);
  // Every new place once in the list file, each on its own line.
  const std::vector<std::string> listed = ReadListFile(dir.File(kPlaceListFile)).entries;
  EXPECT_EQ(std::multiset<std::string>(listed.begin(), listed.end()).size(), 2u * kSaves);
  EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()).size(), 2u * kSaves);
}

TEST_F(JournalSafety, DeleteAfterAnotherProgramSavedKeepsItsRow) {
  JournalProgram window(dir.Path());
  window.Start();
  ASSERT_TRUE(window.Save("Window 1").Complete());
  ASSERT_TRUE(window.Save("Window 2").Complete());
  // The other program saves a row the window's list does not know.
  ASSERT_EQ(WaitChild(Spawn([&] {
              JournalProgram cli(dir.Path());
              cli.Start();
              return cli.Save("Cli").Complete() ? 0 : 1;
            })),
            0);
  window.journal.list.Select(0);
  const RowChange deleted = DeleteResult(window.journal, window.sink);
  EXPECT_TRUE(deleted.listChanged);
  ASSERT_EQ(window.sink.Shown().size(), 2u);  // the text journal and the workbook
  // The first file not rewritten is what the delete returns, as it was shown.
  EXPECT_EQ(deleted.failure.kind, Failure::Kind::kFile);
  EXPECT_EQ("Error|" + deleted.failure.text, window.sink.Shown()[0]);
  EXPECT_NE(window.sink.Shown()[1].find("was not rewritten: it holds results the list does not"),
            std::string::npos);
  EXPECT_EQ(SheetRows().size(), 3u);
  EXPECT_EQ(TextRecords(), 3u);

  // Loaded again, it deletes.
  JournalProgram again(dir.Path());
  again.Start();
  ASSERT_EQ(again.journal.list.size(), 3u);
  again.journal.list.Select(0);
  EXPECT_TRUE(DeleteResult(again.journal, again.sink).listChanged);
  EXPECT_EQ(again.sink.Shown(), std::vector<std::string>{});
  EXPECT_EQ(SheetRows().size(), 2u);
}

TEST_F(JournalSafety, ProgramHoldingTheFolderTooLongMeansNothingIsRecorded) {
  JournalProgram program(dir.Path());
  program.Start();
  program.journal.lockWait = std::chrono::milliseconds(100);
  JournalLock other;  // a second descriptor excludes this one as another process would
  ASSERT_FALSE(other.Acquire(dir.Path(), std::chrono::milliseconds(0)).failed());
  const SaveOutcome outcome = program.Save("Lab");
  EXPECT_FALSE(outcome.inList);
  EXPECT_TRUE(program.journal.list.empty());
  EXPECT_EQ(outcome.report, "The result was not recorded: the journal files in <" + dir.Path() +
                                "> are in use by another program.");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
  other.Release();
  EXPECT_TRUE(program.Save("Lab").Complete());
}

TEST_F(JournalSafety, LockWaitsForTheOtherProcessAndNoLonger) {
  // A child holds the folder for a moment; the save waits for it and goes on.
  const pid_t holder = HoldFolderAWhile();
  ASSERT_GT(holder, 0);
  JournalProgram program(dir.Path());
  program.journal.lockWait = std::chrono::seconds(20);
  EXPECT_TRUE(program.Save("Lab").Complete());
  EXPECT_EQ(WaitChild(holder), 0);
}

// Another program's save of a large day takes a while: the wait for the folder grows with the
// day's workbook, so a save does not give up while that save may still be running.
TEST_F(JournalSafety, TheWaitForTheFolderGrowsWithTheDaysWorkbook) {
  using std::chrono::milliseconds;
  JournalProgram program(dir.Path());
  program.journal.lockWait = milliseconds(3000);
  program.journal.lockWaitPerMiB = milliseconds(500);
  EXPECT_EQ(LockWaitOf(program.journal), milliseconds(3000)) << "no workbook yet";
  const struct {
    uintmax_t bytes;
    milliseconds wait;
  } cases[] = {{1u << 20, milliseconds(3500)},
               {21u << 20, milliseconds(13500)},
               {uintmax_t{4} << 30, kJournalLockWaitLimit}};
  for (const auto& c : cases) {
    WriteBytes(dir.File(kWorkbook), "");
    fs::resize_file(dir.File(kWorkbook), c.bytes);  // sparse: only its size counts
    EXPECT_EQ(LockWaitOf(program.journal), c.wait) << c.bytes;
  }
  // A longer wait of the journal's own stays what it is.
  program.journal.lockWait = std::chrono::minutes(2);
  EXPECT_EQ(LockWaitOf(program.journal), std::chrono::minutes(2));
  // A link in the workbook's place counts for nothing.
  fs::remove(dir.File(kWorkbook));
  fs::create_symlink(dir.File("elsewhere.xls"), dir.File(kWorkbook));
  WriteBytes(dir.File("elsewhere.xls"), std::string(1u << 20, 'x'));
  program.journal.lockWait = milliseconds(3000);
  EXPECT_EQ(LockWaitOf(program.journal), milliseconds(3000));
}

TEST_F(JournalSafety, ASaveWaitsWhileTheOtherProgramsSaveOfTheDayMayLast) {
  WriteWorkbook({"Lab 1", "Lab 2"});
  const pid_t holder = HoldFolderAWhile();
  ASSERT_GT(holder, 0);
  JournalProgram program(dir.Path());
  program.Start();
  // No wait of its own: only the day's workbook makes it wait (here up to the limit).
  program.journal.lockWait = std::chrono::milliseconds(0);
  program.journal.lockWaitPerMiB = std::chrono::hours(24);
  const SaveOutcome outcome = program.Save("Lab 3");
  EXPECT_TRUE(outcome.Complete()) << outcome.report;
  EXPECT_EQ(SheetRows().size(), 3u);
  EXPECT_EQ(WaitChild(holder), 0);
}

TEST_F(JournalSafety, SecondWindowOnTheFolderIsTold) {
  WindowFolderLock first;
  const Failure taken = first.TryAcquire(dir.Path());
  ASSERT_FALSE(taken.failed()) << taken.text;
  // Another process asks, as a second window would.
  const pid_t second = Spawn([&] {
    WindowFolderLock lock;
    const Failure busy = lock.TryAcquire(dir.Path());
    if (busy.kind != Failure::Kind::kBusy) return 1;
    return busy.text == "the folder <" + dir.Path() + "> is open in another window" ? 0 : 2;
  });
  EXPECT_EQ(WaitChild(second), 0);
  // The window's own journal operations are not held up by it.
  JournalProgram program(dir.Path());
  EXPECT_TRUE(program.Save("Lab").Complete());
  first.Release();
  const pid_t later = Spawn([&] {
    WindowFolderLock lock;
    return lock.TryAcquire(dir.Path()).failed() ? 1 : 0;
  });
  EXPECT_EQ(WaitChild(later), 0);
}

TEST_F(JournalSafety, ReadOnlyJournalWritesNothing) {
  WriteWorkbook({"Morning 1"});
  const std::string workbook = File(kWorkbook);
  JournalProgram second(dir.Path());
  second.journal.readOnly = "the folder <" + dir.Path() + "> is open in another window";
  second.Start();
  ASSERT_EQ(second.journal.list.size(), 1u);  // read, without the backup copy
  EXPECT_TRUE(File(kWorkbook) == workbook);
  const SaveOutcome outcome = second.Save("Lab");
  EXPECT_FALSE(outcome.inList);
  EXPECT_EQ(outcome.report, "The result was not recorded: the folder <" + dir.Path() +
                                "> is open in another window.");
  second.journal.list.Select(0);
  const RowChange refused = DeleteResult(second.journal, second.sink);
  EXPECT_FALSE(refused.listChanged);
  EXPECT_EQ(refused.failure.kind, Failure::Kind::kBusy);
  EXPECT_EQ(second.journal.list.size(), 1u);
  EXPECT_TRUE(RewriteWorkbook(second.journal, second.sink).failed());
  EXPECT_TRUE(RewriteTextFile(second.journal, second.sink).failed());
  EXPECT_EQ(second.sink.Shown().size(), 4u);
  EXPECT_EQ(second.sink.Shown()[1], "Error|The result is not deleted: the folder <" + dir.Path() +
                                        "> is open in another window.");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{kWorkbook});
  EXPECT_TRUE(File(kWorkbook) == workbook);
}

TEST_F(JournalSafety, PlantedLinksAreNotFollowed) {
  const test::TempDir elsewhere;
  const std::string victim = elsewhere.File("victim");
  WriteBytes(victim, "precious\n");
  fs::create_symlink(victim, dir.File(kPlaceListFile));
  JournalProgram program(dir.Path());
  program.Start();
  // The place is not listed, the result recorded all the same.
  EXPECT_TRUE(program.Save("Lab").Complete());
  EXPECT_EQ(ReadBytes(victim), "precious\n");
  EXPECT_TRUE(program.journal.place.entries == std::vector<std::string>{"precious"});

  fs::create_symlink(victim, dir.File("Octane 04-02-24.txt"));
  program.clock.now = test::At(2024, 2, 4, 9, 0);
  const SaveOutcome outcome = program.Save("Lab");
  EXPECT_FALSE(outcome.inList);
  EXPECT_EQ(outcome.report,
            "The result was not recorded: the journal <Octane 04-02-24.txt> cannot be opened "
            "(Too many levels of symbolic links).");
  EXPECT_EQ(ReadBytes(victim), "precious\n");
}

TEST_F(JournalSafety, FullDiskLeavesNoHalfLine) {
  JournalProgram program(dir.Path());
  program.Start();
  ASSERT_TRUE(program.Save("First").Complete());
  const std::string places = File(kPlaceListFile);
  const std::string text = File(kText);
  {
    FileSizeLimit full(text.size() + 20);  // a record is longer than that
    ASSERT_TRUE(full.Active());
    const SaveOutcome outcome = program.Save("NewPlace");
    EXPECT_FALSE(outcome.inTextFile);
    EXPECT_NE(outcome.report.find("(File too large)"), std::string::npos) << outcome.report;
    const Failure appended = AppendListLine(dir.File(kPlaceListFile), std::string(400, 'x'));
    EXPECT_EQ(appended.kind, Failure::Kind::kFile);
    EXPECT_EQ(appended.text, "File too large");
  }
  EXPECT_EQ(File(kText), text);
  // The place list took its line (short) but no piece of the long one.
  EXPECT_EQ(File(kPlaceListFile), places + "NewPlace\n");
}

TEST_F(JournalSafety, RewriteKeepsTheOtherSheets) {
  {
    CSpreadSheet notes(dir.File(kWorkbook), "Notes", false);
    notes.BeginBatch();
    ASSERT_TRUE(notes.StoreHeaders({"Note"}, false));
    ASSERT_TRUE(notes.StoreRow({"calibrated at 9"}, 0));
    ASSERT_TRUE(notes.WriteSheet());
  }
  JournalProgram program(dir.Path());
  program.Start();
  ASSERT_TRUE(program.Save("Lab 1").Complete());
  ASSERT_TRUE(program.Save("Lab 2").Complete());
  program.journal.list.Add(CetaneRow("Stored"), false);
  EXPECT_FALSE(RewriteWorkbook(program.journal, program.sink).failed());
  EXPECT_EQ(test::XlrdMismatch(dir.File(kWorkbook),
                               {{"Notes", {{"Note"}, {"calibrated at 9"}}},
                                {kResultsSheet,
                                 {Header(), Cells(CetaneRow("Lab 1")), Cells(CetaneRow("Lab 2")),
                                  Cells(CetaneRow("Stored"))}},
                                {kBackup, {Header(), Cells(CetaneRow("Lab 1"))}}}),
            "");
  EXPECT_FALSE(program.journal.list.HasRowsOutsideWorkbook());
}

TEST_F(JournalSafety, TemporaryFilesOfDeadWritersGoAtTheNextStart) {
  const pid_t dead = Spawn([] { return 0; });
  ASSERT_EQ(WaitChild(dead), 0);
  const std::string stale = TemporaryNameFor(kWorkbook, dead, 3);
  const std::string live = TemporaryNameFor(kWorkbook, getppid(), 1);
  WriteBytes(dir.File(stale), "half a workbook");
  WriteBytes(dir.File(live), "being written");
  WriteBytes(dir.File(".notes.tmp"), "the operator's");
  JournalProgram program(dir.Path());  // starting the journal clears them
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{live, ".notes.tmp"}));
}

TEST_F(JournalSafety, ListFilesAreReadUpToALimitAndSaySo) {
  std::string big;
  for (size_t i = 0; i < kMaxListEntries + 5; ++i) big += "P" + std::to_string(i) + "\n";
  WriteBytes(dir.File(kPlaceListFile), big);
  ASSERT_EQ(mkfifo(dir.File(kProductListFile).c_str(), 0644), 0);  // would block a reader
  JournalProgram program(dir.Path());
  const std::vector<Failure> notes = LoadListFiles(program.journal);
  EXPECT_EQ(program.journal.place.entries.size(), kMaxListEntries);
  EXPECT_EQ(program.journal.place.entries.back(), "P" + std::to_string(kMaxListEntries - 1));
  EXPECT_TRUE(program.journal.product.entries.empty());
  std::vector<std::string> texts;
  for (const Failure& note : notes) texts.push_back(note.text);
  EXPECT_EQ(texts,
            (std::vector<std::string>{
                "Only the first 10000 entries of <" + dir.File(kPlaceListFile) +
                    "> are used: a list file is read up to 10000 entries and 1024 KiB.",
                "<" + dir.File(kProductListFile) + "> is not a plain file and is not read."}));

  // A file far beyond the byte limit: no piece of a line at the cut.
  WriteBytes(dir.File(kPlaceListFile), std::string(3 * kMaxListFileBytes, 'x') + "\n");
  const ListFile cut = ReadListFile(dir.File(kPlaceListFile));
  EXPECT_TRUE(cut.entries.empty());
  EXPECT_TRUE(cut.failure.failed());
}

}  // namespace
}  // namespace vantrel
