#include "ui/vantrel_dlg.h"

#include <QLabel>
#include <QMenuBar>
#include <QStyle>
#include <QTabWidget>
#include <QTimerEvent>
#include <QVBoxLayout>

#include "link/trace.h"
#include "ui/about_dlg.h"
#include "ui/c_dlg1.h"
#include "ui/c_dlg2.h"
#include "ui/c_dlg_help.h"
#include "ui/help_window.h"
#include "ui/history_page.h"
#include "ui/resources.h"
#include "ui/tool_tips.h"

namespace vantrel {

namespace {
constexpr char kCaption[] = "Fenmark(ver 1.2)";
constexpr char kAboutEntry[] = QT_TRANSLATE_NOOP("vantrel::CVantrelDlg", "&About Vantrel...");
constexpr QSize kTabPictureSize(40, 40);
constexpr QSize kIndicatorSize(32, 32);
}  // namespace

CVantrelDlg::CVantrelDlg(Pauser& pauser, LocalClock& clock, Notifier& notifier, PortLister& ports,
                         QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      notifier_(notifier),
      ports_(ports),
      instrument_(pauser, clock, notifier) {
  InitUiResources();
  setSizeGripEnabled(true);

  // A Linux desktop gives programs no system menu: the window carries its own.
  menuBar_ = new QMenuBar(this);
  QMenu* windowMenu = menuBar_->addMenu(tr("&Window"));
  windowMenu->addAction(tr("&Close"), this, &QDialog::reject);
  windowMenu->addSeparator();
  windowMenu->addAction(tr(kAboutEntry), this, &CVantrelDlg::OpenAboutBox);

  iconApp_ = QIcon(QStringLiteral(":/icons/app.svg"));
  iconOffline_ = QIcon(QStringLiteral(":/icons/offline.svg"));
  iconOnline_ = QIcon(QStringLiteral(":/icons/online.svg"));
  setWindowIcon(iconApp_);

  tabs_ = new QTabWidget(this);
  tabs_->setIconSize(kTabPictureSize);
  measurementPage_ = new CDlg2(clock, notifier, tabs_);
  settingsPage_ = new CDlg1(tabs_);
  helpPage_ = new CDlg_Help_(tabs_);
  tabs_->addTab(measurementPage_, QIcon(QStringLiteral(":/icons/tab_measuring.svg")),
                tr("Measuring"));
  tabs_->addTab(settingsPage_, QIcon(QStringLiteral(":/icons/tab_settings.svg")), tr("Settings"));
  tabs_->addTab(helpPage_, QIcon(QStringLiteral(":/icons/tab_help.svg")), tr("?"));
  // The results history: the measurement page records every saved result through it.
  historyPage_ = new HistoryPage(tabs_);
  tabs_->addTab(historyPage_, style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                tr("History"));
  measurementPage_->SetHistory(historyPage_);
  tabs_->setCurrentIndex(0);
  AttachManual(this, helpPage_);
  SetToolTips(*measurementPage_, *settingsPage_, *helpPage_);

  indicator_ = new QLabel(tabs_);
  indicator_->setContentsMargins(4, 2, 8, 2);
  tabs_->setCornerWidget(indicator_, Qt::TopRightCorner);
  ShowIndicator(false);

  // The pages fill the window and follow its size.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setMenuBar(menuBar_);
  layout->addWidget(tabs_);

  setWindowTitle(QString::fromUtf8(kCaption));
  resize(980, 680);

  discovery_ = std::make_unique<DiscoveryWorker>(&postedMessages_, [this] {
    QMetaObject::invokeMethod(
        this, [this] { AcceptFoundPort(); }, Qt::QueuedConnection);
  });

  timerId_ = -1;
  settingsPage_->AttachSettingsPage(this);
  StartTimer();
  Trace("Tesk Timer start\n");
  StartDiscoveryRound();
  instrument_.setPollingSuspended(false);
}

CVantrelDlg::~CVantrelDlg() { Shutdown(); }

void CVantrelDlg::StartTimer() {
  if (timerId_ > 0) return;
  timerId_ = startTimer(kTimerPeriodMs);
}

int CVantrelDlg::AfterConnect() { return measurementPage_->AfterConnect(); }

void CVantrelDlg::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timerId_ && timerId_ > 0)
    Tick();
  else
    QDialog::timerEvent(event);
}

void CVantrelDlg::Tick() {
  if (closed_) return;
  AcceptFoundPort();
  {
    // Only this thread uses the lock and it is recursive, so it is always had here; should
    // anyone else hold it, this tick skips its poll rather than block the window.
    std::unique_lock lock(instrument_.deviceLock(), std::try_to_lock);
    if (lock.owns_lock() && !instrument_.pollingSuspended() && instrument_.connected())
      measurementPage_->PollMeasurement();
  }
  if (instrument_.connected() || instrument_.pollingSuspended()) {
    ShowIndicator(true);
  } else {
    ShowIndicator(false);
    StartDiscoveryRound();
  }
}

void CVantrelDlg::StartDiscoveryRound() {
  if (closed_ || pageOperations_ > 0 || discovery_->Busy()) return;
  std::unique_lock lock(instrument_.deviceLock(), std::try_to_lock);
  if (!lock.owns_lock()) return;
  // The lost port closes first: a port opened exclusively cannot be opened a second time,
  // and the instrument may come back on the same device.
  instrument_.DropPort();
  discovery_->StartRound(ports_.ListVirtualPorts());
}

void CVantrelDlg::AcceptFoundPort() {
  // A found port waits with the worker while an operation runs a modal loop under the lock.
  if (closed_ || pageOperations_ > 0) return;
  std::unique_lock lock(instrument_.deviceLock(), std::try_to_lock);
  if (!lock.owns_lock()) return;
  std::unique_ptr<ComPort> port = discovery_->TakeFound();
  if (!port || !port->IsOpen()) return;
  // Connected or suspended since the round began: the find is not needed and closes.
  if (instrument_.connected() || instrument_.pollingSuspended()) return;
  AcceptInstrumentPort(instrument_, std::move(port), listener_);
}

void CVantrelDlg::ShowIndicator(bool online) {
  indicatorOnline_ = online;
  indicator_->setPixmap((online ? iconOnline_ : iconOffline_).pixmap(kIndicatorSize));
  indicator_->setToolTip(online ? tr("Instrument connected") : tr("No instrument connected"));
}

void CVantrelDlg::OpenAboutBox() {
  CAboutDlg about(this);
  about.exec();
}

void CVantrelDlg::done(int result) {
  Shutdown();
  QDialog::done(result);
}

void CVantrelDlg::Shutdown() {
  if (closed_) return;
  closed_ = true;
  // The timer goes first, so no tick can reach a port that is being destroyed.
  if (timerId_ > 0) killTimer(timerId_);
  timerId_ = 0;
  discovery_->Stop();
  instrument_.DropPort();
}

void CVantrelDlg::Listener::DeviceConnected() {
  window_.measurementPage_->DeviceConnected(window_);
}

void CVantrelDlg::Listener::ShowPortCaption(const std::string& path) {
  window_.settingsPage_->ShowPortCaption(path);
}

void CVantrelDlg::Listener::AfterConnect() { window_.AfterConnect(); }

void CVantrelDlg::PostedMessages::ShowMessage(const std::string& title, const std::string& text) {
  CVantrelDlg* window = &window_;
  QMetaObject::invokeMethod(
      window, [window, title, text] { window->notifier_.ShowMessage(title, text); },
      Qt::QueuedConnection);
}

}  // namespace vantrel
