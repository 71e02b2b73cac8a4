// Where an operator's own hand could lose or misfile work: the keyboard focus after a device
// operation, a second window on the same folder and port, correction mode without an
// instrument, Escape and closing with typed text, the default answer of a question, and the
// sign a save gives.

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "history/history_store.h"
#include "journal/folder_lock.h"
#include "sim/simulated_instrument.h"
#include "ui/c_dlg2.h"
#include "ui/history_page.h"
#include "ui/notifier.h"
#include "ui/protocol_export.h"
#include "ui_test_support.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

class OperatorTraps : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.Entered()); }

 private:
  ScratchFolder folder_;
};

bool Activate(QWidget& window) {
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}

// A button pressed from the keyboard is disabled while its job runs; the focus comes back to
// it afterwards, so the next keys land nowhere rather than in a field the job handed the
// focus to (typing "94" after "Set" used to replace the place).
TEST_F(OperatorTraps, TheFocusStaysOnTheButtonPressed) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  CDlg2& page = program.page();
  ASSERT_TRUE(Activate(*program.window));
  ASSERT_TRUE(Select(page, "Octane1"));
  ASSERT_TRUE(ShowResult(instrument, page, Values(20.0f, 94.2f, 85.0f)));
  page.placeCombo()->setEditText("Pier 4");

  struct Case {
    const char* name;
    QPushButton* button;
    std::function<void()> before;
    std::function<bool()> done;
  };
  const size_t rows = page.journal().list.size();
  const Case cases[] = {
      {"Add and Save", page.addButton(), [] {},
       [&] { return page.journal().list.size() == rows + 1; }},
      {"Set", page.setButton(),
       [&] {
         page.correctionButton()->click();
         ASSERT_TRUE(Settle(*program.window));
         ASSERT_TRUE(page.correctionButton()->isChecked());
         page.correctionFirstEdit()->setText("95.0");
       },
       [&] { return page.correctionState()->text().startsWith("Correction written"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.before();
    c.button->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), c.button);
    QTest::keyClick(c.button, Qt::Key_Space);
    ASSERT_TRUE(WaitUntil(c.done));
    ASSERT_TRUE(WaitUntil([&] { return c.button->isEnabled(); }));
    EXPECT_EQ(QApplication::focusWidget(), c.button)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : std::string("none"));
    QTest::keyClicks(QApplication::focusWidget(), "94");
    EXPECT_EQ(page.placeCombo()->currentText(), "Pier 4");
    EXPECT_FALSE(page.sampleEdit()->text().contains("94"));
  }
}

// A second window on a folder another window holds is read-only and leaves the instrument
// alone: it opens no port and does not search, and the first keeps its instrument.
TEST_F(OperatorTraps, AReadOnlyWindowDoesNotSearchForTheInstrument) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram first(instrument);
  ASSERT_TRUE(WaitUntil([&] { return first.window->IndicatorOnline(); }));
  Program second({instrument.SlavePath()});
  CVantrelDlg& other = second.Start();
  ASSERT_FALSE(other.HoldsDataFolder());
  EXPECT_FALSE(other.SearchesForInstrument());
  // Long enough for several of its timer's ticks.
  RunEvents(1500ms);
  EXPECT_FALSE(other.IndicatorOnline());
  EXPECT_TRUE(other.instrument().PortPath().empty());
  EXPECT_FALSE(other.problemLine()->text().contains(QString::fromStdString(instrument.SlavePath())))
      << other.problemLine()->text().toStdString();
  EXPECT_TRUE(other.connectionText()->text().startsWith("Not searching"))
      << other.connectionText()->text().toStdString();
  EXPECT_TRUE(first.window->IndicatorOnline());
  EXPECT_TRUE(first.window->instrument().connected());
}

