/*
 * Drives the spreadsheet store against real .xls files in a temporary folder, one folder for each
 * test or case. Most tests open a store, batch a header and rows, write, and then check the result
 * from several sides: through the store's own row fetching, through a direct read of the workbook,
 * through a second reader, or byte by byte. The helpers below carry that pattern, and the
 * journal's own save sequence is replayed whenever a file with a history is needed. The later
 * tests also watch a counter of file reads, because stores of the same file hand their rows on in
 * memory. That memory outlives a single store, so tests that count reads empty it first.
 */
#include "sheet/c_spread_sheet.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <utility>

#include "sheet_test_support.h"

namespace vantrel {
namespace {

using test::FileSizeLimit;
using test::ReadBytes;
using test::ResultColumns;
using test::ResultRow;
using test::TempDir;
using test::WriteBytes;
using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

constexpr const char* kSheet = "Octane_sheet";
// The store picks this name itself; the tests only look the copy up by it. The refusal text of a
// later opening carries the same name.
constexpr const char* kBackup = "CSpreadSheetBackup";

// Every row of the store, header first, as FetchRow gives them from the start.
Rows FetchAll(CSpreadSheet& sheet) {
  // Row number 1 sets the reading position to the header, and 0 then asks for the row after the
  // last one fetched. The store's reading position is at the end afterwards, so a caller that was
  // halfway through the rows has to position itself again.
  Rows rows;
  Row row;
  // Asking for a row number beyond the count leaves an error text in the store, so an empty one is
  // answered before row 1 is asked for.
  if (sheet.RowCount() == 0) return rows;
  if (!sheet.FetchRow(row, 1)) return rows;
  rows.push_back(row);
  while (sheet.FetchRow(row, 0)) rows.push_back(row);
  return rows;
}

// Reads the workbook directly, without a store, so the result is what the file holds and not what
// a store remembers. A missing sheet and a sheet without rows both come back empty; SheetNames
// tells them apart.
Rows SheetRows(const std::string& path, const std::string& name) {
  for (const SheetCells& s : ReadWorkbook(path).sheets) {
    if (s.name != name) continue;
    Rows rows(s.RowCount());
    for (size_t r = 0; r < rows.size(); ++r) {
      // Each row is filled to the width of the sheet, so a short row comes back with empty texts
      // at its end, where FetchRow on the store that took it may give fewer values.
      for (size_t c = 0; c < s.columns; ++c) rows[r].push_back(s.Cell(r, c));
    }
    return rows;
  }
  return {};
}

// The names keep the order of the workbook, and the tests compare that order too: new sheets are
// expected behind those already there.
std::vector<std::string> SheetNames(const std::string& path) {
  std::vector<std::string> names;
  for (const SheetCells& s : ReadWorkbook(path).sheets) names.push_back(s.name);
  return names;
}

// What the results journal does on "Add and Save".
void AddAndSave(const std::string& path, const Row& row, bool expectNewSheet) {
  // Opened with the backup switched on, so calling this on a file that already has rows can also
  // add the copy sheet, made from the rows before the new one.
  CSpreadSheet sheet(path, kSheet, true);
  sheet.BeginBatch();
  // From the second save on the header is already in the file and the call is refused at its first
  // repeated name, "Where". The refusal is part of the normal course: the row below is still taken
  // and written.
  EXPECT_EQ(sheet.StoreHeaders(ResultColumns(), false), expectNewSheet);
  if (!expectNewSheet) {
    EXPECT_EQ(sheet.LastErrorText(), "Duplicate header row field:Where\n");
  }
  EXPECT_TRUE(sheet.StoreRow(row, 0, false));
  EXPECT_TRUE(sheet.WriteSheet()) << sheet.LastErrorText();
}

// Follows one file through its states: absent, header with one row, two rows with a copy, and
// three rows with the copy unchanged.
TEST(CSpreadSheet, DailyWorkbookOverThreeOpenings) {
  TempDir dir;
  const std::string path = dir.File("Octane 03-02-24.xls");
  const Row first = ResultRow(1), second = ResultRow(2), third = ResultRow(3);

  // A workbook that does not exist: the sheet is missing, the first write creates it.
  {
    // The backup is asked for, but there is no sheet to copy; that is not an error, so the message
    // stays empty.
    CSpreadSheet sheet(path, kSheet, true);
    EXPECT_EQ(sheet.RowCount(), 0);
    EXPECT_EQ(sheet.ColumnCount(), 0);
    EXPECT_EQ(sheet.LastErrorText(), "");
  }
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{}) << "opening alone writes nothing";
  AddAndSave(path, first, true);
  // The store that wrote this opened before the sheet existed, so no copy was made although the
  // backup was on.
  EXPECT_EQ(SheetNames(path), std::vector<std::string>{kSheet});
  EXPECT_EQ(SheetRows(path, kSheet), (Rows{ResultColumns(), first}));

  // Second opening: the backup copy holds the sheet as found; the header is there already.
  AddAndSave(path, second, false);
  EXPECT_EQ(SheetNames(path), (std::vector<std::string>{kSheet, kBackup}));
  EXPECT_EQ(SheetRows(path, kSheet), (Rows{ResultColumns(), first, second}));
  // The copy is taken at opening, before the new row is stored, so it is one row behind: header
  // and first, while the sheet has header, first and second.
  EXPECT_EQ(SheetRows(path, kBackup), (Rows{ResultColumns(), first}));

  // Third opening: the backup exists, so its creation fails and the file is not touched.
  {
    const std::string before = ReadBytes(path);
    CSpreadSheet sheet(path, kSheet, true);
    // The refused copy is reported only as a text. The constructor does not throw, and the store
    // goes on to serve its rows below.
    EXPECT_EQ(sheet.LastErrorText(),
              "Sheet \"CSpreadSheetBackup\" already exists in " + path + "\n");
    EXPECT_EQ(ReadBytes(path), before);
    // The header counts as a row: 1 + 2 results = 3.
    EXPECT_EQ(sheet.RowCount(), 3);
    EXPECT_EQ(sheet.ColumnCount(), 23);
    // FetchRow from the start: header, data rows in order, then the end without a message.
    Row row;
    ASSERT_TRUE(sheet.FetchRow(row, 0));
    EXPECT_EQ(row, ResultColumns());
    ASSERT_TRUE(sheet.FetchRow(row, 0));
    EXPECT_EQ(row, first);
    ASSERT_TRUE(sheet.FetchRow(row, 0));
    EXPECT_EQ(row, second);
    // Running off the end with 0 is the normal way to finish a loop and must leave the last
    // message as it was. Naming row 4 of 3, as below, is a wrong request and does set one.
    const std::string message = sheet.LastErrorText();
    EXPECT_FALSE(sheet.FetchRow(row, 0));
    EXPECT_EQ(sheet.LastErrorText(), message);
    EXPECT_FALSE(sheet.FetchRow(row, 4));
    EXPECT_EQ(sheet.LastErrorText(),
              "Desired row is greater than total number of rows in spreadsheet\n");
  }
  AddAndSave(path, third, false);
  EXPECT_EQ(SheetRows(path, kSheet), (Rows{ResultColumns(), first, second, third}));
  // Still the state from before the second save: once a copy exists, later openings do not renew
  // it.
  EXPECT_EQ(SheetRows(path, kBackup), (Rows{ResultColumns(), first}));
  // Besides the contents, the listing shows that no helper file of a write stays behind in the
  // folder.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Octane 03-02-24.xls"});

