#pragma once
// CDlg2: the measurement page, the first tab. The mode tree, the live temperature and the
// five value fields of the last result, correction of the instrument's readings against
// reference values, and the results list with the place and product drop-downs.
//
// The page holds the plain page state and the results journal of measure/ and shows them;
// every control hands its action to the core operation that does the work, then shows the
// state again. Device operations run through the page's host (the main window) on its device
// thread, on a copy of the state taken when they start; their outcome is merged back and
// shown on the window's thread.

#include <QWidget>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "history/recording.h"
#include "journal/results_journal.h"
#include "journal/stored_results.h"
#include "measure/correction.h"
#include "measure/measurement_page_state.h"
#include "measure/modes.h"
#include "quality/correction_log.h"
#include "quality/product_catalogue.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace vantrel {

class PageHost;
class LocalClock;
class MessageSink;
class MeasurementResultsModel;
class HistoryPage;
class LiveChart;
class UserSettings;
namespace ui {
class VerdictLabel;
}

class CDlg2 : public QWidget {
  Q_OBJECT
 public:
  // The instrument's mode name a node of the mode tree stands for (its text may be the
  // window's name of it): the key that selects and records the mode.
  static QString ModeKey(const QTreeWidgetItem* item);

  static constexpr int kStepCount = 6;

  // Page start: the controls, the list files and the day's workbook. The clock names the
  // page-start files; messages takes what reading them reports (there is no instrument yet).
  // The files are in folder (empty: the working directory).
  CDlg2(LocalClock& clock, MessageSink& messages, QWidget* parent = nullptr,
        std::string folder = {});
  ~CDlg2() override;

  // The window the page lives in: its file jobs (the first load of the day's results, which
  // starts here, and the rewrites after a delete) run on the host's device thread.
  void SetHost(PageHost& host);
  // An instrument has been found: the page gets its host and sends the mode it shows.
  void DeviceConnected(PageHost& host);
  // Right after a find: reads the mode enable table and, when that went on, rebuilds the mode
  // tree and selects the node chosen before (when it is still there) or the first node, which
  // sends that node's mode. 1 when the read was started, 0 without a host.
  int AfterConnect();
  // Every timer tick while connected and not suspended: fetch the latest result on the device
  // thread and show it when it is new.
  void StartPoll();
  // The instrument is gone: the values shown are from a connection that has ended.
  void DeviceLost();
  // The instrument's last request went unanswered (or, again, answered): the values shown are
  // no longer known to be the instrument's last ones.
  void ShowUnanswered(bool unanswered);
  // While an operator's device operation runs, the page's device controls rest.
  void SetDeviceControlsEnabled(bool enabled);
  // Another window records into this folder: the page shows, but records and deletes nothing.
  void SetReadOnly(const QString& why);

  // Control handlers. The device ones do nothing before DeviceConnected.
  void ToggleCorrection(bool checked);
  void StepCorrection(CorrectionStep step);
  void SetCorrection();
  void ResetCorrection();
  void AddAndSave();
  void DeleteResult();
  void ReadStoredResults();

  // Where recorded results go besides the daily files (none: nowhere); it also suggests the
  // day's next sample id.
  void SetHistory(HistoryPage* history);
  // Where the operator's name is remembered (none: not remembered).
  void SetSettings(UserSettings* settings);
  // The product catalogue the verdict judges by; error says why there is none (a faulty file).
  void SetCatalogue(std::optional<quality::ProductCatalogue> catalogue, const QString& error);
  // Suggests the next sample id of the day in the "Sample" field.
  void SuggestNextSample();
  LiveChart* liveChart() const { return liveChart_; }

  PageHost* mainWindow() const { return mainWindow_; }
  const MeasurementPageState& state() const { return state_; }
  const ResultsJournal& journal() const { return journal_; }
  const ModeEnableFlags& enableFlags() const { return flags_; }

