// Backup and restore against the simulated instrument.
#include "transfer/table_transfer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "base/atomic_file.h"
#include "tables/catalogue.h"
#include "transfer_fixture.h"

namespace vantrel::test {
namespace {

using Kind = TransferFailure::Kind;
namespace fs = std::filesystem;

// Runs uploads, downloads, plain backups and restores, and the undo of a download against a
// simulated instrument. The checks compare the simulator's own tables, the files left in the
// test's folder, the requests the simulator logged and what the view was told. A typical restore
// test makes a good backup, changes rows in the simulator, clears the request log and then
// restores, so the order of these steps matters. Failures are set off by silence, by refused rows,
// by damaged files or by something in the way in the folder.
std::string RowOf(int count, int values = 4) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X%02X", count, values);
  return text;
}

// The rows of tables 0-27 that a backup file calls for.
std::vector<std::vector<std::string>> TablesOf(const std::string& path) {
  BackupPlan plan;
  EXPECT_TRUE(Succeeded(LoadBackupPlan(path, plan)));
  std::vector<std::vector<std::string>> tables(kBackupTableCount);
  // The directory entries carry table number 0, so they fill tables[0] and the result has the same
  // shape as the simulator's version below.
  for (const auto* part : {&plan.directory, &plan.rows})
    for (const BackupRow& r : *part) tables[static_cast<size_t>(r.table)].push_back(r.text);
  return tables;
}

// Gives the simulator's tables in the shape TablesOf(path) gives a file's, so the two can be
// compared directly.
std::vector<std::vector<std::string>> TablesOf(const sim::SimulatedInstrument& s) {
  std::vector<std::vector<std::string>> tables;
  for (int t = 0; t < kBackupTableCount; ++t) {
    std::vector<std::string> rows = s.TableRows(t);
    if (t == 0) rows.resize(kBackupTableCount);  // the directory travels as 28 rows
    tables.push_back(rows);
  }
  return tables;
}

std::string ToLineFeeds(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

TEST_F(TransferTest, UploadWritesTheInstrumentsTablesToTheByte) {
  const std::string file = Path("backup_tbl.hex");
  ASSERT_TRUE(Succeeded(UploadTables(instrument, view, file)));
  EXPECT_TRUE(SameLines(ReadBytes(file), DumpOf(sim)));
  // The two states and the two cursor changes belong together: the wait cursor goes on once and
  // must go off again at the end.
  EXPECT_EQ(view.states, (std::vector<std::string>{"Reading...", "OK"}));
  EXPECT_EQ(view.cursor, (std::vector<bool>{true, false}));
  EXPECT_TRUE(view.questions.empty());
  EXPECT_TRUE(messages.Shown().empty());
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}),
            2);  // the backup and the dump, no leftovers

  // One request per row: the program question, 28 directory rows, then the rows.
  const auto requests = Requests();
  // An assertion that ends the test, because the lines below index up to 29.
  ASSERT_GE(requests.size(), 29u);
  EXPECT_EQ(requests[0], ":020000");
  EXPECT_EQ(requests[1], ":03030000");
  // Request 0 is the program question, so request n + 1 asks for directory row n: request 28 is
  // for row 27, 1B in hex. Request 29 then starts with table 1, row 0.
  EXPECT_EQ(requests[28], ":0303001B");
  EXPECT_EQ(requests[29], ":03030100");
}

TEST_F(TransferTest, ProgressCountsRowsFromTheDirectoryAndEndsEmpty) {
  ASSERT_TRUE(Succeeded(BackupTables(instrument, Path("b.hex"), view)));
  int total = 0;
  const auto tables = TablesOf(sim);
  // Directory row 0 counts the directory itself, so the total includes those rows too.
  for (const auto& row : tables[0]) total += RowCountOf(row);
  const int directoryRows = RowCountOf(tables[0][0]);
  // One report for each row after the directory, plus a last one that clears the display. While
  // the directory is being read the total is unknown and nothing is reported.
  ASSERT_EQ(view.progress.size(), static_cast<size_t>(total - directoryRows + 1));
  // The first report already counts the directory: with 30 directory rows it would be 31. The
  // bound is written with k + 1 so that the closing entry is left out and an unsigned size never
  // goes below zero.
  for (size_t k = 0; k + 1 < view.progress.size(); ++k)
    EXPECT_EQ(view.progress[k], std::make_pair(directoryRows + 1 + static_cast<int>(k), total));
  EXPECT_EQ(view.progress.back(), std::make_pair(0, total));
}

TEST_F(TransferTest, RoundTripRestoresWhatWasBackedUp) {
  const std::string file = Path("backup_tbl.hex");
  ASSERT_TRUE(Succeeded(UploadTables(instrument, view, file)));
  // Taken from the file and not from the simulator, so the restore is measured against what was
  // really saved.
  const auto saved = TablesOf(file);
  ASSERT_TRUE(sim.SetTableRow(3, 2, "00112233445566778899AABB"));
  ASSERT_TRUE(sim.SetTableRow(0, 7, RowOf(3)));  // table 7 shrinks to 3 rows
  ASSERT_TRUE(sim.SetTableRow(21, 0, "00"));
  // Makes sure the changes took effect; otherwise a restore that did nothing would pass as well.
  ASSERT_NE(TablesOf(sim), saved);

  // A second view, so that the states and questions of the upload do not mix with those of the
  // download.
  RecordingView restoreView;
  ASSERT_TRUE(Succeeded(DownloadTables(instrument, restoreView, file)));
  EXPECT_EQ(TablesOf(sim), saved);
  EXPECT_EQ(restoreView.questions, (std::vector<std::string>{"Attention!|New tables \n" + file +
                                                             "\n will write into device"}));
  EXPECT_EQ(restoreView.states, (std::vector<std::string>{"Writing...", "OK"}));
  EXPECT_EQ(restoreView.cursor, (std::vector<bool>{true, false}));
  EXPECT_EQ(restoreView.progress.back().first, 0);
}

// Files the program did not write itself restore like those it did.
TEST_F(TransferTest, LineFeedsOnlyAndNoClosingLineRestoreAlike) {
  const std::string file = Path("crlf.hex");
  ASSERT_TRUE(Succeeded(BackupTables(instrument, file, view)));
  std::string noClosing = ReadBytes(file);
  // Cuts the closing line off and keeps the line end of the last row, without which the file would
  // be refused as cut short.
  noClosing.resize(noClosing.rfind("FINISH"));
  WriteBytes(dir / "lf.hex", ToLineFeeds(ReadBytes(file)));
  WriteBytes(dir / "open.hex", noClosing);

  std::vector<std::string> reference;
  for (const char* name : {"crlf.hex", "lf.hex", "open.hex"}) {
    sim.ClearLog();
    ASSERT_TRUE(Succeeded(RestoreTables(instrument, Path(name), view))) << name;
    // The first file sets the reference; the other two must lead to exactly the same requests in
    // the same order.
    if (reference.empty())
      reference = Requests();
    else
      EXPECT_EQ(Requests(), reference) << name;
  }
  // Each request was a row write: RestoreTables() sends no program question and reads nothing,
  // unlike DownloadTables().
  EXPECT_EQ(reference.size(), static_cast<size_t>(RowWrites()));
}