  // An independent reader sees the same two sheets of text cells.
  EXPECT_EQ(test::XlrdMismatch(path, {{kSheet, {ResultColumns(), first, second, third}},
                                      {kBackup, {ResultColumns(), first}}}),
            "");
}

// The extension is in capitals here, so the check of the file name must not depend on case.
TEST(CSpreadSheet, WithoutBackupNoCopyIsMade) {
  TempDir dir;
  const std::string path = dir.File("a.XLS");
  {
    CSpreadSheet sheet(path, kSheet, false);
    // Without BeginBatch the header reaches the file in this call, which is why no WriteSheet
    // follows and the next store still finds one row.
    ASSERT_TRUE(sheet.StoreHeaders({"A"}, false));  // not batched: each change is written
  }
  CSpreadSheet sheet(path, kSheet, false);
  EXPECT_EQ(sheet.RowCount(), 1);
  EXPECT_EQ(SheetNames(path), std::vector<std::string>{kSheet});
}

TEST(CSpreadSheet, TextsSurviveTheFile) {
  TempDir dir;
  const std::string path = dir.File("texts.xls");
  const Row header = {"Место", "Value \"q\"", "a,b", "Note"};
  // The values cover what quoting and encoding could damage: quotes, apostrophes and commas, a tab
  // and a line break, a character outside the 16-bit range, and a row of nothing but empty texts,
  // which must not be dropped.
  const Rows data = {
      {"Бензин АИ-95", "say \"hi\"", "1,5", ""},
      {"O'Brien's", "", "", "it's"},
      {"", "", "", ""},
      {"tab\tand\nline", "😀", "ÿ", "end"},
  };
  {
    CSpreadSheet sheet(path, kSheet, true);
    sheet.BeginBatch();
    ASSERT_TRUE(sheet.StoreHeaders(header, false));
    for (const Row& r : data) ASSERT_TRUE(sheet.StoreRow(r));
    ASSERT_TRUE(sheet.WriteSheet()) << sheet.LastErrorText();
  }
  // The tab and the empty row each keep the rows from being handed on in memory, as
  // RowsThatMayReadBackOtherwiseAreReadAgain checks, so the comparison is with what the file
  // gives.
  CSpreadSheet sheet(path, kSheet, true);
  Rows expected = {header};
  expected.insert(expected.end(), data.begin(), data.end());
  EXPECT_EQ(FetchAll(sheet), expected);
}

TEST(CSpreadSheet, FetchRowSplitsTheThreeWays) {
  TempDir dir;
  CSpreadSheet sheet(dir.File("s.xls"), kSheet, false);
  sheet.BeginBatch();
  ASSERT_TRUE(sheet.StoreHeaders({"A", "B"}, false));
  // A row behaves as one text, its values in quotes with ,;.? between them. {"x", "y"} is
  // "x",;.?"y" and splits at the separator together with the quotes around it. {"p,;.?q"} has no
  // such place but does hold the bare separator, so it splits there and each half keeps one outer
  // quote. With neither, just the outer pair of quotes goes, which leaves the inner ones of "q" in
  // place.
  const struct {
    Row stored;
    Row fetched;
  } cases[] = {
      {{"x", "y"}, {"x", "y"}},  // quoted values joined by the separator
      {{"", ""}, {"", ""}},
      {{"solo"}, {"solo"}},  // one value: its quotes removed
      {{"\"q\""}, {"\"q\""}},
      {{"p,;.?q"}, {"\"p", "q\""}},  // the separator alone splits, quotes kept
  };
  for (const auto& c : cases) ASSERT_TRUE(sheet.StoreRow(c.stored));
  Row row;
  for (size_t i = 0; i < std::size(cases); ++i) {
    // Rows count from 1 and the header is row 1, so case 0 is row 2 and case 4 is row 6.
    ASSERT_TRUE(sheet.FetchRow(row, static_cast<int32_t>(i + 2)));
    EXPECT_EQ(row, cases[i].fetched) << i;
  }
}

TEST(CSpreadSheet, OneValueRowsReadBackAsOneValue) {
  TempDir dir;
  const std::string path = dir.File("one.xls");
  {
    CSpreadSheet sheet(path, kSheet, false);
    sheet.BeginBatch();
    ASSERT_TRUE(sheet.StoreHeaders({"Only"}, false));
    // A plain comma is not the separator, so the value must come back whole in a table of one
    // column.
    ASSERT_TRUE(sheet.StoreRow({"value, with comma"}));
    ASSERT_TRUE(sheet.WriteSheet());
  }
  CSpreadSheet sheet(path, kSheet, false);
  EXPECT_EQ(FetchAll(sheet), (Rows{{"Only"}, {"value, with comma"}}));
}

TEST(CSpreadSheet, StoreRowInsertsReplacesAndFills) {
  TempDir dir;
  CSpreadSheet sheet(dir.File("s.xls"), kSheet, false);
  sheet.BeginBatch();
  ASSERT_TRUE(sheet.StoreHeaders({"A", "B"}, false));
  ASSERT_TRUE(sheet.StoreRow({"r2", "x"}));
  ASSERT_EQ(sheet.RowCount(), 2);

  // Row 5 of 2: two filler rows of single spaces, then the row.
  ASSERT_TRUE(sheet.StoreRow({"r5", "y"}, 5));
  // Rows 3 and 4 are the fillers and the new one is row 5, so the count goes from 2 to 5.
  EXPECT_EQ(sheet.RowCount(), 5);
  EXPECT_EQ(FetchAll(sheet), (Rows{{"A", "B"}, {"r2", "x"}, {" ", " "}, {" ", " "}, {"r5", "y"}}));

  // The insertion moves the rows behind it down by one: r2 to row 3, the fillers to rows 4 and 5,
  // r5 to row 6. The replacement that follows therefore hits the first filler and leaves the count
  // at 6.
  ASSERT_TRUE(sheet.StoreRow({"new"}, 2, false));     // insert before row 2
  ASSERT_TRUE(sheet.StoreRow({"r4", "z"}, 4, true));  // replace row 4
  EXPECT_EQ(sheet.RowCount(), 6);
  EXPECT_EQ(FetchAll(sheet),
            (Rows{{"A", "B"}, {"new"}, {"r2", "x"}, {"r4", "z"}, {" ", " "}, {"r5", "y"}}));

  // Appending keeps the reading position.
  Row row;
  // Fetching row 2 puts the position on {"new"}. After the append the next fetch must give row 3,
  // {"r2", "x"}, and not the row just added.
  ASSERT_TRUE(sheet.FetchRow(row, 2));
  ASSERT_TRUE(sheet.StoreRow({"last", ""}));
  ASSERT_TRUE(sheet.FetchRow(row, 0));
  EXPECT_EQ(row, (Row{"r2", "x"}));
  EXPECT_EQ(sheet.RowCount(), 7);
}

TEST(CSpreadSheet, HeaderRules) {
  TempDir dir;
  const std::string path = dir.File("h.xls");
  {
    CSpreadSheet sheet(path, kSheet, false);
    sheet.BeginBatch();
    // The header fixes the number of fields, so no row is taken before there is one.
    EXPECT_FALSE(sheet.StoreRow({"a"}));
    EXPECT_EQ(sheet.LastErrorText(), "No header row. Add header row first\n");
    // A name repeated within one call refuses the whole call: the column count stays 0, and even
    // the first "A" is not kept.
    EXPECT_FALSE(sheet.StoreHeaders({"A", "B", "A"}, false));
    EXPECT_EQ(sheet.LastErrorText(), "Duplicate header row field:A\n");
    EXPECT_EQ(sheet.ColumnCount(), 0);
    ASSERT_TRUE(sheet.StoreHeaders({"A", "B"}, false));
    // More values than fields are refused. Fewer are accepted, as the short rows in other tests
    // show.
    EXPECT_FALSE(sheet.StoreRow({"1", "2", "3"}));
    EXPECT_EQ(sheet.LastErrorText(),
              "Number of columns to be added cannot be greater than the number of fields\n");
    ASSERT_TRUE(sheet.StoreRow({"1", "2"}));
    ASSERT_TRUE(sheet.WriteSheet());
  }
  CSpreadSheet sheet(path, kSheet, false);
  sheet.BeginBatch();
  // The names are also checked against the header that came with the file. "C" would be new, but
  // "B" is there already, so neither is added.
  EXPECT_FALSE(sheet.StoreHeaders({"C", "B"}, false));
  EXPECT_EQ(sheet.LastErrorText(), "Duplicate header row field:B\n");
  // With true the header is replaced, and one name cannot stand in for the two columns that exist.
  // The text is compared whole and has no line break at its end.
  EXPECT_FALSE(sheet.StoreHeaders({"X"}, true));
  EXPECT_EQ(sheet.LastErrorText(),
            "Number of columns in new header row cannot be less than the number of columns in "
            "previous header row");
  // "C" is accepted now, which also shows that the refused call above left nothing of it behind.
  // Two fields and two more make 4.
  ASSERT_TRUE(sheet.StoreHeaders({"C", "D"}, false));  // appended to the existing header
  EXPECT_EQ(sheet.ColumnCount(), 4);
  ASSERT_TRUE(sheet.StoreRow({"5", "6", "7", "8"}));
  ASSERT_TRUE(sheet.WriteSheet());
  // The row {"1", "2"} was stored while the sheet had two columns; in the file it is filled with
  // empty cells to the new width of 4.
  EXPECT_EQ(SheetRows(path, kSheet),
            (Rows{{"A", "B", "C", "D"}, {"1", "2", "", ""}, {"5", "6", "7", "8"}}));
}

TEST(CSpreadSheet, OtherSheetsOfTheWorkbookAreKept) {
  TempDir dir;
  const std::string path = dir.File("shared.xls");
  // Empty cells at both the start and the end of a row, so a shift of the values when the sheet is
  // carried over would show.
  const Rows other = {{"Operator notes", ""}, {"", "calibrated 02.02"}, {"Петров", "ok"}};
  {
    SheetCells cells;
    cells.name = "Notes";
    cells.columns = 2;
    // The cells form one flat list, row after row, and the column count alone says where a row
    // ends. Each row of other therefore needs exactly two values.
    for (const Row& r : other) cells.cells.insert(cells.cells.end(), r.begin(), r.end());
    const SheetSource source = SourceOf(cells);
    WriteWorkbook(path, {&source, 1});
  }
  // The workbook exists but the sheet does not, which the store treats like a new file: the header
  // is accepted and there is nothing to copy. Only the second save adds the backup, behind the
  // sheets already present.
  AddAndSave(path, ResultRow(7), true);
  AddAndSave(path, ResultRow(8), false);
  EXPECT_EQ(SheetNames(path), (std::vector<std::string>{"Notes", kSheet, kBackup}));
  EXPECT_EQ(SheetRows(path, "Notes"), other);
  EXPECT_EQ(SheetRows(path, kSheet), (Rows{ResultColumns(), ResultRow(7), ResultRow(8)}));
}

TEST(CSpreadSheet, WorkbookSavedByAnotherProgramIsReadAndExtended) {
  TempDir dir;
  const std::string path = dir.File("Octane 03-02-24.xls");
  // Works on a copy in the temporary folder, since the save below would otherwise change the
  // fixture itself.
  WriteBytes(path, ReadBytes(VANTREL_SHEET_FIXTURES "/libreoffice_daily.xls"));
  const Rows found = {{"Where", "Product", "Time"},
                      {"Склад №3", "АИ-95", "03.02.2024 14:05"},
                      {"Tank \"B\", O'Hare", "", "03.02.2024 14:07"}};
  // Numbers, dates and booleans of the other sheet read as the texts a spreadsheet shows.
  const Rows notes = {{"1.5", "42", "2024-02-03", "1", "calibrated"}};
  EXPECT_EQ(SheetRows(path, "Notes"), notes);
  {
    CSpreadSheet sheet(path, kSheet, true);
    // Opening has already put the backup copy into the file by now; the rows the store holds must
    // still be the ones found.
    EXPECT_EQ(FetchAll(sheet), found);
    sheet.BeginBatch();
    EXPECT_FALSE(sheet.StoreHeaders({"Where", "Product", "Time"}, false));
    ASSERT_TRUE(sheet.StoreRow({"Lab 2", "Jet A-1", "04.02.2024 09:00"}));
    ASSERT_TRUE(sheet.WriteSheet()) << sheet.LastErrorText();
  }
  Rows now = found;
  now.push_back({"Lab 2", "Jet A-1", "04.02.2024 09:00"});
  // The copy goes to the end of the workbook, behind "Notes", and not next to the sheet it was
  // made from.
  EXPECT_EQ(SheetNames(path), (std::vector<std::string>{kSheet, "Notes", kBackup}));
  EXPECT_EQ(SheetRows(path, kSheet), now);
  EXPECT_EQ(SheetRows(path, kBackup), found);
  EXPECT_EQ(SheetRows(path, "Notes"), notes);  // kept, now as text cells
  EXPECT_EQ(test::XlrdMismatch(path, {{kSheet, now}, {"Notes", notes}, {kBackup, found}}), "");
}

TEST(CSpreadSheet, AnExistingEmptySheetIsFilled) {
  TempDir dir;
  const std::string path = dir.File("empty.xls");
  // Only the name is set, so the sheet is present in the workbook with no rows and no columns.
  SheetSource empty;
  empty.name = kSheet;
  WriteWorkbook(path, {&empty, 1});
  AddAndSave(path, ResultRow(1), true);
  // The store was opened with the backup on and the sheet did exist, but with no rows in it no
  // copy is made.
  EXPECT_EQ(SheetNames(path), std::vector<std::string>{kSheet});
  EXPECT_EQ(SheetRows(path, kSheet), (Rows{ResultColumns(), ResultRow(1)}));
}

TEST(CSpreadSheet, UnreadableWorkbookIsNeverReplaced) {
  TempDir dir;
  const std::string good = dir.File("good.xls");
  AddAndSave(good, ResultRow(1), true);
  const std::string bytes = ReadBytes(good);
  // Three kinds of damage: a real workbook cut to two thirds, plain text under an .xls name, and a
  // file of zero bytes. The last differs from a missing file, which opens as an empty store.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"truncated.xls", bytes.substr(0, bytes.size() * 2 / 3)},
      {"text.xls", "Where\tProduct\n...\tАИ-95\n"},
      {"empty.xls", ""},
  };
  for (const auto& c : cases) {
    const std::string path = dir.File(c.name);
    WriteBytes(path, c.bytes);
    try {
      CSpreadSheet sheet(path, kSheet, true);
      // Reached only when the constructor returns. An empty store here would be dangerous, because
      // its next write would replace a file that still holds results.
      ADD_FAILURE() << c.name << ": opened";
    } catch (const SpreadSheetError& e) {
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_EQ(ReadBytes(path), c.bytes) << c.name;
  }
  // No file of that name exists, and a missing .xls would open as an empty store, so it is the
  // extension that is refused.
  EXPECT_THROW(CSpreadSheet(dir.File("book.ods"), kSheet, true), SpreadSheetError);
}

TEST(CSpreadSheet, WriteThatCannotHappenThrowsAndKeepsTheOldFile) {
  TempDir dir;
  // The folder of the workbook is a regular file: nothing can be created there.
  WriteBytes(dir.File("plain"), "");
  {
    // Opening passes, since a workbook that cannot be found counts as new. The trouble shows only
    // at WriteSheet, and as an exception, not as a false result.
    CSpreadSheet sheet(dir.File("plain/Octane.xls"), kSheet, true);
    sheet.BeginBatch();
    ASSERT_TRUE(sheet.StoreHeaders(ResultColumns(), false));
    ASSERT_TRUE(sheet.StoreRow(ResultRow(1)));
    try {
      sheet.WriteSheet();
      ADD_FAILURE() << "written";
    } catch (const SpreadSheetError& e) {
      EXPECT_NE(std::string(e.what()).find("plain/Octane.xls: cannot create a file in"),
                std::string::npos)
          << e.what();
    }
  }
  // A folder without write permission (which does not stop root).
  if (::geteuid() != 0) {
    const std::string locked = dir.File("locked");
    ASSERT_EQ(::mkdir(locked.c_str(), 0755), 0);
    AddAndSave(locked + "/Octane.xls", ResultRow(1), true);
    const std::string before = ReadBytes(locked + "/Octane.xls");
    // Taking the write permission from the folder leaves the permissions of the file as they are.
    // The save must fail all the same, because the new contents go into a new file in that folder.
    ASSERT_EQ(::chmod(locked.c_str(), 0555), 0);
    try {
      CSpreadSheet sheet(locked + "/Octane.xls", kSheet, false);
      ASSERT_TRUE(sheet.StoreRow(ResultRow(2)));  // not batched: the write goes with it
      ADD_FAILURE() << "written into a read-only folder";
    } catch (const SpreadSheetError& e) {
      EXPECT_NE(std::string(e.what()).find("Permission denied"), std::string::npos) << e.what();
    }
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(ReadBytes(locked + "/Octane.xls"), before);
    // The listing at the end expects just Octane.xls and plain. For root the folder is never made,
    // so the list is the same either way.
    std::filesystem::remove_all(locked);
  }
  // The disk fills up in the middle of the write.
  const std::string path = dir.File("Octane.xls");
  AddAndSave(path, ResultRow(1), true);
  const std::string before = ReadBytes(path);
  CSpreadSheet sheet(path, kSheet, false);
  sheet.BeginBatch();
  // The rows are stored before the limit is set. There must be enough of them that the new file
  // outgrows the old size by more than 4096 bytes.
  for (size_t i = 0; i < 3000; ++i) ASSERT_TRUE(sheet.StoreRow(ResultRow(i)));
  bool threw = false;
  {
    // The room left lets the write begin and then stops it part way. The limit ends with the
    // block, so the retry below runs without it.
    FileSizeLimit small(before.size() + 4096);
    ASSERT_TRUE(small.Active());
    try {
      sheet.WriteSheet();
    } catch (const SpreadSheetError&) {
      threw = true;
    }
  }
  EXPECT_TRUE(threw);
  EXPECT_EQ(ReadBytes(path), before);
  // The half-written file must be gone as well, not only the old one kept.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"Octane.xls", "plain"}));
  // The store is still usable: the next write goes through.
  EXPECT_TRUE(sheet.WriteSheet());
  // Header, the one row saved before and the 3000 new ones: 1 + 1 + 3000 = 3002. The failed write
  // has neither lost nor doubled any.
  EXPECT_EQ(SheetRows(path, kSheet).size(), 3002u);
}

TEST(CSpreadSheet, BackupCopyThatCannotBeWrittenIsSkipped) {
  TempDir dir;
  const std::string path = dir.File("Octane.xls");
  Rows found{ResultColumns()};
  {
    CSpreadSheet sheet(path, kSheet, false);
    sheet.BeginBatch();
    ASSERT_TRUE(sheet.StoreHeaders(ResultColumns(), false));
    for (size_t i = 0; i < 300; ++i) {
      ASSERT_TRUE(sheet.StoreRow(ResultRow(i)));
      found.push_back(ResultRow(i));
    }
    ASSERT_TRUE(sheet.WriteSheet());
  }
  const std::string before = ReadBytes(path);
  // Held in an optional so that the store can be built under the limit and still be used after the
  // limit has ended.
  std::optional<CSpreadSheet> sheet;
  bool threw = false;
  {
    // With the copy the workbook would hold the 301 rows twice and outgrow its present size, so
    // the write made during opening must fail.
    FileSizeLimit full(before.size());  // no room for the copy: a full disk
    ASSERT_TRUE(full.Active());
    try {
      sheet.emplace(path, kSheet, true);
    } catch (const SpreadSheetError&) {
      threw = true;
    }
  }
  ASSERT_FALSE(threw) << "the store carries on without the copy";
  // The failure is not lost: the store opens, and the system's reason stays readable as its last
  // message.
  EXPECT_NE(sheet->LastErrorText().find("File too large"), std::string::npos)
      << sheet->LastErrorText();
  EXPECT_TRUE(ReadBytes(path) == before);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Octane.xls"});
  // Compared inside EXPECT_TRUE, so a mismatch reports the failed expression and does not print
  // hundreds of rows.
  EXPECT_TRUE(FetchAll(*sheet) == found);
  // The next write holds every row and one more.
  sheet->BeginBatch();
  EXPECT_FALSE(sheet->StoreHeaders(ResultColumns(), false));
  ASSERT_TRUE(sheet->StoreRow(ResultRow(300)));
  ASSERT_TRUE(sheet->WriteSheet());
  found.push_back(ResultRow(300));
  // The 301 rows found and the new one: the failed copy has cost the later save nothing.
  EXPECT_TRUE(SheetRows(path, kSheet) == found);
}

TEST(CSpreadSheet, ClearedSheetIsWrittenAnewBesideTheOthers) {
  TempDir dir;
  const std::string path = dir.File("Octane.xls");
  AddAndSave(path, ResultRow(1), true);
  AddAndSave(path, ResultRow(2), false);  // makes the backup copy
  CSpreadSheet sheet(path, kSheet, false);
  // The header goes with the rows, so the narrower one below is accepted although the old one had
  // 23 columns. Clearing comes before BeginBatch, yet the file still has its rows at the check
  // after composing: clearing alone writes nothing.
  sheet.ClearSheet();
  sheet.BeginBatch();
  ASSERT_TRUE(sheet.StoreHeaders({"Where", "Product"}, false));
  ASSERT_TRUE(sheet.StoreRow({"x", "y"}));
  std::string bytes;
  ASSERT_TRUE(sheet.ComposeWorkbook(bytes));
  // The file still has the header and two results, 3 rows, while the composed workbook has the
  // header and one row, 2.
  EXPECT_EQ(SheetRows(path, kSheet).size(), 3u) << "composing writes nothing";
  WriteBytes(dir.File("new.xls"), bytes);
  EXPECT_EQ(SheetNames(dir.File("new.xls")), (std::vector<std::string>{kSheet, kBackup}));
  EXPECT_EQ(SheetRows(dir.File("new.xls"), kSheet), (Rows{{"Where", "Product"}, {"x", "y"}}));
  // The other sheets are part of the composed bytes too, here the copy made by the second save.
  EXPECT_EQ(SheetRows(dir.File("new.xls"), kBackup), (Rows{ResultColumns(), ResultRow(1)}));
}

// The rewrite after a delete (the sheet cleared and stored again from the list) by a store that
// took up the rows of the last save: the rows stored again keep what was composed for them,
// and the file holds exactly the new rows.
TEST(CSpreadSheet, ARewriteAfterASaveHoldsExactlyTheRowsStoredAgain) {
  const Row same = ResultRow(7);
  const Rows saved = {ResultRow(1), same, same, ResultRow(3), ResultRow(4), ResultRow(5)};
  // The cases differ in where the new rows part from the saved ones. With the first taken out each
  // later row moves up by one, with the last taken out none moves, and with two equal neighbours
  // the values do not say which of them went.
  const struct {
    const char* what;
    Rows rows;
  } cases[] = {
      {"the first taken out", {same, same, ResultRow(3), ResultRow(4), ResultRow(5)}},
      {"one of two equal rows taken out",
       {ResultRow(1), same, ResultRow(3), ResultRow(4), ResultRow(5)}},
      {"the last taken out", {ResultRow(1), same, same, ResultRow(3), ResultRow(4)}},
      {"one changed", {ResultRow(1), same, same, ResultRow(9), ResultRow(4), ResultRow(5)}},
      {"one put in, two taken out", {ResultRow(1), ResultRow(8), same, ResultRow(4)}},
      {"none left", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string path = dir.File("Octane.xls");
    bool first = true;
    // The exchange gives true once and false from then on, so only the first save expects a new
    // header.
    for (const Row& row : saved) AddAndSave(path, row, std::exchange(first, false));
    {
      CSpreadSheet sheet(path, kSheet, false);
      sheet.ClearSheet();
      sheet.BeginBatch();
      ASSERT_TRUE(sheet.StoreHeaders(ResultColumns(), false));
      for (const Row& row : c.rows) ASSERT_TRUE(sheet.StoreRow(row));
      ASSERT_TRUE(sheet.WriteSheet()) << sheet.LastErrorText();
    }
    Rows expected = {ResultColumns()};
    expected.insert(expected.end(), c.rows.begin(), c.rows.end());
    CSpreadSheet::ForgetWorkbooks();
    EXPECT_EQ(SheetRows(path, kSheet), expected);
    // The copy dates from the opening of the second save, when the sheet held the header and
    // saved[0]. Rewriting the sheet must leave it alone.
    EXPECT_EQ(
        test::XlrdMismatch(path, {{kSheet, expected}, {kBackup, {ResultColumns(), saved[0]}}}), "");
  }
}

TEST(CSpreadSheet, ValuesBeyondTheLimitsAreRefused) {
  TempDir dir;
  CSpreadSheet sheet(dir.File("l.xls"), kSheet, false);
  sheet.BeginBatch();
  ASSERT_TRUE(sheet.StoreHeaders({"A", "B"}, false));
  EXPECT_TRUE(sheet.StoreRow({std::string(255, 'a'), "b"}));
  std::string cyrillic;
  // 255 letters of two bytes each make 510 bytes, which would be over the limit if bytes were
  // counted.
  for (int i = 0; i < 255; ++i) cyrillic += "Ж";
  EXPECT_TRUE(sheet.StoreRow({"a", cyrillic}));  // characters count, not bytes
  // The message counts columns from 1, so the second value is column 2.
  EXPECT_FALSE(sheet.StoreRow({"a", std::string(300, 'b')}));
  EXPECT_EQ(sheet.LastErrorText(),
            "The value in column 2 has 300 characters; a cell holds at most 255\n");
  EXPECT_FALSE(sheet.StoreRow({"\xFF"}));
  EXPECT_EQ(sheet.LastErrorText(), "The value in column 1 is not valid UTF-8 text\n");
  EXPECT_FALSE(sheet.StoreRow({"a"}, -1));
  // An .xls sheet has at most 256 columns; 257 names are one too many.
  EXPECT_FALSE(sheet.StoreHeaders(Row(257, "h"), true));
  // The header and the two accepted rows. The refused calls have added nothing, and the write
  // below shows that they do not block the store.
  EXPECT_EQ(sheet.RowCount(), 3);
  EXPECT_TRUE(sheet.WriteSheet());
}

TEST(CSpreadSheet, FullSheetOf65535ResultsReadsBack) {
  TempDir dir;
  const std::string path = dir.File("full.xls");
  {
    CSpreadSheet sheet(path, kSheet, false);
    sheet.BeginBatch();
    ASSERT_TRUE(sheet.StoreHeaders(ResultColumns(), false));
    // The header takes the first of the 65536 rows, which leaves 65535 for results. ResultRow(i)
    // ends up in row i + 1.
    for (size_t i = 1; i <= 65535; ++i) ASSERT_TRUE(sheet.StoreRow(ResultRow(i)));
    EXPECT_EQ(sheet.RowCount(), 65536);
    EXPECT_FALSE(sheet.StoreRow(ResultRow(0)));  // the 65,537th row
    EXPECT_EQ(sheet.LastErrorText(), "A sheet holds at most 65536 rows\n");
    EXPECT_FALSE(sheet.StoreRow(ResultRow(0), 65537));
    // An insertion would push the last row over the limit and is refused; replacing row 2 keeps
    // the count and is allowed. ResultRow(1) is therefore gone and ResultRow(0) stands in its
    // place.
    EXPECT_FALSE(sheet.StoreRow(ResultRow(0), 2, false));
    EXPECT_TRUE(sheet.StoreRow(ResultRow(0), 2, true));
    ASSERT_TRUE(sheet.WriteSheet()) << sheet.LastErrorText();
  }
  CSpreadSheet sheet(path, kSheet, false);
  ASSERT_EQ(sheet.RowCount(), 65536);
  Row row;
  ASSERT_TRUE(sheet.FetchRow(row, 1));
  EXPECT_EQ(row, ResultColumns());
  ASSERT_TRUE(sheet.FetchRow(row, 0));
  EXPECT_EQ(row, ResultRow(0));
  // Fetches on from row 3, which holds ResultRow(2), to row 65536, which holds ResultRow(65535).
  // The ASSERT stops at the first difference, so a shift does not report thousands of rows.
  for (size_t i = 2; i <= 65535; ++i) {
    ASSERT_TRUE(sheet.FetchRow(row, 0));
    ASSERT_EQ(row, ResultRow(i)) << i;
  }
  EXPECT_FALSE(sheet.FetchRow(row, 0));
}

// ---- The rows a store leaves for the next store of the same file ----

// What a store of the file shows: its size and every row.
struct Seen {
  // A full sheet counts 65536 rows, which 16 bits cannot hold. SeenIn fills the fields in braces,
  // where narrowing is not allowed, so these types must be wide enough for what RowCount and
  // ColumnCount return.
  int32_t rows;
  int16_t columns;
  Rows fetched;
  bool operator==(const Seen&) const = default;
};

// Opened without a backup and without storing anything, so looking does not change the file. The
// opening itself may count as a file read, which is why the tests note the counter just before the
// call.
Seen SeenIn(const std::string& path) {
  CSpreadSheet sheet(path, kSheet, false);
  return {sheet.RowCount(), sheet.ColumnCount(), FetchAll(sheet)};
}

// Rows taken out of the store as it holds them (the rewrite after a delete): the file holds
// the rest, the next store takes them up without reading, whether the store's rows were last
// written (their cells composed before) or read. Numbers out of range or order change nothing.
TEST(CSpreadSheet, RowsTakenOutLeaveTheRestAsStored) {
  const Row same = ResultRow(7);
  const Rows saved = {ResultRow(1), same, same, ResultRow(3), ResultRow(4), ResultRow(5)};
  const struct {
    const char* what;
    // The numbers refer to the rows before anything is taken out. {2, 5, 7} removes ResultRow(1),
    // ResultRow(3) and ResultRow(5) of the seven rows and leaves 7, 7, 4; if they were applied one
    // after another, row 7 would no longer exist.
    std::vector<int32_t> out;  // row numbers: 1 is the header
    Rows left;
  } cases[] = {
      {"the first", {2}, {same, same, ResultRow(3), ResultRow(4), ResultRow(5)}},
      {"one of two equal rows",
       {4},
       {ResultRow(1), same, ResultRow(3), ResultRow(4), ResultRow(5)}},
      {"the last", {7}, {ResultRow(1), same, same, ResultRow(3), ResultRow(4)}},
      {"three apart", {2, 5, 7}, {same, same, ResultRow(4)}},
      {"all", {2, 3, 4, 5, 6, 7}, {}},
  };
  for (const bool afterRead : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (afterRead ? ", after a read" : ", after a save"));
      CSpreadSheet::ForgetWorkbooks();
      TempDir dir;
      const std::string path = dir.File("Octane.xls");
      bool first = true;
      for (const Row& row : saved) AddAndSave(path, row, std::exchange(first, false));
      // Makes the store below read the file, so its rows carry nothing composed by the saves
      // before.
      if (afterRead) CSpreadSheet::ForgetWorkbooks();
      {
        CSpreadSheet sheet(path, kSheet, false);
        sheet.BeginBatch();
        ASSERT_TRUE(sheet.RemoveRows(c.out)) << sheet.LastErrorText();
        ASSERT_TRUE(sheet.WriteSheet()) << sheet.LastErrorText();
      }
      Rows expected = {ResultColumns()};
      expected.insert(expected.end(), c.left.begin(), c.left.end());
      // Noted after the write, so only the opening inside SeenIn can move the counter.
      const uint64_t reads = CSpreadSheet::FileReads();
      EXPECT_EQ(SeenIn(path).fetched, expected);
      EXPECT_EQ(CSpreadSheet::FileReads(), reads) << "the file was read again";
      // The check above was about the remembered rows; the file itself must hold the same ones.
      EXPECT_EQ(SheetRows(path, kSheet), expected);
      if (!afterRead) {
        EXPECT_EQ(
            test::XlrdMismatch(path, {{kSheet, expected}, {kBackup, {ResultColumns(), saved[0]}}}),
            "");
      }
    }
  }

