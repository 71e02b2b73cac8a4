#pragma once
// CDlg2: the measurement page, the first tab. The mode tree, the live temperature and the
// five value fields of the last result, correction of the instrument's readings against
// reference values, and the results list with the place and product drop-downs.
//
// The page holds the plain page state and the results journal of measure/ and shows them;
// every control hands its action to the core operation that does the work, then shows the
// state again. Device operations run on the main window's Instrument, which the page gets
// when an instrument is found.

#include <QWidget>
#include <array>
#include <vector>

#include "journal/results_journal.h"
#include "journal/stored_results.h"
#include "measure/correction.h"
#include "measure/measurement_page_state.h"
#include "measure/modes.h"
#include "ui/wait_cursor.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace vantrel {

class CVantrelDlg;
class LocalClock;
class MessageSink;
class MeasurementResultsModel;
class HistoryPage;
class LiveChart;

class CDlg2 : public QWidget, public WaitCursor {
  Q_OBJECT
 public:
  static constexpr int kStepCount = 6;

  // Page start: the controls, the list files and the day's workbook. The clock names the
  // page-start files; messages takes what reading them reports (there is no instrument yet).
  // The files are in the working directory.
  CDlg2(LocalClock& clock, MessageSink& messages, QWidget* parent = nullptr);
  ~CDlg2() override;

  // An instrument has been found: the page gets its link to the main window and sends the
  // mode it shows.
  void DeviceConnected(CVantrelDlg& mainWindow);
  // Right after a find: reads the mode enable table and, when that went on, rebuilds the mode
  // tree and selects its first node (which sends that node's mode). 1 read, 0 not.
  int AfterConnect();
  // Every timer tick while connected and not suspended, under the tick's device lock: fetch
  // the latest result and show it when it is new.
  void PollMeasurement();

  // WaitCursor
  void SetWaitCursor(bool on) override;

  // Control handlers. The device ones do nothing before DeviceConnected.
  void ToggleCorrection(bool checked);
  void StepCorrection(CorrectionStep step);
  void SetCorrection();
  void ResetCorrection();
  void AddAndSave();
  void DeleteResult();
  void ReadStoredResults();

  // Where recorded results go besides the daily files (none: nowhere).
  void SetHistory(HistoryPage* history) { history_ = history; }
  LiveChart* liveChart() const { return liveChart_; }

  CVantrelDlg* mainWindow() const { return mainWindow_; }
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
  QPushButton* addButton() const { return addButton_; }
  QPushButton* deleteButton() const { return deleteButton_; }
  QPushButton* fromDeviceButton() const { return fromDeviceButton_; }
  QTableView* resultsView() const { return resultsView_; }
  // The ten controls correction mode enables: the two edits, the six step buttons, "Set"
  // and "Reset".
  std::vector<QWidget*> CorrectionControls() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void InitPage(LocalClock& clock);
  void SelectMode(QTreeWidgetItem* item);
  // Draws state_.tree into the tree control and selects its first node.
  void ShowModeTree();
  // state_ and journal_ into the controls.
  void ShowLabels();
  void ShowValues();
  void ShowCorrection();
  void ShowEntries();
  void ShowResults();
  // What the operator typed into the controls, into state_ and journal_.
  void TakeCorrectionEdits();
  void TakeEntries();
  void ResizePage();

  MessageSink& messages_;
  CVantrelDlg* mainWindow_ = nullptr;
  HistoryPage* history_ = nullptr;
  LiveChart* liveChart_ = nullptr;
  MeasurementPageState state_;
  ResultsJournal journal_;
  ModeEnableFlags flags_;
  PageWaitCursor waitCursor_;
  int shownRows_ = 0;

  QTreeWidget* modeTree_ = nullptr;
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
  QPushButton* addButton_ = nullptr;
  QPushButton* deleteButton_ = nullptr;
  QPushButton* fromDeviceButton_ = nullptr;
  QTableView* resultsView_ = nullptr;
  MeasurementResultsModel* resultsModel_ = nullptr;
};

}  // namespace vantrel