TEST_F(TransferTest, EmptyTableIsAHeaderFollowedByTheNextHeader) {
  // "0003" in directory row 5 gives table 5 no rows.
  ASSERT_TRUE(sim.SetTableRow(0, 5, RowOf(0, 3)));
  const std::string file = Path("b.hex");
  ASSERT_TRUE(Succeeded(BackupTables(instrument, file, view)));
  EXPECT_NE(ReadBytes(file).find("\r\nTable5\r\nTable6\r\n"), std::string::npos);

  ASSERT_TRUE(sim.SetTableRow(0, 5, RowOf(2, 3)));  // the instrument has rows there again
  ASSERT_TRUE(Succeeded(RestoreTables(instrument, file, view)));
  // The rows that came back with the count of 2 must be gone again: the restored directory row
  // sets the count to 0.
  EXPECT_TRUE(sim.TableRows(5).empty());
  EXPECT_EQ(TablesOf(sim), TablesOf(file));
}

TEST_F(TransferTest, CountsOf0x80OrMoreAreUnsigned) {
  // Fills table 14 up to 200 rows, each starting with its own number, so a lost or swapped row
  // would show.
  for (int r = static_cast<int>(sim.TableRows(14).size()); r < 0xC8; ++r)
    ASSERT_TRUE(sim.SetTableRow(14, r, RowOf(r, 0) + "ABCDEF01"));
  const std::string file = Path("b.hex");
  ASSERT_TRUE(Succeeded(BackupTables(instrument, file, view)));
  EXPECT_EQ(TablesOf(file)[14].size(), 0xC8u);

  // Down to one row before the restore, so the other 199 have to come from the file.
  ASSERT_TRUE(sim.SetTableRow(0, 14, RowOf(1, 2)));
  sim.ClearLog();
  ASSERT_TRUE(Succeeded(RestoreTables(instrument, file, view)));
  EXPECT_EQ(sim.TableRows(14), TablesOf(file)[14]);
  EXPECT_EQ(sim.TableRows(14).size(), 0xC8u);
}

// The file's row counts decide, not the instrument's.
TEST_F(TransferTest, TheFilesDirectoryWins) {
  const std::string file = Path("b.hex");
  ASSERT_TRUE(Succeeded(BackupTables(instrument, file, view)));
  const auto fromFile = TablesOf(file);
  // One table is made shorter than in the file and one is given another count, so following the
  // instrument's counts would go wrong in both.
  ASSERT_TRUE(sim.SetTableRow(0, 3, RowOf(2, 3)));   // fewer rows than the file has
  ASSERT_TRUE(sim.SetTableRow(0, 8, RowOf(40, 2)));  // more
  ASSERT_TRUE(Succeeded(RestoreTables(instrument, file, view)));
  EXPECT_EQ(sim.TableRows(0)[3], fromFile[0][3]);
  EXPECT_EQ(sim.TableRows(3), fromFile[3]);
  EXPECT_EQ(sim.TableRows(8), fromFile[8]);
}

TEST_F(TransferTest, BootLoaderIsLeftOnceBeforeTheTransferAndTheApplicationStays) {
  const std::string file = Path("b.hex");
  ASSERT_TRUE(Succeeded(BackupTables(instrument, file, view)));
  // All four pairs of starting program and direction, so neither an upload nor a download can miss
  // the switch.
  for (bool boot : {false, true}) {
    for (bool upload : {true, false}) {
      sim.SetBootLoader(boot);
      // Cleared after the mode is set, so that request 0 is the first one of the transfer itself.
      sim.ClearLog();
      RecordingView v;
      ASSERT_TRUE(Succeeded(upload ? UploadTables(instrument, v, Path("up.hex"))
                                   : DownloadTables(instrument, v, file)))
          << boot << upload;
      const auto requests = Requests();
      ASSERT_GE(requests.size(), 3u);
      EXPECT_EQ(requests[0], ":020000");
      // ":0102" is what takes the instrument out of the boot loader. It goes out once, right after
      // the program question, and not at all when the application is already running.
      EXPECT_EQ(std::count(requests.begin(), requests.end(), ":0102"), boot ? 1 : 0)
          << boot << upload;
      EXPECT_EQ(requests[1] == ":0102", boot);
      EXPECT_FALSE(sim.IsBootLoader());
    }
  }
}

TEST_F(TransferTest, SecondUploadReplacesTheFileWithoutAsking) {
  const std::string file = Path("backup_tbl.hex");
  ASSERT_TRUE(Succeeded(UploadTables(instrument, view, file)));
  const std::string first = ReadBytes(file);
  ASSERT_TRUE(sim.SetTableRow(2, 0, "0102030405060708090A0B0C"));
  ASSERT_TRUE(Succeeded(UploadTables(instrument, view, file)));
  EXPECT_NE(ReadBytes(file), first);
  EXPECT_TRUE(SameLines(ReadBytes(file), DumpOf(sim)));
  EXPECT_TRUE(view.questions.empty());
}

// A failed backup keeps the last good one; the state line says what failed.
TEST_F(TransferTest, UnansweredRowReadKeepsTheOldBackup) {
  const std::string file = Path("backup_tbl.hex");
  WriteBytes(file, "the previous backup\r\n");
  // Silent once table 1, row 3 has been answered (known by its frame, not by a count of requests:
  // a busy machine may have sent an earlier one twice).
  sim.SetRequestObserver([this](const sim::SimulatedInstrument::LoggedRequest& request) {
    // ":03030103" is the read of table 1, row 3. That row is still answered, so the first one
    // without an answer is row 4, as the failure says.
    if (request.frame.rfind(":03030103", 0) == 0) sim.SetSilent(true);
  });
  TransferFailure failure;
  failure = UploadTables(instrument, view, file);
  EXPECT_TRUE(failure.failed());
  // Taken off so that no later request can silence the instrument again.
  sim.SetRequestObserver(nullptr);
  EXPECT_EQ(failure.kind, Kind::kNoAnswer);
  EXPECT_EQ(failure.text, "no answer at table 1, row 4");
  EXPECT_EQ(view.states,
            (std::vector<std::string>{"Reading...", "Failed: no answer at table 1, row 4"}));
  EXPECT_EQ(view.cursor, (std::vector<bool>{true, false}));
  ASSERT_FALSE(view.progress.empty());
  // The progress is cleared after a failure too, not just after a success.
  EXPECT_EQ(view.progress.back().first, 0);
  EXPECT_EQ(ReadBytes(file), "the previous backup\r\n");
  // Only the old backup is in the folder: the unfinished new file was removed.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), {}), 1);
}