  TempDir dir;
  CSpreadSheet sheet(dir.File("s.xls"), kSheet, false);
  sheet.BeginBatch();
  ASSERT_TRUE(sheet.StoreHeaders({"A", "B"}, false));
  for (const char* v : {"1", "2", "3"}) ASSERT_TRUE(sheet.StoreRow({v, v}));
  const Rows all = FetchAll(sheet);
  // The sheet has 4 rows with the header. Refused are the header itself, numbers below 1, number 5
  // past the end, and lists that fall or repeat. In {2, 5} the 2 would be valid, but the list is
  // taken whole or not at all.
  for (const std::vector<int32_t>& bad :
       std::vector<std::vector<int32_t>>{{1}, {0}, {-1}, {5}, {3, 2}, {3, 3}, {2, 5}}) {
    EXPECT_FALSE(sheet.RemoveRows(bad)) << ::testing::PrintToString(bad);
    EXPECT_EQ(FetchAll(sheet), all);
  }
}

// A row compared where it is held gives what comparing the values FetchRow gives would: also
// for a value holding the row separator, which FetchRow splits.
TEST(CSpreadSheet, RowIsComparesTheValuesFetchRowGives) {
  TempDir dir;
  CSpreadSheet sheet(dir.File("s.xls"), kSheet, false);
  sheet.BeginBatch();
  ASSERT_TRUE(sheet.StoreHeaders({"A", "B", "C"}, false));
  ASSERT_TRUE(sheet.StoreRow({"x", "", "Бензин \"95\""}));
  EXPECT_TRUE(sheet.RowIs(1, Row{"A", "B", "C"}));
  EXPECT_TRUE(sheet.RowIs(2, Row{"x", "", "Бензин \"95\""}));
  // Near misses: one character changed, a closing quote gone, one empty value too many, one value
  // too few, none at all, and a quote inside the first value.
  for (const Row& other : Rows{{"x", "", "Бензин \"96\""},
                               {"x", "", "Бензин \"95"},
                               {"x", "", "Бензин \"95\"", ""},
                               {"x", ""},
                               {},
                               {"x\"", "", ""}})
    EXPECT_FALSE(sheet.RowIs(2, other)) << ::testing::PrintToString(other);
  EXPECT_FALSE(sheet.RowIs(3, Row{"x", "", ""}));
  // For FetchRow 0 means the next row; here it is no row at all and simply does not match. Row 3
  // above fails in the same quiet way, as the sheet has just two rows.
  EXPECT_FALSE(sheet.RowIs(0, Row{"A", "B", "C"}));

  // The middle value contains the separator with its quotes, so the row reads as four values: p,
  // a, b, q. RowIs has to agree with that reading and reject the three values that were stored.
  const Row stored = {"p", "a\",;.?\"b", "q"};
  ASSERT_TRUE(sheet.StoreRow(stored));
  Row fetched;
  ASSERT_TRUE(sheet.FetchRow(fetched, 3));
  ASSERT_EQ(fetched, (Row{"p", "a", "b", "q"}));
  EXPECT_TRUE(sheet.RowIs(3, fetched));
  EXPECT_FALSE(sheet.RowIs(3, stored));
  EXPECT_TRUE(sheet.RowIs(2, Row{"x", "", "Бензин \"95\""}));
}

