// The History tab and the live chart, offscreen, on a real SQLite file.
#include "ui/history_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QThread>
#include <QTimer>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "history/history_recorder.h"
#include "history/history_store.h"
#include "history/recording.h"
#include "history_test_support.h"
#include "quality/product_catalogue.h"
#include "sheet/c_spread_sheet.h"
#include "ui/amend_dialog.h"
#include "ui/kept_protocols_view.h"
#include "ui/live_chart.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;

// Adds up the points of the line series only: qobject_cast gives null for a series of another
// type, and that one is skipped.
int Points(QChartView* view) {
  int n = 0;
  for (QAbstractSeries* s : view->chart()->series())
    if (auto* line = qobject_cast<QLineSeries*>(s)) n += static_cast<int>(line->count());
  return n;
}

// Takes one page through a search, a sort, an export and a search that finds nothing. Table,
// label, chart and file are each compared with the same 20 results.
TEST(HistoryTab, SearchesSortsChartsAndExportsWhatItShows) {
  test::TempDir dir;
  const history::DatabaseTarget target = history::ParseTarget(dir.File("h.sqlite"));
  {
    history::HistoryStore store(target);
    std::vector<history::HistoryEntry> entries;
    for (int n = 0; n < 40; ++n) entries.push_back(test::LiveEntry(n * 37));
    // The store goes out of scope right after this, so the page opens a database that is already
    // filled.
    store.RecordMany(entries);
  }
  HistoryPage page(target);
  // The page searches on its own when it is made. WaitIdle() has to come before each look at the
  // results, as a search does not finish within the call that starts it.
  ASSERT_TRUE(page.WaitIdle());
  // The default range is the last 30 days: these results are older.
  EXPECT_EQ(page.shown().size(), 0u);
  EXPECT_EQ(page.countLabel()->text(), "0 result(s)");

  // The first date edit on the page is the start of the range. Moving it back to 2024 brings the
  // recorded results into it.
  page.findChildren<QDateEdit*>().at(0)->setDate(QDate(2024, 1, 1));
  page.productEdit()->setText("AI-95");
  page.Search();
  ASSERT_TRUE(page.WaitIdle());
  EXPECT_EQ(page.shown().size(), 20u);
  EXPECT_EQ(page.table()->model()->rowCount(), 20);
  EXPECT_EQ(page.countLabel()->text(), "20 result(s)");
  EXPECT_EQ(page.chartValue()->currentText(), "RON1");
  // One point for each result shown, so the chart must have followed the search as the table did.
  EXPECT_EQ(Points(page.chart()), 20);

  // Sorted by RON1, highest first: the export follows the table's order.
  int ron = -1;
  // The column is looked up by its heading, so the test holds when columns are moved. If the
  // heading is absent, ron stays -1 and the assertion below stops the test.
  for (int c = 0; c < page.table()->model()->columnCount(); ++c)
    if (page.table()->model()->headerData(c, Qt::Horizontal).toString() == "RON1") ron = c;
  ASSERT_GE(ron, 0);
  page.table()->sortByColumn(ron, Qt::DescendingOrder);
  QString why;
  ASSERT_TRUE(page.ExportCsv(QString::fromStdString(dir.File("out.csv")), &why))
      << why.toStdString();
  const std::string csv = test::ReadBytes(dir.File("out.csv"));
  // One line of headings and 20 of results, each ending in a newline, make 21.
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 21);
  // Higher than any value in the file, so the first row passes and each later one is compared with
  // the row before it.
  double last = 1e9;
  size_t at = csv.find('\n') + 1;
  while (at < csv.size()) {
    const size_t end = csv.find('\n', at);
    const std::string line = csv.substr(at, end - at);
    size_t comma = 0;  // Where,Product,Time,Mode,RON1,...
    // Each round moves to just behind the next comma, so after four rounds it stands at the fifth
    // field, RON1. This counts on the first four fields having no comma in them.
    for (int i = 0; i < 4; ++i) comma = line.find(',', comma) + 1;
    // std::stod() stops at the comma after the number, so the rest of the line need not be cut
    // off.
    const double ron = std::stod(line.substr(comma));
    EXPECT_LE(ron, last);
    last = ron;
    // Every line ends in a newline, so after the last one this equals csv.size() and the loop
    // ends.
    at = end + 1;
  }

  page.textEdit()->setText("nothing like this");
  page.Search();
  ASSERT_TRUE(page.WaitIdle());
  EXPECT_EQ(page.shown().size(), 0u);
  // An empty result must also clear the chart, not leave the points of the search before.
  EXPECT_EQ(Points(page.chart()), 0);
}

