// The measurement page: what it is given (session, history, settings, catalogue), its verdict,
// and what it does on the session's connections and at the window's polls.

#include "ui/c_dlg2.h"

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
#include <ctime>
#include <vector>

#include "base/messages.h"
#include "device/instrument.h"
#include "device/time_source.h"
#include "quality/verdict.h"
#include "session/session.h"
#include "ui/device_operations.h"
#include "ui/history_page.h"
#include "ui/live_chart.h"
#include "ui/page_host.h"
#include "ui/user_settings.h"
#include "ui/verdict_view.h"

namespace vantrel {

namespace {

constexpr auto kPollLockWait = std::chrono::milliseconds(100);

std::string PcTimeNow() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char text[16] = {};
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

}  // namespace

CDlg2::CDlg2(Session& session, LocalClock& clock, MessageSink& messages, QWidget* parent,
             std::string folder)
    : QWidget(parent), session_(session), messages_(messages) {
  journal_.folder = std::move(folder);
  InitPage(clock);
  // The page follows the session itself: its device controls rest while an operator's job
  // runs, and it hears of each connection and of its end.
  QPointer<CDlg2> self(this);
  Session::Events events;
  events.operatorBusyChanged = [self](bool busy) {
    if (self) self->SetDeviceControlsEnabled(!busy);
  };
  events.connected = [self](int) {
    if (self) self->DeviceConnected();
  };
  events.afterConnect = [self] {
    if (self) self->AfterConnect();
  };
  events.lost = [self] {
    if (self) self->DeviceLost();
  };
  session_.Subscribe(std::move(events));
}

CDlg2::~CDlg2() = default;

void CDlg2::SetHistory(HistoryPage* history) {
  history_ = history;
  if (history_) {
    historyState_->setText(history_->stateText());
    connect(history_, &HistoryPage::stateChanged, historyState_, &QLabel::setText);
  }
  if (history_ && sampleEdit_->text().isEmpty()) SuggestNextSample();
}

void CDlg2::SetSettings(UserSettings* settings) {
  settings_ = settings;
  if (settings_) operatorEdit_->setText(settings_->operatorName());
}

void CDlg2::SetCatalogue(std::optional<quality::ProductCatalogue> catalogue, const QString& error) {
  catalogue_ = std::move(catalogue);
  catalogueError_ = error;
  ShowVerdict();
}

void CDlg2::SuggestNextSample() {
  // A read-only window records nothing: a sample id it offered would be one the window that
  // records may give to another sample.
  if (!history_ || readOnly_) return;
  QPointer<CDlg2> self(this);
  history_->SuggestSampleId([self](const QString& id) {
    if (self && !self->readOnly_) self->sampleEdit_->setText(id);
  });
}

void CDlg2::ShowVerdict() {
  // Only a live result of the selected mode is judged, and only for a product typed.
  const QString product = productCombo_->currentText().trimmed();
  if (product.isEmpty() || !ValuesAreLive() || !ResultIsOfMode(state_, state_.selectedMode)) {
    verdict_->Clear();
    return;
  }
  if (!catalogue_) {
    quality::Verdict none;
    none.reason = tr("the product catalogue cannot be read: %1").arg(catalogueError_).toStdString();
    verdict_->ShowVerdict(none);
    return;
  }
  verdict_->ShowVerdict(quality::JudgeResult(*catalogue_, product.toStdString(),
                                             state_.selectedMode, state_.current));
}

bool CDlg2::HoldsUnrecordedText() const {
  if (!typedUnrecorded_) return false;
  for (const QLineEdit* typed :
       {sampleEdit_, noteEdit_, placeCombo_->lineEdit(), productCombo_->lineEdit()})
    if (!typed->text().trimmed().isEmpty()) return true;
  return false;
}

std::vector<QWidget*> CDlg2::CorrectionControls() const {
  std::vector<QWidget*> controls(stepButtons_.begin(), stepButtons_.end());
  controls.insert(controls.end(),
                  {setButton_, resetButton_, correctionFirstEdit_, correctionSecondEdit_});
  return controls;
}

// ---- The session's connections and the window's timer ----

int CDlg2::Connection() const { return session_.connection(); }

void CDlg2::Tell(const char* text) { messages_.ShowMessage(kWarningTitle, tr(text).toStdString()); }

void CDlg2::DeviceConnected() {
  found_ = true;
  lost_ = false;
  unanswered_ = false;
  // Another instrument may be on the same port now.
  identityPort_.clear();
  state_.attached = true;
  // The instrument measures in the mode the page shows.
  auto page = std::make_shared<MeasurementPageState>();
  DeviceJob job;
  job.prepare = [this, page] { *page = state_; };
  job.work = [this, page](const std::atomic<bool>&) {
    AttachInstrument(session_.instrument(), *page);
  };
  RunDeviceJob(session_, std::move(job));
  ShowValues();
  ShowCorrection();
}

void CDlg2::DeviceLost() {
  lost_ = true;
  ShowValues();
  ShowVerdict();
  ShowCorrection();
}

void CDlg2::ShowUnanswered(bool unanswered) {
  if (unanswered == unanswered_) return;
  unanswered_ = unanswered;
  ShowValues();
}

int CDlg2::AfterConnect() {
  if (!found_) return 0;
  struct Read {
    MeasurementPageState page;
    ModeEnableFlags flags;
    Failure result;
  };
  auto read = std::make_shared<Read>();
  DeviceJob job;
  job.title = tr("Reading the instrument's modes...");
  job.prepare = [this, read] {
    read->page = state_;
    read->flags = flags_;
  };
  job.work = [this, read](const std::atomic<bool>&) {
    read->result = ::vantrel::AfterConnect(session_.instrument(), read->page, read->flags);
  };
  job.done = [this, read] {
    flags_ = read->flags;
    if (read->result.failed()) return;
    state_.tree = read->page.tree;
    ShowModeTree();
  };
  RunDeviceJob(session_, std::move(job));
  return 1;
}

void CDlg2::StartPoll() {
  if (!found_) return;
  struct Poll {
    MeasurementPageState page;
    bool fresh = false;
  };
  auto poll = std::make_shared<Poll>();
  DeviceJob job;
  job.prepare = [this, poll] { poll->page = state_; };
  job.work = [this, poll](const std::atomic<bool>&) {
    // A lock held elsewhere skips this poll; the next tick tries again.
    DeviceLock& lock = session_.instrument().deviceLock();
    if (!lock.try_lock_for(kPollLockWait)) return;
    // An unanswered poll shows through the instrument's unanswered flag.
    static_cast<void>(DecodeMeasurement(session_.instrument(), poll->page, &poll->fresh));
    lock.unlock();
  };
  job.done = [this, poll] {
    if (!poll->fresh) return;
    state_.current = poll->page.current;
    state_.manufacturerName = poll->page.manufacturerName;
    NoteNewResult(state_, Connection(), PcTimeNow());
    lost_ = false;
    unanswered_ = false;
    // The temperature is the sample's whatever the mode; the values only in their own mode.
    if (ResultIsOfMode(state_, state_.selectedMode))
      ShowMeasurement(state_, state_.current.temp1);
    else
      state_.temperatureText = FormatTemperature(state_.current.temp1);
    ShowValues();
    ShowVerdict();
    if (!ResultIsOfMode(state_, state_.selectedMode)) return;
    // The chart follows what the two main fields show.
    auto shown = [this](int f) {
      const auto v = history::ValueOfCell(state_.displayTexts[static_cast<size_t>(f)]).number;
      return v ? *v : std::nan("");
    };
    const QLabel* second = valueCaptions_[kSecondField];
    liveChart_->AddResult(state_.selectedMode, valueCaptions_[kFirstField]->text(),
                          shown(kFirstField), second->isHidden() ? QString() : second->text(),
                          shown(kSecondField), state_.current.temp1);
  };
  RunDeviceJob(session_, std::move(job));
}

void CDlg2::SetDeviceControlsEnabled(bool enabled) {
  deviceControlsEnabled_ = enabled;
  addButton_->setEnabled(enabled && !readOnly_);
  deleteButton_->setEnabled(enabled && !readOnly_);
  fromDeviceButton_->setEnabled(enabled && !readOnly_);
  ShowCorrection();
}

void CDlg2::SetReadOnly(const QString& why) {
  readOnly_ = true;
  // The journal itself refuses to write, whatever reaches it.
  journal_.readOnly = why.toStdString();
  for (QPushButton* b : {addButton_, deleteButton_, fromDeviceButton_, newSampleButton_}) {
    b->setEnabled(false);
    b->setToolTip(why);
  }
  sampleEdit_->clear();
}

}  // namespace vantrel