// The store of the next save takes up the rows the last one wrote, without reading the file,
// and they are what reading gives: the same rows, sheets and next file, for the daily
// workbook and for one another program saved (other sheets, empty cells, numbers).
TEST(CSpreadSheetMemory, TheNextStoreTakesUpWhatReadingWouldGive) {
  const std::string libreOffice = ReadBytes(VANTREL_SHEET_FIXTURES "/libreoffice_daily.xls");
  for (const bool fromLibreOffice : {false, true}) {
    SCOPED_TRACE(fromLibreOffice ? "saved by another program" : "daily workbook");
    CSpreadSheet::ForgetWorkbooks();
    TempDir dir;
    const std::string path = dir.File("Octane 03-02-24.xls");
    const std::string copy = dir.File("Octane copy.xls");
    if (fromLibreOffice) WriteBytes(path, libreOffice);
    // The two files have headers of different width, so the rows to add differ: three values for
    // the one, a full result row for the other.
    const Row extra = fromLibreOffice ? Row{"Lab 2", "Jet A-1", "04.02.2024 09:00"} : ResultRow(2);
    const Row next = fromLibreOffice ? Row{"Lab 3", "АИ-92", "04.02.2024 10:00"} : ResultRow(3);
    {
      CSpreadSheet sheet(path, kSheet, true);
      sheet.BeginBatch();
      if (!fromLibreOffice) {
        ASSERT_TRUE(sheet.StoreHeaders(ResultColumns(), false));
      }
      ASSERT_TRUE(sheet.StoreRow(fromLibreOffice ? extra : ResultRow(1)));
      ASSERT_TRUE(sheet.WriteSheet()) << sheet.LastErrorText();
    }
    // The same bytes under another path: what is remembered belongs to a file, so a store of the
    // copy has to read it and gives the result to compare with.
    WriteBytes(copy, ReadBytes(path));  // a file no store has seen

    const uint64_t reads = CSpreadSheet::FileReads();
    const Seen remembered = SeenIn(path);
    EXPECT_EQ(CSpreadSheet::FileReads(), reads) << "the file was read again";
    EXPECT_EQ(remembered, SeenIn(copy));
    for (const std::string& p : {path, copy}) {
      CSpreadSheet sheet(p, kSheet, true);
      sheet.BeginBatch();
      EXPECT_FALSE(sheet.StoreHeaders({"Where"}, false));
      ASSERT_TRUE(sheet.StoreRow(next));
      ASSERT_TRUE(sheet.WriteSheet()) << sheet.LastErrorText();
    }
    // The one read is the SeenIn of the copy. The two openings in the loop add none, so rows taken
    // in by reading are handed on to the next store just like rows written.
    EXPECT_EQ(CSpreadSheet::FileReads(), reads + 1) << "only the copy is read";
    const WorkbookContent a = ReadWorkbook(path), b = ReadWorkbook(copy);
    ASSERT_EQ(a.sheets.size(), b.sheets.size());
    for (size_t i = 0; i < a.sheets.size(); ++i) {
      EXPECT_EQ(a.sheets[i].name, b.sheets[i].name);
      // The remembered rows went into one file and the read ones into the other. Comparing each
      // sheet, the backup copies included, shows that the origin of the rows makes no difference
      // to what is saved next.
      EXPECT_EQ(a.sheets[i].columns, b.sheets[i].columns);
      EXPECT_EQ(a.sheets[i].cells, b.sheets[i].cells);
    }
  }
}