TEST_F(TransferTest, SilentInstrumentTransfersNothing) {
  sim.SetSilent(true);
  const std::string file = Path("backup_tbl.hex");
  WriteBytes(file, "kept\r\n");
  TransferFailure failure;
  failure = UploadTables(instrument, view, file);
  EXPECT_TRUE(failure.failed());
  EXPECT_EQ(view.states.back(), "Failed: no answer from device");
  // One question and three repeats, and no row request after them.
  EXPECT_EQ(Requests(), (std::vector<std::string>(4, ":020000")));  // the question, sent four times
  EXPECT_EQ(ReadBytes(file), "kept\r\n");
  // The transfer ended before the directory was read, so there was no progress to show or clear.
  EXPECT_TRUE(view.progress.empty());
}

// A boot loader that passes for the application refuses every row with bit 7 set in the code:
// nothing at all could be read, which is no backup.
TEST_F(TransferTest, InstrumentRefusingEveryRowGivesNoBackup) {
  // Made while the instrument still answers normally; the downloads below need a valid file.
  const std::string good = Path("good.hex");
  ASSERT_TRUE(Succeeded(BackupTables(instrument, good, view)));
  // With this text the boot loader is taken for the application, so it is not left and the row
  // requests go to it.
  sim.SetInfoString(sim::SimState::kBootLoader, 0, "A:looks like the application");
  sim.SetBootLoader(true);
  TransferFailure failure;
  failure = UploadTables(instrument, view, Path("b.hex"));
  EXPECT_TRUE(failure.failed());
  EXPECT_EQ(failure.kind, Kind::kRefused);
  // 0x83 is the request code 0x03 with bit 7 set. The first refused row is named because not a
  // single row could be read.
  EXPECT_EQ(failure.text, "the instrument refused table 0, row 0 (reply code 0x83)");
  EXPECT_FALSE(fs::exists(Path("b.hex")));

  // The tables cannot be read for the safety backup, so nothing is written.
  sim.ClearLog();
  failure = DownloadTables(instrument, view, good);
  EXPECT_TRUE(failure.failed());
  EXPECT_EQ(failure.text,
            "no safety backup: the instrument refused table 0, row 0 (reply code 0x83); nothing "
            "was written");
  EXPECT_EQ(RowWrites(), 0u);
  // Not even the folder is made when there is nothing to put into it.
  EXPECT_FALSE(fs::exists(dir / "backups"));

  // Without it every row is still sent, and every one is named as refused.
  RestoreOptions noSafety;
  // Without the safety backup nothing has to be read first, so the download gets as far as the row
  // writes.
  noSafety.safetyBackup = false;
  sim.ClearLog();
  failure = DownloadTables(instrument, view, good, noSafety);
  EXPECT_TRUE(failure.failed());
  BackupPlan plan;
  ASSERT_TRUE(Succeeded(LoadBackupPlan(good, plan)));
  const size_t rows = plan.directory.size() + plan.rows.size();
  // The count of writes equals the rows of the file: a refusal does not end the run, and a refused
  // row is not sent again.
  EXPECT_EQ(RowWrites(), rows);
  EXPECT_EQ(failure.kind, Kind::kRefused);
  EXPECT_EQ(failure.refusedRows.size(), rows);
  EXPECT_TRUE(failure.text.starts_with("the instrument refused " + std::to_string(rows) + " of " +
                                       std::to_string(rows) +
                                       " rows: table 0, row 0; table 0, row 1;"))
      << failure.text;
}

// A recording view that also keeps what a restore's question was shown.
class ComparingView : public RecordingView {
 public:
  bool ConfirmRestore(const std::string& title, const std::string& question,
                      const TableDifferences& changes) override {
    // Keeps the differences and the number of row writes at the moment of the question, then lets
    // the recording view give its usual answer, so answer = false works here as well.
    shown.push_back(changes);
    // An empty std::function would throw when called, so a test that does not set it gets 0.
    writesWhenAsked.push_back(writesSoFar ? writesSoFar() : 0);
    return Confirm(title, question);
  }
  std::vector<TableDifferences> shown;
  std::vector<size_t> writesWhenAsked;
  std::function<size_t()> writesSoFar;
};

// Rows become "table/row before after" and counts "R(table) before after". A "-" stands for a row
// that one side lacks, which keeps it apart from an empty row.
std::vector<std::string> Describe(const TableDifferences& d) {
  std::vector<std::string> out;
  for (const RowDifference& r : d.rows)
    out.push_back(std::to_string(r.table) + "/" + std::to_string(r.row) + " " +
                  r.before.value_or("-") + " " + r.after.value_or("-"));
  for (const RowCountDifference& c : d.counts)
    out.push_back("R(" + std::to_string(c.table) + ") " + std::to_string(c.before) + " " +
                  std::to_string(c.after));
  return out;
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> out;
  // With an error code a missing folder gives an empty list instead of an exception. The list is
  // sorted because a directory has no fixed order.
  std::error_code e;
  for (const auto& entry : fs::directory_iterator(folder, e)) out.push_back(entry.path());
  std::sort(out.begin(), out.end());
  return out;
}

// The instrument refuses some rows: the restore still sends every row of the file, writes
// all the others and names the refused ones at the end.
TEST_F(TransferTest, RefusedRowsDoNotStopTheRestore) {
  const std::string file = Path("b.hex");
  ASSERT_TRUE(Succeeded(BackupTables(instrument, file, view)));
  const auto saved = TablesOf(file);
  ASSERT_TRUE(sim.SetTableRow(4, 1, "0102030405060708090A0B0C"));   // before the refused rows
  ASSERT_TRUE(sim.SetTableRow(27, 0, "0102030405060708090A0B0C"));  // after them
  // Taken before row 0 of table 8 is changed. As writes to that table are refused, the change has
  // to survive the restore.
  const auto before8 = sim.TableRows(8);
  ASSERT_TRUE(sim.SetTableRow(8, 0, "0000000000000001"));
  // Row -1 stands for the whole table: every row of table 8 is refused, but only row 2 of table 3.
  sim.SetRefusedWrites({{3, 2}, {8, -1}});
  sim.ClearLog();

  RestoreOptions noSafety;
  noSafety.safetyBackup = false;
  RecordingView v;
  TransferFailure failure;
  failure = DownloadTables(instrument, v, file, noSafety);
  EXPECT_TRUE(failure.failed());
  BackupPlan plan;
  ASSERT_TRUE(Succeeded(LoadBackupPlan(file, plan)));
  // Refused rows count as well, so this shows that all the rows of the file were sent.
  EXPECT_EQ(RowWrites(), plan.directory.size() + plan.rows.size());
  std::vector<std::pair<int, int>> refused{{3, 2}};
  for (int r = 0; r < static_cast<int>(saved[8].size()); ++r) refused.push_back({8, r});
  EXPECT_EQ(failure.refusedRows, refused);
  EXPECT_EQ(failure.kind, Kind::kRefused);
  // The 16 are row 2 of table 3 and the 15 rows of table 8. The text names the first eight and
  // sums up the other eight, while refusedRows keeps them all.
  const std::string says = "the instrument refused 16 of " +
                           std::to_string(plan.directory.size() + plan.rows.size()) +
                           " rows: table 3, row 2; table 8, row 0; table 8, row 1; table 8, row "
                           "2; table 8, row 3; table 8, row 4; table 8, row 5; table 8, row 6; "
                           "and 8 more";
  EXPECT_EQ(failure.text, says);
  EXPECT_EQ(v.states, (std::vector<std::string>{"Writing...", "Failed: " + says}));
  EXPECT_EQ(v.progress.back().first, 0);
  // Tables 4 and 27 lie before and after the refused rows of table 8; both being restored shows
  // that the run went on.
  EXPECT_EQ(sim.TableRows(4), saved[4]);
  EXPECT_EQ(sim.TableRows(27), saved[27]);
  EXPECT_EQ(sim.TableRows(8)[0], "0000000000000001");
  EXPECT_NE(before8, sim.TableRows(8));
}

