// The window's quality parts against the simulated instrument: the verdict beside the live
// values, the sample, operator and note that go into the history with a result, the logged
// correction, the History tab's verdicts, sample statistics and protocol, and the settings
// page's organisation and product catalogue.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>

#include "history/database_target.h"
#include "history/history_store.h"
#include "history_fixture.h"
#include "quality/product_catalogue.h"
#include "run_process.h"
#include "sim/simulated_instrument.h"
#include "test_files.h"
#include "ui/c_dlg1.h"
#include "ui/c_dlg2.h"
#include "ui/correction_log_model.h"
#include "ui/history_page.h"
#include "ui/verdict_view.h"
#include "ui_test_support.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// Each test in a folder of its own, with a history of its own.
class QualityWindow : public WindowWithHistory {};

TEST_F(QualityWindow, TheVerdictFollowsTheResultAndTheProduct) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  CDlg2& page = program.page();
  ASSERT_TRUE(Select(page, "Octane"));
  EXPECT_TRUE(page.verdictLabel()->text().isEmpty()) << "no result yet";

  page.productCombo()->setEditText(QStringLiteral("ai-95"));
  ASSERT_TRUE(ShowResult(instrument, page, Values(20.0f, 96.0f, 86.0f)));
  EXPECT_EQ(page.verdictLabel()->outcome(), quality::Outcome::kPass);
  EXPECT_TRUE(page.verdictLabel()->text().contains("PASS"));
  ASSERT_TRUE(ShowResult(instrument, page, Values(20.5f, 94.0f, 86.0f)));
  EXPECT_EQ(page.verdictLabel()->outcome(), quality::Outcome::kFail);
  EXPECT_TRUE(page.verdictLabel()->text().contains("FAIL"));
  EXPECT_TRUE(page.verdictLabel()->toolTip().contains("RON 94.0"))
      << page.verdictLabel()->toolTip().toStdString();

  // Another product judges the same result anew; an unknown one is not judged.
  page.productCombo()->setEditText(QStringLiteral("AI-92"));
  EXPECT_EQ(page.verdictLabel()->outcome(), quality::Outcome::kPass);
  page.productCombo()->setEditText(QStringLiteral("Kerosene X"));
  EXPECT_EQ(page.verdictLabel()->outcome(), quality::Outcome::kNotJudged);
  EXPECT_TRUE(page.verdictLabel()->text().contains("NOT JUDGED"));
  page.productCombo()->setEditText(QString());
  EXPECT_TRUE(page.verdictLabel()->text().isEmpty());

  // A lost instrument's values are judged no more.
  page.productCombo()->setEditText(QStringLiteral("AI-95"));
  EXPECT_EQ(page.verdictLabel()->outcome(), quality::Outcome::kFail);
  page.DeviceLost();
  EXPECT_TRUE(page.verdictLabel()->text().isEmpty());
}

