// The "Update tables" group of the settings page: "Upload" into backup_tbl.hex, "Download"
// of a chosen file after the operator's confirmation.

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <fstream>
#include <sstream>

#include "sim/simulated_instrument.h"
#include "tables/catalogue.h"
#include "ui/c_dlg1.h"
#include "ui_test_support.h"

namespace vantrel::test {
namespace {

std::vector<std::string> Lines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& l : lines) out << l << "\r\n";
}

// Row requests that carry row bytes: writes.
size_t RowWrites(const sim::SimulatedInstrument& instrument) {
  size_t n = 0;
  for (const std::string& f : RequestsWithoutPolls(instrument))
    if (f.size() > 9 && f.compare(3, 2, "03") == 0) ++n;
  return n;
}

TEST(TablesGroup, UploadWritesTheBackupFile) {
  ScratchFolder scratch;  // where "Upload" writes its file
  ASSERT_TRUE(scratch.Entered());
  sim::SimulatedInstrument instrument;
  ConnectedProgram program(instrument);
  CDlg1& page = *program.window->settingsPage();
  page.uploadButton()->click();
  Settle(*program.window);

  const std::vector<std::string> lines = Lines(scratch.Path("backup_tbl.hex"));
  ASSERT_GT(lines.size(), 30u);
  EXPECT_EQ(lines.front(), "Table0");
  // The directory rows of tables 0-27 follow the first header.
  const std::vector<std::string> directory = instrument.TableRows(0);
  ASSERT_GE(directory.size(), 28u);
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 29),
            std::vector<std::string>(directory.begin(), directory.begin() + 28));
  EXPECT_EQ(lines.back(), "FINISH  = 28 tables");
  EXPECT_EQ(page.tablesState()->text(), "OK");
  EXPECT_EQ(page.tablesProgress()->value(), 0);
  EXPECT_TRUE(program.notifier.messages.empty());
}

// A backup with one row changed, chosen and confirmed, goes into the instrument; cancelled,
// nothing is sent.
TEST(TablesGroup, DownloadAfterChoiceAndConfirmation) {
  ScratchFolder scratch;  // where "Upload" writes its file
  ASSERT_TRUE(scratch.Entered());
  sim::SimulatedInstrument instrument(QuietInstrument());  // table 22 stays as it is
  ConnectedProgram program(instrument);
  CDlg1& page = *program.window->settingsPage();
  page.uploadButton()->click();
  Settle(*program.window);
  std::vector<std::string> lines = Lines(scratch.Path("backup_tbl.hex"));

  // The first row of the first table after the directory that has rows, its first digit changed.
  int table = 0;
  size_t at = 0;
  for (int t = 1; t < 28 && !table; ++t)
    if (!instrument.TableRows(t).empty()) table = t;
  ASSERT_NE(table, 0);
  for (size_t i = 0; i + 1 < lines.size() && !at; ++i)
    if (lines[i] == "Table" + std::to_string(table)) at = i + 1;
  ASSERT_NE(at, 0u);
  const std::string original = lines[at];
  std::string changed = lines[at];
  changed[0] = changed[0] == '0' ? '1' : '0';
  lines[at] = changed;
  const std::string chosen = scratch.Path("changed.hex");
  WriteLines(chosen, lines);

  program.notifier.fileAnswers.push_back(chosen);
  page.tablesBrowseButton()->click();
  ASSERT_TRUE(page.downloadButton()->isEnabled());
  page.SetStateText("State");

  // The tables are read and compared first; the question shows what changes, and Cancel
  // writes nothing (nor keeps a safety backup).
  instrument.ClearLog();
  program.notifier.confirmAnswers.push_back(false);
  page.downloadButton()->click();
  Settle(*program.window);
  EXPECT_EQ(RowWrites(instrument), 0u);
  EXPECT_EQ(page.tablesState()->text(), "Cancelled: nothing was written");
  EXPECT_NE(instrument.TableRows(table)[0], changed);
  EXPECT_FALSE(QDir(QString::fromStdString(scratch.Path("backups"))).exists() &&
               !QDir(QString::fromStdString(scratch.Path("backups")))
                    .entryList({"before-restore-*"})
                    .isEmpty());
  EXPECT_FALSE(page.undoButton()->isEnabled());

  // While the question is open the status line says it waits for the answer, not that it
  // writes.
  QStringList whileAsked;
  program.notifier.whileAsking = [&] {
    whileAsked << program.window->operationText()->text() << page.tablesState()->text();
  };
  program.notifier.confirmAnswers.push_back(true);
  page.downloadButton()->click();
  Settle(*program.window);
  program.notifier.whileAsking = nullptr;
  EXPECT_EQ(whileAsked, (QStringList{"Waiting for your answer", "Waiting for your answer"}));
  EXPECT_EQ(instrument.TableRows(table)[0], changed);
  EXPECT_EQ(page.tablesState()->text(), "OK");
  EXPECT_EQ(page.tablesProgress()->value(), 0);
  // The plain question at the head, the summary under it, the changed row in the details.
  const std::string head = "New tables \n" + chosen + "\n will write into device";
  ASSERT_EQ(program.notifier.questions.size(), 2u);
  for (const Told& q : program.notifier.questions) {
    EXPECT_EQ(q.title, "Attention!");
    EXPECT_TRUE(q.text.starts_with(head + "\n\n")) << q.text;
    EXPECT_NE(q.text.find("1 row differs"), std::string::npos) << q.text;
  }
  ASSERT_EQ(program.notifier.details.size(), 2u);
  EXPECT_EQ(program.notifier.details[1], "table " + std::to_string(table) + " \"" +
                                             kTableCatalogue[static_cast<size_t>(table)].name +
                                             "\", row 0: " + original + " -> " + changed + "\n");
  EXPECT_TRUE(program.notifier.messages.empty());
  // The safety backup went into backups/ of the data folder, and the page says so.
  EXPECT_TRUE(page.backupWhere()->text().contains("before-restore-"))
      << page.backupWhere()->text().toStdString();
  EXPECT_TRUE(page.undoButton()->isEnabled());
}

