// What the window records in the history: one sample is one product (a result of another
// product or mode family under a sample id that already has results is offered a new sample
// id first), and results read from the instrument only once the day's workbook keeps them.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "history/database_target.h"
#include "history/history_store.h"
#include "history_fixture.h"
#include "journal/folder_lock.h"
#include "sim/simulated_instrument.h"
#include "ui/c_dlg2.h"
#include "ui/history_page.h"
#include "ui_test_support.h"

namespace vantrel::test {
namespace {

class WindowHistory : public WindowWithHistory {};

TEST_F(WindowHistory, AnotherProductUnderASampleIdIsOfferedANewId) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  CDlg2& page = program.page();
  ASSERT_TRUE(program.history().WaitIdle());
  ASSERT_TRUE(Select(page, "Octane"));
  page.productCombo()->setEditText(QStringLiteral("AI-95"));
  page.sampleEdit()->setText(QStringLiteral("S-7"));
  ASSERT_TRUE(ShowResult(instrument, page, Values(21.0f, 95.4f, 85.2f)));
  page.addButton()->click();
  ASSERT_TRUE(Settle(*program.window));
  ASSERT_TRUE(program.history().WaitIdle());
  // A repeat of the same product and mode is no question.
  ASSERT_TRUE(ShowResult(instrument, page, Values(22.0f, 95.6f, 85.2f)));
  page.addButton()->click();
  ASSERT_TRUE(Settle(*program.window));
  ASSERT_TRUE(program.history().WaitIdle());
  EXPECT_TRUE(program.notifier.questions.empty()) << program.notifier.questions[0].text;

  // A diesel fuel under the same id: asked, Cancel records nothing anywhere.
  ASSERT_TRUE(Select(page, "Cetane"));
  page.productCombo()->setEditText(QStringLiteral("DT-L"));
  ASSERT_TRUE(ShowResult(instrument, page, Values(18.5f, 48.6f, -20.0f)));
  page.addButton()->click();
  ASSERT_TRUE(Settle(*program.window));
  ASSERT_EQ(program.notifier.questions.size(), 1u);
  const std::string question = program.notifier.questions[0].text;
  EXPECT_NE(question.find("S-7"), std::string::npos) << question;
  EXPECT_NE(question.find("AI-95"), std::string::npos) << question;
  EXPECT_NE(question.find("DT-L"), std::string::npos) << question;
  EXPECT_EQ(page.journal().list.size(), 2u);
  EXPECT_EQ(page.sampleEdit()->text(), "S-7");

  // OK: recorded under the new id offered, which the sample field now holds.
  program.notifier.confirmAnswers.push_back(true);
  page.addButton()->click();
  ASSERT_TRUE(Settle(*program.window));
  ASSERT_TRUE(program.history().WaitIdle());
  ASSERT_EQ(program.notifier.questions.size(), 2u);
  EXPECT_EQ(page.journal().list.size(), 3u);
  const auto stored = Stored();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[2].product, "DT-L");
  EXPECT_NE(stored[2].sampleId, "S-7");
  EXPECT_FALSE(stored[2].sampleId.empty());
  EXPECT_EQ(page.sampleEdit()->text().toStdString(), stored[2].sampleId);
  EXPECT_NE(program.notifier.questions[1].text.find(stored[2].sampleId), std::string::npos)
      << program.notifier.questions[1].text;
}

TEST_F(WindowHistory, ItemsFromDevAreRecordedOnlyWhenTheWorkbookKeepsThem) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  CDlg2& page = program.page();
  ASSERT_TRUE(program.history().WaitIdle());
  JournalLock other;  // another program holds the folder's files
  ASSERT_FALSE(other.Acquire(folder_.path().toStdString(), std::chrono::seconds(0)).failed());
  page.fromDeviceButton()->click();
  ASSERT_TRUE(Settle(*program.window));
  ASSERT_TRUE(program.history().WaitIdle());
  EXPECT_GT(page.journal().list.size(), 0u) << "the rows read stay in the list";
  EXPECT_TRUE(page.journal().list.HasRowsOutsideWorkbook());
  EXPECT_TRUE(Stored().empty());
  EXPECT_TRUE(program.window->statusNote()->text().contains("history does not record them"))
      << program.window->statusNote()->text().toStdString();
}

}  // namespace
}  // namespace vantrel::test
