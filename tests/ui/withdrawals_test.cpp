// Results taken back in the window: "Delete Item" withdraws the result in the history (it
// stays there, struck through behind "Show withdrawn", and never counts in statistics or
// protocols again).

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>

#include "history/database_target.h"
#include "history/history_store.h"
#include "history_fixture.h"
#include "journal/results_journal.h"
#include "run_process.h"
#include "sim/simulated_instrument.h"
#include "test_files.h"
#include "ui/c_dlg2.h"
#include "ui/history_page.h"
#include "ui/vantrel_dlg.h"
#include "ui_test_support.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

class Withdrawals : public WindowWithHistory {
 protected:
  // Three results of one sample; the last one is the outlier to take back.
  void RecordThree(sim::SimulatedInstrument& instrument, PollingProgram& program) {
    CDlg2& page = program.page();
    ASSERT_TRUE(Select(page, "Octane"));
    page.productCombo()->setEditText(QStringLiteral("AI-95"));
    page.sampleEdit()->setText(QStringLiteral("S-5"));
    page.operatorEdit()->setText(QStringLiteral("Петрова"));
    float temp = 20.0f;
    for (float ron : {95.4f, 95.6f, 98.2f}) {
      ASSERT_TRUE(ShowResult(instrument, page, Values(temp += 1.0f, ron, 85.0f)));
      page.addButton()->click();
      ASSERT_TRUE(Settle(*program.window));
    }
    ASSERT_TRUE(program.history().WaitIdle());
    ASSERT_EQ(Stored().size(), 3u);
  }
};

TEST_F(Withdrawals, DeleteItemWithdrawsTheResultFromStatisticsAndProtocols) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  RecordThree(instrument, program);
  CDlg2& page = program.page();

  // Asked first; Cancel keeps everything.
  page.resultsView()->selectRow(2);
  page.deleteButton()->click();
  ASSERT_TRUE(Settle(*program.window));
  ASSERT_EQ(program.notifier.questions.size(), 1u);
  EXPECT_NE(program.notifier.questions[0].text.find("AI-95"), std::string::npos)
      << program.notifier.questions[0].text;
  EXPECT_EQ(page.journal().list.size(), 3u);

  page.resultsView()->selectRow(2);
  program.notifier.confirmAnswers.push_back(true);
  page.deleteButton()->click();
  ASSERT_TRUE(Settle(*program.window));
  ASSERT_TRUE(program.history().WaitIdle());
  EXPECT_EQ(page.journal().list.size(), 2u);
  ASSERT_TRUE(WaitUntil([&] {
    return program.window->statusNote()->text().contains("withdrawn in the history");
  })) << program.window->statusNote()->text().toStdString();

  // The history keeps it, withdrawn, with who took it back; listings leave it out.
  const auto counted = Stored();
  ASSERT_EQ(counted.size(), 2u);
  for (const auto& e : counted) EXPECT_LT(*e.par1, 96.0);
  const auto all = Stored(true);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_FALSE(all[2].withdrawnAt.empty());
  EXPECT_EQ(all[2].withdrawnBy, "Петрова");
  EXPECT_DOUBLE_EQ(*all[2].par1, 98.2);

  // The tab shows it only behind "Show withdrawn", struck through; even selected it does not
  // count in the sample's statistics or its protocol.
  HistoryPage& tab = program.history();
  tab.Search();
  ASSERT_TRUE(tab.WaitIdle());
  EXPECT_EQ(tab.shown().size(), 2u);
  tab.showWithdrawn()->setChecked(true);
  ASSERT_TRUE(tab.WaitIdle());
  ASSERT_EQ(tab.shown().size(), 3u);
  const QAbstractItemModel* rows = tab.table()->model();
  int struck = 0;
  for (int r = 0; r < rows->rowCount(); ++r) {
    const bool strikeOut = rows->index(r, 0).data(Qt::FontRole).value<QFont>().strikeOut();
    const bool withdrawn = rows->index(r, 0).data(Qt::ToolTipRole).toString().contains("Петрова");
    EXPECT_EQ(strikeOut, withdrawn) << r;
    struck += strikeOut;
  }
  EXPECT_EQ(struck, 1);
  tab.table()->selectAll();
  QTableWidget* stats = tab.sampleStats();
  ASSERT_GE(stats->rowCount(), 1);
  EXPECT_EQ(stats->item(0, 0)->text(), "RON");
  EXPECT_EQ(stats->item(0, 1)->text(), "2");
  EXPECT_EQ(stats->item(0, 2)->text(), "95.50");
  const QString pdf = folder_.filePath(QStringLiteral("protocol.pdf"));
  QString why;
  ASSERT_TRUE(tab.ExportProtocolOfSelection(pdf, &why)) << why.toStdString();
  const auto text = RunProcess({"/usr/bin/pdftotext", pdf.toStdString(), "-"});
  EXPECT_NE(text.out.find("95.5 (n = 2)"), std::string::npos) << text.out;
}

