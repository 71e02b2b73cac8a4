// The measurement page against the simulated instrument: the mode tree, the live values,
// correction mode and its controls, and recording results into the list, the day's workbook,
// the day's journal and the list files.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <algorithm>
#include <mutex>

#include "journal/results_journal.h"
#include "sim/simulated_instrument.h"
#include "tables/catalogue.h"
#include "test_files.h"
#include "ui/c_dlg2.h"
#include "ui_test_support.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// Drives the measurement page as an operator would and compares three places afterwards: the
// widgets, the simulated instrument and the files in the working directory. A test with an
// instrument usually selects a mode, has a result shown, clicks a button and lets Settle() finish
// the work that the click started; reading earlier could meet a half-done job. The row helpers
// reduce the list in memory and the workbook on disk to plain cells, so that the two can be
// compared directly. A result has to be on the page before it can be recorded.
std::vector<ResultRow> RowsOf(const ResultsList& list) {
  std::vector<ResultRow> rows;
  for (const ResultEntry& e : list.rows()) rows.push_back(e.cells);
  return rows;
}

// What the day's workbook holds, read as the page reads it at start.
std::vector<ResultRow> WorkbookRows(const CDlg2& page) {
  // Only the workbook's name is taken from the page. The list starts empty, so every row returned
  // was read from disk and none from the page's memory.
  ResultsJournal journal;
  journal.workbookName = page.journal().workbookName;
  ScriptedNotifier sink;
  // A non-fatal check, because ASSERT_ macros cannot be used in a function that returns a value; a
  // failed load is reported and the caller's comparison still runs.
  EXPECT_FALSE(LoadResultsList(journal, sink).failed());
  EXPECT_TRUE(sink.messages.empty());
  return RowsOf(journal.list);
}

// Every test works in a folder of its own: the page keeps its files in the working directory.
class MeasurementPage : public ::testing::Test {
 protected:
  // A fatal failure in SetUp() keeps gtest from running the test body, so no test writes its files
  // into the folder the run was started from.
  void SetUp() override { ASSERT_TRUE(folder_.Entered()); }

 private:
  // As a member of the fixture it outlives the programs and instruments local to a test body, so
  // the folder is still there while they shut down.
  ScratchFolder folder_;
};

TEST_F(MeasurementPage, StartsWithListFilesColumnsAndCorrectionOff) {
  // Both list files have to exist before the program starts, because the page fills its combo
  // boxes from them at start. The literal is split before the 3, which would otherwise be read as
  // one more hex digit of the last escape.
  WriteBytes(kPlaceListFile,
             "Lab 1\nPier \xE2\x84\x96"
             "3\n");
  WriteBytes(kProductListFile, "AI-95\n");
  Program program;
  CDlg2& page = *program.Start().measurementPage();

  EXPECT_EQ(page.workbookCaption()->text(), "Octane 28-10-14.xls");
  EXPECT_EQ(page.placeCombo()->count(), 2);
  EXPECT_EQ(page.placeCombo()->itemText(1), QString::fromUtf8("Pier \xE2\x84\x96"
                                                              "3"));
  EXPECT_EQ(page.productCombo()->itemText(0), "AI-95");
  // Filling the list must not choose an entry: the place stays empty until the operator picks or
  // types one.
  EXPECT_TRUE(page.placeCombo()->currentText().isEmpty());
  EXPECT_EQ(page.placeCombo()->lineEdit()->maxLength(), 15);

  const QAbstractItemModel* list = page.resultsView()->model();
  ASSERT_EQ(list->columnCount(), kResultColumnCount);
  EXPECT_EQ(list->headerData(0, Qt::Horizontal).toString(), "Where");
  EXPECT_EQ(list->headerData(22, Qt::Horizontal).toString(), "VBr");
  EXPECT_EQ(list->rowCount(), 0);
  EXPECT_EQ(page.resultsView()->palette().color(QPalette::Base), QColor(255, 255, 224));

  // Mode 0's captions; the note and third pairs hidden.
  EXPECT_EQ(page.valueCaption(kFirstField)->text(), "RON1");
  EXPECT_EQ(page.valueCaption(kSecondField)->text(), "MON1");
  EXPECT_EQ(page.valueCaption(kFourthField)->text(), "AKI");
  EXPECT_FALSE(page.valueText(kNoteField)->isVisible());
  EXPECT_FALSE(page.valueText(kThirdField)->isVisible());
  EXPECT_EQ(page.correctionFirstCaption()->text(), "RON1");
  EXPECT_EQ(page.correctionFirstEdit()->text(), "0");
  for (QWidget* w : page.CorrectionControls()) EXPECT_FALSE(w->isEnabled());
  EXPECT_EQ(page.modeTree()->topLevelItemCount(), 0);

  // Without an instrument the device buttons do nothing.
  page.correctionButton()->click();
  // Waiting after each click gives a wrongly started job time to show its effect before the checks
  // below.
  Settle(*program.window);
  page.addButton()->click();
  Settle(*program.window);
  page.fromDeviceButton()->click();
  Settle(*program.window);
  EXPECT_FALSE(page.correctionButton()->isChecked());
  EXPECT_EQ(list->rowCount(), 0);
  EXPECT_TRUE(program.notifier.messages.empty());
}