// A long failure shows its start, wrapped, and the whole of it as the tooltip.
TEST(TablesGroup, ALongStateLineShowsItsStartAndAllOfItAsTooltip) {
  sim::SimulatedInstrument instrument;
  ConnectedProgram program(instrument);
  CDlg1& page = *program.window->settingsPage();
  std::string refused = "Failed: the instrument refused 40 of 572 rows:";
  for (int r = 0; r < 40; ++r) refused += " table 20, row " + std::to_string(r) + ";";
  page.SetStateText(refused);
  EXPECT_TRUE(page.tablesState()->wordWrap());
  EXPECT_LE(page.tablesState()->text().size(), 240);
  EXPECT_TRUE(page.tablesState()->text().startsWith("Failed: the instrument refused 40"));
  EXPECT_EQ(page.tablesState()->toolTip().toStdString(), refused);
  page.SetStateText("OK");
  EXPECT_EQ(page.tablesState()->text(), "OK");
  EXPECT_TRUE(page.tablesState()->toolTip().isEmpty());
}

// A row the instrument refuses to read costs neither button: "Upload" keeps it empty and
// says so; "Download" names it in its question and writes once confirmed.
TEST(TablesGroup, RefusedRowReadsAreNamedAndTheTransfersGoOn) {
  ScratchFolder scratch;
  ASSERT_TRUE(scratch.Entered());
  sim::SimulatedInstrument instrument(QuietInstrument());  // table 22 stays as it is
  ConnectedProgram program(instrument);
  CDlg1& page = *program.window->settingsPage();
  ASSERT_GE(instrument.TableRows(3).size(), 3u);
  instrument.SetRefusedReads({{3, 2}});
  page.uploadButton()->click();
  Settle(*program.window);
  const std::string lacks =
      "the backup lacks 1 row the instrument refused to read (kept empty): table 3, row 2";
  EXPECT_EQ(page.tablesState()->text().toStdString(), "OK; warning: " + lacks);
  const std::vector<std::string> lines = Lines(scratch.Path("backup_tbl.hex"));
  size_t at = 0;
  for (size_t i = 0; i < lines.size() && !at; ++i)
    if (lines[i] == "Table3") at = i + 1;
  ASSERT_NE(at, 0u);
  EXPECT_EQ(lines[at + 2], "");

  instrument.SetRefusedReads({});
  const std::string chosen = scratch.Path("chosen.hex");
  ASSERT_TRUE(instrument.DumpTables(chosen));
  ASSERT_TRUE(instrument.SetTableRow(4, 0, "0102"));
  instrument.SetRefusedReads({{3, 2}});
  program.notifier.fileAnswers.push_back(chosen);
  page.tablesBrowseButton()->click();
  program.notifier.confirmAnswers.push_back(true);
  page.downloadButton()->click();
  Settle(*program.window);
  ASSERT_EQ(program.notifier.questions.size(), 1u);
  const std::string head = "New tables \n" + chosen +
                           "\n will write into device\n\nThe safety backup lacks 1 row the "
                           "instrument refused to read (kept empty): table 3, row 2.\n\n";
  EXPECT_TRUE(program.notifier.questions[0].text.starts_with(head))
      << program.notifier.questions[0].text;
  EXPECT_EQ(page.tablesState()->text().toStdString(),
            "OK; warning: the safety backup lacks 1 row the instrument refused to read (kept "
            "empty): table 3, row 2");
  EXPECT_NE(instrument.TableRows(4)[0], "0102");
}

