// What keeps an operator from recording wrong results or losing work: keys that press no
// button, the mode kept over a reconnection, values only of their own mode and connection,
// correction edits that take numbers only, device operations that leave the window
// responsive (and a cancelled backup that keeps the old file), port problems in one status
// line, a port given on the command line or chosen, the full tree, and the files' folder.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "measure/correction.h"
#include "measure/measurement_page_state.h"
#include "sim/simulated_instrument.h"
#include "tables/catalogue.h"
#include "test_files.h"
#include "ui/c_dlg1.h"
#include "ui/c_dlg2.h"
#include "ui/history_page.h"
#include "ui_test_support.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// Every test works in a folder of its own: without settings the files go to the working
// directory.
class OperatorTrust : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(folder_.Entered()); }
  std::string Path(const char* name) const { return folder_.Path(name); }

 private:
  ScratchFolder folder_;
};

// Enter in "Product" or in a correction edit presses no button; Escape in a text field does
// not close the window.
TEST_F(OperatorTrust, EnterPressesNoButtonAndEscapeInAFieldClosesNothing) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  CDlg2& page = program.page();
  ASSERT_TRUE(Select(page, "Octane1"));
  ASSERT_TRUE(ShowResult(instrument, page, Values(20.0f, 94.2f, 85.0f)));
  for (QPushButton* b : program.window->findChildren<QPushButton*>()) {
    EXPECT_FALSE(b->autoDefault()) << b->text().toStdString();
    EXPECT_FALSE(b->isDefault()) << b->text().toStdString();
  }

  QLineEdit* product = page.productCombo()->lineEdit();
  product->setFocus();
  QTest::keyClicks(product, "AI-92");
  QTest::keyClick(product, Qt::Key_Return);
  QTest::keyClick(product, Qt::Key_Enter);
  Settle(*program.window);
  EXPECT_FALSE(page.correctionButton()->isChecked());
  EXPECT_FALSE(program.window->IsPollingSuspended());
  QTest::keyClick(product, Qt::Key_Escape);
  EXPECT_TRUE(program.window->isVisible());

  page.correctionButton()->click();
  Settle(*program.window);
  ASSERT_TRUE(page.correctionButton()->isChecked());
  instrument.ClearLog();
  QLineEdit* edit = page.correctionFirstEdit();
  edit->setFocus();
  edit->setText("95.0");
  QTest::keyClick(edit, Qt::Key_Return);
  Settle(*program.window);
  EXPECT_TRUE(page.correctionButton()->isChecked());
  EXPECT_EQ(edit->text(), "95.0");
  EXPECT_TRUE(RequestsWithoutPolls(instrument).empty());
  EXPECT_TRUE(program.window->isVisible());
}

// After the instrument comes back (a new connection), the operator's mode is selected and
// sent again, not the first node's.
TEST_F(OperatorTrust, AReplugKeepsTheSelectedMode) {
  auto first = std::make_unique<sim::SimulatedInstrument>(QuietInstrument());
  PollingProgram program(*first);
  CDlg2& page = program.page();
  ASSERT_TRUE(Select(page, "Cetane"));
  ASSERT_EQ(first->SelectedMode(), 0x08);
  ASSERT_TRUE(WaitUntil([&] { return program.window->IndicatorOnline(); }));
  // The lost path leaves the candidates first: its freed number may go to another test's
  // pseudo-terminal at once.
  program.ports.SetPaths({"/dev/does-not-exist-vantrel"});
  first->HangUp();
  ASSERT_TRUE(WaitUntil([&] { return !program.window->IndicatorOnline(); }));
  sim::SimulatedInstrument second(QuietInstrument());
  ASSERT_EQ(second.SelectedMode(), 0x00);
  program.ports.SetPaths({"/dev/does-not-exist-vantrel", second.SlavePath()});
  ASSERT_TRUE(WaitUntil([&] { return program.window->IndicatorOnline(); }));
  ASSERT_TRUE(Settle(*program.window));
  EXPECT_EQ(page.modeTree()->currentItem()->text(0), "Cetane");
  EXPECT_EQ(page.state().selectedMode, 0x08);
  EXPECT_EQ(second.SelectedMode(), 0x08);
  EXPECT_EQ(page.valueCaption(kFirstField)->text(), "Cet.");
}