// Rows a restore cannot send back are still the instrument's rows: the backup keeps them
// exactly and warns.
TEST_F(TransferTest, BackupKeepsEmptyAndLongRowsExactlyAndWarns) {
  // 120 characters are 60 bytes, one byte more than a row write can carry.
  const std::string long60(120, 'A');
  ASSERT_TRUE(sim.SetTableRow(3, 2, ""));
  ASSERT_TRUE(sim.SetTableRow(5, 0, long60));
  const std::string file = Path("backup_tbl.hex");
  TransferFailure failure;
  TransferOutcome outcome;
  ASSERT_TRUE(Succeeded(UploadTables(instrument, view, file, &outcome)));
  EXPECT_TRUE(SameLines(ReadBytes(file), DumpOf(sim)));
  EXPECT_NE(ReadBytes(file).find("\r\nTable3\r\n"), std::string::npos);
  BackupPlan plan;
  ASSERT_TRUE(Succeeded(LoadBackupPlan(file, plan)));
  // The empty row keeps its place, so row 2 is still row 2 and the rows after it do not move up.
  EXPECT_EQ(plan.TableRows(3)[2]->text, "");
  EXPECT_EQ(plan.TableRows(5)[0]->text, long60);

  const std::string warning =
      "the backup holds 2 rows a restore cannot write back: table 3, row 2 is empty; table 5, "
      "row 0 is longer than 118 characters";
  EXPECT_EQ(outcome.warning, warning);
  ASSERT_EQ(outcome.unsendable.size(), 2u);
  // A warning does not make the upload a failure: the state still starts with "OK".
  EXPECT_EQ(view.states, (std::vector<std::string>{"Reading...", "OK; warning: " + warning}));
  // A restore of it writes every other row, leaves the instrument's own rows where the file's
  // cannot be sent, and names them as a failure.
  const auto saved = TablesOf(file);
  // These two rows match the ones the file cannot give back, so they must stay. The next two
  // differ from good rows of the file and must be overwritten.
  ASSERT_TRUE(sim.SetTableRow(3, 2, "0A0B"));
  ASSERT_TRUE(sim.SetTableRow(5, 0, "0C0D"));
  ASSERT_TRUE(sim.SetTableRow(3, 1, "0E0F"));
  ASSERT_TRUE(sim.SetTableRow(27, 0, "0E0F"));
  sim.ClearLog();
  RecordingView v;
  failure = DownloadTables(instrument, v, file);
  EXPECT_TRUE(failure.failed());
  const size_t rows = plan.directory.size() + plan.rows.size();
  // The two rows are left out before sending; the instrument never sees them. That is why the kind
  // is kBadRow and not kRefused.
  EXPECT_EQ(RowWrites(), rows - 2);
  EXPECT_EQ(failure.kind, Kind::kBadRow);
  const std::string says = "2 of " + std::to_string(rows) +
                           " rows not sent (no row write can carry them): table 3, row 2 is "
                           "empty; table 5, row 0 is longer than 118 characters";
  EXPECT_EQ(failure.text, says);
  EXPECT_EQ(v.states.back(), "Failed: " + says);
  // The file's tables, apart from the two rows that could not be sent, where the instrument keeps
  // its own.
  auto expected = saved;
  expected[3][2] = "0A0B";
  expected[5][0] = "0C0D";
  EXPECT_EQ(TablesOf(sim), expected);
}

// A restore of a changed file: the tables as they were go into the safety backup before the
// first row is written, and the question shows exactly the rows that change.
TEST_F(TransferTest, SafetyBackupFirstAndThePreviewListsTheChangedRows) {
  // The name of the safety backup is made from this time: 2026-12-18 19:30:05 becomes
  // 20261218-193005.
  clock.now = At(2026, 12, 18, 19, 30, 5);
  const std::string file = Path("b.hex");
  ASSERT_TRUE(Succeeded(BackupTables(instrument, file, view)));
  // The values the restore has to bring back, taken before they are changed; they are the "after"
  // side of the preview.
  const std::string table3row2 = sim.TableRows(3)[2];
  const std::string dir7 = sim.TableRows(0)[7];
  ASSERT_TRUE(sim.SetTableRow(3, 2, "00112233445566778899AABB"));
  ASSERT_TRUE(sim.SetTableRow(0, 7, RowOf(3)));  // table 7 shrinks to 3 rows
  ASSERT_TRUE(sim.SetTableRow(21, 0, "00"));
  const std::string before = DumpOf(sim);
  const auto saved = TablesOf(file);

  const fs::path safety = dir / "backups" / "before-restore-20261218-193005.hex";
  // Atomic, because the observer may be called on another thread than the test's.
  std::atomic<bool> safetyAtFirstWrite{false}, seenWrite{false};
  sim.SetRequestObserver([&](const sim::SimulatedInstrument::LoggedRequest& r) {
    // A row read and a row write share the code 03 at position 3; only a write is longer than 11
    // characters, as it carries the row. The exchange comes last, so that only a write can set the
    // flag and only the first one is judged.
    if (r.frame.size() > 11 && r.frame.compare(3, 2, "03") == 0 && !seenWrite.exchange(true))
      safetyAtFirstWrite = fs::exists(safety);
  });
  ComparingView v;
  v.writesSoFar = [this] { return RowWrites(); };
  RestoreOptions options;
  // The question comes after the instrument's tables have been read and compared, so the view is
  // given the list of changes.
  options.ask = RestoreOptions::Ask::kAfterComparing;
  TransferOutcome outcome;
  ASSERT_TRUE(Succeeded(DownloadTables(instrument, v, file, options, &outcome)));
  // The observer refers to local variables of this test, so it is removed while they still exist.
  sim.SetRequestObserver(nullptr);

  EXPECT_TRUE(safetyAtFirstWrite);
  EXPECT_EQ(outcome.safetyBackup, "backups/before-restore-20261218-193005.hex");
  EXPECT_TRUE(SameLines(ReadBytes(safety), before));
  EXPECT_EQ(TablesOf(sim), saved);

  std::vector<std::string> expected{"0/7 0304 " + dir7,
                                    "3/2 00112233445566778899AABB " + table3row2};
  // Table 7 has 3 rows now and 48 in the file, so rows 3-47 are missing on the instrument's side.
  for (int r = 3; r < 48; ++r) expected.push_back("7/" + std::to_string(r) + " - " + saved[7][r]);
  expected.push_back("21/0 00 01");
  expected.push_back("R(7) 3 48");
  ASSERT_EQ(v.shown.size(), 1u);
  EXPECT_EQ(Describe(v.shown[0]), expected);
  EXPECT_EQ(Describe(outcome.changes), expected);
  // Asked once, with no row written at that time.
  EXPECT_EQ(v.writesWhenAsked, (std::vector<size_t>{0}));
  EXPECT_EQ(v.questions, (std::vector<std::string>{"Attention!|" + RestoreQuestion(file)}));
  // One directory row, one row of table 3, 45 of table 7 and one of table 21 make 48.
  EXPECT_EQ(DifferenceSummary(outcome.changes),
            "48 rows differ in 4 tables (0, 3, 7, 21); table 7: 3 -> 48 rows.");
  EXPECT_EQ(v.states, (std::vector<std::string>{"Writing...", "OK"}));
  // No wait cursor while the question is open.
  EXPECT_EQ(v.cursor, (std::vector<bool>{true, false, true, false}));
}