// What goes with a result into the history: the sample, operator and note (never into the
// day's files), the instrument's identity and the correction in force, asked on the device
// thread: with slow information replies the window's thread keeps serving its timer.
TEST_F(QualityWindow, AResultGoesIntoTheHistoryWithItsSampleWithoutStallingTheWindow) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  CDlg2& page = program.page();
  ASSERT_TRUE(program.history().WaitIdle());
  // The day's first sample is suggested.
  ASSERT_TRUE(WaitUntil([&] { return !page.sampleEdit()->text().isEmpty(); }, 30s));
  EXPECT_TRUE(page.sampleEdit()->text().endsWith("-001"))
      << page.sampleEdit()->text().toStdString();

  ASSERT_TRUE(Select(page, "Octane"));
  page.productCombo()->setEditText(QStringLiteral("AI-95"));
  page.sampleEdit()->setText(QStringLiteral("S-17"));
  page.operatorEdit()->setText(QStringLiteral("Иванова"));
  page.noteEdit()->setText(QStringLiteral("tank 3, after filling"));
  ASSERT_TRUE(ShowResult(instrument, page, Values(21.0f, 95.4f, 85.2f)));

  // The information strings and the correction row answer late (within the reply wait).
  // While the instrument holds back such an answer, the window's thread must still serve
  // its timer: a tick seen before the answer is due shows that nobody on the window's
  // thread waits for it (a waiting thread serves its timer only after the answer came).
  constexpr auto kLate = 450ms;
  instrument.SetCodeLatency(0x00, kLate);
  instrument.SetCodeLatency(0x03, kLate);
  using SimClock = sim::SimulatedInstrument::Clock;
  std::atomic<SimClock::rep> answerDue{0};  // when the latest late request will be answered
  instrument.SetRequestObserver([&](const sim::SimulatedInstrument::LoggedRequest& r) {
    if (r.frame.starts_with(":00") || r.frame.starts_with(":03"))
      answerDue = (r.at + kLate).time_since_epoch().count();
  });
  int ticksWhileAnswersWereDue = 0;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (SimClock::now().time_since_epoch().count() < answerDue.load()) ++ticksWhileAnswersWereDue;
  });
  probe.start(10);
  page.addButton()->click();
  ASSERT_TRUE(Settle(*program.window));
  probe.stop();
  instrument.SetRequestObserver(nullptr);
  instrument.SetCodeLatency(0x00, -1ms);
  instrument.SetCodeLatency(0x03, -1ms);
  EXPECT_GT(answerDue.load(), 0) << "no late request was sent";
  EXPECT_GT(ticksWhileAnswersWereDue, 0) << "the window's thread waited on the instrument";
  ASSERT_TRUE(program.history().WaitIdle());

  const std::vector<history::HistoryEntry> stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].sampleId, "S-17");
  EXPECT_EQ(stored[0].operatorName, "Иванова");
  EXPECT_EQ(stored[0].note, "tank 3, after filling");
  EXPECT_EQ(stored[0].product, "AI-95");
  EXPECT_EQ(program.window->settings().operatorName().toStdString(), "Иванова");
  // The day's files know nothing of them.
  for (const QString& name : QDir().entryList(QDir::Files)) {
    const std::string text = ReadBytes(name.toStdString());
    EXPECT_EQ(text.find("S-17"), std::string::npos) << name.toStdString();
    EXPECT_EQ(text.find("tank 3"), std::string::npos) << name.toStdString();
  }

  // With quick replies again the identity is asked once per connection and kept.
  ASSERT_TRUE(ShowResult(instrument, page, Values(21.5f, 95.6f, 85.4f)));
  page.addButton()->click();
  ASSERT_TRUE(Settle(*program.window));
  ASSERT_TRUE(program.history().WaitIdle());
  const std::vector<history::HistoryEntry> both = Stored();
  ASSERT_EQ(both.size(), 2u);
  EXPECT_EQ(both[1].sampleId, "S-17");
  EXPECT_TRUE(both[1].correction.has_value());
  EXPECT_EQ(both[1].serial, both[0].serial);

  // The History tab: the verdict column, the sample's statistics and its protocol.
  HistoryPage& tab = program.history();
  tab.Search();
  ASSERT_TRUE(tab.WaitIdle());
  ASSERT_EQ(tab.shown().size(), 2u);
  EXPECT_EQ(tab.VerdictOf(tab.shown()[0]).toStdString(), "PASS");
  tab.table()->selectAll();
  QTableWidget* stats = tab.sampleStats();
  ASSERT_GE(stats->rowCount(), 2);
  EXPECT_EQ(stats->item(0, 0)->text(), "RON");
  EXPECT_EQ(stats->item(0, 1)->text(), "2");
  EXPECT_EQ(stats->item(0, 2)->text(), "95.50");
  EXPECT_EQ(stats->item(0, 4)->text(), "0.20");
  EXPECT_TRUE(tab.protocolButton()->isEnabled());
  program.window->settings().setOrganisation("Fuel Lab No. 2");
  const QString pdf = folder_.filePath(QStringLiteral("protocol.pdf"));
  QString why;
  ASSERT_TRUE(tab.ExportProtocolOfSelection(pdf, &why)) << why.toStdString();
  EXPECT_TRUE(ReadBytes(pdf.toStdString()).starts_with("%PDF"));
  // "Print..." paints the same protocol on the printer: here one that prints into a PDF file.
  EXPECT_TRUE(tab.printButton()->isEnabled());
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  const QString printed = folder_.filePath(QStringLiteral("printed.pdf"));
  printer.setOutputFileName(printed);
  printer.setPageSize(QPageSize(QPageSize::A4));
  ASSERT_TRUE(tab.PrintProtocolOfSelection(printer, &why)) << why.toStdString();
  const auto text = vantrel::test::RunProcess({"/usr/bin/pdftotext", printed.toStdString(), "-"});
  EXPECT_NE(text.out.find("Fuel Lab No. 2"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("Protocol of analysis No. S-17"), std::string::npos) << text.out;
  EXPECT_NE(text.out.find("page 1 of 1"), std::string::npos) << text.out;

  // The CSV export ends each line with the result's verdict, in the file's English words.
  const QString csv = folder_.filePath(QStringLiteral("history.csv"));
  ASSERT_TRUE(tab.ExportCsv(csv, &why)) << why.toStdString();
  const std::string exported = ReadBytes(csv.toStdString());
  const size_t headerEnd = exported.find('\n');
  ASSERT_NE(headerEnd, std::string::npos);
  EXPECT_TRUE(exported.substr(0, headerEnd).ends_with(",Verdict")) << exported;
  EXPECT_EQ(std::count(exported.begin(), exported.end(), '\n'), 3) << exported;
  EXPECT_TRUE(exported.ends_with(",pass\n")) << exported;

  // The verdict filter keeps the failing results only: none here.
  tab.verdictFilter()->setCurrentIndex(
      tab.verdictFilter()->findData(static_cast<int>(quality::Outcome::kFail)));
  ASSERT_TRUE(tab.WaitIdle());
  EXPECT_TRUE(tab.shown().empty());
}

