#pragma once
// The "History" tab: every recorded result, searched by date range, place, product, mode,
// instrument and text; a sortable table, the count, CSV export of what is shown, the import of
// a folder's daily files, and a chart of one value over time.
//
// The page owns the history recorder of the window: the measurement page hands it every result
// it recorded (RecordSaved, RecordStored). Database work runs on the page's own worker thread,
// one job at a time and in order, so the window never waits on a database server.

#include <QThreadPool>
#include <QWidget>
#include <memory>
#include <vector>

#include "history/history_entry.h"
#include "history/history_recorder.h"
#include "history/recording.h"

class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace vantrel {

class Instrument;
struct MeasurementPageState;

class HistoryPage : public QWidget {
  Q_OBJECT
 public:
  // target: where the history is (the settings' choice, VANTREL_DB or the default file).
  explicit HistoryPage(history::DatabaseTarget target, QWidget* parent = nullptr);
  explicit HistoryPage(QWidget* parent = nullptr);
  ~HistoryPage() override;

  // After "Add and Save" put cells into the list: asks the instrument who it is (under the
  // device lock) and records the result. After "Items from dev.": its new rows.
  void RecordSaved(Instrument& instrument, const MeasurementPageState& page,
                   const history::Cells& cells);
  void RecordStored(Instrument& instrument, const std::vector<history::Cells>& rows);

  // Runs the search with the filter fields; the table follows when it is done.
  void Search();
  // Waits (bounded) until the worker has nothing left: for tests.
  bool WaitIdle(int msecs = 10000);

  const std::vector<history::HistoryEntry>& shown() const { return shown_; }
  QTableView* table() const { return table_; }
  QLabel* countLabel() const { return count_; }
  QChartView* chart() const { return chart_; }
  QComboBox* chartValue() const { return chartValue_; }
  QLineEdit* productEdit() const { return product_; }
  QLineEdit* textEdit() const { return text_; }
  const history::DatabaseTarget& target() const { return target_; }
  // CSV of the rows as the table shows them (its sort order); false with why when not written.
  bool ExportCsv(const QString& path, QString* why);
  QString lastStatus() const;

 signals:
  void searched();

 private:
  history::HistoryFilter Filter() const;
  void ShowEntries(std::vector<history::HistoryEntry> entries);
  void ShowChart();
  void ExportClicked();
  void ImportClicked();
  void Record(history::HistoryEntry entry, bool refresh);
  void SetStatus(const QString& text);

  history::DatabaseTarget target_;
  std::unique_ptr<history::DatabaseRecorder> recorder_;
  QThreadPool worker_;
  std::vector<history::HistoryEntry> shown_;
  history::InstrumentIdentity identity_;
  std::string identityPort_;

  QDateEdit* from_;
  QDateEdit* to_;
  QLineEdit* place_;
  QLineEdit* product_;
  QComboBox* mode_;
  QLineEdit* serial_;
  QLineEdit* text_;
  QLabel* count_;
  QLabel* status_;
  QTableView* table_;
  QStandardItemModel* model_;
  QSortFilterProxyModel* sorted_;
  QComboBox* chartValue_;
  QChartView* chart_;
};

}  // namespace vantrel