  // The controls, for the window's tests and screenshots.
  QTreeWidget* modeTree() const { return modeTree_; }
  QLabel* temperatureValue() const { return temperatureValue_; }
  QLabel* valueCaption(int field) const { return valueCaptions_[static_cast<size_t>(field)]; }
  QLabel* valueText(int field) const { return valueTexts_[static_cast<size_t>(field)]; }
  QPushButton* correctionButton() const { return correctionButton_; }
  QLabel* correctionFirstCaption() const { return correctionFirstCaption_; }
  QLabel* correctionSecondCaption() const { return correctionSecondCaption_; }
  QLineEdit* correctionFirstEdit() const { return correctionFirstEdit_; }
  QLineEdit* correctionSecondEdit() const { return correctionSecondEdit_; }
  QPushButton* stepButton(CorrectionStep step) const {
    return stepButtons_[static_cast<size_t>(step)];
  }
  QPushButton* setButton() const { return setButton_; }
  QPushButton* resetButton() const { return resetButton_; }
  QComboBox* placeCombo() const { return placeCombo_; }
  QComboBox* productCombo() const { return productCombo_; }
  QLabel* workbookCaption() const { return workbookCaption_; }
  QLabel* filesLink() const { return filesLink_; }
  QLabel* staleNote() const { return staleNote_; }
  // What the history does with the results (recorded / waiting / failing, with why).
  QLabel* historyState() const { return historyState_; }
  QLabel* resultTime() const { return resultTime_; }
  QLabel* correctionState() const { return correctionState_; }
  QPushButton* addButton() const { return addButton_; }
  QPushButton* deleteButton() const { return deleteButton_; }
  QPushButton* fromDeviceButton() const { return fromDeviceButton_; }
  QTableView* resultsView() const { return resultsView_; }
  ui::VerdictLabel* verdictLabel() const { return verdict_; }
  QLineEdit* sampleEdit() const { return sampleEdit_; }
  QPushButton* newSampleButton() const { return newSampleButton_; }
  QLineEdit* operatorEdit() const { return operatorEdit_; }
  QLineEdit* noteEdit() const { return noteEdit_; }
  // Whether the operator has typed a sample, note, place or product that no recorded result
  // holds yet (closing the window would lose it).
  bool HoldsUnrecordedText() const;
  // The ten controls correction mode enables: the two edits, the six step buttons, "Set"
  // and "Reset".
  std::vector<QWidget*> CorrectionControls() const;

 signals:
  // A result went into the list (and as far as it could, into the day's files): row is its
  // index in the list.
  void resultRecorded(int row);

 protected:
  QSize sizeHint() const override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // The recording of the result the operator clicked on (after AddAndSave's checks).
  void SaveResult(const MeasurementPageState& clicked);
  void InitPage(LocalClock& clock);
  void SelectMode(QTreeWidgetItem* item);
  // Draws state_.tree into the tree control and selects the node chosen before, or the first.
  void ShowModeTree();
  // The current connection's number (0 without a host).
  int Connection() const;
  bool ValuesAreLive() const;
  // An instrument is connected now (found and not lost since).
  bool InstrumentConnected() const;
  void Tell(const char* text);
  // state_ and journal_ into the controls.
  void ShowLabels();
  void ShowValues();
  void ShowCorrection();
  void ShowEntries();
  void ShowResults();
  // The Undo of "Delete Item": the deleted row (its cells, where it was in the list of the
  // day whose workbook was day) back into the list and the day's files, and the history's
  // withdrawal of result id (if any) taken back.
  struct DeletedRow {
    size_t index = 0;
    ResultRow cells;
    std::string day;
    QString time;
    std::optional<int64_t> id;
  };
  void UndoDelete(const DeletedRow& row);
  // The operator field's name, else the login name: who withdraws or takes back.
  std::string WhoActs() const;
  void ShowRecordedRow(int row);
  // The verdict of the live result of the selected mode for the product typed.
  void ShowVerdict();
  // What the operator typed into the controls, into state_ and journal_.
  void TakeCorrectionEdits();
  void TakeEntries();
  void ResizePage();
  // The mode tree's column as wide as the tree's widest node.
  void FitModeColumn();
  // "Set" / "Reset" through the correction log: the job's copy of the page, the instrument's
  // identity, the operator, and the entry the log got.
  struct LoggedChange {
    MeasurementPageState page;
    history::InstrumentIdentity identity;
    std::string identityPort;
    std::string operatorName;
    bool written = false;
    bool refused = false;  // answered with a refusal: the row was not written
    std::optional<quality::CorrectionLogEntry> entry;
  };
  void PrepareLoggedChange(LoggedChange& change) const;
  void RunLoggedChange(LoggedChange& change, quality::CorrectionAction action);  // device thread
  void FinishLoggedChange(LoggedChange& change, const QString& text);

