#pragma once
// The "History" tab: every recorded result, searched by date range, place, product, mode,
// instrument and text; a sortable table, the count, CSV export of what is shown, the import of
// a folder's daily files, and a chart of one value over time.
//
// The page shows the history of the window's session (its recorder and its database thread):
// the measurement page hands it every result it recorded (RecordSaved, RecordStored) with what
// its device job asked the instrument on the device thread, so the page itself never talks to
// the instrument. Database work runs on the session's history thread, one job at a time and in
// order, so the window never waits on a database server.

#include <QWidget>
#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "history/history_entry.h"
#include "history/history_recorder.h"
#include "history/history_store.h"
#include "history/recording.h"
#include "quality/correction_log.h"
#include "quality/product_catalogue.h"
#include "session/history_session.h"

class QCheckBox;
class QChartView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPagedPaintDevice;
class QPushButton;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;
class QTableWidget;
class QTabWidget;

namespace vantrel {

struct MeasurementPageState;
class Notifier;
class UserSettings;
namespace ui {
class CorrectionLogModel;
class KeptProtocolsView;
}  // namespace ui
namespace report {
struct ProtocolHeader;
}

class HistoryPage : public QWidget {
  Q_OBJECT
 public:
  // The window's: history is its session's, which may end before the page does (nothing of it
  // is used once the page is going).
  explicit HistoryPage(HistorySession& history, QWidget* parent = nullptr);
  // A page with a history of its own. target: where the history is (the settings' choice,
  // VANTREL_DB or the default file).
  explicit HistoryPage(history::DatabaseTarget target, QWidget* parent = nullptr);
  explicit HistoryPage(QWidget* parent = nullptr);
  ~HistoryPage() override;

  // The operator's optional fields that go with a live result into the history (never into
  // the workbook or journal).
  struct SampleFields {
    std::string sampleId;
    std::string operatorName;
    std::string note;
  };
  // After "Add and Save" put cells into the list: the result with the instrument's identity and
  // the correction in force, as the job asked them on the device thread; instrumentClock says
  // whether the cells' time is the instrument's (else the PC's); told hears whether the
  // history has it. After "Items from dev.": its new rows.
  void RecordSaved(const MeasurementPageState& page, const history::Cells& cells,
                   bool instrumentClock, const history::InstrumentIdentity& identity,
                   std::optional<bool> correction, const SampleFields& sample = {},
                   std::function<void(const QString&)> told = {});
  void RecordStored(const std::vector<history::Cells>& rows,
                    const history::InstrumentIdentity& identity);

  // Whether a result of this product and mode recorded under sampleId would join results of
  // another product or mode family (one sample is one product): what the sample holds, what
  // this result is and a free sample id to offer; nothing to say (clash() false) when it would
  // not, or the history or the catalogue cannot tell. Asked on the page's worker after the
  // results handed to it before; the answer may be waited for on any thread.
  struct SampleClash {
    QString others;  // "AI-95 (Octane(ron/mon))"
    QString mine;
    QString newId;
    bool clash() const { return !newId.isEmpty(); }
  };
  std::shared_future<SampleClash> CheckSampleKind(const std::string& sampleId,
                                                  const std::string& product, int mode);

  // After "Delete Item" took a row out of the day's files: the history's result of it is
  // withdrawn by who (the operator, else the login name) for why (may be empty); told hears
  // on this thread what the history did, and the id of the result it withdrew (none when it
  // withdrew nothing).
  void WithdrawDeleted(const history::Cells& cells, const std::string& who, const std::string& why,
                       std::function<void(const QString&, std::optional<int64_t>)> told = {});
  // What the history did with a change of a result (in words) and whether it made it; heard
  // on this thread.
  using Told = std::function<void(const QString&, bool)>;
  // The history's result id withdrawn, its withdrawal taken back (the Undo of "Delete Item"),
  // or its fields amended, by who for why, on the page's worker; the table is searched again
  // after it.
  void Withdraw(int64_t id, const std::string& who, const std::string& why, Told told = {});
  void TakeBack(int64_t id, const std::string& who, const std::string& why, Told told = {});
  void Amend(int64_t id, std::vector<history::HistoryStore::FieldChange> changes,
             const std::string& who, const std::string& why, Told told = {});

