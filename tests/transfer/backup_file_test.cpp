// The backup file's lines, the whole-file check a restore makes before it writes, and the
// comparison of two sets of tables.
#include "transfer/backup_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "failure_check.h"
#include "test_files.h"
#include "transfer/table_diff.h"

namespace vantrel {
namespace {

using test::Succeeded;

// Directory row for a table of n rows (V = 4).
std::string Dir(int n) {
  // Two upper-case hex digits for the count, then the fixed "04": Dir(30) gives "1E04" and Dir(2)
  // gives "0204". Upper case matters, as RowCountOf() refuses "ff". The buffer has room for the
  // four digits and the closing zero, and counts up to 255 keep to two digits.
  char text[8];
  std::snprintf(text, sizeof text, "%02X04", n);
  return text;
}

// tables[t] = the rows of table t (t = 1-27); the directory is made from their sizes.
struct FileShape {
  // 28 slots, so a table's number is its index. Slot 0 stays unused, because Build() makes the
  // directory itself.
  std::vector<std::vector<std::string>> tables = std::vector<std::vector<std::string>>(28);
  // Ends each line that Build() writes, so a whole file can be switched to bare line feeds at
  // once.
  std::string eol = "\r\n";
  bool closing = true;
};

// Writes "Table0", the 28 directory rows and then tables 1-27, each behind its header even when it
// has no rows. The directory is taken from the sizes in shape, so a change made to the shape keeps
// counts and rows in step; a mismatch has to be edited into the finished text.
std::string Build(const FileShape& shape) {
  std::string out = "Table0" + shape.eol;
  // Directory row 0 says 30 although only 28 directory rows follow. The plan's total takes the 30,
  // while its list of directory rows has 28 entries.
  for (int t = 0; t < 28; ++t)
    out += (t == 0 ? Dir(30) : Dir(static_cast<int>(shape.tables[t].size()))) + shape.eol;
  for (int t = 1; t < 28; ++t) {
    out += "Table" + std::to_string(t) + shape.eol;
    for (const std::string& row : shape.tables[t]) out += row + shape.eol;
  }
  if (shape.closing) out += "FINISH  = 28 tables" + shape.eol;
  return out;
}

// Rows in an early, a middle and the last table, with empty tables between them. Table 27 has a
// row so that a file cut short can end right before it or inside it.
FileShape Sample() {
  FileShape s;
  s.tables[1] = {"0011223344", "AABBCCDDEEFF"};
  s.tables[3] = {"01"};
  s.tables[27] = {"7F7F"};
  return s;
}

// Sample(): lines 1 (Table0), 2-29 (directory), 30 Table1, 31-32 rows, 33 Table2, 34 Table3,
// 35 row, 36-58 Table4..Table26, 59 Table27, 60 its row, 61 closing line.
constexpr int kTable1Row0Line = 31;
// These constants follow from Sample(): one more row in table 1 there would move this line and the
// next constant down by one.
constexpr int kTable3Row0Line = 35;
constexpr int kTable27Row0Line = 60;

// One string per row as "table/row@line:text", for example "1/0@31:0011223344". The directory
// comes first, so the first 28 entries are directory rows and the table rows start at index 28.
std::vector<std::string> Summary(const BackupPlan& plan) {
  std::vector<std::string> out;
  for (const auto* part : {&plan.directory, &plan.rows})
    for (const BackupRow& r : *part)
      out.push_back(std::to_string(r.table) + "/" + std::to_string(r.row) + "@" +
                    std::to_string(r.line) + ":" + r.text);
  return out;
}

// Returns true on success. failure is overwritten on each call, so one variable can serve several
// reads without keeping an old result.
bool Read(const std::string& text, BackupPlan& plan, TransferFailure& failure) {
  std::istringstream in(text);
  failure = ReadBackupPlan(in, plan);
  return !failure.failed();
}

TEST(BackupFileLines, HeaderAndClosingLines) {
  EXPECT_EQ(TableHeaderLine(0), "Table0");
  EXPECT_EQ(TableHeaderLine(27), "Table27");
  EXPECT_EQ(ClosingLine(28), "FINISH  = 28 tables");
  EXPECT_EQ(HeaderTable("Table12"), 12);
  // A header names a table only as "Table" directly followed by digits and nothing else. A missing
  // number, a space, a trailing letter and a lower-case t all give -1, not table 0.
  for (const char* notNaming : {"Table", "Table 3", "Table3x", "TableX", "table3", "Row3"})
    EXPECT_EQ(HeaderTable(notNaming), -1) << notNaming;
  // IsHeaderLine() is looser than HeaderTable(): a line can count as a header without naming a
  // table. AcceptedVariantsGiveTheSamePlan relies on this.
  EXPECT_TRUE(IsHeaderLine("Table of anything"));
  EXPECT_FALSE(IsHeaderLine("Tabl"));
}

TEST(BackupFileLines, RowCountIsTheFirstByteUnsigned) {
  EXPECT_EQ(RowCountOf("0004"), 0);
  // 0x80 is 128; read as a signed byte it would become -128.
  EXPECT_EQ(RowCountOf("8004"), 128);
  EXPECT_EQ(RowCountOf("FF"), 255);
  // -1 means that no count could be read, which is different from a table of 0 rows. Lower case
  // and fewer than two digits both end there.
  EXPECT_EQ(RowCountOf("ff04"), -1);
  EXPECT_EQ(RowCountOf("0"), -1);
  EXPECT_EQ(RowCountOf(""), -1);
}

TEST(BackupFileLines, RowTextProblems) {
  // The longest row a write can carry is 118 characters, or 59 bytes. The 119-character case is
  // both odd and too long and must report kTooLong, so length is judged before parity. The kNotHex
  // cases have an even length, so only their characters can be at fault.
  const struct {
    std::string text;
    RowTextProblem problem;
  } cases[] = {
      {"00", RowTextProblem::kNone},
      {std::string(118, 'F'), RowTextProblem::kNone},
      {std::string(119, 'F'), RowTextProblem::kTooLong},
      {std::string(120, 'F'), RowTextProblem::kTooLong},
      {"", RowTextProblem::kEmpty},
      {"123", RowTextProblem::kOdd},
      {"12ab", RowTextProblem::kNotHex},
      {"12G4", RowTextProblem::kNotHex},
      {"12 4", RowTextProblem::kNotHex},
      {"12\r4", RowTextProblem::kNotHex},
  };
  for (const auto& c : cases) EXPECT_EQ(CheckRowText(c.text), c.problem) << c.text;
}

TEST(BackupFilePlan, ReadsTheRowsTheDirectoryCallsFor) {
  BackupPlan plan;
  TransferFailure failure;
  ASSERT_TRUE(Read(Build(Sample()), plan, failure)) << failure.text;
  // The 30 is the count in directory row 0, not the 28 directory rows in the file; the others are
  // the rows of tables 1, 3 and 27, which makes 34.
  EXPECT_EQ(plan.total, 30 + 2 + 1 + 1);
  EXPECT_EQ(plan.directoryRows, 30);
  ASSERT_EQ(plan.directory.size(), 28u);
  EXPECT_EQ(plan.directory[1].text, "0204");
  EXPECT_EQ(plan.directory[1].line, 3);
  const std::vector<std::string> all = Summary(plan);
  // Skips the 28 directory entries that Summary() puts first.
  const std::vector<std::string> rows(all.begin() + 28, all.end());
  EXPECT_EQ(rows, (std::vector<std::string>{"1/0@31:0011223344", "1/1@32:AABBCCDDEEFF", "3/0@35:01",
                                            "27/0@60:7F7F"}));
}

// Files that restore exactly like the one the program writes.
TEST(BackupFilePlan, AcceptedVariantsGiveTheSamePlan) {
  // Each variant below is compared with this plan, row by row and line by line.
  BackupPlan reference;
  TransferFailure failure;
  ASSERT_TRUE(Read(Build(Sample()), reference, failure));

  FileShape lfOnly = Sample();
  lfOnly.eol = "\n";
  FileShape noClosing = Sample();
  noClosing.closing = false;
  // "Table of the instrument" counts as a header although it names no table, so two header lines
  // follow each other. The rows stay the same and each line number grows by one, hence the shift
  // of 1 below.
  std::string extraHeaders = Build(Sample());
  extraHeaders.insert(0, "Table of the instrument\r\n");  // one more line before everything
  // The case with trailing bytes shows that nothing after the last row is examined: text that is
  // no row, and even bytes that are no text, leave the plan unchanged.
  const struct {
    const char* name;
    std::string text;
    int lineShift;
  } cases[] = {
      {"line feeds only", Build(lfOnly), 0},
      {"no closing line", Build(noClosing), 0},
      {"anything after the last row", Build(noClosing) + "not a row\r\n\xFF\xFE", 0},
      {"header lines in a row", extraHeaders, 1},
  };
  for (const auto& c : cases) {
    BackupPlan plan;
    ASSERT_TRUE(Read(c.text, plan, failure)) << c.name << ": " << failure.text;
    std::vector<std::string> expected;
    for (const auto* part : {&reference.directory, &reference.rows})
      for (BackupRow r : *part) {
        // r is a copy, so the shift does not pile up in the reference from one case to the next.
        r.line += c.lineShift;
        expected.push_back(std::to_string(r.table) + "/" + std::to_string(r.row) + "@" +
                           std::to_string(r.line) + ":" + r.text);
      }
    EXPECT_EQ(Summary(plan), expected) << c.name;
    EXPECT_EQ(plan.total, reference.total) << c.name;
  }
}

TEST(BackupFilePlan, FileWithoutHeadersIsTakenRowByRow) {
  std::string text;
  // 28 directory rows without "Table0" before them; only table 2 is given a row, so "ABCD" must
  // land there with no header to say so.
  for (int t = 0; t < 28; ++t) text += (t == 0 ? Dir(30) : t == 2 ? Dir(1) : Dir(0)) + "\n";
  text += "ABCD\n";
  BackupPlan plan;
  TransferFailure failure;
  ASSERT_TRUE(Read(text, plan, failure)) << failure.text;
  ASSERT_EQ(plan.rows.size(), 1u);
  EXPECT_EQ(plan.rows[0].table, 2);
  EXPECT_EQ(plan.rows[0].line, 29);
}

TEST(BackupFilePlan, CountOf0x80OrMoreIsUnsigned) {
  FileShape s;
  // 0xC8 is 200, which a signed byte would turn into -56. Each row holds its own number, so the
  // last one, number 199, reads "C704" and shows that none was lost or moved.
  for (int r = 0; r < 0xC8; ++r) s.tables[14].push_back(Dir(r));
  BackupPlan plan;
  TransferFailure failure;
  ASSERT_TRUE(Read(Build(s), plan, failure)) << failure.text;
  EXPECT_EQ(plan.rows.size(), 0xC8u);
  EXPECT_EQ(plan.rows.back().text, "C704");
  EXPECT_EQ(plan.total, 30 + 0xC8);
}

// A damaged file is refused as a whole, naming the line.
TEST(BackupFilePlan, DamagedFilesNameTheLine) {
  // Changes the shape before Build(), so the directory still fits the rows and only the row text
  // is wrong.
  auto with = [](auto change) {
    FileShape s = Sample();
    change(s);
    return Build(s);
  };
  // Changes the finished text, which leaves the directory as it was. Taking out a row or adding
  // one this way makes the table disagree with its count.
  auto edited = [](const std::string& from, const std::string& to) {
    std::string text = Build(Sample());
    return text.replace(text.find(from), from.size(), to);
  };
  std::string truncated = Build(Sample());
  truncated.resize(truncated.find("7F7F"));  // ends after "Table27"
  std::string cutInRow = Build(Sample());
  cutInRow.resize(cutInRow.find("7F7F") + 2);  // ends inside the last row
  // All four characters of the row are there, yet the file is refused: without the line end, a
  // complete row cannot be told from one cut short.
  std::string cutAfterRow = Build(Sample());
  cutAfterRow.resize(cutAfterRow.find("7F7F") + 4);  // before its line end
  std::string badDirectory = Build(Sample());
  badDirectory.replace(badDirectory.find("0104"), 4, "0x04");  // directory row 3
  const struct {
    const char* name;
    std::string text;
    int line;
    const char* says;
  } cases[] = {
      {"file ends before the last row", truncated, kTable27Row0Line,
       "line 60: the file ends where row 0 of table 27 is expected"},
      {"file ends inside the last row", cutInRow, kTable27Row0Line,
       "line 60: the file ends inside row 0 of table 27"},
      {"file ends before the last row's line end", cutAfterRow, kTable27Row0Line,
       "line 60: the file ends inside row 0 of table 27"},
      {"lower case", with([](FileShape& s) { s.tables[1][0] = "00aa"; }), kTable1Row0Line,
       "line 31: row 0 of table 1 is not upper-case hexadecimal"},
      {"not hexadecimal", with([](FileShape& s) { s.tables[1][1] = "AABBXX"; }),
       kTable1Row0Line + 1, "line 32: row 1 of table 1 is not upper-case hexadecimal"},
      {"129 characters", with([](FileShape& s) { s.tables[27][0] = std::string(129, 'A'); }),
       kTable27Row0Line, "line 60: row 0 of table 27 is longer than 128 characters"},
      {"a very long line", with([](FileShape& s) { s.tables[3][0] = std::string(100000, 'A'); }),
       kTable3Row0Line, "line 35: row 0 of table 3 is longer than 128 characters"},
      {"directory row", badDirectory, 5, "line 5: row 3 of table 0 is not upper-case hexadecimal"},
      {"table shorter than its directory row", edited("AABBCCDDEEFF\r\n", ""), kTable1Row0Line + 1,
       "line 32: header \"Table2\" where row 1 of table 1 is expected"},
      {"table longer than its directory row", edited("Table2\r\n", "0102\r\nTable2\r\n"),
       kTable1Row0Line + 2, "line 33: table 1 has more rows than its directory row gives"},
  };
  for (const auto& c : cases) {
    BackupPlan plan;
    TransferFailure failure;
    EXPECT_FALSE(Read(c.text, plan, failure)) << c.name;
    // kBadLine goes with a line number, both in the line field and at the start of the text; a
    // file that cannot be opened gives kFile instead.
    EXPECT_EQ(failure.kind, TransferFailure::Kind::kBadLine) << c.name;
    EXPECT_EQ(failure.line, c.line) << c.name;
    EXPECT_EQ(failure.text, c.says) << c.name;
  }
}

TEST(BackupFilePlan, MissingFileSaysWhy) {
  BackupPlan plan;
  TransferFailure failure;
  failure = LoadBackupPlan("/nonexistent/backup_tbl.hex", plan);
  EXPECT_TRUE(failure.failed());
  EXPECT_EQ(failure.kind, TransferFailure::Kind::kFile);
  EXPECT_EQ(failure.text, "cannot open /nonexistent/backup_tbl.hex: No such file or directory");
}

// Only a regular file of sane size is read: a device or a FIFO would never end, or block.
TEST(BackupFilePlan, OnlyRegularFilesOfSaneSizeAreRead) {
  const test::TempDir scratch;
  const std::string dir = scratch.Path();
  const std::string fifo = dir + "/fifo.hex", huge = dir + "/huge.hex";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // The file starts as a valid backup and is only then made longer. As bytes after the last row
  // are otherwise accepted, nothing but its size can be the reason for refusing it.
  test::WriteBytes(huge, Build(Sample()));
  std::filesystem::resize_file(huge, 5 * 1024 * 1024);  // sparse: no disk used
  const struct {
    std::string path;
    std::string says;
  } cases[] = {
      {"/dev/zero", "/dev/zero is not a regular file"},
      {fifo, fifo + " is not a regular file"},
      {dir, dir + " is not a regular file"},
      {huge, huge + " is larger than 4 MB: no table backup"},
  };
  for (const auto& c : cases) {
    BackupPlan plan;
    TransferFailure failure;
    failure = LoadBackupPlan(c.path, plan);
    EXPECT_TRUE(failure.failed()) << c.path;
    EXPECT_EQ(failure.kind, TransferFailure::Kind::kFile) << c.path;
    EXPECT_EQ(failure.text, c.says);
  }
}

// Every row a row read can return is a row of the file (a refused read is kept empty); the
// ones a row write cannot carry are named, for the restore to skip.
TEST(BackupFilePlan, RowsAnyReadReturnsAreTakenAndTheUnsendableNamed) {
  FileShape s = Sample();
  // Reading accepts up to 128 characters, a row write only 118. Of these five rows only "0102" can
  // be sent back, but the plan has to keep them all.
  s.tables[1] = {"", "ABC", std::string(128, 'F'), std::string(119, 'F'), "0102"};
  BackupPlan plan;
  TransferFailure failure;
  ASSERT_TRUE(Read(Build(s), plan, failure)) << failure.text;
  ASSERT_EQ(plan.TableRows(1).size(), 5u);
  EXPECT_EQ(plan.TableRows(1)[1]->text, "ABC");
  // Writing the plan out again gives the same bytes, empty, odd and over-long rows included, so
  // nothing is repaired on the way.
  EXPECT_EQ(FormatBackupFile(plan), Build(s));
  const auto unsendable = UnsendableRows(plan);
  ASSERT_EQ(unsendable.size(), 4u);
  EXPECT_EQ(unsendable[0].problem, RowTextProblem::kEmpty);
  EXPECT_EQ(unsendable[1].problem, RowTextProblem::kOdd);
  EXPECT_EQ(unsendable[2].problem, RowTextProblem::kTooLong);
  EXPECT_EQ(unsendable[3].problem, RowTextProblem::kTooLong);

  // A directory row the instrument refused to read is empty: its table has no rows.
  std::string text = Build(Sample());
  // The +2 steps over the line end in front of the row. Only its four characters go, so an empty
  // line stays and the rows after it keep their places.
  text.replace(text.find("\r\n0104\r\n") + 2, 4, "");  // directory row 3
  // Takes out "01" and its line end after the eight characters of the header line. With its
  // directory row unread, table 3 must have no row in the file.
  text.replace(text.find("Table3\r\n01\r\n") + 8, 4, "");
  ASSERT_TRUE(Read(text, plan, failure)) << failure.text;
  // -1 for an unread count, so that it is not taken for a table known to have 0 rows.
  EXPECT_EQ(plan.RowCount(3), -1);
  EXPECT_TRUE(plan.TableRows(3).empty());
  // Table 27 still gets its row, so the gap did not shift the tables after it.
  EXPECT_EQ(plan.TableRows(27).size(), 1u);
  EXPECT_EQ(FormatBackupFile(plan), text);
}

TEST(TableDiff, ChangedRowsRowsOnOneSideAndRowCounts) {
  FileShape a = Sample(), b = Sample();
  // The new sizes also change directory rows 1 and 3, because Build() derives them. Table 27 keeps
  // one row, now empty, so its count stays equal and its directory row does not differ.
  b.tables[1] = {"0011223344", "AABBCCDDEEF0", "01"};  // one changed, one more
  b.tables[3] = {};                                    // its row only in a
  b.tables[27] = {""};                                 // emptied
  BackupPlan pa, pb;
  TransferFailure failure;
  ASSERT_TRUE(Read(Build(a), pa, failure));
  std::istringstream in(Build(b));
  ASSERT_TRUE(Succeeded(ReadBackupPlan(in, pb)));
  const TableDifferences d = CompareTables(pa, pb);
  // Changed rows come first in table order, then the changed counts. "(none)" means that one side
  // lacks the row, "(empty)" that the row is there without characters.
  EXPECT_EQ(DifferenceLines(d), (std::vector<std::string>{
                                    "table 0, row 1: 0204 -> 0304",
                                    "table 0, row 3: 0104 -> 0004",
                                    "table 1, row 1: AABBCCDDEEFF -> AABBCCDDEEF0",
                                    "table 1, row 2: (none) -> 01",
                                    "table 3, row 0: 01 -> (none)",
                                    "table 27, row 0: 7F7F -> (empty)",
                                    "table 1: 2 -> 3 rows",
                                    "table 3: 1 -> 0 rows",
                                }));
  // Six rows: two of the directory, two of table 1 and one each of tables 3 and 27. The count
  // changes are listed as well but not added to the six.
  EXPECT_EQ(DifferenceSummary(d),
            "6 rows differ in 4 tables (0, 1, 3, 27); table 1: 2 -> 3 rows; table 3: 1 -> 0 rows.");
  EXPECT_EQ(d.tables, (std::vector<int>{0, 1, 3, 27}));
  EXPECT_TRUE(CompareTables(pa, pa).Same());
  EXPECT_TRUE(DifferenceLines(CompareTables(pa, pa)).empty());
  EXPECT_EQ(DifferenceSummary(CompareTables(pa, pa)), "No row differs.");
}

}  // namespace
}  // namespace vantrel