// A host that is a directory makes the PostgreSQL client look for a Unix socket there. The new
// temporary directory has none, so connecting fails without any network or server being needed.
TEST(HistoryTab, AnUnreachableDatabaseIsShownNotHidden) {
  test::TempDir dir;
  HistoryPage page(history::ParseTarget("postgresql:host=" + dir.Path() +
                                        " port=7 user=u password=s3cret dbname=x"));
  ASSERT_TRUE(page.WaitIdle());
  EXPECT_TRUE(page.lastStatus().contains("history database")) << page.lastStatus().toStdString();
  // The status quotes the failure to the user, and the password from the target must not come with
  // it.
  EXPECT_FALSE(page.lastStatus().contains("s3cret"));
}

// Runs the event loop until done() holds or the deadline passes.
template <class Done>
bool WaitUntil(Done done, std::chrono::milliseconds deadline) {
  // done() is asked before the clock, so a condition that already holds returns true at once,
  // without running the event loop. It is then asked again on every round.
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > deadline.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // processEvents() returns as soon as no events are left. The short sleep keeps the loop from
    // using a whole core while other threads work.
    QThread::msleep(5);
  }
  return true;
}

// Results an earlier run queued for a database are said with that database, and "Send now"
// takes them to it when it is there.
TEST(HistoryTab, WaitingResultsAreShownAndSentNow) {
  test::TempDir dir;
  ::setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
  // The same unreachable target as in the test above: a socket directory in which no server
  // listens.
  const auto away = history::ParseTarget("postgresql:host=" + dir.Path() +
                                         " port=7 user=u password=s3cret dbname=x");
  const auto file = history::ParseTarget(dir.File("h.sqlite"));
  // Two results are queued for each database, before any page is made. The queues are separate
  // files, and sending one must leave the other alone.
  for (const auto& target : {away, file})
    for (int n : {1, 2})
      ASSERT_FALSE(
          history::AppendToQueue(history::QueuePathFor(target), test::LiveEntry(n)).failed());

  HistoryPage server(away);
  // The page is never shown, so isVisible() would be false whatever its state. isVisibleTo() tells
  // whether the button would be seen if the page were.
  ASSERT_TRUE(WaitUntil([&] { return server.sendNowButton()->isVisibleTo(&server); }, 30s));
  // The database is named by user, host, port and name, here "u@<directory>:7/x", with the
  // password left out.
  EXPECT_TRUE(server.stateText().startsWith(QString("2 results waiting for postgresql://u@") +
                                            QString::fromStdString(dir.Path()) + ":7/x"))
      << server.stateText().toStdString();
  EXPECT_FALSE(server.stateText().contains("s3cret"));
  server.sendNowButton()->click();
  ASSERT_TRUE(server.WaitIdle());
  // The database still cannot be reached, so sending fails. The results stay queued, and the
  // button stays so that the user can try again.
  ASSERT_TRUE(WaitUntil([&] { return server.lastStatus().contains("still waiting"); }, 30s))
      << server.lastStatus().toStdString();
  EXPECT_TRUE(server.sendNowButton()->isVisibleTo(&server));

  HistoryPage local(file);
  ASSERT_TRUE(WaitUntil([&] { return local.sendNowButton()->isVisibleTo(&local); }, 30s));
  local.sendNowButton()->click();
  // With the database there, the queue empties and the button goes away. That is the sign to wait
  // for before the counts below are read.
  ASSERT_TRUE(WaitUntil([&] { return !local.sendNowButton()->isVisibleTo(&local); }, 30s));
  ASSERT_TRUE(local.WaitIdle());
  EXPECT_TRUE(local.stateText().startsWith("History: recorded in"))
      << local.stateText().toStdString();
  EXPECT_EQ(history::HistoryStore(file).Count({}), 2u);
  // Sending the local queue must not have touched the one kept for the server.
  EXPECT_EQ(history::ReadQueue(history::QueuePathFor(away)).entries.size(), 2u)
      << "still the server's";
  ::unsetenv("XDG_DATA_HOME");
}