// CORRECTION needs a connected instrument: not before one is found, not after it is lost, and
// not when it does not send the mode's correction row; the edits then show nothing rather
// than another mode's values, and the search goes on.
TEST_F(OperatorTraps, CorrectionModeNeedsAConnectedInstrument) {
  {
    Program none;
    CVantrelDlg& window = none.Start();
    EXPECT_FALSE(window.measurementPage()->correctionButton()->isEnabled());
  }
  auto instrument = std::make_unique<sim::SimulatedInstrument>(QuietInstrument());
  PollingProgram program(*instrument);
  CDlg2& page = program.page();
  ASSERT_TRUE(Select(page, "Octane1"));
  ASSERT_TRUE(ShowResult(*instrument, page, Values(20.0f, 94.2f, 85.0f)));
  EXPECT_TRUE(page.correctionButton()->isEnabled());

  // A silent instrument sends no row: correction mode stays off.
  instrument->SetSilent(true);
  page.correctionButton()->click();
  ASSERT_TRUE(Settle(*program.window));
  EXPECT_FALSE(page.correctionButton()->isChecked());
  EXPECT_FALSE(program.window->IsPollingSuspended());
  EXPECT_EQ(page.correctionFirstEdit()->text(), "");
  EXPECT_EQ(page.correctionSecondEdit()->text(), "");
  EXPECT_FALSE(page.correctionState()->text().isEmpty());
  instrument->SetSilent(false);
  // A poll that met the silence may have lost the instrument: it is found again.
  ASSERT_TRUE(WaitUntil(
      [&] { return program.window->IndicatorOnline() && page.correctionButton()->isEnabled(); }));
  ASSERT_TRUE(Settle(*program.window));

  // With the row, the edits show this mode's targets; another mode empties them.
  page.correctionButton()->click();
  ASSERT_TRUE(Settle(*program.window));
  ASSERT_TRUE(page.correctionButton()->isChecked());
  EXPECT_EQ(page.correctionFirstEdit()->text(), "94.2");
  ASSERT_TRUE(Select(page, "Cetane"));
  EXPECT_FALSE(page.correctionButton()->isChecked());
  EXPECT_EQ(page.correctionFirstEdit()->text(), "");

  // Lost: the button rests and correction mode cannot be entered; the search goes on.
  program.ports.SetPaths({"/dev/does-not-exist-vantrel"});
  instrument->HangUp();
  ASSERT_TRUE(WaitUntil([&] { return !program.window->IndicatorOnline(); }));
  EXPECT_FALSE(page.correctionButton()->isEnabled());
  page.ToggleCorrection(true);
  ASSERT_TRUE(Settle(*program.window));
  EXPECT_FALSE(page.correctionButton()->isChecked());
  EXPECT_FALSE(program.window->IsPollingSuspended());
  EXPECT_FALSE(program.window->IndicatorOnline());
}

// Escape closes nothing while a typed sample or note is not recorded with a result; closing
// asks then, and Cancel keeps the window. Every question's default answer is Cancel.
TEST_F(OperatorTraps, TypedTextIsNotLostToEscapeOrAClose) {
  Program program;
  CVantrelDlg& window = program.Start();
  ASSERT_TRUE(Activate(window));
  CDlg2& page = *window.measurementPage();
  QTest::keyClicks(page.noteEdit(), "tank 3, after rain");
  page.modeTree()->setFocus();
  QTest::keyClick(page.modeTree(), Qt::Key_Escape);
  EXPECT_TRUE(window.isVisible());
  EXPECT_TRUE(program.notifier.questions.empty());

  window.close();
  EXPECT_TRUE(window.isVisible());
  ASSERT_EQ(program.notifier.questions.size(), 1u);
  program.notifier.confirmAnswers.push_back(true);
  window.close();
  EXPECT_FALSE(window.isVisible());

  std::unique_ptr<QMessageBox> box(QuestionBox(nullptr, "Attention!", "Record it once more?"));
  EXPECT_EQ(box->defaultButton(), box->button(QMessageBox::Cancel));
  EXPECT_EQ(box->escapeButton(), box->button(QMessageBox::Cancel));
}