TEST_F(MeasurementPage, CorrectionStopsTheUpdatesAndAnotherNodeEndsIt) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  CDlg2& page = program.page();
  ASSERT_TRUE(Select(page, "Octane1"));
  ASSERT_TRUE(ShowResult(instrument, page, Values(21.5f, 94.23f, 85.47f)));
  EXPECT_EQ(page.valueText(kFirstField)->text(), "94.2");

  page.correctionButton()->click();
  Settle(*program.window);
  EXPECT_TRUE(page.correctionButton()->isChecked());
  for (QWidget* w : page.CorrectionControls()) EXPECT_TRUE(w->isEnabled());
  // The edits start from the result on the page, with one decimal: 94.23 gives 94.2 and 85.47
  // gives 85.5.
  EXPECT_EQ(page.correctionFirstEdit()->text(), "94.2");
  EXPECT_EQ(page.correctionSecondEdit()->text(), "85.5");
  EXPECT_TRUE(program.window->IsPollingSuspended());

  // A new result waits in the instrument: no tick fetches it.
  instrument.TriggerResult(Values(30.0f));
  // Ticks are called directly, so the test need not wait for the timer. The result still pending
  // in the instrument shows that it was not fetched at all, rather than fetched and left
  // undisplayed.
  for (int i = 0; i < 3; ++i) program.window->Tick();
  EXPECT_TRUE(instrument.ResultPending());
  EXPECT_EQ(page.temperatureValue()->text(), "21.5");
  // Suspended polling must not look like a lost instrument.
  EXPECT_TRUE(program.window->IndicatorOnline());

  ASSERT_TRUE(Select(page, "Oct+Oct"));
  EXPECT_FALSE(page.correctionButton()->isChecked());
  for (QWidget* w : page.CorrectionControls()) EXPECT_FALSE(w->isEnabled());
  EXPECT_FALSE(program.window->IsPollingSuspended());
  // The result held back during correction is not lost: once polling resumes, the next fetch
  // brings its temperature of 30.0.
  EXPECT_TRUE(WaitUntil([&] { return page.temperatureValue()->text() == "30.0"; }));
  EXPECT_TRUE(program.notifier.messages.empty());
}