// A file that is no longer the one the store wrote is read again, whatever changed.
TEST(CSpreadSheetMemory, AFileChangedSinceIsReadAgain) {
  // Built in a folder that is gone when the function returns; only the bytes are kept, for two of
  // the changes below.
  const std::string other = [] {
    TempDir dir;
    AddAndSave(dir.File("other.xls"), ResultRow(7), true);
    return ReadBytes(dir.File("other.xls"));
  }();
  struct Change {
    const char* what;
    std::function<void(const std::string& path)> make;
    std::optional<Seen> expected;  // none: what a store reading the file sees
  };
  const std::vector<Change> changes = {
      {"replaced by another workbook",
       [&](const std::string& p) {
         // The rename puts a different file under the old name, while the next change keeps the
         // file and overwrites its contents.
         WriteBytes(p + ".new", other);
         std::filesystem::rename(p + ".new", p);
       },
       std::nullopt},
      {"rewritten in place", [&](const std::string& p) { WriteBytes(p, other); }, std::nullopt},
      {"one byte changed, the time set back",
       [](const std::string& p) {
         struct stat st {};
         ASSERT_EQ(::stat(p.c_str(), &st), 0);
         std::string bytes = ReadBytes(p);
         // "Product" becomes "Pqoduct", so the length stays the same. With the old times set back,
         // neither size nor modification time gives the change away. A name that is not found
         // yields a huge position, which the check below also stops.
         const size_t at = bytes.find("Product");  // a header name, in the first 4 KiB
         ASSERT_LT(at, size_t{4096});
         bytes[at + 1] = 'q';
         WriteBytes(p, bytes);
         const timespec times[2] = {st.st_atim, st.st_mtim};
         ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
       },
       std::nullopt},
      {"removed", [](const std::string& p) { std::filesystem::remove(p); }, Seen{0, 0, {}}},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    CSpreadSheet::ForgetWorkbooks();
    TempDir dir;
    const std::string path = dir.File("Octane 03-02-24.xls");
    AddAndSave(path, ResultRow(1), true);
    AddAndSave(path, ResultRow(2), false);
    change.make(path);
    const uint64_t reads = CSpreadSheet::FileReads();
    const Seen seen = SeenIn(path);
    // The counter goes up for the removed file too: an opening that looks for the file and finds
    // none counts as a read.
    EXPECT_EQ(CSpreadSheet::FileReads(), reads + 1);
    if (change.expected) {
      EXPECT_EQ(seen, *change.expected);
    } else if (std::filesystem::exists(path)) {
      // Without this the second look could be given the rows the first one left; now it has to
      // read the file.
      CSpreadSheet::ForgetWorkbooks();
      EXPECT_EQ(seen, SeenIn(path));
    }
  }
}