// After "Add and Save" the new row is in view and selected, the status line says when and
// where it was recorded and then that the history has it, and the values show their time.
TEST_F(OperatorTraps, ASaveShowsWhereTheResultWent) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  CDlg2& page = program.page();
  ASSERT_TRUE(Select(page, "Octane1"));
  ASSERT_TRUE(ShowResult(instrument, page, Values(20.0f, 94.2f, 85.0f)));
  EXPECT_TRUE(page.resultTime()->isVisible());
  EXPECT_TRUE(page.resultTime()->text().startsWith("Result of "))
      << page.resultTime()->text().toStdString();
  const size_t rows = page.journal().list.size();
  page.addButton()->click();
  ASSERT_TRUE(WaitUntil([&] { return page.journal().list.size() == rows + 1; }));
  const QModelIndexList selected = page.resultsView()->selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected.first().row(), static_cast<int>(rows));
  const QString note = program.window->statusNote()->text();
  EXPECT_TRUE(note.startsWith("Recorded at ")) << note.toStdString();
  EXPECT_TRUE(note.contains(QString::fromStdString(page.journal().workbookName)))
      << note.toStdString();
  EXPECT_TRUE(WaitUntil([&] {
    return program.window->statusNote()->text().endsWith("; the history has it");
  })) << program.window->statusNote()->text().toStdString();
  // The selection was only for a moment.
  EXPECT_TRUE(
      WaitUntil([&] { return page.resultsView()->selectionModel()->selectedRows().isEmpty(); }));
}

// "Delete Item" rewrites the day's files in a job off the window's thread: while another
// program holds the folder's files, the window goes on (the job shows in the status line)
// and the row goes when the files are free again.
TEST_F(OperatorTraps, DeleteItemWaitsForTheFolderOffTheWindowsThread) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  CDlg2& page = program.page();
  ASSERT_TRUE(Select(page, "Octane1"));
  for (float t : {20.0f, 21.0f}) {
    ASSERT_TRUE(ShowResult(instrument, page, Values(t, 94.2f, 85.0f)));
    page.addButton()->click();
    ASSERT_TRUE(Settle(*program.window));
  }
  ASSERT_EQ(page.journal().list.size(), 2u);
  JournalLock other;
  ASSERT_FALSE(other.Acquire({}, 1s).failed());
  page.resultsView()->selectRow(0);
  program.notifier.confirmAnswers.push_back(true);
  page.deleteButton()->click();
  // The click came back at once: the job waits for the folder on the device thread, shown in
  // the status line, while the window goes on.
  EXPECT_EQ(page.journal().list.size(), 2u);
  EXPECT_TRUE(WaitUntil([&] {
    return program.window->operationText()->isVisible() &&
           program.window->operationText()->text() == "Deleting the result...";
  })) << program.window->operationText()->text().toStdString();
  EXPECT_EQ(page.journal().list.size(), 2u);
  other.Release();
  ASSERT_TRUE(WaitUntil([&] { return page.journal().list.size() == 1; }, 30s));
  ASSERT_TRUE(Settle(*program.window));
  EXPECT_TRUE(program.notifier.messages.empty()) << program.notifier.messages[0].text;
}

// An instrument that stops answering in the middle of a job: the values turn grey and the
// indicator leaves green as soon as a request goes unanswered, while the job still runs, and
// come back with the next answer.
TEST_F(OperatorTraps, ValuesGoStaleAsSoonAsARequestGoesUnanswered) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  CDlg2& page = program.page();
  CVantrelDlg& window = *program.window;
  ASSERT_TRUE(Select(page, "Octane1"));
  ASSERT_TRUE(ShowResult(instrument, page, Values(20.0f, 94.2f, 85.0f)));
  ASSERT_TRUE(page.valueText(0)->isEnabled());
  instrument.SetSilent(true);
  page.fromDeviceButton()->click();
  ASSERT_TRUE(
      WaitUntil([&] { return page.staleNote()->isVisible() || !window.DeviceOperationRunning(); }));
  EXPECT_TRUE(window.DeviceOperationRunning()) << "marked only after the job had ended";
  EXPECT_FALSE(page.valueText(0)->isEnabled());
  EXPECT_TRUE(page.staleNote()->text().contains("does not answer"))
      << page.staleNote()->text().toStdString();
  EXPECT_FALSE(page.resultTime()->isVisible());
  EXPECT_EQ(window.connectionText()->text(), "No answer from the instrument");
  window.cancelButton()->click();
  instrument.SetSilent(false);
  ASSERT_TRUE(Settle(window));
  ASSERT_TRUE(ShowResult(instrument, page, Values(21.0f, 94.4f, 85.1f)));
  EXPECT_TRUE(
      WaitUntil([&] { return page.valueText(0)->isEnabled() && !page.staleNote()->isVisible(); }));
  EXPECT_TRUE(
      WaitUntil([&] { return window.connectionText()->text().startsWith("Connected to "); }));
}