// Each step button changes its edits; "Set" writes the differences from the last result,
// "Reset" shows the uncorrected values and writes zeros.
TEST_F(MeasurementPage, StepSetAndResetWriteTheCorrectionRow) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  CDlg2& page = program.page();
  ASSERT_TRUE(Select(page, "Octane1"));
  ASSERT_TRUE(ShowResult(instrument, page, Values(20.0f, 94.2f, 85.0f)));
  page.correctionButton()->click();
  Settle(*program.window);
  ASSERT_TRUE(page.correctionButton()->isChecked());
  // Entering correction mode talks to the instrument, so the log is emptied here; whatever it
  // holds after the loop would come from the step buttons.
  instrument.ClearLog();

  // A step for one value moves it by 0.1 and leaves the other alone, while a step for both moves
  // each by 0.2: from 90.0 and 80.0, kBothDown gives 89.8 and 79.8.
  const struct {
    CorrectionStep step;
    const char* first;
    const char* second;
  } steps[] = {
      {CorrectionStep::kFirstDown, "89.9", "80.0"},  {CorrectionStep::kFirstUp, "90.1", "80.0"},
      {CorrectionStep::kSecondDown, "90.0", "79.9"}, {CorrectionStep::kSecondUp, "90.0", "80.1"},
      {CorrectionStep::kBothDown, "89.8", "79.8"},   {CorrectionStep::kBothUp, "90.2", "80.2"},
  };
  for (const auto& s : steps) {
    // Both edits go back to the same start in each round, so the expected texts do not depend on
    // the order of the steps.
    page.correctionFirstEdit()->setText("90.0");
    page.correctionSecondEdit()->setText("80.0");
    page.stepButton(s.step)->click();
    Settle(*program.window);
    EXPECT_EQ(page.correctionFirstEdit()->text(), s.first) << static_cast<int>(s.step);
    EXPECT_EQ(page.correctionSecondEdit()->text(), s.second) << static_cast<int>(s.step);
  }
  EXPECT_TRUE(instrument.RequestLog().empty());  // the steps send nothing

  page.correctionFirstEdit()->setText("95.0");
  page.correctionSecondEdit()->setText("84.5");
  page.setButton()->click();
  Settle(*program.window);
  auto [first, second] = CorrectionRow(instrument, 1);
  // What is written is the target minus the shown result: 95.0 - 94.2 is about 0.8 and 84.5 - 85.0
  // is -0.5. The first difference is not exact in float, hence the tolerant comparison.
  EXPECT_FLOAT_EQ(first, 95.0f - 94.2f);
  EXPECT_FLOAT_EQ(second, 84.5f - 85.0f);

  page.resetButton()->click();
  Settle(*program.window);
  // No new result has come since "Set", so the uncorrected values are still the 94.2 and 85.0
  // shown at the beginning, not the 95.0 and 84.5 typed since.
  EXPECT_EQ(page.correctionFirstEdit()->text(), "94.2");
  EXPECT_EQ(page.correctionSecondEdit()->text(), "85.0");
  std::tie(first, second) = CorrectionRow(instrument, 1);
  // Zero is exact in float and no subtraction is involved, so plain equality will do.
  EXPECT_EQ(first, 0.0f);
  EXPECT_EQ(second, 0.0f);
  EXPECT_TRUE(program.notifier.messages.empty());
}

// Every selection sends its node's mode; "CORRECTION" is offered in the octane modes 0-4 and
// the diesel modes 8 and 9 only.
TEST_F(MeasurementPage, SelectionSendsTheModeAndOffersCorrection) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  ConnectedProgram program(instrument);
  CDlg2& page = *program.window->measurementPage();
  // Nodes with and without correction are mixed, so the button has to change in both directions
  // and cannot pass by keeping its first state. Codes 0x04 and 0x05 lie on either side of the
  // octane limit.
  const struct {
    const char* node;
    int code;
    bool correction;
  } cases[] = {
      {"Oct+BDTime", 0x06, false},    {"Cet+Cet", 0x09, true},     {"Oct A91/Regular", 0x26, false},
      {"Oct1+Dope", 0x04, true},      {"Oct+%Addit", 0x05, false}, {"Cetane", 0x08, true},
      {"Trans Sensor1", 0x0F, false}, {"Measure", 0x13, false},    {"Octane", 0x00, true},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(Select(page, c.node)) << c.node;
    // The mode is checked on both sides, since the page could remember a code that the instrument
    // never received.
    EXPECT_EQ(page.state().selectedMode, c.code) << c.node;
    EXPECT_EQ(instrument.SelectedMode(), c.code) << c.node;
    EXPECT_EQ(page.correctionButton()->isEnabled(), c.correction) << c.node;
  }
  // In the measure mode every pair shows.
  ASSERT_TRUE(Select(page, "Measure"));
  // isHidden() asks about the field's own state, whether or not its parents are on the screen.
  for (int f = 0; f < kValueFieldCount; ++f) EXPECT_FALSE(page.valueText(f)->isHidden()) << f;
  EXPECT_EQ(page.valueCaption(kNoteField)->text(), "SEL");
}

TEST_F(MeasurementPage, DeleteWithoutSelectionChangesNothingOnDisk) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  CDlg2& page = program.page();
  ASSERT_TRUE(ShowResult(instrument, page, Values(19.0f, 92.5f, 84.1f)));
  page.addButton()->click();
  Settle(*program.window);
  // The same result once more: only when the operator says so.
  program.notifier.confirmAnswers.push_back(true);
  page.addButton()->click();
  Settle(*program.window);
  ASSERT_EQ(page.resultsView()->model()->rowCount(), 2);
  // One question for two clicks: the first recording asked nothing, only the repeated one did.
  ASSERT_EQ(program.notifier.questions.size(), 1u);
  const std::string workbook = ReadBytes(page.journal().workbookName);
  const std::string text = ReadBytes(page.journal().textFileName);
  // Two empty strings would compare equal below and prove nothing, so both files must have content
  // first.
  ASSERT_FALSE(workbook.empty());
  ASSERT_FALSE(text.empty());

  // A newly recorded row is selected for a moment, and "Delete Item" could otherwise act on it.
  page.resultsView()->clearSelection();
  page.deleteButton()->click();
  Settle(*program.window);
  EXPECT_EQ(page.resultsView()->model()->rowCount(), 2);
  EXPECT_EQ(ReadBytes(page.journal().workbookName), workbook);
  EXPECT_EQ(ReadBytes(page.journal().textFileName), text);
  EXPECT_TRUE(program.notifier.messages.empty());
}

