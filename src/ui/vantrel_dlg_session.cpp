// The main window's side of the session: the timer, discovery and the connection indicator, the
// instrument's clock, the device jobs with their busy state in the status line, and the end.

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSocketNotifier>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <QVBoxLayout>
#include <memory>
#include <optional>

#include "base/trace.h"
#include "device/info_operations.h"
#include "ui/c_dlg1.h"
#include "ui/c_dlg2.h"
#include "ui/core_texts.h"
#include "ui/history_page.h"
#include "ui/vantrel_dlg.h"
#include "ui/wait_cursor.h"
#include "ui/widget_helpers.h"

namespace vantrel {

namespace {

constexpr QSize kIndicatorSize(32, 32);

// The one busy cursor of the window: shown while an operator's device operation runs.
PageWaitCursor& BusyCursor() {
  static PageWaitCursor cursor;
  return cursor;
}

}  // namespace

void CVantrelDlg::StartTimer() {
  if (timerId_ > 0) return;
  timerId_ = startTimer(kTimerPeriodMs);
}

int CVantrelDlg::AfterConnect() {
  const int started = measurementPage_->AfterConnect();
  CheckInstrumentClock();
  return started;
}

namespace {
// "1 h 30 min" for a number of seconds, rounded to minutes.
QString OffsetWords(long long seconds) {
  long long minutes = (std::llabs(seconds) + 30) / 60;
  const long long days = minutes / (24 * 60);
  minutes %= 24 * 60;
  const long long hours = minutes / 60;
  minutes %= 60;
  QStringList parts;
  if (days) parts << CVantrelDlg::tr("%1 d").arg(days);
  if (hours) parts << CVantrelDlg::tr("%1 h").arg(hours);
  if (minutes || parts.isEmpty()) parts << CVantrelDlg::tr("%1 min").arg(minutes);
  return parts.join(QLatin1Char(' '));
}
}  // namespace

void CVantrelDlg::CheckInstrumentClock() {
  clockNote_->hide();
  struct Read {
    int connection = 0;
    std::optional<long long> offset;
  };
  auto read = std::make_shared<Read>();
  DeviceJob job;
  job.prepare = [this, read] { read->connection = connectionNumber_; };
  job.work = [this, read](const std::atomic<bool>&) {
    read->offset = ReadClockOffset(instrument_);
  };
  job.done = [this, read] {
    // A clock without an answer, or of a connection that has ended, shows nothing.
    if (!read->offset || read->connection != connectionNumber_ || !instrument_.connected()) return;
    ShowClockOffset(*read->offset, {});
  };
  RunDeviceOperation(std::move(job));
}

void CVantrelDlg::ShowClockOffset(long long seconds, const QString& before) {
  if (std::llabs(seconds) < kClockOffsetShownSeconds) {
    clockNote_->hide();
    return;
  }
  clockOffset_ = seconds;
  const QString offset = OffsetWords(seconds);
  const QString text = seconds > 0
                           ? tr("The instrument's clock is %1 ahead of the PC's.").arg(offset)
                           : tr("The instrument's clock is %1 behind the PC's.").arg(offset);
  QString shown = before.isEmpty() ? QString() : before.toHtmlEscaped() + QStringLiteral(" ");
  shown += text.toHtmlEscaped() + QStringLiteral(" <a href=\"set\">") +
           tr("Set clock").toHtmlEscaped() + QStringLiteral("</a>");
  clockNote_->setText(shown);
  clockNote_->show();
}

void CVantrelDlg::SetInstrumentClock() {
  if (operations_->OperatorBusy()) return;
  struct Set {
    int connection = 0;
    Failure failure;
    std::optional<long long> offset;
  };
  auto set = std::make_shared<Set>();
  DeviceJob job;
  job.title = tr("Setting the instrument's clock...");
  job.prepare = [this, set] { set->connection = connectionNumber_; };
  job.work = [this, set](const std::atomic<bool>&) {
    set->failure = SetClock(instrument_);
    if (!set->failure.failed()) set->offset = ReadClockOffset(instrument_);
  };
  job.done = [this, set] {
    if (set->connection != connectionNumber_) return;
    if (!set->failure.failed() && set->offset &&
        std::llabs(*set->offset) < kClockOffsetShownSeconds) {
      clockNote_->hide();
      ShowStatus(tr("The instrument's clock is set to the PC's time."));
      return;
    }
    const QString why = set->failure.failed() ? ShownText(set->failure.text)
                                              : tr("the instrument did not take the time");
    ShowClockOffset(set->offset.value_or(clockOffset_), tr("The clock was not set: %1.").arg(why));
  };
  RunDeviceOperation(std::move(job));
}

std::string CVantrelDlg::DataFolder() const { return dataFolder_; }

std::vector<std::string> CVantrelDlg::Candidates() const {
  if (!portOverride_.empty()) return {portOverride_};
  const std::string chosen = settings_->port().toStdString();
  if (!chosen.empty()) return {chosen};
  return ports_.ListVirtualPorts();
}

void CVantrelDlg::RunDeviceOperation(DeviceJob job) {
  if (closed_) return;
  operations_->Enqueue(std::move(job));
}

void CVantrelDlg::ShowOperationProgress(int percent) { operationProgress_->setValue(percent); }

void CVantrelDlg::ShowStatus(const QString& text) {
  undo_ = nullptr;
  undoTimer_->stop();
  undoButton_->hide();
  statusNote_->setText(text);
}

void CVantrelDlg::ShowStatusWithUndo(const QString& text, const std::function<void()>& undo) {
  ShowStatus(text);
  undo_ = undo;
  undoButton_->show();
  undoTimer_->start();
}

void CVantrelDlg::ShowOperationTitle(const QString& title) {
  const RunnerJob* running = operations_->Current();
  operationText_->setText(!title.isEmpty() || !running ? title : Q(running->title));
}

void CVantrelDlg::OperatorBusyChanged(bool busy) {
  BusyCursor().Set(busy);
  QWidget* focused = QApplication::focusWidget();
  measurementPage_->SetDeviceControlsEnabled(!busy);
  settingsPage_->SetDeviceControlsEnabled(!busy);
  if (busy && focused && focused != QApplication::focusWidget() && isAncestorOf(focused)) {
    // The disabled button handed the focus on to the next field, its text selected, where
    // the next keys would replace it: the focus rests on the window and goes back after.
    focusBeforeJob_ = focused;
    setFocus(Qt::OtherFocusReason);
  }
  if (!busy && focusBeforeJob_) {
    QPointer<QWidget> back = focusBeforeJob_;
    focusBeforeJob_.clear();
    // Unless the operator has put it somewhere else meanwhile.
    const QWidget* now = QApplication::focusWidget();
    if (back && back->isEnabled() && back->isVisible() && (!now || now == this))
      back->setFocus(Qt::OtherFocusReason);
  }
  if (!busy) {
    operationText_->hide();
    operationProgress_->hide();
    cancelButton_->hide();
    if (closeWhenDone_) {
      closeWhenDone_ = false;
      done(QDialog::Rejected);
    }
  }
}

void CVantrelDlg::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timerId_ && timerId_ > 0)
    Tick();
  else
    QDialog::timerEvent(event);
}