// Rows whose read-back is not certain to be the same are not left: the next store reads the
// file, and sees what it holds.
TEST(CSpreadSheetMemory, RowsThatMayReadBackOtherwiseAreReadAgain) {
  // Each edit stores one row into a sheet of 23 columns that holds the header and one result, and
  // returns whether it was accepted. All are valid and get written; they differ from a plain
  // append of a full row in a value, in the width or in the position. The row stored at 6, for
  // instance, brings fillers in rows 3 to 5.
  const std::vector<std::pair<const char*, std::function<bool(CSpreadSheet&)>>> edits = {
      {"a tab in a value",
       [](CSpreadSheet& s) {
         Row row = ResultRow(3);
         row[0] = "Lab\t2";
         return s.StoreRow(row);
       }},
      {"a C1 control in a value",
       [](CSpreadSheet& s) {
         Row row = ResultRow(3);
         // The text is in two pieces because a hex escape takes in every hex digit after it: in
         // one piece, the B would become part of the escape.
         row[1] =
             "A\xC2\x85"
             "B";
         return s.StoreRow(row);
       }},
      {"the separator in a value",
       [](CSpreadSheet& s) {
         Row row = ResultRow(3);
         // Read back, this value splits in two, so the row would come out with 24 values where 23
         // were stored.
         row[2] = "a\",;.?\"b";
         return s.StoreRow(row);
       }},
      {"a short row",
       [](CSpreadSheet& s) {
         return s.StoreRow({"Lab 2", "АИ-95"});
       }},
      {"an empty row", [](CSpreadSheet& s) { return s.StoreRow(Row(23)); }},
      {"a row inserted", [](CSpreadSheet& s) { return s.StoreRow(ResultRow(3), 2); }},
      {"a row past the end", [](CSpreadSheet& s) { return s.StoreRow(ResultRow(3), 6); }},
  };
  for (const auto& [what, edit] : edits) {
    SCOPED_TRACE(what);
    CSpreadSheet::ForgetWorkbooks();
    TempDir dir;
    const std::string path = dir.File("Octane 03-02-24.xls");
    AddAndSave(path, ResultRow(1), true);
    {
      CSpreadSheet sheet(path, kSheet, false);
      sheet.BeginBatch();
      ASSERT_TRUE(edit(sheet));
      ASSERT_TRUE(sheet.WriteSheet()) << sheet.LastErrorText();
    }
    const uint64_t reads = CSpreadSheet::FileReads();
    const Seen seen = SeenIn(path);
    // Exactly one read: the store does not hand on rows it is unsure of, although it has just
    // written them itself.
    EXPECT_EQ(CSpreadSheet::FileReads(), reads + 1);
    CSpreadSheet::ForgetWorkbooks();
    EXPECT_EQ(seen, SeenIn(path));
  }
}

}  // namespace
}  // namespace vantrel
