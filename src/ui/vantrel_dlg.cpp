// The main window: its tabs, menu and status line, the product catalogue it hands to the pages,
// the keys it takes and how it closes.

#include "ui/vantrel_dlg.h"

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

#include "base/trace.h"
#include "device/info_operations.h"
#include "quality/product_catalogue.h"
#include "ui/about_dlg.h"
#include "ui/c_dlg1.h"
#include "ui/c_dlg2.h"
#include "ui/c_dlg_help.h"
#include "ui/help_window.h"
#include "ui/history_page.h"
#include "ui/resources.h"
#include "ui/startup_choices.h"
#include "ui/tool_tips.h"
#include "ui/widget_helpers.h"
#include "ui/window_fit.h"

namespace vantrel {

namespace {

constexpr char kCaption[] = "Fenmark(ver %1)";
constexpr char kAboutEntry[] = QT_TRANSLATE_NOOP("vantrel::CVantrelDlg", "&About Vantrel...");
constexpr QSize kTabPictureSize(40, 40);

bool EditsText(const QWidget* w) {
  if (!w) return false;
  if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
      qobject_cast<const QAbstractSpinBox*>(w))
    return true;
  const auto* combo = qobject_cast<const QComboBox*>(w);
  return combo && combo->isEditable();
}

}  // namespace