// Right after a mode change the fields are empty and "Add and Save" records nothing: the last
// result was measured in the other mode.
TEST_F(OperatorTrust, ASaveRightAfterAModeChangeRecordsNothing) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  CDlg2& page = program.page();
  ASSERT_TRUE(ShowResult(instrument, page, Values(19.0f, 92.5f, 84.1f)));
  EXPECT_EQ(page.valueText(kFirstField)->text(), "92.5");
  program.window->SuspendPolling();
  ASSERT_TRUE(Settle(*program.window));

  ASSERT_TRUE(Select(page, "Cetane"));
  for (int f = 0; f < kValueFieldCount; ++f) EXPECT_TRUE(page.valueText(f)->text().isEmpty()) << f;
  page.addButton()->click();
  Settle(*program.window);
  EXPECT_EQ(page.resultsView()->model()->rowCount(), 0);
  EXPECT_FALSE(QFile::exists(QString::fromStdString(page.journal().workbookName)));
  ASSERT_EQ(program.notifier.messages.size(), 1u);
  EXPECT_EQ(program.notifier.messages[0].text, RecordRefusalText(RecordRefusal::kOtherMode));

  // A result of the new mode is recorded under its own name.
  program.window->ResumePolling();
  ASSERT_TRUE(ShowResult(instrument, page, Values(18.0f, 48.6f, -20.0f)));
  page.addButton()->click();
  Settle(*program.window);
  ASSERT_EQ(page.resultsView()->model()->rowCount(), 1);
  EXPECT_EQ(page.resultsView()->model()->index(0, kModeColumn).data().toString(), "Cetane");
  EXPECT_EQ(page.resultsView()->model()->index(0, kCetColumn).data().toString(), "48.6 ");
}

// A lost instrument leaves its last values grey with their time, and they are not recorded.
TEST_F(OperatorTrust, ALostInstrumentGreysTheValuesAndRefusesToRecord) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  CDlg2& page = program.page();
  ASSERT_TRUE(ShowResult(instrument, page, Values(19.0f, 92.5f, 84.1f)));
  ASSERT_TRUE(WaitUntil([&] { return program.window->IndicatorOnline(); }));
  EXPECT_TRUE(page.valueText(kFirstField)->isEnabled());
  EXPECT_FALSE(page.staleNote()->isVisible());

  program.ports.SetPaths({"/dev/does-not-exist-vantrel"});  // its number may be reused at once
  instrument.HangUp();
  ASSERT_TRUE(WaitUntil([&] { return !program.window->IndicatorOnline(); }));
  EXPECT_EQ(page.valueText(kFirstField)->text(), "92.5");
  EXPECT_FALSE(page.valueText(kFirstField)->isEnabled());
  EXPECT_FALSE(page.temperatureValue()->isEnabled());
  EXPECT_TRUE(page.staleNote()->isVisible());
  EXPECT_TRUE(page.staleNote()->text().startsWith("Result of "))
      << page.staleNote()->text().toStdString();

  page.addButton()->click();
  Settle(*program.window);
  EXPECT_EQ(page.resultsView()->model()->rowCount(), 0);
  ASSERT_EQ(program.notifier.messages.size(), 1u);
  EXPECT_EQ(program.notifier.messages[0].text, RecordRefusalText(RecordRefusal::kStale));
}

