// The history's own files against what a hostile or damaged folder holds: planted links, FIFOs,
// devices, folders, endless and damaged journals. Nothing blocks, nothing is followed, nothing
// of the operator's is lost, and the import goes on past what it cannot read.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "history/history_format.h"
#include "history/history_import.h"
#include "history/history_recorder.h"
#include "history/history_store.h"
#include "history_test_support.h"

namespace vantrel::history {
namespace {

using test::ReadBytes;
using test::WriteBytes;

// The journal record as the import used to match it; the tests compare the parser with it on
// short lines, where a regular expression is harmless.
const std::regex kRecord(
    R"(^(.*?)  (.*)  (\d\d\.\d\d\.\d\d_\d\d:\d\d)    (.+?)    (\S+) +(\S+)    (\S+)   $)");

std::string Fields(const std::optional<JournalRecordFields>& f) {
  if (!f) return "none";
  std::string out;
  for (std::string_view v :
       {f->place, f->product, f->time, f->modeName, f->par1, f->par2, f->temp1})
    out.append(v).append("|");
  return out;
}

std::string RegexFields(const std::string& line) {
  std::smatch m;
  if (!std::regex_match(line, m, kRecord)) return "none";
  std::string out;
  for (size_t i = 1; i <= 7; ++i) out += m[i].str() + "|";
  return out;
}

TEST(JournalLineParser, ReadsWhatTheJournalWritesAndNothingElse) {
  const char* kLines[] = {
      "Laboratory     AI-95  03.02.24_14:04    Octane(ron/mon)    92.5  84.1    20.0   ",
      "Tank 4  DT-L  03.02.24_14:19    Cet+Cet    51.2    -12.0    18.5   ",
      "Lab  Oil  03.02.24_14:19    Oil product    2.13    0.456    21.0   ",
      // Empty place and product, a product with two spaces, a time inside the product.
      "  03.02.24_14:19    Octane    1.0  2.0    3.0   ",
      "    03.02.24_14:19    Octane    1.0  2.0    3.0   ",
      "A  B  C  03.02.24_14:19    M    1  2    3   ",
      "A  01.01.24_00:00  03.02.24_14:19    M    1  2    3   ",
      "A  B  03.02.24_14:19    01.01.24_00:00    M    1  2    3   ",
      // A mode name with spaces at its end or inside, many spaces between the values.
      "A  B  03.02.24_14:19    M       1      2    3   ",
      "A  B  03.02.24_14:19    M    x    1  2    3   ",
      // Not records: trailing spaces wrong, five spaces before the temperature, a tab, no mode,
      // a bad time, a line end inside.
      "A  B  03.02.24_14:19    M    1  2    3  ",
      "A  B  03.02.24_14:19    M    1  2    3    ",
      "A  B  03.02.24_14:19    M    1  2     3   ",
      "A  B  03.02.24_14:19    M    1\t2    3   ",
      "A  B  03.02.24_14:19        1  2    3   ",
      "A  B  03.02.24-14:19    M    1  2    3   ",
      "A  B  3.02.24_14:19    M    1  2    3   ",
      "A  B  03.02.24_14:19    M\r    1  2    3   ",
      "A B 03.02.24_14:19    M    1  2    3   ",
      "",
      "   ",
      "x   ",
  };
  for (const char* line : kLines)
    EXPECT_EQ(Fields(ParseJournalRecord(line)), RegexFields(line)) << "[" << line << "]";

  // Lines made of the pieces a record is built of, in every order up to a length: the parser
  // and the expression agree on each.
  const std::string pieces[] = {"  ", " ", "A", "03.02.24_14:19", "    ", "1", "   "};
  std::vector<std::string> lines{""};
  for (int depth = 0; depth < 6; ++depth) {
    std::vector<std::string> longer;
    for (const std::string& l : lines)
      for (const std::string& p : pieces) longer.push_back(l + p);
    for (const std::string& l : longer)
      ASSERT_EQ(Fields(ParseJournalRecord(l)), RegexFields(l)) << "[" << l << "]";
    lines = std::move(longer);
  }
}

class HostileImport : public ::testing::Test {
 protected:
  test::TempDir dir;
  HistoryStore store{ParseTarget(dir.File("history.sqlite"))};
};

// Each file gives its problem with the file named, nothing blocks on a FIFO, nothing is read
// without end, and the good journal after them is imported all the same.
TEST_F(HostileImport, FilesThatCannotBeReadAreReportedAndTheRestImported) {
  const std::string fifo = dir.File("Octane 01-02-24.txt");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directory(dir.File("Octane 02-02-24.txt"));
  std::filesystem::create_directory(dir.File("Octane 02-02-24.xls"));
  const std::string fifoBook = dir.File("Octane 03-02-24.xls");
  ASSERT_EQ(::mkfifo(fifoBook.c_str(), 0600), 0);
  // A power cut leaves a run of NUL bytes; a long line of rubbish; then a good record.
  const std::string damaged = dir.File("Octane 04-02-24.txt");
  WriteBytes(damaged,
             std::string(65536, '\0') + "\n" + std::string(50000, 'x') + "\n" +
                 std::string(50000, ' ') + "1   \n" +
                 "Lab  AI-95  04.02.24_10:00    Octane(ron/mon)    92.5  84.1    20.0   \n");
  const std::string zero = dir.File("Octane 06-02-24.txt");
  ASSERT_EQ(::symlink("/dev/zero", zero.c_str()), 0);
  const std::vector<std::string> files{
      zero,     fifo,   dir.File("Octane 02-02-24.txt"), dir.File("Octane 02-02-24.xls"),
      fifoBook, damaged};
  const ImportReport report = ImportFiles(store, files);
  EXPECT_EQ(report.added, 1u);
  std::vector<std::string> problems;
  for (const ImportProblem& p : report.unreadable)
    problems.push_back(p.file + ":" + std::to_string(p.row) + ": " + p.reason);
  // Workbooks first, each with its day's journal after it, then the other journals.
  const std::vector<std::string> want{
      dir.File("Octane 02-02-24.xls") + ":0: a folder, not a file",
      dir.File("Octane 02-02-24.txt") + ":0: a folder, not a file",
      fifoBook + ":0: not a regular file",
      zero + ":0: not a regular file",
      fifo + ":0: not a regular file",
      damaged + ":1: not a journal line",
      damaged + ":2: not a journal line",
      damaged + ":3: not a journal line",
  };
  EXPECT_EQ(problems, want);
  EXPECT_EQ(store.Count({}), 1u);
}

TEST_F(HostileImport, AJournalPastItsBoundIsRefusedWhole) {
  const std::string big = dir.File("Octane 05-02-24.txt");
  {
    std::ofstream out(big, std::ios::binary);
    const std::string line =
        "Lab  AI-95  05.02.24_10:00    Octane(ron/mon)    92.5  84.1    20.0   \n";
    for (size_t n = 0; n <= kMaxJournalBytes / line.size(); ++n) out << line;
  }
  const FileRows rows = ReadJournalRows(big);
  EXPECT_TRUE(rows.entries.empty());
  ASSERT_EQ(rows.problems.size(), 1u);
  EXPECT_EQ(rows.problems[0].reason, "larger than 64 MiB and is not read");
}

// A planted link where the database or its journal will be, or a device there: refused before
// SQLite opens anything, and the file the link names is left as it was (no "-journal" or
// "-wal" beside it).
TEST(HistoryFiles, TheDatabaseFileIsNeverALinkOrASpecialFile) {
  test::TempDir dir;
  const std::string victim = dir.File("victim");
  WriteBytes(victim, "not a database\n");
  std::filesystem::create_directory(dir.File("folder.sqlite"));
  ASSERT_EQ(::symlink(victim.c_str(), dir.File("link.sqlite").c_str()), 0);
  ASSERT_EQ(::symlink("/dev/zero", dir.File("zero.sqlite").c_str()), 0);
  ASSERT_EQ(::symlink(victim.c_str(), dir.File("side.sqlite-wal").c_str()), 0);
  ASSERT_EQ(::mkfifo(dir.File("fifo.sqlite").c_str(), 0600), 0);
  const struct {
    const char* name;
    const char* says;
  } cases[] = {
      {"link.sqlite", "link.sqlite is a symbolic link"},
      {"zero.sqlite", "zero.sqlite is a symbolic link"},
      {"side.sqlite", "side.sqlite-wal is a symbolic link"},
      {"fifo.sqlite", "fifo.sqlite is not a regular file"},
      {"folder.sqlite", "folder.sqlite is not a regular file"},
  };
  for (const auto& c : cases) {
    std::string error;
    try {
      HistoryStore store(ParseTarget(dir.File(c.name)));
    } catch (const HistoryError& e) {
      error = e.what();
    }
    EXPECT_NE(error.find(c.says), std::string::npos) << c.name << ": " << error;
  }
  EXPECT_EQ(ReadBytes(victim), "not a database\n");
  for (const char* side : {"victim-journal", "victim-wal", "victim-shm"})
    EXPECT_FALSE(std::filesystem::exists(dir.File(side))) << side;
  // A plain new file still opens.
  HistoryStore store(ParseTarget(dir.File("plain.sqlite")));
  EXPECT_EQ(store.Count({}), 0u);
}

// A planted link as the queue or its lock: the result is not written through it, the queue is
// not read through it, and a result that cannot be queued is said to be lost, not queued.
TEST(HistoryFiles, TheQueueIsNeverWrittenOrReadThroughALink) {
  test::TempDir dir;
  const std::string victim = dir.File("victim");
  WriteBytes(victim, "keep\n");
  const std::string queue = dir.File("queue.jsonl");
  ASSERT_EQ(::symlink(victim.c_str(), queue.c_str()), 0);
  EXPECT_EQ(AppendToQueue(queue, test::LiveEntry(1)).kind, Failure::Kind::kFile);
  const QueueRead read = ReadQueue(queue);
  EXPECT_TRUE(read.entries.empty());
  EXPECT_EQ(read.failure.kind, Failure::Kind::kFile);
  EXPECT_NE(read.failure.text.find("is a symbolic link"), std::string::npos) << read.failure.text;
  EXPECT_EQ(ReadBytes(victim), "keep\n");

  const std::string queue2 = dir.File("queue2.jsonl");
  ASSERT_EQ(::symlink(victim.c_str(), (queue2 + ".lock").c_str()), 0);
  EXPECT_TRUE(AppendToQueue(queue2, test::LiveEntry(1)).failed());
  EXPECT_EQ(ReadBytes(victim), "keep\n");

  // A database that cannot be opened and a queue that is a link: lost, and said so.
  std::filesystem::create_directory(dir.File("db.sqlite"));
  DatabaseRecorder blocked(ParseTarget(dir.File("db.sqlite")), queue);
  const RecordStatus status = blocked.RecordResult(test::LiveEntry(2));
  EXPECT_EQ(status.kind, RecordStatus::kLost) << status.failure.text;
  EXPECT_EQ(ReadBytes(victim), "keep\n");
}

// A queue that cannot be read is left exactly as it is when the database is back: what waits in
// it is never dropped.
TEST(HistoryFiles, AQueueThatCannotBeReadIsKept) {
  test::TempDir dir;
  const std::string queue = dir.File("queue.jsonl");
  std::filesystem::create_directory(queue);
  DatabaseRecorder recorder(ParseTarget(dir.File("db.sqlite")), queue);
  const Failure flushed = recorder.FlushQueue();
  EXPECT_EQ(flushed.kind, Failure::Kind::kFile);
  EXPECT_NE(flushed.text.find("is a folder"), std::string::npos) << flushed.text;
  EXPECT_TRUE(std::filesystem::is_directory(queue));
}

// The history's CSV goes through the guarded writer, as the results listing does: an
// instrument's escape sequences and a workbook's formula reach neither terminal nor spreadsheet.
TEST(HistoryCsv, TextsFromOutsideAreCleanedAndNeverFormulas) {
  HistoryEntry e = test::LiveEntry(1);
  e.place = "=HYPERLINK(\"http://x\",\"y\")";
  e.product = "@SUM(A1)";
  e.instrumentId = "\x1b]0;owned\x07ID";
  e.note = "-12.5";
  const std::string line = CsvLine(e);
  EXPECT_TRUE(line.starts_with("\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\",'@SUM(A1),")) << line;
  EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
  EXPECT_EQ(line.find('\x07'), std::string::npos) << line;
  EXPECT_NE(line.find("\xEF\xBF\xBD]0;owned\xEF\xBF\xBDID"), std::string::npos) << line;
  EXPECT_NE(line.find(",-12.5,"), std::string::npos) << "a number stays a number: " << line;
}

}  // namespace
}  // namespace vantrel::history