// An instrument clock 90 minutes behind the PC's is said once in the status line, with a link
// that sets it; a clock that agrees says nothing.
TEST_F(OperatorTraps, AFarInstrumentClockIsShownWithALinkThatSetsIt) {
  for (const auto offset : {-90min, 0min}) {
    sim::SimOptions options = QuietInstrument();
    options.clockOffset = offset;
    sim::SimulatedInstrument instrument(options);
    Program program({instrument.SlavePath()});
    const std::time_t now = std::time(nullptr);
    localtime_r(&now, &program.clock.now);
    CVantrelDlg& window = program.Start();
    ASSERT_TRUE(WaitUntil([&] { return window.instrument().connected(); }));
    ASSERT_TRUE(Settle(window));
    QLabel& note = *window.clockNote();
    if (offset == 0min) {
      EXPECT_FALSE(note.isVisible()) << note.text().toStdString();
      continue;
    }
    ASSERT_TRUE(note.isVisible());
    EXPECT_TRUE(note.text().contains("1 h 30 min behind the PC's")) << note.text().toStdString();
    EXPECT_TRUE(note.text().contains(">Set clock</a>")) << note.text().toStdString();
    emit note.linkActivated("set");
    ASSERT_TRUE(WaitUntil([&] { return !note.isVisible(); }));
    ASSERT_TRUE(Settle(window));
    EXPECT_LT(
        std::abs(
            std::chrono::duration_cast<std::chrono::seconds>(instrument.ClockOffset()).count()),
        120);
    EXPECT_EQ(window.statusNote()->text(), "The instrument's clock is set to the PC's time.");
  }
}

// The history's database work is the session's: a result saved just before the window closes
// still reaches the history, with its sample.
TEST_F(OperatorTraps, AResultSavedAsTheWindowClosesReachesTheHistory) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  auto program = std::make_unique<PollingProgram>(instrument);
  CDlg2& page = program->page();
  ASSERT_TRUE(Select(page, "Octane1"));
  ASSERT_TRUE(ShowResult(instrument, page, Values(20.0f, 94.2f, 85.0f)));
  const std::string sample = "closing-" + std::to_string(QDateTime::currentMSecsSinceEpoch()) +
                             "-" + std::to_string(getpid());
  page.sampleEdit()->setText(QString::fromStdString(sample));
  const history::DatabaseTarget target = program->window->historyPage()->target();
  const size_t rows = page.journal().list.size();
  page.addButton()->click();
  ASSERT_TRUE(WaitUntil([&] { return page.journal().list.size() == rows + 1; }));
  program->window->close();
  program.reset();
  history::HistoryStore store(target);
  history::HistoryFilter filter;
  filter.from = "2000-01-01";
  filter.to = "2100-01-01";
  filter.text = sample;
  const auto found = store.Query(filter);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].sampleId, sample);
}

// "Export CSV..." suggests the day's name in the data folder, not "history.csv" wherever the
// program was started.
TEST_F(OperatorTraps, AnExportSuggestsTheDaysNameInTheDataFolder) {
  EXPECT_EQ(ui::DatedFileName("history", "csv", QDate(2026, 12, 19)), "history 2026-12-19.csv");
  EXPECT_EQ(ui::InFolder("/srv/lab", "history 2026-12-19.csv"), "/srv/lab/history 2026-12-19.csv");
  Program program;
  CVantrelDlg& window = program.Start();
  EXPECT_EQ(window.historyPage()->SuggestedCsvPath(),
            QDir::current().absoluteFilePath("history " +
                                             QDate::currentDate().toString("yyyy-MM-dd") + ".csv"));
}

}  // namespace
}  // namespace vantrel::test
