// The measurement page's mode tree, the values of the selected mode and their correction.

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QUrl>
#include <QVBoxLayout>

#include "base/messages.h"
#include "device/instrument.h"
#include "quality/correction_log.h"
#include "tables/catalogue.h"
#include "ui/c_dlg2.h"
#include "ui/c_dlg2_parts.h"
#include "ui/core_texts.h"
#include "ui/history_page.h"
#include "ui/page_host.h"
#include "ui/widget_helpers.h"

namespace vantrel {

namespace {

// The tree's image list: image 2k is the normal picture of pair k, 2k + 1 its selected one.
// A node shows its normal image, and its selected image while it is selected.
QIcon ModeNodeIcon(int image, int selectedImage) {
  auto file = [](int index) {
    return index % 2 ? QStringLiteral(":/icons/mode_%1_selected.svg").arg(index / 2)
                     : QStringLiteral(":/icons/mode_%1.svg").arg(index / 2);
  };
  QIcon icon;
  icon.addFile(file(image), measurement_page::kModeImageSize, QIcon::Normal);
  icon.addFile(file(selectedImage), measurement_page::kModeImageSize, QIcon::Selected);
  return icon;
}

// Keeps the entry a logged "Set" or "Reset" hands over, for the history page to write on its
// own worker once the job is done: the device thread never waits on a database.
class HeldCorrectionLog : public quality::CorrectionLog {
 public:
  Failure Append(const quality::CorrectionLogEntry& entry) override {
    this->entry = entry;
    return {};
  }
  std::optional<quality::CorrectionLogEntry> entry;
};

}  // namespace

// ---- Modes ----

namespace {

// A node shows the window's name of the mode; the instrument's name stays its key.
QTreeWidgetItem* ModeItem(const ModeTreeNode& node) {
  const QString key = QString::fromStdString(node.text);
  auto* item = new QTreeWidgetItem(QStringList(ShownModeName(node.text)));
  item->setData(0, Qt::UserRole, key);
  if (item->text(0) != key) item->setToolTip(0, item->text(0) + QStringLiteral(" \u2014 ") + key);
  item->setIcon(0, ModeNodeIcon(node.image, node.selectedImage));
  return item;
}

}  // namespace

QString CDlg2::ModeKey(const QTreeWidgetItem* item) {
  return item ? item->data(0, Qt::UserRole).toString() : QString();
}

void CDlg2::ShowModeTree() {
  QTreeWidgetItem* chosen = nullptr;
  {
    // The node is selected below, once, whatever the tree held before.
    QSignalBlocker block(modeTree_);
    modeTree_->clear();
    for (const ModeTreeNode& node : state_.tree.roots) {
      auto* top = ModeItem(node);
      modeTree_->addTopLevelItem(top);
      for (const ModeTreeNode& child : node.children) top->addChild(ModeItem(child));
      top->setExpanded(node.expanded);
    }
    // As tall as all its nodes.
    const int itemHeight = modeTree_->topLevelItemCount() > 0 ? modeTree_->sizeHintForRow(0)
                                                              : modeTree_->fontMetrics().height();
    const int height = state_.tree.Height(itemHeight) + 2 * modeTree_->frameWidth();
    modeTree_->setMinimumHeight(height);
    modeTree_->setMaximumHeight(height);
    FitModeColumn();
    // After a reconnection the operator's mode stays when the instrument still offers it;
    // the first node only at the first connection or when that mode is gone.
    if (!chosenNode_.isEmpty())
      for (QTreeWidgetItemIterator it(modeTree_); *it && !chosen; ++it)
        if (ModeKey(*it) == chosenNode_) chosen = *it;
    if (!chosen) chosen = modeTree_->topLevelItem(0);
    modeTree_->setCurrentItem(chosen);
  }
  if (chosen) SelectMode(chosen);
}

void CDlg2::SelectMode(QTreeWidgetItem* item) {
  if (!item || !mainWindow_) return;
  const QString text = ModeKey(item);
  auto page = std::make_shared<MeasurementPageState>();
  DeviceJob job;
  job.title = tr("Setting the mode...");
  job.prepare = [this, page] { *page = state_; };
  job.work = [this, page, name = text.toStdString()](const std::atomic<bool>&) {
    ::vantrel::SelectMode(mainWindow_->instrument(), *page, name);
  };
  job.done = [this, page, text] {
    const bool changed = page->selectedMode != state_.selectedMode;
    static_cast<ModeSelection&>(state_) = *page;
    static_cast<CorrectionState&>(state_) = *page;
    chosenNode_ = text;
    // The values of another mode do not stand under this mode's captions.
    if (changed) ClearValues(state_);
    if (ResultIsOfMode(state_, state_.selectedMode) && ValuesAreLive())
      ShowMeasurement(state_, state_.current.temp1);
    ShowLabels();
    ShowCorrection();
    ShowValues();
    ShowVerdict();
  };
  mainWindow_->RunDeviceOperation(std::move(job));
}

void CDlg2::ShowLabels() {
  for (int f = 0; f < kValueFieldCount; ++f) {
    const ValuePair& pair = state_.labels.pairs[static_cast<size_t>(f)];
    valueCaptions_[static_cast<size_t>(f)]->setText(ShownText(pair.caption));
    valueCaptions_[static_cast<size_t>(f)]->setVisible(pair.visible);
    valueTexts_[static_cast<size_t>(f)]->setVisible(pair.visible);
  }
  correctionFirstCaption_->setText(ShownText(state_.labels.correctionFirst));
  correctionSecondCaption_->setText(ShownText(state_.labels.correctionSecond));
}

bool CDlg2::ValuesAreLive() const {
  return state_.hasResult && !lost_ && state_.resultConnection == Connection();
}

void CDlg2::ShowValues() {
  temperatureValue_->setText(Q(state_.temperatureText));
  for (int f = 0; f < kValueFieldCount; ++f)
    valueTexts_[static_cast<size_t>(f)]->setText(
        ShownValue(state_.displayTexts[static_cast<size_t>(f)]));
  // Values of a connection that has ended, or of an instrument that has stopped answering,
  // are grey, with the time they came.
  const bool ended = state_.hasResult && !ValuesAreLive();
  const bool silent = state_.hasResult && !ended && unanswered_;
  const bool stale = ended || silent;
  for (QLabel* value : valueTexts_) value->setEnabled(!stale);
  temperatureValue_->setEnabled(!stale);
  staleNote_->setVisible(stale);
  resultTime_->setVisible(state_.hasResult && !stale);
  if (!stale) resultTime_->setText(tr("Result of %1").arg(Q(state_.resultTime)));
  if (ended)
    staleNote_->setText(tr("Result of %1; the instrument that sent it is not connected now.")
                            .arg(Q(state_.resultTime)));
  else if (silent)
    staleNote_->setText(
        tr("Result of %1; the instrument does not answer now.").arg(Q(state_.resultTime)));
}

// ---- Correction ----

bool CDlg2::InstrumentConnected() const { return mainWindow_ && !lost_; }

void CDlg2::ShowCorrection() {
  // Correction mode is entered only with an instrument connected; left whenever it is on.
  correctionButton_->setEnabled(state_.correctionAllowed && deviceControlsEnabled_ &&
                                (InstrumentConnected() || state_.correctionOn));
  correctionButton_->setChecked(state_.correctionOn);
  for (QWidget* w : CorrectionControls())
    w->setEnabled(state_.correctionControlsEnabled && deviceControlsEnabled_);
  correctionFirstEdit_->setText(Q(state_.correctionFirstText));
  correctionSecondEdit_->setText(Q(state_.correctionSecondText));
}

void CDlg2::TakeCorrectionEdits() {
  state_.correctionFirstText = correctionFirstEdit_->text().toStdString();
  state_.correctionSecondText = correctionSecondEdit_->text().toStdString();
}

void CDlg2::ToggleCorrection(bool checked) {
  TakeCorrectionEdits();
  if (!mainWindow_ || (checked && !InstrumentConnected())) {
    // The button shows whether correction mode is on, also when it could not change.
    correctionState_->setText(tr("Correction mode needs a connected instrument."));
    ShowCorrection();
    return;
  }
  auto page = std::make_shared<MeasurementPageState>();
  auto failure = std::make_shared<Failure>();
  DeviceJob job;
  job.title = checked ? tr("Reading the correction...") : tr("Leaving correction...");
  job.prepare = [this, page] { *page = state_; };
  job.work = [this, page, failure, checked](const std::atomic<bool>&) {
    *failure = ::vantrel::ToggleCorrection(mainWindow_->instrument(), *page, checked);
  };
  job.done = [this, page, failure, checked] {
    static_cast<CorrectionState&>(state_) = *page;
    // A lock held elsewhere has been told as "No answer from device"; the instrument was not
    // asked, so it is not blamed.
    if (checked && !state_.correctionOn && failure->kind != Failure::Kind::kLock)
      correctionState_->setText(
          tr("Correction mode not entered: the instrument did not send the correction of the "
             "selected mode."));
    else
      correctionState_->clear();
    ShowCorrection();
  };
  mainWindow_->RunDeviceOperation(std::move(job));
  ShowCorrection();
}

void CDlg2::StepCorrection(CorrectionStep step) {
  TakeCorrectionEdits();
  if (const auto problem = CorrectionInputProblem(state_)) {
    correctionState_->setText(ShownText(*problem));
    messages_.ShowMessage(kWarningTitle, *problem);
    return;
  }
  ::vantrel::StepCorrection(state_, step);
  ShowCorrection();
}

void CDlg2::SetCorrection() {
  if (!mainWindow_) return;
  TakeCorrectionEdits();
  if (const auto problem = CorrectionInputProblem(state_)) {
    correctionState_->setText(ShownText(*problem));
    messages_.ShowMessage(kWarningTitle, *problem);
    return;
  }
  // The differences are taken against the last result: one of this mode from the connected
  // instrument, or none at all.
  if (!ValuesAreLive() || !ResultIsOfMode(state_, state_.selectedMode)) {
    const char* why = QT_TR_NOOP(
        "Nothing written: the correction needs a result of the selected mode from the "
        "connected instrument.");
    correctionState_->setText(tr(why));
    Tell(why);
    return;
  }
  auto change = std::make_shared<LoggedChange>();
  DeviceJob job;
  job.title = tr("Writing the correction...");
  job.prepare = [this, change] { PrepareLoggedChange(*change); };
  job.work = [this, change](const std::atomic<bool>&) {
    RunLoggedChange(*change, quality::CorrectionAction::kSet);
  };
  job.done = [this, change] {
    const int row = BaseMode(change->page.selectedMode);
    FinishLoggedChange(
        *change, change->written
                     ? tr("Correction written: row %1 of table %2.").arg(row).arg(kCorrectionTable)
                 : change->refused ? tr("Correction NOT written: the instrument refused it.")
                                   : tr("Correction NOT written: the instrument did not "
                                        "answer."));
  };
  mainWindow_->RunDeviceOperation(std::move(job));
}

void CDlg2::ResetCorrection() {
  if (!mainWindow_) return;
  TakeCorrectionEdits();
  auto change = std::make_shared<LoggedChange>();
  DeviceJob job;
  job.title = tr("Resetting the correction...");
  job.prepare = [this, change] { PrepareLoggedChange(*change); };
  job.work = [this, change](const std::atomic<bool>&) {
    RunLoggedChange(*change, quality::CorrectionAction::kReset);
  };
  job.done = [this, change] {
    const int row = BaseMode(change->page.selectedMode);
    FinishLoggedChange(
        *change,
        change->written
            ? tr("Correction reset: row %1 of table %2 holds zeros.").arg(row).arg(kCorrectionTable)
        : change->refused ? tr("Correction NOT reset: the instrument refused it.")
                          : tr("Correction NOT reset: the instrument did not answer."));
  };
  mainWindow_->RunDeviceOperation(std::move(job));
}

void CDlg2::PrepareLoggedChange(LoggedChange& change) const {
  change.page = state_;
  change.identity = identity_;
  change.identityPort = identityPort_;
  change.operatorName = operatorEdit_->text().trimmed().toStdString();
}

void CDlg2::RunLoggedChange(LoggedChange& change, quality::CorrectionAction action) {
  Instrument& instrument = mainWindow_->instrument();
  {
    // Who the instrument is goes into the log; asked before the change, in its own hold.
    DeviceLockHold hold(instrument, instrument.messages());
    if (!hold) return;
    measurement_page::KnowIdentity(instrument, change.identity, change.identityPort);
  }
  const std::string id =
      change.identity.serial.empty() ? change.identity.identification : change.identity.serial;
  HeldCorrectionLog log;
  const quality::LoggedCorrection done =
      action == quality::CorrectionAction::kSet
          ? quality::SetCorrectionLogged(instrument, change.page, id, change.operatorName, log)
          : quality::ResetCorrectionLogged(instrument, change.page, id, change.operatorName, log);
  change.written = !done.written.failed();
  change.refused = done.written.kind == Failure::Kind::kRefused;
  change.entry = log.entry;
}

void CDlg2::FinishLoggedChange(LoggedChange& change, const QString& text) {
  static_cast<CorrectionState&>(state_) = change.page;
  identity_ = change.identity;
  identityPort_ = change.identityPort;
  correctionState_->setText(text);
  ShowCorrection();
  if (history_ && change.entry) history_->RecordCorrection(*change.entry);
}

}  // namespace vantrel