TEST_F(MeasurementPage, RecordsReadsStoredDeletesAndComesBack) {
  WriteBytes(kPlaceListFile, "Lab 1\n");
  sim::SimulatedInstrument instrument(QuietInstrument());
  // Set before the program connects, because the mode tree is built from this table.
  ASSERT_TRUE(instrument.SetTableRow(kEnableTable, 5, "00"));
  PollingProgram program(instrument);
  CDlg2& page = program.page();

  // The tree from the enable table: base mode 5 is missing, the first node is selected.
  EXPECT_EQ(page.modeTree()->topLevelItemCount(), 19);
  // The node whose mode is 0x05, the row switched off above.
  EXPECT_EQ(Node(page, "Oct+%Addit"), nullptr);
  EXPECT_TRUE(Node(page, "Oct+BDTime")->isExpanded());
  EXPECT_EQ(page.modeTree()->currentItem()->text(0), "Octane");

  ASSERT_TRUE(Select(page, "Cetane"));
  EXPECT_EQ(instrument.SelectedMode(), 0x08);
  EXPECT_EQ(page.valueCaption(kFourthField)->text(), "CET Type");
  ASSERT_TRUE(ShowResult(instrument, page, Values(18.5f, 48.6f, -20.0f)));
  EXPECT_EQ(page.valueText(kFirstField)->text(), "48.6");
  EXPECT_EQ(page.valueText(kSecondField)->text(), "-20.0");
  EXPECT_EQ(page.valueText(kFourthField)->text(), "W (winter) ");

  // Add and Save with a typed place and product.
  QTest::keyClicks(page.placeCombo()->lineEdit(), "Lab 7");
  QTest::keyClicks(page.productCombo()->lineEdit(), "DT-Z");
  page.addButton()->click();
  Settle(*program.window);
  const QAbstractItemModel* list = page.resultsView()->model();
  ASSERT_EQ(list->rowCount(), 1);
  auto cell = [&](int row, ResultColumn c) {
    return list->index(row, c).data().toString().toStdString();
  };
  EXPECT_EQ(cell(0, kWhereColumn), "Lab 7");
  EXPECT_EQ(cell(0, kProductColumn), "DT-Z");
  EXPECT_EQ(cell(0, kModeColumn), "Cetane");
  // List cells carry a trailing space after a number, unlike the value fields, where the same
  // result reads "48.6".
  EXPECT_EQ(cell(0, kCetColumn), "48.6 ");
  EXPECT_EQ(cell(0, kFreezingColumn), "-20.0 ");
  // The list keeps just the letter of the type that the page shows as "W (winter) ".
  EXPECT_EQ(cell(0, kTypeColumn), "W");
  EXPECT_EQ(cell(0, kTempColumn), "18.5 ");
  EXPECT_EQ(WorkbookRows(page), RowsOf(page.journal().list));
  const std::string textFile = DailyTextFileName(SampleTime());
  // The text journal formats numbers in its own way: 48.6 becomes 48.60 and -20.0 becomes -20.000.
  // Comparing the whole file also shows that the header is written once and nothing follows the
  // row.
  EXPECT_EQ(
      ReadBytes(textFile),
      JournalHeader() + "Lab 7  DT-Z  28.10.14_14:05    Cetane    48.60    -20.000    18.5   \n");
  // The new place is appended after the one already listed; the product list did not exist and is
  // created with its first entry.
  EXPECT_EQ(ReadBytes(kPlaceListFile), "Lab 1\nLab 7\n");
  EXPECT_EQ(ReadBytes(kProductListFile), "DT-Z\n");
  EXPECT_EQ(page.placeCombo()->count(), 2);
  EXPECT_EQ(page.placeCombo()->currentText(), "Lab 7");

  // Items from dev.: every stored result after it, and the workbook rewritten.
  const size_t stored = instrument.TableRows(kStoredResultsTable).size();
  // With at least two stored results, fetching only the latest one could not pass the row count
  // below.
  ASSERT_GT(stored, 1u);
  page.fromDeviceButton()->click();
  Settle(*program.window);
  ASSERT_EQ(static_cast<size_t>(list->rowCount()), 1 + stored);
  // Results fetched from the instrument have "---" as their place, which tells them apart from the
  // typed "Lab 7" after the deletion too.
  EXPECT_EQ(cell(1, kWhereColumn), "---");
  EXPECT_EQ(WorkbookRows(page), RowsOf(page.journal().list));
  // An override cursor applies to the whole application, so a wait cursor left behind would
  // outlast the job.
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  // Deleting the recorded row: the workbook and the day's text file follow the list.
  page.resultsView()->selectRow(0);
  // The answer is queued before the click, because the question comes up while the click is being
  // handled.
  program.notifier.confirmAnswers.push_back(true);
  page.deleteButton()->click();
  Settle(*program.window);
  ASSERT_EQ(static_cast<size_t>(list->rowCount()), stored);
  EXPECT_EQ(cell(0, kWhereColumn), "---");
  EXPECT_EQ(WorkbookRows(page), RowsOf(page.journal().list));
  const std::string rewritten = ReadBytes(textFile);
  // One line for the header and one for each remaining row, hence stored + 1.
  EXPECT_EQ(std::count(rewritten.begin(), rewritten.end(), '\n'), static_cast<long>(stored + 1));
  EXPECT_EQ(rewritten.find("Lab 7"), std::string::npos);
  EXPECT_TRUE(program.notifier.messages.empty())
      << (program.notifier.messages.empty() ? std::string() : program.notifier.messages[0].text);

  // A window started again shows the same list from the workbook.
  const std::vector<ResultRow> rows = RowsOf(page.journal().list);
  // The first program is still open here, so its workbook has to be readable by a second window
  // while the first one runs. No instrument is given to it, which leaves the files as the source
  // of the rows.
  Program next;
  CDlg2& again = *next.Start().measurementPage();
  ASSERT_TRUE(Settle(*next.window));
  EXPECT_EQ(RowsOf(again.journal().list), rows);
  EXPECT_EQ(again.resultsView()->model()->rowCount(), static_cast<int>(stored));
  // "Lab 1" from the prepared file and the "Lab 7" typed earlier, both read back from the place
  // list.
  EXPECT_EQ(again.placeCombo()->count(), 2);
}