  MessageSink& messages_;
  PageHost* mainWindow_ = nullptr;  // set once an instrument has been found
  PageHost* host_ = nullptr;        // the window, for the file jobs
  HistoryPage* history_ = nullptr;
  UserSettings* settings_ = nullptr;
  std::optional<quality::ProductCatalogue> catalogue_;
  QString catalogueError_;
  // Who the instrument on identityPort_ is, asked once per connection on the device thread.
  history::InstrumentIdentity identity_;
  std::string identityPort_;
  LiveChart* liveChart_ = nullptr;
  MeasurementPageState state_;
  ResultsJournal journal_;
  ModeEnableFlags flags_;
  int shownRows_ = 0;
  bool deviceControlsEnabled_ = true;
  bool readOnly_ = false;
  bool columnsSized_ = false;
  bool lost_ = false;
  bool unanswered_ = false;       // the instrument's last request went unanswered
  bool typedUnrecorded_ = false;  // typed into the save fields since the last record
  // A job's work reads journal_ on the device thread: the window's thread only reads it.
  bool journalShared_ = false;
  QString chosenNode_;  // the tree node the operator's mode came from

  QTreeWidget* modeTree_ = nullptr;
  QScrollArea* modeScroll_ = nullptr;  // the tree's column: it scrolls where the page is low
  QLabel* temperatureValue_ = nullptr;
  std::array<QLabel*, kValueFieldCount> valueCaptions_{};
  std::array<QLabel*, kValueFieldCount> valueTexts_{};
  QPushButton* correctionButton_ = nullptr;
  QLabel* correctionFirstCaption_ = nullptr;
  QLabel* correctionSecondCaption_ = nullptr;
  QLineEdit* correctionFirstEdit_ = nullptr;
  QLineEdit* correctionSecondEdit_ = nullptr;
  std::array<QPushButton*, kStepCount> stepButtons_{};
  QPushButton* setButton_ = nullptr;
  QPushButton* resetButton_ = nullptr;
  QComboBox* placeCombo_ = nullptr;
  QComboBox* productCombo_ = nullptr;
  QLabel* workbookCaption_ = nullptr;
  QLabel* filesLink_ = nullptr;
  QLabel* staleNote_ = nullptr;
  QLabel* historyState_ = nullptr;
  QLabel* resultTime_ = nullptr;
  QLabel* correctionState_ = nullptr;
  QPushButton* addButton_ = nullptr;
  QPushButton* deleteButton_ = nullptr;
  QPushButton* fromDeviceButton_ = nullptr;
  QTableView* resultsView_ = nullptr;
  ui::VerdictLabel* verdict_ = nullptr;
  QLineEdit* sampleEdit_ = nullptr;
  QPushButton* newSampleButton_ = nullptr;
  QLineEdit* operatorEdit_ = nullptr;
  QLineEdit* noteEdit_ = nullptr;
  MeasurementResultsModel* resultsModel_ = nullptr;
};

}  // namespace vantrel