// A safety backup that could not be written back whole says so at once.
TEST_F(TransferTest, SafetyBackupWithRowsARestoreCannotSendWarns) {
  const std::string file = Path("b.hex");
  ASSERT_TRUE(Succeeded(BackupTables(instrument, file, view)));
  // Emptied after the backup was made: the file can be restored in full, and only the safety
  // backup holds a row that cannot be sent.
  ASSERT_TRUE(sim.SetTableRow(3, 2, ""));
  RecordingView v;
  TransferOutcome outcome;
  ASSERT_TRUE(Succeeded(DownloadTables(instrument, v, file, {}, &outcome)));
  const std::string warning =
      "the safety backup holds 1 row a restore cannot write back: table 3, row 2 is empty";
  EXPECT_EQ(outcome.warning, warning);
  EXPECT_EQ(v.states.back(), "OK; warning: " + warning);
  EXPECT_EQ(TablesOf(sim), TablesOf(file));
}

// A stop asked for while the tables are read: the old backup stays, and a download that was
// reading for its safety backup writes nothing.
TEST_F(TransferTest, StopWhileReadingKeepsTheOldFileAndWritesNothing) {
  class StoppingView : public RecordingView {
   public:
    // Reports start after the directory has been read, so the stop comes in the middle of the
    // table rows.
    bool StopRequested() override { return progress.size() >= 10; }
  };
  const std::string file = Path("backup_tbl.hex");
  ASSERT_TRUE(Succeeded(BackupTables(instrument, file, view)));
  const std::string before = ReadBytes(file);
  ASSERT_TRUE(sim.SetTableRow(3, 2, "00112233445566778899AABB"));
  StoppingView up;
  TransferFailure failure;
  failure = UploadTables(instrument, up, file);
  EXPECT_TRUE(failure.failed());
  EXPECT_EQ(failure.kind, Kind::kCancelled);
  EXPECT_EQ(ReadBytes(file), before);
  EXPECT_EQ(up.progress.back().first, 0);

  sim.ClearLog();
  StoppingView down;
  failure = DownloadTables(instrument, down, file);
  EXPECT_TRUE(failure.failed());
  EXPECT_EQ(failure.kind, Kind::kCancelled);
  EXPECT_EQ(RowWrites(), 0u);
  // A stop is reported as "Cancelled" and not as "Failed", with the assurance that the instrument
  // is unchanged.
  EXPECT_EQ(down.states.back(), "Cancelled: nothing was written");
  EXPECT_FALSE(fs::exists(dir / "backups"));
}

TEST_F(TransferTest, CancelAfterThePreviewWritesNothingAndKeepsNoSafetyBackup) {
  const std::string file = Path("b.hex");
  ASSERT_TRUE(Succeeded(BackupTables(instrument, file, view)));
  ASSERT_TRUE(sim.SetTableRow(3, 2, "00112233445566778899AABB"));
  sim.ClearLog();
  ComparingView v;
  // The operator says no after having seen the changes.
  v.answer = false;
  RestoreOptions options;
  options.ask = RestoreOptions::Ask::kAfterComparing;
  TransferFailure failure;
  failure = DownloadTables(instrument, v, file, options);
  EXPECT_TRUE(failure.failed());
  EXPECT_EQ(failure.kind, Kind::kCancelled);
  EXPECT_EQ(RowWrites(), 0u);
  // The tables had been read for the comparison, but a declined restore leaves neither a safety
  // backup nor its folder.
  EXPECT_FALSE(fs::exists(dir / "backups"));
  EXPECT_EQ(v.states.back(), "Cancelled: nothing was written");
}

TEST_F(TransferTest, FailingSafetyBackupWritesNothing) {
  const std::string file = Path("b.hex");
  ASSERT_TRUE(Succeeded(BackupTables(instrument, file, view)));
  ASSERT_TRUE(sim.SetTableRow(3, 2, "00112233445566778899AABB"));
  // A plain file named backups makes creating the folder fail for any user, which missing
  // permissions would not do for root.
  WriteBytes(dir / "backups", "a file where the folder should be\n");
  sim.ClearLog();
  RecordingView v;
  TransferFailure failure;
  failure = DownloadTables(instrument, v, file);
  EXPECT_TRUE(failure.failed());
  EXPECT_EQ(failure.kind, Kind::kSafety);
  const std::string says =
      "no safety backup: cannot make the folder backups: Not a directory; nothing was written";
  EXPECT_EQ(failure.text, says);
  EXPECT_EQ(v.states, (std::vector<std::string>{"Writing...", "Failed: " + says}));
  EXPECT_EQ(RowWrites(), 0u);
  // The changed row is still there: without a safety backup nothing may be overwritten.
  EXPECT_EQ(sim.TableRows(3)[2], "00112233445566778899AABB");
}