TEST_F(MeasurementPage, LockHeldElsewhereSaysNoAnswerAndChangesNothing) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  ConnectedProgram program(instrument);
  CDlg2& page = *program.window->measurementPage();
  // A result to record, so that "Add and Save" gets as far as the lock.
  program.window->ResumePolling();
  ASSERT_TRUE(ShowResult(instrument, page, Values(19.0f, 92.5f, 84.1f)));
  // Polling was needed to fetch the result and must stop before the log is cleared; a poll would
  // add requests of its own to the log.
  program.window->SuspendPolling();
  ASSERT_TRUE(Settle(*program.window));
  instrument.ClearLog();
  // Held until the test ends. Declared last, it is destroyed before the program whose lock it
  // refers to.
  HeldElsewhere busy(program.window->instrument().deviceLock());
  for (QPushButton* button : {page.correctionButton(), page.addButton(), page.fromDeviceButton()}) {
    // Cleared for each button, so the comparison below demands exactly one warning per click,
    // neither none nor two.
    program.notifier.messages.clear();
    button->click();
    Settle(*program.window);
    EXPECT_EQ(program.notifier.messages, (std::vector<Told>{{"Warning", "No answer from device"}}))
        << button->text().toStdString();
  }
  // The instrument was not asked, so the correction's state line does not say it did not send.
  EXPECT_EQ(page.correctionState()->text().toStdString(), "");
  // A click checks a checkable button by itself, so the page has to take that back when correction
  // mode cannot be entered.
  EXPECT_FALSE(page.correctionButton()->isChecked());
  for (QWidget* w : page.CorrectionControls()) EXPECT_FALSE(w->isEnabled());
  EXPECT_EQ(page.resultsView()->model()->rowCount(), 0);
  // The refusal comes before anything is sent: none of the three buttons reached the instrument.
  EXPECT_TRUE(instrument.RequestLog().empty());
}

}  // namespace
}  // namespace vantrel::test