  // A "Set" or "Reset" of the correction, for the correction log (written on the worker).
  void RecordCorrection(const quality::CorrectionLogEntry& entry);
  // The window's data folder: where the file dialogs start.
  void SetDataFolder(const QString& folder);
  // What "Export CSV..." suggests: "history <today>.csv" in the data folder.
  QString SuggestedCsvPath() const;
  // The day's next sample id after those the history holds, handed to then on this thread.
  void SuggestSampleId(std::function<void(const QString&)> then);

  // The catalogue the verdict column judges by (none: every result not judged, with error).
  void SetCatalogue(std::optional<quality::ProductCatalogue> catalogue, const QString& error);
  // Where the protocol's organisation comes from (none: left empty).
  void SetSettings(UserSettings* settings) { settings_ = settings; }

  // Imports a folder's daily files on the page's worker ("Import folder..." after its dialog);
  // the status line follows it file by file. While it runs the button reads "Stop import" and
  // stops it between two results; the page says how far it got.
  void ImportFolder(const QString& folder);
  bool Importing() const { return importStop_ != nullptr; }
  // The window is closing: a running import stops between two results (what it took in
  // stays) and says on the standard error how far it got; nothing waits for its end.
  void StopImport();
  QPushButton* importButton() const { return import_; }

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
  QComboBox* verdictFilter() const { return verdict_; }
  // "Show withdrawn": the withdrawn results too, struck through.
  QCheckBox* showWithdrawn() const { return showWithdrawn_; }
  QTableWidget* sampleStats() const { return stats_; }
  QTableView* correctionsView() const { return correctionsView_; }
  ui::CorrectionLogModel* corrections() const { return correctionsModel_; }
  QTabWidget* lowerTabs() const { return lower_; }
  QPushButton* protocolButton() const { return protocol_; }
  // "Amend...", "Withdraw..." and "Take back" of the one selected result, and what the history
  // keeps of its withdrawal and amendments (hidden when nothing).
  QPushButton* amendButton() const { return amend_; }
  QPushButton* withdrawButton() const { return withdraw_; }
  QPushButton* takeBackButton() const { return takeBack_; }
  QLabel* details() const { return details_; }
  // The one selected shown result (withdrawn or not); none when not exactly one is selected.
  std::optional<history::HistoryEntry> CurrentEntry() const;
  // What the buttons do after their dialogs: the selected result amended (a reason required),
  // withdrawn (the reason may be empty) or its withdrawal taken back, by the settings' operator,
  // else the login name, on the worker. False, doing nothing, when the selection does not fit.
  bool AmendSelected(std::vector<history::HistoryStore::FieldChange> changes,
                     const std::string& why);
  bool WithdrawSelected(const std::string& why);
  bool TakeBackSelected();
  // Who asks "Withdraw..." its question (none: a message box of the page's own).
  void SetNotifier(Notifier* notifier) { notifier_ = notifier; }
  // The shown results the table has selected that count (withdrawn ones never do), oldest
  // first: what the statistics and the protocol are made of.
  std::vector<history::HistoryEntry> SelectedEntries() const;
  // The protocol of the selected results (one sample) into path; false with why. The protocol
  // made is then kept in the history (on the worker) and the list of kept protocols read again.
  bool ExportProtocolOfSelection(const QString& path, QString* why);
  // The protocols the history keeps (a tab under the table).
  ui::KeptProtocolsView* keptProtocols() const { return kept_; }
  // The same protocol painted on a printer (the preview's or the one chosen); false with why.
  bool PrintProtocolOfSelection(QPagedPaintDevice& printer, QString* why);
  QPushButton* printButton() const { return print_; }
  // The verdict column's text of a shown result.
  QString VerdictOf(const history::HistoryEntry& entry) const;
  const history::DatabaseTarget& target() const { return target_; }
  // CSV of the rows as the table shows them (its sort order); false with why when not written.
  bool ExportCsv(const QString& path, QString* why);
  QString lastStatus() const;