std::vector<ResultRow> RowsOf(const ResultsList& list) {
  std::vector<ResultRow> rows;
  for (const ResultEntry& e : list.rows()) rows.push_back(e.cells);
  return rows;
}

// What the day's workbook holds, read as the page reads it at start.
std::vector<ResultRow> WorkbookRows(const CDlg2& page) {
  ResultsJournal journal;
  journal.workbookName = page.journal().workbookName;
  ScriptedNotifier sink;
  EXPECT_FALSE(LoadResultsList(journal, sink).failed());
  return RowsOf(journal.list);
}

// The reason typed in Delete Item's question is kept with the withdrawal; "Undo" in the status
// line puts the row back where it was in the list and both files and takes the withdrawal back
// in the history (both events kept).
TEST_F(Withdrawals, DeleteItemKeepsItsReasonAndUndoPutsTheResultBack) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  RecordThree(instrument, program);
  CDlg2& page = program.page();
  const std::vector<ResultRow> before = RowsOf(page.journal().list);
  QPushButton* undo = program.window->undoButton();
  EXPECT_TRUE(undo->isHidden());

  page.resultsView()->selectRow(1);
  program.notifier.confirmAnswers.push_back(true);
  program.notifier.reasonAnswers.push_back("bubble in the cell");
  page.deleteButton()->click();
  ASSERT_TRUE(WaitUntil([&] { return !undo->isHidden(); }, 30s));
  ASSERT_TRUE(program.history().WaitIdle());
  EXPECT_EQ(page.journal().list.size(), 2u);
  EXPECT_EQ(WorkbookRows(page).size(), 2u);
  auto all = Stored(true);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[1].withdrawnWhy, "bubble in the cell");
  EXPECT_EQ(all[1].withdrawnBy, "Петрова");

  undo->click();
  EXPECT_TRUE(undo->isHidden());
  ASSERT_TRUE(WaitUntil(
      [&] { return program.window->statusNote()->text().contains("taken back in the history"); },
      30s))
      << program.window->statusNote()->text().toStdString();
  EXPECT_TRUE(program.window->statusNote()->text().contains("back in the day's files"));
  EXPECT_EQ(RowsOf(page.journal().list), before);
  EXPECT_EQ(WorkbookRows(page), before);
  // The journal is rewritten from the list, the row in its place again.
  const std::string journal = ReadBytes(page.journal().textFileName);
  const size_t first = journal.find("95.4"), second = journal.find("95.6"),
               third = journal.find("98.2");
  EXPECT_TRUE(first < second && second < third && third != std::string::npos) << journal;
  all = Stored(true);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_FALSE(all[1].withdrawn());
  EXPECT_EQ(Stored().size(), 3u);
  history::HistoryStore store(history::ParseTarget(database_));
  const auto events = store.Withdrawals(all[1].id);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].withdrawn);
  EXPECT_FALSE(events[1].withdrawn);

  // A later note takes the button away: nothing is undone twice.
  page.resultsView()->selectRow(0);
  program.notifier.confirmAnswers.push_back(true);
  page.deleteButton()->click();
  ASSERT_TRUE(WaitUntil([&] { return !undo->isHidden(); }, 30s));
  program.window->ShowStatus(QStringLiteral("something else"));
  EXPECT_TRUE(undo->isHidden());
}

// An Undo whose rewrite of the day's files fails does not say the result is back in them.
TEST_F(Withdrawals, UndoThatCannotRewriteTheFilesSaysSo) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  RecordThree(instrument, program);
  CDlg2& page = program.page();
  QPushButton* undo = program.window->undoButton();
  page.resultsView()->selectRow(1);
  program.notifier.confirmAnswers.push_back(true);
  page.deleteButton()->click();
  ASSERT_TRUE(WaitUntil([&] { return !undo->isHidden(); }, 30s));
  ASSERT_TRUE(program.history().WaitIdle());

  // Another program left the workbook unreadable: it is not replaced, nor is the text file.
  WriteBytes(page.journal().workbookName, "damaged");
  undo->click();
  ASSERT_TRUE(WaitUntil(
      [&] { return program.window->statusNote()->text().contains("taken back in the history"); },
      30s))
      << program.window->statusNote()->text().toStdString();
  EXPECT_TRUE(program.window->statusNote()->text().contains("is not put back into the day's files"))
      << program.window->statusNote()->text().toStdString();
  EXPECT_EQ(ReadBytes(page.journal().workbookName), "damaged");
  EXPECT_EQ(page.journal().list.size(), 3u);
}

}  // namespace
}  // namespace vantrel::test