void CVantrelDlg::Tick() {
  if (closed_) return;
  ShowAnswering();
  // While an operation runs, the flags are the device thread's: the tick waits for the next.
  if (operations_->Busy()) return;
  AcceptFoundPort();
  if (operations_->Busy()) return;
  if (instrument_.connected() && !instrument_.pollingSuspended()) {
    ShowIndicator(true);
    measurementPage_->StartPoll();
    return;
  }
  if (instrument_.connected() || instrument_.pollingSuspended()) {
    ShowIndicator(true);
  } else {
    if (indicatorOnline_) {
      measurementPage_->DeviceLost();
      clockNote_->hide();
    }
    ShowIndicator(false);
    StartDiscoveryRound();
  }
}

void CVantrelDlg::StartDiscoveryRound() {
  if (closed_ || !searches_ || discovery_.Busy() || operations_->Busy()) return;
  std::unique_lock lock(instrument_.deviceLock(), std::try_to_lock);
  if (!lock.owns_lock()) return;
  // The lost port closes first: a port opened exclusively cannot be opened a second time,
  // and the instrument may come back on the same device.
  instrument_.DropPort();
  discovery_.StartRound(Candidates());
}

void CVantrelDlg::AcceptFoundPort() {
  // A found port waits with the worker while an operation runs.
  if (closed_ || operations_->Busy()) return;
  std::unique_lock lock(instrument_.deviceLock(), std::try_to_lock);
  if (!lock.owns_lock()) return;
  std::string identification;
  std::unique_ptr<ComPort> port = discovery_.TakeFound(&identification);
  if (!port || !port->IsOpen()) return;
  // Connected or suspended since the round began: the find is not needed and closes.
  if (instrument_.connected() || instrument_.pollingSuspended()) return;
  ++connectionNumber_;
  identification_ = Q(identification).trimmed();
  AcceptInstrumentPort(instrument_, std::move(port), listener_);
}