// "abc" is refused with a message and writes nothing; "72,9" is 72.9; "Set" says it wrote.
TEST_F(OperatorTrust, CorrectionEditsTakeNumbersOnly) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  CDlg2& page = program.page();
  ASSERT_TRUE(Select(page, "Octane1"));
  ASSERT_TRUE(ShowResult(instrument, page, Values(20.0f, 70.0f, 85.0f)));
  page.correctionButton()->click();
  Settle(*program.window);
  ASSERT_TRUE(page.correctionButton()->isChecked());
  const auto before = instrument.TableRows(kCorrectionTable);
  instrument.ClearLog();

  page.correctionFirstEdit()->setText("abc");
  page.correctionSecondEdit()->setText("84.5");
  page.setButton()->click();
  Settle(*program.window);
  page.stepButton(CorrectionStep::kFirstUp)->click();
  EXPECT_EQ(page.correctionFirstEdit()->text(), "abc");
  EXPECT_TRUE(RequestsWithoutPolls(instrument).empty());
  EXPECT_EQ(instrument.TableRows(kCorrectionTable), before);
  ASSERT_EQ(program.notifier.messages.size(), 2u);
  EXPECT_NE(program.notifier.messages[0].text.find("first correction value is not a number"),
            std::string::npos);

  page.correctionFirstEdit()->setText("72,9");
  page.setButton()->click();
  Settle(*program.window);
  const auto [first, second] = CorrectionRow(instrument, 1);
  EXPECT_FLOAT_EQ(first, 72.9f - 70.0f);
  EXPECT_FLOAT_EQ(second, 84.5f - 85.0f);
  EXPECT_EQ(page.correctionState()->text(), "Correction written: row 1 of table 20.");

  instrument.SetRefusedWrites({{kCorrectionTable, 1}});
  const auto held = instrument.TableRows(kCorrectionTable);
  page.correctionFirstEdit()->setText("73,9");
  page.setButton()->click();
  Settle(*program.window);
  EXPECT_EQ(page.correctionState()->text(), "Correction NOT written: the instrument refused it.");
  EXPECT_EQ(instrument.TableRows(kCorrectionTable), held);
  instrument.SetRefusedWrites({});

  instrument.SetSilent(true);
  page.setButton()->click();
  Settle(*program.window);
  EXPECT_EQ(page.correctionState()->text(),
            "Correction NOT written: the instrument did not answer.");
}

// During a paced "Upload" the window's thread keeps serving its timers, the device buttons
// rest, and a cancel keeps the old backup file.
TEST_F(OperatorTrust, UploadLeavesTheWindowResponsiveAndACancelKeepsTheOldBackup) {
  sim::SimulatedInstrument instrument;
  ConnectedProgram program(instrument);
  CDlg1& settings = *program.window->settingsPage();
  const std::string backup = Path("backup_tbl.hex");
  WriteBytes(backup, "the previous backup\r\n");
  instrument.SetPacing(true);

  int ticks = 0;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] { ++ticks; });
  probe.start(10);
  settings.uploadButton()->click();
  EXPECT_FALSE(settings.uploadButton()->isEnabled());
  EXPECT_FALSE(program.window->measurementPage()->addButton()->isEnabled());
  // The upload starts once the operation before it (if any) has ended.
  ASSERT_TRUE(WaitUntil([&] { return program.window->cancelButton()->isVisible(); }));
  // The timer keeps coming while the rows are read.
  ASSERT_TRUE(WaitUntil([&] { return settings.tablesProgress()->value() >= 5 && ticks > 10; }));
  EXPECT_TRUE(program.window->DeviceOperationRunning());
  program.window->cancelButton()->click();
  ASSERT_TRUE(Settle(*program.window));
  EXPECT_EQ(ReadBytes(backup), "the previous backup\r\n");
  EXPECT_EQ(settings.tablesState()->text(), "Cancelled");
  EXPECT_EQ(settings.tablesProgress()->value(), 0);
  EXPECT_TRUE(settings.uploadButton()->isEnabled());
  EXPECT_TRUE(settings.backupWhere()->text().contains(QString::fromStdString(backup)))
      << settings.backupWhere()->text().toStdString();
}