// A protocol made in the tab is kept in the history and listed under the table; made again
// from there it is the same file, and the CLI's protocols are in the same list.
TEST(HistoryTab, AProtocolMadeIsKeptAndMadeAgainTheSameFile) {
  test::TempDir dir;
  const history::DatabaseTarget target = history::ParseTarget(dir.File("h.sqlite"));
  {
    history::HistoryStore store(target);
    // Both results get the same sample, and the protocol's number expected below is that sample,
    // "S-5".
    for (int n : {1, 3}) {
      history::HistoryEntry e = test::LiveEntry(n);
      e.sampleId = "S-5";
      store.Record(e);
    }
  }
  HistoryPage page(target);
  page.SetCatalogue(quality::DefaultCatalogue(), {});
  page.findChildren<QDateEdit*>().at(0)->setDate(QDate(2024, 1, 1));
  page.Search();
  ASSERT_TRUE(page.WaitIdle());
  ASSERT_EQ(page.shown().size(), 2u);
  EXPECT_TRUE(page.keptProtocols()->kept().empty());
  // The protocol is made from the selection, so both rows have to be selected before the export.
  page.table()->selectAll();
  const std::string pdf = dir.File("Protocol S-5.pdf");
  QString why;
  ASSERT_TRUE(page.ExportProtocolOfSelection(QString::fromStdString(pdf), &why))
      << why.toStdString();
  ASSERT_TRUE(page.WaitIdle());
  QElapsedTimer waited;
  waited.start();
  // The export has returned by now, but the protocol reaches the list only after it was kept and
  // read back. The loop runs events until it shows up, for 30 seconds at most.
  while (page.keptProtocols()->kept().empty() && waited.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_EQ(page.keptProtocols()->kept().size(), 1u) << page.lastStatus().toStdString();
  const history::KeptProtocol& kept = page.keptProtocols()->kept().front();
  EXPECT_EQ(kept.number, "S-5");
  EXPECT_EQ(kept.fileName, pdf);
  EXPECT_EQ(kept.results.size(), 2u);
  EXPECT_EQ(page.keptProtocols()->table()->rowCount(), 1);
  EXPECT_EQ(page.keptProtocols()->table()->item(0, 0)->text(), "S-5");

  const std::string again = dir.File("again.pdf");
  // Empty until the callback has run, which tells "no answer yet" from an answer of false.
  std::optional<bool> same;
  page.keptProtocols()->MakeAgain(0, QString::fromStdString(again),
                                  [&same](bool s, const QString&) { same = s; });
  waited.restart();
  // The answer comes through the event loop, so events must be processed here for the callback to
  // run.
  while (!same && waited.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(same.has_value());
  EXPECT_TRUE(*same) << page.lastStatus().toStdString();
  // Compares the bytes of the two files directly, so the test does not rest on the page's own
  // answer alone.
  EXPECT_EQ(test::ReadBytes(again), test::ReadBytes(pdf));
}

// Going away during a folder's import (the window closing) does not wait for the import's
// end: it stops between two results, keeps what it took in and says how far it got.
TEST(HistoryTab, GoingAwayDuringAnImportStopsItBetweenTwoResults) {
  test::TempDir dir;
  const std::filesystem::path folder = dir.File("days");
  std::filesystem::create_directory(folder);
  // 40,000 results in all, enough for the import to be still under way when the page is destroyed.
  constexpr int kDays = 20, kLines = 2000;
  for (int day = 1; day <= kDays; ++day) {
    std::string journal;
    for (int n = 0; n < kLines; ++n)
      journal += QString("Lab  AI-95  %1.03.24_%2:%3    Octane(ron/mon)    %4  84.1    20.0   \n")
                     .arg(day, 2, 10, QChar('0'))
                     .arg(n / 60 % 24, 2, 10, QChar('0'))
                     .arg(n % 60, 2, 10, QChar('0'))
                     .arg(80 + n * 0.01, 0, 'f', 2)
                     .toStdString();
    test::WriteBytes(
        folder / QString("Octane %1-03-24.txt").arg(day, 2, 10, QChar('0')).toStdString(), journal);
  }
  const history::DatabaseTarget target = history::ParseTarget(dir.File("h.sqlite"));
  // Held by pointer so that the test can destroy the page in the middle of the import.
  auto page = std::make_unique<HistoryPage>(target);
  ASSERT_TRUE(page->WaitIdle());
  page->ImportFolder(QString::fromStdString(folder.string()));
  // ImportFolder() returns while the import goes on, and until it ends the import button serves to
  // stop it.
  EXPECT_TRUE(page->Importing());
  EXPECT_EQ(page->importButton()->text(), "Stop import");
  QElapsedTimer waited;
  waited.start();
  // Waiting for the second file makes sure that at least one whole file is in the history and that
  // many are still to come.
  while (!page->lastStatus().contains("(2 of 20 files)") && waited.elapsed() < 60000)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  ASSERT_TRUE(page->lastStatus().contains("(2 of 20 files)")) << page->lastStatus().toStdString();
  // Capturing starts only now, so the text holds what is said while the page goes away. The page's
  // own status line cannot be read after that.
  testing::internal::CaptureStderr();
  page.reset();
  const std::string said = testing::internal::GetCapturedStderr();
  // "Octane 0" fits the files of days 01 to 09, so the import must have stopped well before the
  // last of the 20.
  EXPECT_NE(said.find("Import stopped in Octane 0"), std::string::npos) << said;
  EXPECT_NE(said.find("Importing the folder again adds the rest."), std::string::npos) << said;
  history::HistoryStore store(target);
  const size_t kept = store.Count({});
  // At least the 2000 results of the first file were kept, and fewer than all 40,000 were taken
  // in.
  EXPECT_GE(kept, static_cast<size_t>(kLines));
  EXPECT_LT(kept, static_cast<size_t>(kDays * kLines));
}

// A workbook row changed by hand after saving: the import's summary names its cells.
TEST(HistoryTab, TheImportSummaryNamesTheCellsOfARowChangedAfterSaving) {
  test::TempDir dir;
  const history::DatabaseTarget target = history::ParseTarget(dir.File("h.sqlite"));
  // One string for each result column. Those not set below stay empty.
  std::vector<std::string> cells(kResultColumnCount);
  cells[0] = "Tank 4";
  cells[1] = "AI-95";
  cells[2] = "03.02.2024 14:05";
  cells[3] = "Octane";
  cells[4] = "92.5 ";
  {
    history::Cells saved;
    // The history gets the cells as they are now, with AI-95. Changing cells afterwards does not
    // reach this copy.
    std::copy(cells.begin(), cells.end(), saved.begin());
    history::HistoryEntry e = history::EntryFromCells(saved, history::Origin::kLive);
    history::HistoryStore(target).Record(e);
  }
  const std::filesystem::path folder = dir.File("days");
  std::filesystem::create_directory(folder);
  // From here on the cells differ from the recorded result in the product alone, which is the one
  // difference the summary has to name.
  cells[1] = "AI-92";
  {
    CSpreadSheet sheet((folder / "Octane 03-02-24.xls").string(), "Octane_sheet", true);
    sheet.BeginBatch();
    sheet.StoreHeaders(std::vector<std::string>(kResultColumns.begin(), kResultColumns.end()),
                       false);
    // Row 0 counts from the first row under the headings. The summary counts sheet rows from 1
    // with the headings included, so it calls this one row 2.
    ASSERT_TRUE(sheet.StoreRow(cells, 0, false));
    ASSERT_TRUE(sheet.WriteSheet()) << sheet.LastErrorText();
  }
  HistoryPage page(target);
  ASSERT_TRUE(page.WaitIdle());
  QString summary;
  // The summary is a modal message box that nobody is there to close. Its own event loop still
  // serves timers, so this one finds the box, keeps its text and accepts it.
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      summary = box->text();
      box->accept();
    }
  });
  // Started before the import, because the box may open inside any later call that processes
  // events.
  closer.start(50);
  page.ImportFolder(QString::fromStdString(folder.string()));
  QElapsedTimer waited;
  waited.start();
  while (summary.isEmpty() && waited.elapsed() < 60000)
    QApplication::processEvents(QEventLoop::AllEvents, 50);
  // The changed row counts as neither new nor already present: it is reported only among the rows
  // that differ.
  EXPECT_TRUE(summary.contains("1 files: 0 new, 0 already present, 0 unreadable"))
      << summary.toStdString();
  EXPECT_TRUE(summary.contains("1 workbook rows differ from the history's results"))
      << summary.toStdString();
  EXPECT_TRUE(
      summary.contains("Octane 03-02-24.xls row 2, result 1: Product \"AI-92\" "
                       "(history \"AI-95\")"))
      << summary.toStdString();
  // The differing row was not added as a second result.
  EXPECT_EQ(history::HistoryStore(target).Count({}), 1u);
}