void CVantrelDlg::ShowAnswering() {
  // The only flag of the instrument the window reads while a job runs: it is atomic.
  const bool unanswered = indicatorOnline_ && instrument_.LastRequestUnanswered();
  if (unanswered == unansweredShown_) return;
  unansweredShown_ = unanswered;
  measurementPage_->ShowUnanswered(unanswered);
  if (indicatorOnline_) ShowIndicator(true);
}

void CVantrelDlg::ShowIndicator(bool online) {
  if (!online) unansweredShown_ = false;
  QString text;
  // Also while a job runs, when the port is the device thread's: its path is not read then.
  if (online && unansweredShown_)
    text = tr("No answer from the instrument");
  else if (online && instrument_.pollingSuspended() && !instrument_.connected())
    text = tr("Correction mode");
  else if (online && !identification_.isEmpty())
    text = tr("Connected to %1 — %2").arg(Q(instrument_.PortPath()), identification_);
  else if (online)
    text = tr("Connected to %1").arg(Q(instrument_.PortPath()));
  else if (searches_)
    text = tr("Searching for the instrument...");
  else
    text = tr("Not searching for the instrument: read-only window");
  // Every tick comes here: the picture is drawn again only when it changes.
  const bool green = online && !unansweredShown_;
  if (online != indicatorOnline_ && online) Trace("Tesk indicator online\n");
  const bool changed = green != indicatorGreen_ || indicator_->pixmap().isNull();
  indicatorOnline_ = online;
  indicatorGreen_ = green;
  if (changed) {
    indicator_->setPixmap((green ? iconOnline_ : iconOffline_).pixmap(kIndicatorSize));
    indicator_->setToolTip(green    ? tr("Instrument connected")
                           : online ? tr("The instrument does not answer")
                                    : tr("No instrument connected"));
  }
  if (connectionText_->text() != text) connectionText_->setText(text);
}

void CVantrelDlg::ShowProblems(const std::vector<std::string>& problems) {
  QStringList lines;
  if (!readOnlyNote_.isEmpty()) lines << readOnlyNote_;
  for (const std::string& p : problems) lines << ShownText(p);
  const QString text = lines.join(QStringLiteral("\n"));
  // Each problem shows once, until it changes.
  if (text == problemsShown_) return;
  problemsShown_ = text;
  problemLine_->setText(text);
}

void CVantrelDlg::Shutdown() {
  if (closed_) return;
  closed_ = true;
  // The timer goes first, so no tick can reach a port that is being destroyed.
  if (timerId_ > 0) killTimer(timerId_);
  timerId_ = 0;
  // The running job's work ends, the waiting ones and the discovery round with it, then the
  // port.
  session_.Shutdown();
  // An import stops between two results rather than keep the closed window waiting.
  historyPage_->StopImport();
  BusyCursor().Set(false);
}

void CVantrelDlg::Listener::DeviceConnected() {
  window_.measurementPage_->DeviceConnected(window_);
}

void CVantrelDlg::Listener::ShowPortCaption(const std::string& path) {
  window_.settingsPage_->ShowPortCaption(path);
  window_.ShowProblems({});
}

void CVantrelDlg::Listener::AfterConnect() { window_.AfterConnect(); }

}  // namespace vantrel