// Closing the window while "Download" writes asks; the window closes once the writing has
// ended, or stays when the operator says no.
TEST_F(OperatorTrust, ClosingDuringADownloadAsksAndWaits) {
  sim::SimulatedInstrument instrument;
  ConnectedProgram program(instrument);
  CVantrelDlg& window = *program.window;
  CDlg1& settings = *window.settingsPage();
  settings.uploadButton()->click();
  ASSERT_TRUE(Settle(window));
  program.notifier.fileAnswers.push_back(Path("backup_tbl.hex"));
  settings.tablesBrowseButton()->click();

  // No: the window stays, and stays after the writing. (The close question comes first: the
  // restore asks once the tables are read.)
  program.notifier.confirmAnswers = {false, true};
  settings.downloadButton()->click();
  ASSERT_TRUE(window.DeviceOperationRunning());
  window.close();
  EXPECT_TRUE(window.isVisible());
  ASSERT_TRUE(Settle(window));
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(settings.tablesState()->text(), "OK");

  // Yes: it closes when the writing has ended, not before.
  program.notifier.confirmAnswers = {true, true};
  settings.downloadButton()->click();
  ASSERT_TRUE(window.DeviceOperationRunning());
  window.close();
  EXPECT_TRUE(window.isVisible());
  ASSERT_TRUE(WaitUntil([&] { return !window.isVisible(); }, 60s));
  EXPECT_EQ(settings.tablesState()->text(), "OK");
  EXPECT_EQ(program.notifier.questions.size(), 4u);
  EXPECT_EQ(window.TimerId(), 0);
}

// "Items from dev." from an instrument that has fallen silent can be cancelled: nothing is
// added, and Escape closes nothing while it runs.
TEST_F(OperatorTrust, ItemsFromDeviceCanBeCancelled) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  ConnectedProgram program(instrument);
  CVantrelDlg& window = *program.window;
  CDlg2& page = *window.measurementPage();
  instrument.SetSilent(true);
  page.fromDeviceButton()->click();
  ASSERT_TRUE(window.DeviceOperationRunning());
  // The operation starts once the one before it (the connection's) has ended.
  ASSERT_TRUE(WaitUntil([&] { return window.cancelButton()->isVisible(); }));
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_TRUE(window.isVisible());
  window.cancelButton()->click();
  ASSERT_TRUE(Settle(window));
  EXPECT_EQ(page.resultsView()->model()->rowCount(), 0);
  EXPECT_EQ(program.notifier.messages,
            (std::vector<Told>{{"Warning", "Items from dev. cancelled: nothing was added."}}));
  EXPECT_TRUE(page.fromDeviceButton()->isEnabled());
}

// "Upload" says where the backup went.
TEST_F(OperatorTrust, UploadSaysWhereTheBackupWent) {
  sim::SimulatedInstrument instrument;
  ConnectedProgram program(instrument);
  CDlg1& settings = *program.window->settingsPage();
  settings.uploadButton()->click();
  ASSERT_TRUE(Settle(*program.window));
  EXPECT_EQ(settings.tablesState()->text(), "OK");
  EXPECT_EQ(settings.backupWhere()->text().toStdString(),
            "Tables saved to " + Path("backup_tbl.hex"));
}

// A port that is no serial device shows one status line, no box, round after round.
TEST_F(OperatorTrust, APortProblemShowsOnceInTheStatusLine) {
  const std::string notSerial = Path("not-a-tty");
  WriteBytes(notSerial, "x");
  Program program({notSerial, "/dev/does-not-exist-vantrel"});
  CVantrelDlg& window = program.Start();
  const QString expected = QString::fromStdString(notSerial + ": not a serial device\n" +
                                                  "/dev/does-not-exist-vantrel: not present");
  ASSERT_TRUE(WaitUntil([&] { return window.problemLine()->text() == expected; }))
      << window.problemLine()->text().toStdString();
  RunEvents(800ms);
  EXPECT_EQ(window.problemLine()->text(), expected);
  EXPECT_TRUE(program.notifier.messages.empty());
  EXPECT_EQ(window.connectionText()->text(), "Searching for the instrument...");
}