CVantrelDlg::CVantrelDlg(Pauser& pauser, LocalClock& clock, Notifier& notifier, PortLister& ports,
                         WindowOptions options, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint),
      notifier_(notifier),
      ports_(ports),
      memorySettings_(options.settings ? nullptr : UserSettings::InMemory()),
      settings_(options.settings ? options.settings : memorySettings_.get()),
      portOverride_(std::move(options.port)),
      dataFolder_(options.dataFolder ? *options.dataFolder : settings_->dataFolder().toStdString()),
      session_(pauser, clock, windowMessages_, PostThrough(this)) {
  InitUiResources();
  setSizeGripEnabled(true);
  operations_ = new DeviceOperationRunner(session_, this);
  connect(operations_, &DeviceOperationRunner::OperatorBusyChanged, this,
          &CVantrelDlg::OperatorBusyChanged);

  // One window at a time records into a data folder; a second one shows it read-only, and
  // leaves the instrument to the window that holds the folder.
  const Failure folderProblem = folderLock_.TryAcquire(dataFolder_);
  if (folderProblem.failed()) searches_ = false;

  // The search goes first: the instrument answers its identification after a pause, in which
  // the pages, the history and the catalogue are made. What it finds waits for the window.
  Session::Events events;
  events.discoveryRoundEnded = [this] {
    if (!built_) return;  // taken up at the end of the constructor
    if (!closed_) ShowProblems(discovery_.Problems());
    AcceptFoundPort();
  };
  session_.Subscribe(std::move(events));
  StartDiscoveryRound();
  // Devices coming and going start a search at once; between them the listing is the one
  // looked up last.
  if (ports_.ChangeDescriptor() >= 0) {
    auto* changes = new QSocketNotifier(ports_.ChangeDescriptor(), QSocketNotifier::Read, this);
    connect(changes, &QSocketNotifier::activated, this, [this] {
      if (ports_.TakeChanges() && built_ && !instrument_.connected()) StartDiscoveryRound();
    });
  }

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
  // The pages subscribe to the session themselves.
  measurementPage_ = new CDlg2(session_, clock, windowMessages_, tabs_, dataFolder_);
  settingsPage_ = new CDlg1(session_, tabs_);
  helpPage_ = new CDlg_Help_;
  tabs_->addTab(measurementPage_, QIcon(QStringLiteral(":/icons/tab_measuring.svg")),
                tr("Measuring"));
  tabs_->addTab(settingsPage_, QIcon(QStringLiteral(":/icons/tab_settings.svg")), tr("Settings"));
  // Each page scrolls on a screen too small for it (the measurement and settings pages do so
  // themselves).
  tabs_->addTab(FittingScrollArea(helpPage_, tabs_), QIcon(QStringLiteral(":/icons/tab_help.svg")),
                tr("?"));
  // The results history: the measurement page records every saved result through it.
  session_.OpenHistory(WindowDatabaseTarget(*settings_));
  historyPage_ = new HistoryPage(*session_.history());
  tabs_->addTab(FittingScrollArea(historyPage_, tabs_),
                style()->standardIcon(QStyle::SP_FileDialogDetailedView), tr("History"));
  measurementPage_->SetHistory(historyPage_);
  measurementPage_->SetSettings(settings_);
  historyPage_->SetSettings(settings_);
  historyPage_->SetDataFolder(Q(dataFolder_));
  settingsPage_->SetSettings(settings_);
  connect(settingsPage_, &CDlg1::catalogueReloadRequested, this, &CVantrelDlg::ReloadCatalogue);
  ReloadCatalogue();
  tabs_->setCurrentIndex(0);
  AttachManual(this, helpPage_);
  SetToolTips(*measurementPage_, *settingsPage_, *helpPage_);

  // The indicator and, beside it, the connection state in words.
  auto* corner = new QWidget(tabs_);
  auto* cornerRow = new QHBoxLayout(corner);
  cornerRow->setContentsMargins(4, 2, 8, 2);
  connectionText_ = new QLabel(corner);
  connectionText_->setObjectName(QStringLiteral("connectionText"));
  indicator_ = new QLabel(corner);
  cornerRow->addWidget(connectionText_);
  cornerRow->addWidget(indicator_);
  tabs_->setCornerWidget(corner, Qt::TopRightCorner);
  ShowIndicator(false);

  // Status line: the port problems of the last search, and the running operation.
  auto* status = new QWidget(this);
  auto* statusRow = new QHBoxLayout(status);
  statusRow->setContentsMargins(6, 0, 6, 2);
  problemLine_ = new QLabel(status);
  problemLine_->setObjectName(QStringLiteral("problemLine"));
  problemLine_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  problemLine_->setWordWrap(true);
  statusNote_ = new QLabel(status);
  statusNote_->setObjectName(QStringLiteral("statusNote"));
  statusNote_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  statusNote_->setWordWrap(true);
  clockNote_ = new QLabel(status);
  clockNote_->setObjectName(QStringLiteral("clockNote"));
  clockNote_->setTextFormat(Qt::RichText);
  clockNote_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  clockNote_->setWordWrap(true);
  clockNote_->hide();
  connect(clockNote_, &QLabel::linkActivated, this, [this] { SetInstrumentClock(); });
  undoButton_ = new QPushButton(tr("Undo"), status);
  undoButton_->setObjectName(QStringLiteral("undoButton"));
  undoButton_->setAutoDefault(false);
  undoButton_->hide();
  undoTimer_ = new QTimer(this);
  undoTimer_->setSingleShot(true);
  undoTimer_->setInterval(kUndoSeconds * 1000);
  connect(undoTimer_, &QTimer::timeout, this, [this] {
    undo_ = nullptr;
    undoButton_->hide();
  });
  connect(undoButton_, &QPushButton::clicked, this, [this] {
    const std::function<void()> undo = std::move(undo_);
    undo_ = nullptr;
    undoTimer_->stop();
    undoButton_->hide();
    if (undo) undo();
  });
  operationText_ = new QLabel(status);
  operationProgress_ = new QProgressBar(status);
  operationProgress_->setRange(0, 100);
  operationProgress_->setMaximumWidth(200);
  cancelButton_ = new QPushButton(tr("Cancel"), status);
  cancelButton_->setAutoDefault(false);
  connect(cancelButton_, &QPushButton::clicked, operations_, &DeviceOperationRunner::Cancel);
  statusRow->addWidget(problemLine_, 1);
  statusRow->addWidget(statusNote_, 1);
  statusRow->addWidget(undoButton_);
  statusRow->addWidget(clockNote_, 1);
  statusRow->addWidget(operationText_);
  statusRow->addWidget(operationProgress_);
  statusRow->addWidget(cancelButton_);
  operationText_->hide();
  operationProgress_->hide();
  cancelButton_->hide();
  connect(operations_, &DeviceOperationRunner::Started, this,
          [this](const QString& title, bool cancellable) {
            operationText_->setText(title);
            operationText_->show();
            operationProgress_->setValue(0);
            operationProgress_->show();
            cancelButton_->setVisible(cancellable);
          });

  if (folderProblem.failed()) {
    const QString why =
        tr("Read-only: %1; results are not recorded in this window.").arg(Q(folderProblem.text));
    measurementPage_->SetReadOnly(why);
    readOnlyNote_ = why;
    // The window that holds the folder has the instrument: this one neither searches nor
    // opens a port.
    searches_ = false;
    problemLine_->setText(why);
  }

  // What the window does once the pages have heard the session.
  Session::Events after;
  after.operatorBusyChanged = [this](bool busy) { AfterPagesHeardBusy(busy); };
  after.portTaken = [this](const std::string&) { ShowProblems({}); };
  after.afterConnect = [this] { CheckInstrumentClock(); };
  after.lost = [this] { clockNote_->hide(); };
  session_.Subscribe(std::move(after));

  measurementPage_->SetHost(*this);

  // The pages fill the window and follow its size.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->setMenuBar(menuBar_);
  layout->addWidget(tabs_, 1);
  layout->addWidget(status);

  setWindowTitle(QString::fromUtf8(kCaption).arg(ReleaseVersion()));
  // As large as the pages ask, inside the screen it meets; a remembered or moved geometry is
  // brought back inside the screen whenever the window is shown.
  FitToScreen(*this);
  KeepOnScreenWhenShown(*this);
  // Enter in a text field presses no button: no button of the window is a default one.
  NoDefaultButtons(this);

  timerId_ = -1;
  settingsPage_->AttachSettingsPage(this);
  folderChoice_ = new DataFolderChoice(*settings_, notifier_, Q(dataFolder_),
                                       options.dataFolder.has_value(), settingsPage_);
  databaseChoice_ = new DatabaseChoice(*settings_, historyPage_->target(), settingsPage_);
  settingsPage_->AddStartupChoices(folderChoice_, databaseChoice_);
  settingsPage_->ShowPortChoice(ports_.ListVirtualPorts(), portOverride_.empty()
                                                               ? settings_->port().toStdString()
                                                               : portOverride_);
  connect(settingsPage_, &CDlg1::portChosen, this, [this](const QString& typed) {
    // A bare device name ("ttyUSB0") is a device under /dev; the settings keep full paths only.
    QString path = typed;
    if (!path.isEmpty() && !QDir::isAbsolutePath(path)) {
      path = QStringLiteral("/dev/") + path;
      settingsPage_->portChoice()->setEditText(path);
    }
    const std::string chosen = path.toStdString();
    if (chosen == settings_->port().toStdString()) return;
    settings_->setPort(path);
    settings_->Sync();
    // Another port than the one in use: the next tick searches there.
    if (!operations_->Busy() && !chosen.empty() && chosen != instrument_.PortPath())
      instrument_.setConnected(false);
  });
  StartTimer();
  Trace("Tesk Timer start\n");
  built_ = true;
  if (!discovery_.Busy()) {
    ShowProblems(discovery_.Problems());
    AcceptFoundPort();
  }
  instrument_.setPollingSuspended(false);
}