// The History table shows each value in the precision its column has on the measurement page
// ("95.0", not "95"), and still sorts the values as numbers.
TEST_F(QualityWindow, TheHistoryTableShowsValuesInTheirColumnsPrecision) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  CDlg2& page = program.page();
  ASSERT_TRUE(program.history().WaitIdle());
  ASSERT_TRUE(Select(page, "Octane"));
  for (const sim::ResultValues& v : {Values(20.0f, 100.0f, 88.0f), Values(21.0f, 95.0f, 85.0f)}) {
    ASSERT_TRUE(ShowResult(instrument, page, v));
    page.addButton()->click();
    ASSERT_TRUE(Settle(*program.window));
  }
  ASSERT_TRUE(program.history().WaitIdle());
  HistoryPage& tab = program.history();
  tab.Search();
  ASSERT_TRUE(tab.WaitIdle());
  QAbstractItemModel* model = tab.table()->model();
  ASSERT_EQ(model->rowCount(), 2);
  auto column = [&](const char* name) {
    for (int c = 0; c < model->columnCount(); ++c)
      if (model->headerData(c, Qt::Horizontal).toString() == QLatin1String(name)) return c;
    ADD_FAILURE() << "no column " << name;
    return 0;
  };
  const int ron = column("RON1");
  tab.table()->sortByColumn(ron, Qt::AscendingOrder);
  const struct {
    const char* column;
    const char* first;
    const char* second;
  } cases[] = {
      {"RON1", "95.0", "100.0"},
      {"MON1", "85.0", "88.0"},
      {"Temp", "21.0", "20.0"},
      {"Typ/AKI", "90.0", "94.0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.column);
    EXPECT_EQ(model->index(0, column(c.column)).data().toString().toStdString(), c.first);
    EXPECT_EQ(model->index(1, column(c.column)).data().toString().toStdString(), c.second);
  }
}