// A port given on the command line, or chosen on the settings page, is used though the
// listing does not offer it.
TEST_F(OperatorTrust, APortGivenOrChosenIsUsed) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  {
    Program program;  // lists nothing
    WindowOptions options;
    options.port = instrument.SlavePath();
    CVantrelDlg window(program.pauser, program.clock, program.notifier, program.ports, options);
    window.show();
    ASSERT_TRUE(WaitUntil([&] { return window.IndicatorOnline(); }));
    EXPECT_EQ(window.instrument().PortPath(), instrument.SlavePath());
    EXPECT_EQ(window.connectionText()->text().toStdString(),
              "Connected to " + instrument.SlavePath() + " — " + sim::kDefaultIdentification);
  }
  std::unique_ptr<UserSettings> remembered = UserSettings::InMemory();
  Program program;
  WindowOptions options;
  options.settings = remembered.get();
  CVantrelDlg window(program.pauser, program.clock, program.notifier, program.ports, options);
  window.show();
  RunEvents(300ms);
  EXPECT_FALSE(window.IndicatorOnline());
  QComboBox* choice = window.settingsPage()->portChoice();
  EXPECT_EQ(choice->currentText(), "Automatic");
  choice->setEditText(QString::fromStdString(instrument.SlavePath()));
  emit choice->lineEdit()->editingFinished();
  EXPECT_EQ(remembered->port().toStdString(), instrument.SlavePath());
  ASSERT_TRUE(WaitUntil([&] { return window.IndicatorOnline(); }));
  EXPECT_EQ(window.instrument().PortPath(), instrument.SlavePath());
}

// The tree is as tall as all 36 nodes; the list's columns keep what the operator gives them.
TEST_F(OperatorTrust, TheWholeTreeShowsAndColumnsKeepTheirWidth) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  ConnectedProgram program(instrument);
  CDlg2& page = *program.window->measurementPage();
  QTreeWidget* tree = page.modeTree();
  ASSERT_EQ(page.state().tree.nodeCount, 36);
  EXPECT_GE(tree->height(), 36 * tree->sizeHintForRow(0));
  EXPECT_FALSE(tree->verticalScrollBar()->isVisible());

  QTableView* list = page.resultsView();
  EXPECT_EQ(list->columnWidth(3), 68);
  EXPECT_EQ(list->horizontalHeader()->sectionResizeMode(3), QHeaderView::Interactive);
  list->setColumnWidth(3, 140);
  program.window->resize(900, 640);
  RunEvents(50ms);
  program.window->resize(1000, 700);
  RunEvents(50ms);
  EXPECT_EQ(list->columnWidth(3), 140);
}

// The page shows the full path of the day's files as a link to their folder.
TEST_F(OperatorTrust, TheDaysFilesShowWithTheirFolder) {
  Program program;
  CVantrelDlg& window = program.Start();
  const QString text = window.measurementPage()->filesLink()->text();
  const QString workbook = QDir::current().absoluteFilePath("Octane 28-10-14.xls");
  EXPECT_TRUE(text.contains(workbook)) << text.toStdString();
  EXPECT_TRUE(text.contains(QUrl::fromLocalFile(QDir::currentPath()).toString()))
      << text.toStdString();
  EXPECT_TRUE(window.settingsPage()->dataFolderLink()->text().contains(QDir::currentPath()));
}

// A second window on the same data folder says so and records nothing there.
TEST_F(OperatorTrust, ASecondWindowOnTheFolderIsReadOnly) {
  Program first;
  CVantrelDlg& owner = first.Start();
  EXPECT_TRUE(owner.HoldsDataFolder());
  EXPECT_TRUE(owner.measurementPage()->addButton()->isEnabled());
  Program second;
  CVantrelDlg& other = second.Start();
  EXPECT_FALSE(other.HoldsDataFolder());
  EXPECT_FALSE(other.measurementPage()->addButton()->isEnabled());
  EXPECT_FALSE(other.measurementPage()->deleteButton()->isEnabled());
  EXPECT_TRUE(other.problemLine()->text().startsWith("Read-only: "))
      << other.problemLine()->text().toStdString();
  EXPECT_TRUE(other.problemLine()->text().contains("is open in another window"));
  // It offers no sample id: it records none, and the window that records gives the ids.
  ASSERT_TRUE(
      WaitUntil([&] { return !owner.measurementPage()->sampleEdit()->text().isEmpty(); }, 30s));
  ASSERT_TRUE(other.historyPage()->WaitIdle(30000));
  EXPECT_EQ(other.measurementPage()->sampleEdit()->text().toStdString(), "");
  EXPECT_FALSE(other.measurementPage()->newSampleButton()->isEnabled());
  RunEvents(600ms);  // the search rounds keep it
  EXPECT_TRUE(other.problemLine()->text().startsWith("Read-only: "));
}

}  // namespace
}  // namespace vantrel::test