TEST_F(TransferTest, DryRunComparesAndSendsNoWriteFrame) {
  const std::string file = Path("b.hex");
  ASSERT_TRUE(Succeeded(BackupTables(instrument, file, view)));
  ASSERT_TRUE(sim.SetTableRow(21, 4, "00"));
  sim.ClearLog();
  RecordingView v;
  RestoreOptions options;
  options.dryRun = true;
  TransferOutcome outcome;
  ASSERT_TRUE(Succeeded(DownloadTables(instrument, v, file, options, &outcome)));
  EXPECT_EQ(RowWrites(), 0u);
  // More than the 28 directory rows were asked for, so the tables really were read to be compared.
  EXPECT_GT(Requests().size(), 28u);
  // Nothing is going to be written, so there is nothing to confirm and no safety backup to make.
  EXPECT_TRUE(v.questions.empty());
  EXPECT_FALSE(fs::exists(dir / "backups"));
  EXPECT_EQ(DifferenceLines(outcome.changes),
            (std::vector<std::string>{"table 21, row 4: 00 -> 01"}));
  EXPECT_EQ(sim.TableRows(21)[4], "00");
}

// The previous backup file goes into backups/, named by its own time, when it differs.
TEST_F(TransferTest, SecondUploadKeepsTheFirstInBackups) {
  const std::string file = Path("backup_tbl.hex");
  ASSERT_TRUE(Succeeded(UploadTables(instrument, view, file)));
  const std::string first = ReadBytes(file);
  std::tm made = At(2026, 3, 4, 5, 6, 7);
  // At() leaves this 0, which means "no summer time". With -1 mktime() finds out by itself, so the
  // hour in the file's name comes out as 05 in any time zone.
  made.tm_isdst = -1;
  // Access and modification time, both on the whole second.
  const timespec times[2] = {{mktime(&made), 0}, {mktime(&made), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  TransferOutcome outcome;
  ASSERT_TRUE(Succeeded(UploadTables(instrument, view, file, &outcome)));
  EXPECT_TRUE(outcome.earlierKept.empty());  // the same tables: nothing to keep
  EXPECT_FALSE(fs::exists(dir / "backups"));

  ASSERT_TRUE(sim.SetTableRow(2, 0, "0102030405060708090A0B0C"));
  // Set once more, because the upload before may have given the file a new time and the name below
  // depends on it.
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  ASSERT_TRUE(Succeeded(UploadTables(instrument, view, file, &outcome)));
  const fs::path kept = dir / "backups" / "backup_tbl-20260304-050607.hex";
  EXPECT_EQ(outcome.earlierKept, kept.string());
  EXPECT_EQ(FilesIn(dir / "backups"), (std::vector<fs::path>{kept}));
  // The kept file holds the earlier bytes, the one in the usual place the new tables.
  EXPECT_EQ(ReadBytes(kept), first);
  EXPECT_TRUE(SameLines(ReadBytes(file), DumpOf(sim)));
  EXPECT_TRUE(view.questions.empty());
}

// backups/ cannot take the earlier file: the operator still gets today's tables, and the
// earlier file is kept beside it under the name it would have had there.
TEST_F(TransferTest, EarlierBackupThatCannotGoIntoBackupsIsKeptBeside) {
  const std::string file = Path("backup_tbl.hex");
  WriteBytes(file, "an earlier backup\r\n");
  std::tm made = At(2026, 3, 4, 5, 6, 7);
  made.tm_isdst = -1;
  const timespec times[2] = {{mktime(&made), 0}, {mktime(&made), 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  // A plain file where the folder should be, so the earlier backup cannot be moved there.
  WriteBytes(dir / "backups", "not a folder");
  TransferFailure failure;
  TransferOutcome outcome;
  ASSERT_TRUE(Succeeded(UploadTables(instrument, view, file, &outcome)));
  EXPECT_TRUE(SameLines(ReadBytes(file), DumpOf(sim)));
  const std::string beside = Path("backup_tbl-20260304-050607.hex");
  EXPECT_EQ(ReadBytes(beside), "an earlier backup\r\n");
  // The outcome names the place where the file really is, so the operator can find it.
  EXPECT_EQ(outcome.earlierKept, beside);
  const std::string warning = "cannot keep the earlier backup: cannot make the folder " +
                              Path("backups") + ": Not a directory; it is kept as " + beside;
  EXPECT_EQ(outcome.warning, warning);
  EXPECT_EQ(view.states.back(), "OK; warning: " + warning);
  fs::remove(beside);
  // The dump was left by the comparison above. Without it and the kept copy, only the new backup
  // and the file named backups remain.
  fs::remove(dir / "dump.hex");
  EXPECT_EQ(FilesIn(dir).size(), 2u);  // no temporary file left

  // Kept nowhere (every name beside it taken), it is not replaced.
  WriteBytes(file, "an earlier backup\r\n");
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  WriteBytes(beside, "taken");
  // The plain name and the suffixes -2 to -999 are all taken, which leaves no name to keep the
  // file under.
  for (int n = 2; n < 1000; ++n)
    WriteBytes(Path(("backup_tbl-20260304-050607-" + std::to_string(n) + ".hex").c_str()), "");
  failure = UploadTables(instrument, view, file);
  EXPECT_TRUE(failure.failed());
  EXPECT_EQ(failure.text, "cannot keep the earlier backup: cannot make the folder " +
                              Path("backups") + ": Not a directory; nor beside it: no free name; " +
                              file + " is left as it is");
  EXPECT_EQ(ReadBytes(file), "an earlier backup\r\n");
  // 999 taken names, the backup file and the file named backups.
  EXPECT_EQ(FilesIn(dir).size(), 1001u);  // no temporary file left
  // FilesIn() returns a finished list, so removing files does not disturb the loop.
  for (const fs::path& f : FilesIn(dir))
    if (f.filename().string().starts_with("backup_tbl-")) fs::remove(f);

  // A backup file that is no regular file is never replaced.
  fs::remove(file);
  // A folder under the backup's own name: it must be refused, neither replaced nor moved aside.
  fs::create_directory(file);
  failure = UploadTables(instrument, view, file);
  EXPECT_TRUE(failure.failed());
  EXPECT_EQ(failure.text, file + " is not a regular file; it is left as it is");
  EXPECT_TRUE(fs::is_directory(file));
}

// Rows the instrument refuses to read do not cost the rest: the backup holds every other
// row, keeps the refused ones as empty lines and names them; a refused directory row leaves
// its table out. An unanswered read still ends it (UnansweredRowReadKeepsTheOldBackup).
TEST_F(TransferTest, RefusedRowReadsAreKeptEmptyAndNamed) {
  ASSERT_GE(sim.TableRows(0).size(), 10u);
  const auto instrumentTables = TablesOf(sim);
  // One single row, one directory row and all of table 5: the three ways in which a refusal shows
  // in the file.
  sim.SetRefusedReads({{3, 2}, {0, 9}, {5, -1}});
  const std::string file = Path("backup_tbl.hex");
  TransferOutcome outcome;
  ASSERT_TRUE(Succeeded(UploadTables(instrument, view, file, &outcome)));
  const size_t table5 = instrumentTables[5].size();
  ASSERT_GE(table5, 2u);
  // The count is table 5's rows plus the two single rows. Table 9's rows are not in it: without
  // its directory row they were never asked for.
  std::string warning = "the backup lacks " + std::to_string(table5 + 2) +
                        " rows the instrument refused to read (kept empty): table 0, row 9; "
                        "table 3, row 2";
  // Eight rows are named at most and two of them are already in the text, so table 5 gets up to
  // six; the others are summed up as "more".
  for (size_t r = 0; r < std::min<size_t>(table5, 6); ++r)
    warning += "; table 5, row " + std::to_string(r);
  if (table5 > 6) warning += "; and " + std::to_string(table5 - 6) + " more";
  EXPECT_EQ(outcome.warning, warning);
  EXPECT_EQ(view.states.back(), "OK; warning: " + warning);
  auto expected = instrumentTables;
  expected[0][9] = "";
  // No rows at all, unlike table 5, whose count is known and whose rows stay as empty lines.
  expected[9].clear();
  expected[3][2] = "";
  for (auto& r : expected[5]) r = "";
  EXPECT_EQ(TablesOf(file), expected);

  // The safety backup before a restore is the same: it holds what could be read, the
  // question names what it lacks, and the restore goes on once confirmed.
  clock.now = At(2026, 12, 18, 19, 30, 5);
  ComparingView v;
  RestoreOptions options;
  options.ask = RestoreOptions::Ask::kAfterComparing;
  const std::string good = Path("good.hex");
  // Refusals are lifted for this backup so that the file is complete. Only the safety backup made
  // later is to lack a row.
  sim.SetRefusedReads({});
  ASSERT_TRUE(Succeeded(BackupTables(instrument, good, view)));
  ASSERT_TRUE(sim.SetTableRow(4, 0, "0102"));
  sim.SetRefusedReads({{3, 2}});
  ASSERT_TRUE(Succeeded(DownloadTables(instrument, v, good, options, &outcome)));
  const std::string lacks =
      "the safety backup lacks 1 row the instrument refused to read (kept empty): table 3, row 2";
  // The warning goes into the question as a sentence of its own, hence the capital T and the full
  // stop.
  EXPECT_EQ(v.questions, (std::vector<std::string>{"Attention!|" + RestoreQuestion(good) + "\n\nT" +
                                                   lacks.substr(1) + "."}));
  EXPECT_EQ(outcome.warning, lacks);
  EXPECT_EQ(outcome.unreadable, (std::vector<std::pair<int, int>>{{3, 2}}));
  auto safety = instrumentTables;
  safety[4][0] = "0102";
  safety[3][2] = "";
  EXPECT_EQ(TablesOf(outcome.safetyBackup), safety);
  sim.SetRefusedReads({});
  // Row 2 of table 3 could not be read but can be written, so the restore covers it like the
  // others.
  EXPECT_EQ(TablesOf(sim), TablesOf(good));
}

// Temporary files a killed backup left behind go when the next one starts; a live
// writer's stay.
TEST_F(TransferTest, UploadRemovesStaleTemporaryFiles) {
  const long gone = 999999999;  // above any process id the kernel gives
  fs::create_directory(dir / "backups");
  const std::string stale = TemporaryNameFor(Path("backup_tbl.hex"), gone, 1);
  const std::string staleCopy =
      TemporaryNameFor((dir / "backups" / "backup_tbl-20260304-050607.hex").string(), gone, 2);
  // The parent process is certainly still running and is not the test itself, so its file has to
  // be taken for that of a live writer.
  const std::string live = TemporaryNameFor(Path("backup_tbl.hex"), getppid(), 3);
  for (const std::string& f : {stale, staleCopy, live}) WriteBytes(f, "part");
  ASSERT_TRUE(Succeeded(UploadTables(instrument, view, Path("backup_tbl.hex"))));
  EXPECT_FALSE(fs::exists(stale));
  // The clean-up covers the backups folder too, where an earlier copy may have been left half
  // written.
  EXPECT_FALSE(fs::exists(staleCopy));
  EXPECT_TRUE(fs::exists(live));
}

// Undo writes the safety backup of the last download back; it makes its own first, so a
// second undo brings the download back.
TEST_F(TransferTest, UndoBringsTheTablesBackByteForByte) {
  // The clock stands still, so both safety backups get the same time and the second has to take
  // another name.
  clock.now = At(2026, 12, 18, 19, 30, 5);
  const std::string file = Path("b.hex");
  ASSERT_TRUE(Succeeded(BackupTables(instrument, file, view)));
  const std::string downloaded = DumpOf(sim);
  ASSERT_TRUE(sim.SetTableRow(3, 2, "00112233445566778899AABB"));
  ASSERT_TRUE(sim.SetTableRow(0, 7, RowOf(3)));
  // Table 14 is given 70 rows and table 7 only 3, so the undo has to bring back row counts as well
  // as row contents.
  ASSERT_TRUE(sim.SetTableRow(0, 14, RowOf(70, 2)));
  const std::string original = DumpOf(sim);
  ASSERT_NE(original, downloaded);

  TransferFailure failure;
  // Tried before the first download, while there is no safety backup to go back to.
  failure = UndoLastDownload(instrument, view);
  EXPECT_TRUE(failure.failed());
  EXPECT_EQ(failure.text, "no backup made before a download in backups");

  ASSERT_TRUE(Succeeded(DownloadTables(instrument, view, file)));
  ASSERT_EQ(DumpOf(sim), downloaded);
  TransferOutcome outcome;
  RecordingView v;
  ASSERT_TRUE(Succeeded(UndoLastDownload(instrument, v, {}, &outcome)));
  EXPECT_EQ(DumpOf(sim), original);
  EXPECT_EQ(v.questions,
            (std::vector<std::string>{
                "Attention!|" + RestoreQuestion("backups/before-restore-20261218-193005.hex")}));
  // The "-2" keeps the second backup from replacing the first, made in the same second.
  EXPECT_EQ(outcome.safetyBackup, "backups/before-restore-20261218-193005-2.hex");
  // The numbered name has to count as the later one, or the next undo would write the same tables
  // again.
  EXPECT_EQ(LastSafetyBackup(), outcome.safetyBackup);

  // Uses the backup made by the first undo, which holds the tables as the download left them.
  ASSERT_TRUE(Succeeded(UndoLastDownload(instrument, view)));
  EXPECT_EQ(DumpOf(sim), downloaded);
}

// Real pauses, counted.
class CountedPauses : public Pauser {
 public:
  void Pause(std::chrono::milliseconds d) override {
    ++count;
    // Really waits, unlike the recording pauser, because this test depends on the instrument's
    // actual pace.
    std::this_thread::sleep_for(d);
  }
  std::atomic<int> count{0};
};

// A frame the instrument sends on its own answers no row request: the wait goes on for the
// row's own answer, so no request is repeated after a settling pause. At 38400 baud the
// instrument's frame comes just after a reply, in the wait for the next one.
TEST_F(TransferTest, FramesSentUnaskedDoNotEndUpInTheBackup) {
  for (int t = 1; t < kBackupTableCount; ++t) {
    // Leaves rows only in tables 3 and 21, which keeps the transfer short at the real line speed.
    if (t == 3 || t == 21) continue;
    ASSERT_TRUE(sim.SetTableRow(0, t, RowOf(0)));
  }
  const std::string file = Path("b.hex");
  CountedPauses pauses;
  Instrument patient(pauses, clock, messages);
  // Frees the port first, so that only one of the two instrument objects talks to the simulator.
  instrument.DropPort();
  ASSERT_TRUE(patient.OpenPort(sim.SlavePath()));
  sim.SetPacing(true);
  sim.SetUnasked(std::chrono::milliseconds(130));
  ASSERT_TRUE(Succeeded(BackupTables(patient, file, view)));
  sim.SetUnasked(std::chrono::milliseconds(0));
  // A repeated request would come with a settling pause, so a count of 0 shows that each row was
  // answered the first time.
  EXPECT_EQ(pauses.count, 0);
  EXPECT_TRUE(SameLines(ReadBytes(file), DumpOf(sim)));
}

// A damaged file writes nothing into the instrument and names its line.
TEST_F(TransferTest, DamagedFileWritesNothingAndNamesTheLine) {
  const std::string file = Path("b.hex");
  ASSERT_TRUE(Succeeded(BackupTables(instrument, file, view)));
  const std::string good = ReadBytes(file);
  const size_t table3 = good.find("\r\nTable3\r\n") + 10;  // row 0 of table 3
  const int line =
      static_cast<int>(std::count(good.begin(), good.begin() + static_cast<long>(table3), '\n')) +
      1;
  const size_t rowEnd = good.find("\r\n", table3);
  // Puts another text in place of the one row and leaves its line end and the rest of the file
  // alone.
  auto replaced = [&](const std::string& row) {
    return good.substr(0, table3) + row + good.substr(rowEnd);
  };
  const std::string row = good.substr(table3, rowEnd - table3);
  std::string lower = row;
  // Only the last character changes, so neither the length nor the row count can be what gets the
  // file refused.
  lower.back() = 'a';

  const struct {
    const char* name;
    std::string text;
    int line;
    std::string says;
  } cases[] = {
      {"missing row", good.substr(0, table3), line,
       "the file ends where row 0 of table 3 is expected"},
      {"cut inside the row", good.substr(0, table3 + 1), line,
       "the file ends inside row 0 of table 3"},
      {"lower case", replaced(lower), line, "row 0 of table 3 is not upper-case hexadecimal"},
      {"not hexadecimal", replaced("XY" + row.substr(2)), line,
       "row 0 of table 3 is not upper-case hexadecimal"},
      {"129 characters", replaced(std::string(129, '0')), line,
       "row 0 of table 3 is longer than 128 characters"},
  };
  for (const auto& c : cases) {
    WriteBytes(file, c.text);
    sim.ClearLog();
    RecordingView v;
    TransferFailure failure;
    failure = DownloadTables(instrument, v, file);
    EXPECT_TRUE(failure.failed()) << c.name;
    EXPECT_EQ(RowWrites(), 0u) << c.name;
    EXPECT_EQ(failure.kind, Kind::kBadLine) << c.name;
    EXPECT_EQ(failure.line, c.line) << c.name;
    const std::string says = "line " + std::to_string(c.line) + ": " + c.says;
    EXPECT_EQ(failure.text, says) << c.name;
    EXPECT_EQ(v.states, (std::vector<std::string>{"Writing...", "Failed: " + says})) << c.name;
    // The whole file is checked before any table is read, so there is no progress to show.
    EXPECT_TRUE(v.progress.empty()) << c.name;
  }
}

TEST_F(TransferTest, CancelledDownloadSendsNothing) {
  const std::string file = Path("b.hex");
  ASSERT_TRUE(Succeeded(BackupTables(instrument, file, view)));
  sim.ClearLog();
  RecordingView v;
  v.answer = false;
  TransferFailure failure;
  failure = DownloadTables(instrument, v, file);
  EXPECT_TRUE(failure.failed());
  EXPECT_EQ(failure.kind, Kind::kCancelled);
  // Here the question comes before everything else: after a no, not even the program question is
  // sent, and the state line and cursor stay untouched.
  EXPECT_TRUE(Requests().empty());
  EXPECT_TRUE(v.states.empty());
  EXPECT_TRUE(v.cursor.empty());
}

TEST_F(TransferTest, MissingFileFailsAfterTheQuestion) {
  TransferFailure failure;
  const std::string file = Path("none.hex");
  failure = DownloadTables(instrument, view, file);
  EXPECT_TRUE(failure.failed());
  EXPECT_EQ(failure.kind, Kind::kFile);
  // The file is opened only after the operator has agreed, so its absence is shown in the state
  // line.
  EXPECT_EQ(view.states.back(), "Failed: cannot open " + file + ": No such file or directory");
  EXPECT_EQ(RowWrites(), 0u);

  // The same for an upload into a folder that does not exist: the folder is not made.
  failure = UploadTables(instrument, view, Path("no/backup_tbl.hex"));
  EXPECT_TRUE(failure.failed());
  EXPECT_EQ(failure.text,
            "cannot create " + Path("no/backup_tbl.hex") + ": No such file or directory");
}

// While another operation holds the device, the transfers give way after 2000 ms.
TEST_F(TransferTest, BusyDeviceShowsNoAnswerAndSendsNothing) {
  std::promise<void> held, release;
  std::thread other([&] {
    // Taken on a second thread, so that the lock is busy for the thread that runs the upload.
    std::lock_guard lock(instrument.deviceLock());
    held.set_value();
    // The limit of 30 seconds lets the thread end even if it is never released.
    release.get_future().wait_for(std::chrono::seconds(30));
  });
  // Waits until the lock is really held; otherwise the upload could get it first.
  held.get_future().wait();
  TransferFailure failure;
  failure = UploadTables(instrument, view, Path("b.hex"));
  // Does not end the test on failure: returning here would destroy a thread that has not been
  // joined, which ends the whole process.
  EXPECT_TRUE(failure.failed());
  release.set_value();
  other.join();
  EXPECT_EQ(failure.kind, Kind::kLock);
  // Shown as a message of its own. The transfer never began, so the state line stays empty.
  EXPECT_EQ(messages.Shown(), (std::vector<std::string>{"Warning|No answer from device"}));
  EXPECT_TRUE(view.states.empty());
  EXPECT_TRUE(Requests().empty());
}

}  // namespace
}  // namespace vantrel::test