CVantrelDlg::~CVantrelDlg() { Shutdown(); }

void CVantrelDlg::ReloadCatalogue() {
  // A small local file: read on the window's thread. A faulty file judges nothing and is left
  // as the operator wrote it.
  const std::string path = quality::DefaultCataloguePath();
  quality::CatalogueLoad load = quality::LoadCatalogue(path);
  const QString error = QString::fromStdString(load.failure.text);
  measurementPage_->SetCatalogue(load.catalogue, error);
  historyPage_->SetCatalogue(load.catalogue, error);
  settingsPage_->ShowCatalogueState(
      QString::fromStdString(path),
      load.catalogue
          ? tr("%n product(s) read.", nullptr, static_cast<int>(load.catalogue->products().size()))
          : tr("The catalogue cannot be read: %1. Results are not judged until it is "
               "mended.")
                .arg(error),
      !load.catalogue.has_value());
}

void CVantrelDlg::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter closes nothing and presses nothing.
      event->accept();
      return;
    case Qt::Key_Escape:
      // Escape in a text field belongs to the field; during an operation, or while a typed
      // sample or note is not recorded, it closes nothing.
      if (EditsText(QApplication::focusWidget()) || operations_->OperatorBusy() ||
          measurementPage_->HoldsUnrecordedText()) {
        event->accept();
        return;
      }
      break;
    default:
      break;
  }
  QDialog::keyPressEvent(event);
}

void CVantrelDlg::OpenAboutBox() {
  CAboutDlg about(this);
  about.exec();
}

void CVantrelDlg::done(int result) {
  if (!closed_) {
    const RunnerJob* running = operations_->Current();
    if (running && running->waitOnClose) {
      // A restore that stops half-way leaves the instrument with tables of two files.
      if (notifier_.Confirm(tr("Attention!").toStdString(),
                            tr("The tables are being written into the instrument and that cannot "
                               "be stopped. Close the window when it has ended?")
                                .toStdString()))
        closeWhenDone_ = true;
      return;
    }
    if (measurementPage_->HoldsUnrecordedText() &&
        !notifier_.Confirm(tr("Attention!").toStdString(),
                           tr("The sample, note, place or product typed on the measuring page "
                              "is not recorded with any result. Close the window anyway?")
                               .toStdString()))
      return;
    operations_->Cancel();
  }
  Shutdown();
  QDialog::done(result);
}

void CVantrelDlg::WindowMessages::ShowMessage(const std::string& title, const std::string& text) {
  CVantrelDlg* window = &window_;
  if (QThread::currentThread() == window->thread()) {
    window->notifier_.ShowMessage(title, text);
    return;
  }
  QMetaObject::invokeMethod(
      window, [window, title, text] { window->notifier_.ShowMessage(title, text); },
      Qt::QueuedConnection);
}

}  // namespace vantrel
