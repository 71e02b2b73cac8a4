// The History tab and the live chart, offscreen, on a real SQLite file.
#include "ui/history_page.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QChartView>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QTableView>
#include <cmath>

#include "history/history_store.h"
#include "history_test_support.h"
#include "ui/live_chart.h"

namespace vantrel {
namespace {

int Points(QChartView* view) {
  int n = 0;
  for (QAbstractSeries* s : view->chart()->series())
    if (auto* line = qobject_cast<QLineSeries*>(s)) n += static_cast<int>(line->count());
  return n;
}

TEST(HistoryTab, SearchesSortsChartsAndExportsWhatItShows) {
  test::TempDir dir;
  const history::DatabaseTarget target = history::ParseTarget(dir.File("h.sqlite"));
  {
    history::HistoryStore store(target);
    std::vector<history::HistoryEntry> entries;
    for (int n = 0; n < 40; ++n) entries.push_back(test::LiveEntry(n * 37));
    store.RecordMany(entries);
  }
  HistoryPage page(target);
  ASSERT_TRUE(page.WaitIdle());
  // The default range is the last 30 days: these results are older.
  EXPECT_EQ(page.shown().size(), 0u);
  EXPECT_EQ(page.countLabel()->text(), "0 result(s)");

  page.findChildren<QDateEdit*>().at(0)->setDate(QDate(2024, 1, 1));
  page.productEdit()->setText("AI-95");
  page.Search();
  ASSERT_TRUE(page.WaitIdle());
  EXPECT_EQ(page.shown().size(), 20u);
  EXPECT_EQ(page.table()->model()->rowCount(), 20);
  EXPECT_EQ(page.countLabel()->text(), "20 result(s)");
  EXPECT_EQ(page.chartValue()->currentText(), "RON1");
  EXPECT_EQ(Points(page.chart()), 20);

  // Sorted by RON1, highest first: the export follows the table's order.
  page.table()->sortByColumn(4, Qt::DescendingOrder);
  QString why;
  ASSERT_TRUE(page.ExportCsv(QString::fromStdString(dir.File("out.csv")), &why))
      << why.toStdString();
  const std::string csv = test::ReadBytes(dir.File("out.csv"));
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 21);
  double last = 1e9;
  size_t at = csv.find('\n') + 1;
  while (at < csv.size()) {
    const size_t end = csv.find('\n', at);
    const std::string line = csv.substr(at, end - at);
    size_t comma = 0;  // Where,Product,Time,Mode,RON1,...
    for (int i = 0; i < 4; ++i) comma = line.find(',', comma) + 1;
    const double ron = std::stod(line.substr(comma));
    EXPECT_LE(ron, last);
    last = ron;
    at = end + 1;
  }

  page.textEdit()->setText("nothing like this");
  page.Search();
  ASSERT_TRUE(page.WaitIdle());
  EXPECT_EQ(page.shown().size(), 0u);
  EXPECT_EQ(Points(page.chart()), 0);
}

TEST(HistoryTab, AnUnreachableDatabaseIsShownNotHidden) {
  test::TempDir dir;
  HistoryPage page(history::ParseTarget("postgresql:host=" + dir.Path() +
                                        " port=7 user=u password=s3cret dbname=x"));
  ASSERT_TRUE(page.WaitIdle());
  EXPECT_TRUE(page.lastStatus().contains("history database")) << page.lastStatus().toStdString();
  EXPECT_FALSE(page.lastStatus().contains("s3cret"));
}

TEST(LiveChart, KeepsTheLastResultsOfOneMode) {
  LiveChart chart;
  for (int i = 0; i < 40; ++i) chart.AddResult(0, "RON1", 90 + i * 0.1, "MON1", 82, 20);
  EXPECT_EQ(chart.pointCount(), LiveChart::kPoints);
  chart.AddResult(8, "Cet.", 51, "T° Freezing", -16, 19);
  EXPECT_EQ(chart.pointCount(), 1u) << "another mode starts afresh";
  chart.AddResult(8, "Cet.", std::nan(""), "T° Freezing", -16, 19);
  EXPECT_EQ(chart.pointCount(), 2u);
}

}  // namespace
}  // namespace vantrel

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