// Undo writes the safety backup of the last download back: the simulator's tables are as they
// were before it, byte for byte; the same preview and question come first.
TEST(TablesGroup, UndoBringsTheTablesBackAfterThePreview) {
  ScratchFolder scratch;  // where "Upload" writes its file
  ASSERT_TRUE(scratch.Entered());
  sim::SimulatedInstrument instrument(QuietInstrument());  // table 22 stays as it is
  ConnectedProgram program(instrument);
  CDlg1& page = *program.window->settingsPage();
  const std::string before = scratch.Path("before.hex");
  ASSERT_TRUE(instrument.DumpTables(before));
  page.uploadButton()->click();
  Settle(*program.window);
  std::vector<std::string> lines = Lines(scratch.Path("backup_tbl.hex"));
  // Two rows of the correction table changed.
  size_t at = 0;
  for (size_t i = 0; i + 2 < lines.size() && !at; ++i)
    if (lines[i] == "Table20") at = i + 1;
  ASSERT_NE(at, 0u);
  for (size_t i : {at, at + 1}) lines[i][1] = lines[i][1] == '7' ? '8' : '7';
  const std::string chosen = scratch.Path("changed.hex");
  WriteLines(chosen, lines);
  program.notifier.fileAnswers.push_back(chosen);
  page.tablesBrowseButton()->click();
  program.notifier.confirmAnswers.push_back(true);
  page.downloadButton()->click();
  Settle(*program.window);
  ASSERT_EQ(page.tablesState()->text(), "OK");
  ASSERT_EQ(instrument.TableRows(20)[0], lines[at]);

  // Cancel at the undo's question: nothing written.
  ASSERT_TRUE(page.undoButton()->isEnabled());
  instrument.ClearLog();
  program.notifier.confirmAnswers.push_back(false);
  page.undoButton()->click();
  Settle(*program.window);
  EXPECT_EQ(RowWrites(instrument), 0u);
  EXPECT_EQ(page.tablesState()->text(), "Cancelled: nothing was written");
  EXPECT_EQ(instrument.TableRows(20)[0], lines[at]);

  program.notifier.confirmAnswers.push_back(true);
  page.undoButton()->click();
  Settle(*program.window);
  EXPECT_EQ(page.tablesState()->text(), "OK");
  ASSERT_EQ(program.notifier.questions.size(), 3u);
  EXPECT_NE(program.notifier.questions[2].text.find("2 rows differ in 1 table (20)"),
            std::string::npos)
      << program.notifier.questions[2].text;
  const std::string after = scratch.Path("after.hex");
  ASSERT_TRUE(instrument.DumpTables(after));
  EXPECT_EQ(Lines(after), Lines(before));
}

}  // namespace
}  // namespace vantrel::test
