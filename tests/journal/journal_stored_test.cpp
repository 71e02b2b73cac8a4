// Stored results and the journal's clock read against a scripted instrument on a pseudo-terminal.
#include <gtest/gtest.h>

#include <filesystem>

#include "../sheet/sheet_test_support.h"
#include "fake_instrument.h"
#include "journal/stored_results.h"
#include "journal_test_support.h"
#include "link/frame.h"

namespace vantrel {
namespace {

using test::Cells;
using test::Header;

std::string Hex(const std::vector<uint8_t>& bytes) { return HexText(bytes); }

// A stored row: Num, mode, temp1, freq 1000, par1, par2, the other singles 0, date.
std::string StoredRow(uint8_t num, uint8_t mode, float temp1, float par1, float par2,
                      uint32_t date) {
  MeasurementRecord r;
  r.temp1 = temp1, r.freq = 1000.0f, r.par1 = par1, r.par2 = par2, r.date = date;
  return test::StoredRowText(num, mode, r);
}

// Bytes 0 to 3 stay zero for the single, and the name starts at byte 4, so "Borvik" fills bytes 4
// to 9. The loop stops before byte 33, which cuts a name after 29 characters and keeps the last
// byte as its NUL.
std::vector<uint8_t> ManufacturerRow(const std::string& name) {
  std::vector<uint8_t> b(34, 0);  // a single, then the name and its NUL
  for (size_t i = 0; i < name.size() && 4 + i < 33; ++i) b[4 + i] = static_cast<uint8_t>(name[i]);
  return b;
}

// Packed from the top as year since 2000, month, day, hour, minute and second; the low six bits
// hold the seconds. This value has to come out as "4.3.2024 11:11:05 ".
constexpr uint32_t kMarch4 = (24u << 26) | (3u << 22) | (4u << 17) | (11u << 12) | (11u << 6) | 5u;

// A program whose journal started on 4 March 2024, on the scripted instrument's line.
class StoredOverPty : public ::testing::Test,
                      protected test::JournalFolder,
                      protected test::JournalProgram {
 protected:
  // JournalFolder stands before JournalProgram in the base list, so dir already exists when its
  // path is passed on here.
  StoredOverPty() : JournalProgram(dir.Path(), test::At(2024, 3, 4, 12, 0)) {}
  void SetUp() override { ASSERT_TRUE(instrument.OpenPort(device.SlavePath())); }
  // The port goes before the instrument that serves it.
  void TearDown() override { instrument.DropPort(); }
  // The name follows the day the journal started, so moving clock.now later in a test does not
  // change it.
  std::string Workbook() const { return dir.File("Octane 04-03-24.xls"); }

  test::FakeInstrument device;
  struct Cursor : WaitCursor {
    std::vector<bool> shown;
    void SetWaitCursor(bool on) override { shown.push_back(on); }
  } cursor;
};

// What StoredRow(1, 0x09, 20.0f, 51.23f, -20.0f, kMarch4) must turn into. Cells are compared
// exactly, so the trailing spaces count, and columns not set here must be empty.
ResultRow CetCetRow() {
  ResultRow row;
  row[kWhereColumn] = "---";
  row[kProductColumn] = "---";
  row[kTimeColumn] = "4.3.2024 11:11:05 ";
  row[kModeColumn] = "Cet+Cet ";
  row[kTempColumn] = "20.0";
  row[kCetColumn] = "51.2 ";
  row[kFreezingColumn] = "-20.0 ";
  row[kTypeColumn] = "W";
  return row;
}

TEST_F(StoredOverPty, RefusedAndUnansweredRowsAreLeftOut) {
  // The first byte is the row count: 4 makes the reader ask for rows 0 to 3, of which only 0 and 3
  // bring data.
  device.SetRow(0, 22, Hex({4, 15}));
  device.SetRow(22, 0, StoredRow(1, 0x09, 20.0f, 51.23f, -20.0f, kMarch4));
  device.RefuseRow(22, 1);  // answered 0x83
  // row 2 is not answered at all
  device.SetRow(22, 3, StoredRow(4, 14, 21.0f, 3.7f, 0.0f, kMarch4));
  device.SetRow(19, 3, Hex(ManufacturerRow("Borvik")));
  ResultRow earlier;
  earlier[kWhereColumn] = "Lab 2";
  journal.list.Add(earlier, true);

  const StoredResultsOutcome outcome =
      ReadStoredResults(instrument, page, journal, &cursor, instrument.messages());
  EXPECT_TRUE(outcome.started);
  EXPECT_EQ(outcome.rows, 2u);
  EXPECT_TRUE(outcome.workbookWritten);
  EXPECT_EQ(sink.Shown(), std::vector<std::string>{})
      << "a refused row is skipped without a message";
  // One switch on and one switch off, in that order, even though two of the rows failed.
  EXPECT_EQ(cursor.shown, (std::vector<bool>{true, false}));
  EXPECT_EQ(page.manufacturerName, "Borvik");
  // Only the oil row needs a manufacturer's name, so table 19 is asked once for the whole read.
  EXPECT_EQ(device.Asked(19), 1);

  ResultRow oil;
  oil[kWhereColumn] = "---";
  oil[kProductColumn] = "---";
  oil[kTimeColumn] = "4.3.2024 11:11:05 ";
  oil[kModeColumn] = "Oil manufacturer ";
  // For this mode the temperature column shows par1, 3.7, and not the record's temp1 of 21.0.
  oil[kTempColumn] = "3.7 ";
  oil[kTypeColumn] = "Borvik ";
  ASSERT_EQ(journal.list.size(), 3u);
  // Stored rows go behind the earlier one in the instrument's order, and the two missing rows
  // leave no gap.
  EXPECT_EQ(journal.list[1].cells, CetCetRow());
  EXPECT_EQ(journal.list[2].cells, oil);
  for (const ResultEntry& row : journal.list.rows()) EXPECT_TRUE(row.inWorkbook);
  EXPECT_EQ(test::XlrdMismatch(
                Workbook(),
                {{kResultsSheet, {Header(), Cells(earlier), Cells(CetCetRow()), Cells(oil)}}}),
            "");
}

TEST_F(StoredOverPty, CountOfZeroReadsNoRowAndStillRewritesTheWorkbook) {
  device.SetRow(0, 22, Hex({0, 15}));
  // Row 0 is there to be read, so a zero count mistaken for an unreadable one would show up as an
  // extra result.
  device.SetRow(22, 0, StoredRow(1, 0x09, 20.0f, 51.23f, -20.0f, kMarch4));
  ResultRow earlier;
  earlier[kWhereColumn] = "Lab 2";
  journal.list.Add(earlier, false);

  const StoredResultsOutcome outcome =
      ReadStoredResults(instrument, page, journal, nullptr, instrument.messages());
  EXPECT_EQ(outcome.rows, 0u);
  EXPECT_TRUE(outcome.workbookWritten);
  EXPECT_EQ(device.Asked(22), 0);
  // The row was added with false, so the mark comes from the rewrite during this read.
  EXPECT_TRUE(journal.list[0].inWorkbook);
  EXPECT_EQ(test::XlrdMismatch(Workbook(), {{kResultsSheet, {Header(), Cells(earlier)}}}), "");
}

TEST_F(StoredOverPty, UnreadableCountMeansTwentyRows) {
  // Thirty rows can answer, more than the default of twenty, so reading past the default would
  // raise the count checked below. Refusals also show that a refused row neither ends the loop nor
  // is asked for again.
  for (int r = 0; r < 30; ++r) device.RefuseRow(22, r);
  device.RefuseRow(0, 22);
  EXPECT_EQ(StoredResultCount(instrument), kDefaultStoredCount);
  std::string name;
  EXPECT_TRUE(ReadStoredRows(instrument, name).empty());
  EXPECT_EQ(device.Asked(22), 20);
}

TEST_F(StoredOverPty, WithoutAnInstrumentNothingIsRead) {
  // The port is still open here: the page's flag alone stops the read, before the count is
  // requested or the cursor changed.
  page.attached = false;
  const StoredResultsOutcome outcome =
      ReadStoredResults(instrument, page, journal, &cursor, instrument.messages());
  EXPECT_FALSE(outcome.started);
  EXPECT_TRUE(cursor.shown.empty());
  EXPECT_EQ(device.Asked(0), 0);
  EXPECT_TRUE(dir.Entries().empty());
}

// Three different days keep the sources apart: 3 February from the instrument, 4 March from the
// journal's start and 5 March from the PC.
TEST_F(StoredOverPty, SaveTakesTheTimeColumnFromTheInstrumentClock) {
  device.SetClock("20240203140559");
  clock.now = test::At(2024, 3, 5, 9, 30);  // the PC's date names the text file
  page.selectedMode = 9;
  page.current.mode = 9;
  page.current.par1 = 51.23f;
  ASSERT_TRUE(AddAndSave(instrument, page, journal, instrument.messages()).Complete());
  // The clock digits run from year to second; 20240203140559 gives this text, with the 59 seconds
  // dropped rather than rounded.
  EXPECT_EQ(journal.list[0].cells[kTimeColumn], "03.02.2024 14:05");
  EXPECT_TRUE(std::filesystem::exists(dir.File("Octane 05-03-24.txt")));
  EXPECT_TRUE(std::filesystem::exists(Workbook())) << "the workbook of the page's start day";
  const std::string text = test::ReadBytes(dir.File("Octane 05-03-24.txt"));
  // The text file's line carries the PC's time, unlike the list's time column, and dots stand in
  // for the empty place and product.
  EXPECT_NE(text.find("...  ...  05.03.24_09:30    Cet+Cet    51.2"), std::string::npos) << text;
}

TEST_F(StoredOverPty, SaveTakesThePcTimeWhenTheClockReadIsRefused) {
  // The digits are the same as in the test above, so a time of 14:05 in the row would mean the
  // refused answer had been used.
  device.SetClock("20240203140559", true);
  clock.now = test::At(2024, 3, 5, 9, 30);
  page.selectedMode = 9;
  page.current.mode = 9;
  page.current.par1 = 51.23f;
  ASSERT_TRUE(AddAndSave(instrument, page, journal, instrument.messages()).Complete());
  EXPECT_EQ(journal.list[0].cells[kTimeColumn], "05.03.2024 09:30");
}

}  // namespace
}  // namespace vantrel