// The selected result amended, withdrawn and taken back from the tab: each an event the
// history keeps beside the result; the table shows the amended values with what they were and
// the withdrawn row struck through, with who, when and why.
TEST(HistoryTab, AResultIsAmendedWithdrawnAndTakenBackFromTheTab) {
  test::TempDir dir;
  const history::DatabaseTarget target = history::ParseTarget(dir.File("h.sqlite"));
  {
    history::HistoryStore store(target);
    std::vector<history::HistoryEntry> entries = {test::LiveEntry(1), test::LiveEntry(2)};
    store.RecordMany(entries);
  }
  HistoryPage page(target);
  page.findChildren<QDateEdit*>().at(0)->setDate(QDate(2024, 1, 1));
  // Withdrawn rows have to be listed, or the row would leave the table once withdrawn and could
  // not be selected and checked below.
  page.showWithdrawn()->setChecked(true);
  ASSERT_TRUE(page.WaitIdle());
  ASSERT_EQ(page.shown().size(), 2u);
  // The result is remembered by its id, since its row and its place in shown() may change with
  // every search.
  const int64_t id = page.shown()[0].id;
  const std::string place = page.shown()[0].place;
  // Selects the row of the result again (the table is made anew after each change).
  auto select = [&] {
    page.table()->clearSelection();
    for (int r = 0; r < page.table()->model()->rowCount(); ++r) {
      // The model gives the entry's index in shown() under Qt::UserRole. The row number will not
      // do, because the view may be sorted in another order.
      const size_t i = page.table()->model()->index(r, 0).data(Qt::UserRole).toULongLong();
      if (page.shown()[i].id == id) page.table()->selectRow(r);
    }
    return page.CurrentEntry();
  };
  // A change searches again when the history has made it: waited for until the row shows it.
  auto until = [&](const std::function<bool(const history::HistoryEntry&)>& shows) {
    QElapsedTimer waited;
    waited.start();
    // Each round selects the row afresh and asks whether it shows the change, and WaitIdle(200)
    // between rounds gives the page time to work. Selecting is a wanted side effect: the checks
    // after each wait read the selected row.
    std::optional<history::HistoryEntry> e;
    while (!((e = select()) && shows(*e)) && waited.elapsed() < 30000) page.WaitIdle(200);
    // Asked once more after the loop, so that an entry still without the change at the deadline
    // gives nullopt and fails the caller's assertion.
    return e && shows(*e) ? e : std::nullopt;
  };
  EXPECT_FALSE(page.amendButton()->isEnabled()) << "nothing selected";
  ASSERT_TRUE(select());
  EXPECT_TRUE(page.amendButton()->isEnabled());
  EXPECT_TRUE(page.withdrawButton()->isEnabled());
  // Only a withdrawn result can be taken back, and this one is not withdrawn yet.
  EXPECT_FALSE(page.takeBackButton()->isEnabled());

  {
    // The dialog: the fields as they are, the measured values only shown; Amend needs a change
    // and a reason.
    ui::AmendDialog dialog(*page.CurrentEntry(), QStringLiteral("RON1 90.1"));
    // One line edit for each amendable field and one more for the reason.
    EXPECT_EQ(dialog.findChildren<QLineEdit*>().size(), history::kAmendableFields.size() + 1);
    EXPECT_EQ(dialog.findChild<QLabel*>("measured")->text(), "RON1 90.1");
    EXPECT_EQ(dialog.field(history::AmendableField::kPlace)->text().toStdString(), place);
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    // The outer spaces are typed on purpose: the change read from the dialog below must be "Pier
    // 3" without them.
    dialog.field(history::AmendableField::kPlace)->setText(QStringLiteral(" Pier 3 "));
    EXPECT_FALSE(dialog.okButton()->isEnabled()) << "no reason";
    dialog.reasonEdit()->setText(QStringLiteral("the pier's number"));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    const auto changes = dialog.changes();
    ASSERT_EQ(changes.size(), 1u) << "the fields left as they were are no change";
    EXPECT_EQ(changes[0].field, history::AmendableField::kPlace);
    EXPECT_EQ(changes[0].to, "Pier 3");
    // The page refuses an empty reason itself, whatever the dialog allowed, and no amendment may
    // come of this call: a single one is expected at the end.
    EXPECT_FALSE(page.AmendSelected(changes, "")) << "a reason is required";
    ASSERT_TRUE(page.AmendSelected(changes, dialog.reason()));
  }
  auto e = until([](const auto& r) { return r.amended(); });
  ASSERT_TRUE(e) << page.lastStatus().toStdString();
  EXPECT_EQ(e->place, "Pier 3");
  // The text both the tooltip and the details must have: old value, new value, and a comma before
  // the time of the amendment.
  const QString line = QString::fromStdString("Place: \"" + place + "\" → \"Pier 3\", ");
  // Column 1 of the selected row is the place. The selection is the one until() made last.
  const QModelIndex placeCell = page.table()->selectionModel()->selectedRows(1).front();
  EXPECT_EQ(placeCell.data().toString(), "Pier 3");
  EXPECT_TRUE(placeCell.data(Qt::FontRole).value<QFont>().italic());
  EXPECT_TRUE(placeCell.data(Qt::ToolTipRole).toString().contains(line))
      << placeCell.data(Qt::ToolTipRole).toString().toStdString();
  EXPECT_TRUE(page.details()->text().contains(line + QString::fromStdString(e->amendments[0].when)))
      << page.details()->text().toStdString();
  EXPECT_TRUE(page.details()->text().endsWith(": the pier's number"));

  ASSERT_TRUE(page.WithdrawSelected("a duplicate"));
  e = until([](const auto& r) { return r.withdrawn(); });
  ASSERT_TRUE(e) << page.lastStatus().toStdString();
  EXPECT_EQ(e->withdrawnWhy, "a duplicate");
  // Column 0 is the time. The withdrawal is checked on a cell that was not amended, where the
  // strike-out and the reason still have to appear.
  const QModelIndex timeCell = page.table()->selectionModel()->selectedRows(0).front();
  EXPECT_TRUE(timeCell.data(Qt::FontRole).value<QFont>().strikeOut());
  EXPECT_TRUE(timeCell.data(Qt::ToolTipRole).toString().contains(": a duplicate"));
  // The two buttons swap: a withdrawn result can be taken back but not withdrawn again.
  EXPECT_FALSE(page.withdrawButton()->isEnabled());
  EXPECT_TRUE(page.takeBackButton()->isEnabled());
  // Works on the current selection, which until() left on the withdrawn row.
  ASSERT_TRUE(page.TakeBackSelected());
  e = until([](const auto& r) { return !r.withdrawn(); });
  ASSERT_TRUE(e) << page.lastStatus().toStdString();

  // A store of its own reads the database, so these checks see what was really kept and not what
  // the page remembers.
  history::HistoryStore store(target);
  ASSERT_EQ(store.Amendments(id).size(), 1u);
  EXPECT_FALSE(store.Amendments(id)[0].who.empty()) << "the login name";
  const auto events = store.Withdrawals(id);
  // Taking back added a second event and left the withdrawal in place.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].withdrawn);
  EXPECT_FALSE(events[1].withdrawn);
}

// The first argument of AddResult() is the mode. Of 40 results in one mode the chart holds on to
// kPoints, and a result of another mode empties it first.
TEST(LiveChart, KeepsTheLastResultsOfOneMode) {
  LiveChart chart;
  for (int i = 0; i < 40; ++i) chart.AddResult(0, "RON1", 90 + i * 0.1, "MON1", 82, 20);
  EXPECT_EQ(chart.pointCount(), LiveChart::kPoints);
  chart.AddResult(8, "Cet.", 51, "T° Freezing", -16, 19);
  EXPECT_EQ(chart.pointCount(), 1u) << "another mode starts afresh";
  // A result whose value is not a number still takes its place in the count.
  chart.AddResult(8, "Cet.", std::nan(""), "T° Freezing", -16, 19);
  EXPECT_EQ(chart.pointCount(), 2u);
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
  // Set only when the variable is empty, so a platform chosen by the caller is kept. It must come
  // before the QApplication, which picks its platform when it is made.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Widgets cannot be made without a QApplication, so it has to exist before the first test and
  // outlive the last.
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