 signals:
  void searched();
  // What the history does with the results (stateText), whenever it changes.
  void stateChanged(const QString& text);

 public:
  // "History: recorded in D", "N results waiting for D: why", "History: not recorded ...".
  QString stateText() const { return stateText_; }
  QPushButton* sendNowButton() const { return sendNow_; }
  // "Send now": the results waiting for this database go into it (on the worker).
  void SendNow();

 private:
  // The checks a protocol of the selection needs (one sample, a catalogue) and its header;
  // false with why.
  bool ProtocolHeaderOfSelection(const std::vector<history::HistoryEntry>& selected,
                                 report::ProtocolHeader& header, QString* why) const;
  QString dataFolder_;
  history::HistoryFilter Filter() const;
  void ShowEntries(std::vector<history::HistoryEntry> entries);
  void ShowChart();
  void ExportClicked();
  void ImportClicked();
  void ProtocolClicked();
  void PrintClicked();
  // Statistics of the sample the selection belongs to.
  void ShowSampleStats();
  std::optional<size_t> CurrentRow() const;
  // The buttons and the details line follow the selection.
  void ShowSelectedResult();
  void AmendClicked();
  void WithdrawClicked();
  std::string WhoActs() const;
  void LoadCorrections();
  // Keeps a protocol made in the history, on the worker.
  void KeepProtocol(history::KeptProtocol record);
  // told, when given, hears on this thread whether the history has the entry (in words).
  void Record(history::HistoryEntry entry, bool refresh, std::function<void(const QString&)> told);
  void SetStatus(const QString& text);
  // Runs change on the worker with the page's history; failed (its %1 the error) is what a
  // change that throws says.
  void ChangeResult(std::function<QString(history::HistoryStore&)> change, const QString& failed,
                    Told told);
  void ShowState(const history::HistoryState& state);

  HistoryPage(std::unique_ptr<HistorySession> own, HistorySession* history, QWidget* parent);

  std::unique_ptr<HistorySession> ownHistory_;  // a page's own history, null for the window's
  HistorySession* history_;                     // the one the page shows and records into
  history::DatabaseTarget target_;
  // The running import's stop, shared with its job on the worker: 0 it runs, 1 the operator
  // stopped it, 2 the page is going. Null while no import runs (this thread only).
  std::shared_ptr<std::atomic<int>> importStop_;
  QPushButton* import_ = nullptr;
  std::vector<history::HistoryEntry> shown_;
  std::optional<quality::ProductCatalogue> catalogue_;
  QString catalogueError_;
  UserSettings* settings_ = nullptr;
  ui::KeptProtocolsView* kept_ = nullptr;

  QDateEdit* from_;
  QDateEdit* to_;
  QLineEdit* place_;
  QLineEdit* product_;
  QComboBox* mode_;
  QLineEdit* serial_;
  QLineEdit* text_;
  QLabel* count_;
  QLabel* status_;
  QLabel* state_;
  QPushButton* sendNow_;
  QString stateText_;
  QTableView* table_;
  QStandardItemModel* model_;
  QSortFilterProxyModel* sorted_;
  QComboBox* chartValue_;
  QChartView* chart_;
  QComboBox* verdict_;
  QCheckBox* showWithdrawn_;
  QTabWidget* lower_;
  QTableWidget* stats_;
  QLabel* statsCaption_;
  QTableView* correctionsView_;
  ui::CorrectionLogModel* correctionsModel_;
  QPushButton* protocol_;
  QPushButton* print_;
  QPushButton* amend_;
  QPushButton* withdraw_;
  QPushButton* takeBack_;
  QLabel* details_;
  Notifier* notifier_ = nullptr;
};

}  // namespace vantrel