// "Set" and "Reset" go into the correction log of the history with the deltas before and
// after and the operator.
TEST_F(QualityWindow, SetAndResetAreLogged) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  CDlg2& page = program.page();
  ASSERT_TRUE(Select(page, "Octane1"));
  ASSERT_TRUE(ShowResult(instrument, page, Values(20.0f, 94.2f, 85.0f)));
  page.operatorEdit()->setText(QStringLiteral("Petrov"));
  page.correctionButton()->click();
  ASSERT_TRUE(Settle(*program.window));
  page.correctionFirstEdit()->setText("95.0");
  page.correctionSecondEdit()->setText("84.5");
  page.setButton()->click();
  ASSERT_TRUE(Settle(*program.window));
  page.resetButton()->click();
  ASSERT_TRUE(Settle(*program.window));
  // The log takes the instrument's time (the test clock's day): the tab looks back that far.
  program.history().findChildren<QDateEdit*>().at(0)->setDate(QDate(2014, 1, 1));
  program.history().Search();
  ASSERT_TRUE(program.history().WaitIdle());
  ASSERT_TRUE(WaitUntil([&] { return program.history().corrections()->records().size() == 2; }))
      << program.history().lastStatus().toStdString() << " / "
      << page.correctionState()->text().toStdString();

  const auto& log = program.history().corrections()->records();
  EXPECT_EQ(log[0].action, "Set");
  EXPECT_EQ(log[1].action, "Reset");
  EXPECT_EQ(log[0].operatorName, "Petrov");
  EXPECT_EQ(log[0].modeCode, 1);
  EXPECT_NEAR(log[0].afterFirst, 95.0 - 94.2, 1e-4);
  ASSERT_TRUE(log[1].beforeFirst.has_value());
  EXPECT_NEAR(*log[1].beforeFirst, 95.0 - 94.2, 1e-4);
  EXPECT_EQ(log[1].afterFirst, 0.0);
  EXPECT_EQ(page.correctionState()->text(), "Correction reset: row 1 of table 20 holds zeros.");
}

// The organisation is kept where the command-line report reads it; a broken catalogue is
// said so, left as it is, and judges nothing until mended and reloaded.
TEST_F(QualityWindow, SettingsKeepTheOrganisationAndReloadTheCatalogue) {
  sim::SimulatedInstrument instrument(QuietInstrument());
  PollingProgram program(instrument);
  CDlg1& settings = *program.window->settingsPage();
  settings.organisationEdit()->setText(QStringLiteral("Лаборатория ГСМ"));
  emit settings.organisationEdit()->editingFinished();
  settings.addressEdit()->setPlainText(QStringLiteral("Depot road 1"));
  EXPECT_EQ(program.window->settings().organisation().toStdString(), "Лаборатория ГСМ");
  EXPECT_EQ(program.window->settings().address().toStdString(), "Depot road 1");

  const std::string path = quality::DefaultCataloguePath();
  EXPECT_TRUE(settings.catalogueState()->text().contains(QString::fromStdString(path)));
  const std::string good = ReadBytes(path);
  ASSERT_FALSE(good.empty());
  const std::string broken = "{\"products\": [\n  {\"name\": \"AI-95\",,}\n]}\n";
  WriteBytes(path, broken);
  settings.reloadCatalogueButton()->click();
  EXPECT_TRUE(settings.catalogueState()->text().contains(QString::fromStdString(path) + ":2"))
      << settings.catalogueState()->text().toStdString();
  EXPECT_EQ(ReadBytes(path), broken);

  CDlg2& page = program.page();
  ASSERT_TRUE(Select(page, "Octane"));
  page.productCombo()->setEditText(QStringLiteral("AI-95"));
  ASSERT_TRUE(ShowResult(instrument, page, Values(20.0f, 96.0f, 86.0f)));
  EXPECT_EQ(page.verdictLabel()->outcome(), quality::Outcome::kNotJudged);
  EXPECT_TRUE(page.verdictLabel()->toolTip().contains("catalogue"));

  WriteBytes(path, good);
  settings.reloadCatalogueButton()->click();
  EXPECT_EQ(page.verdictLabel()->outcome(), quality::Outcome::kPass);
}

}  // namespace
}  // namespace vantrel::test
