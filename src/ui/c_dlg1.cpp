#include "ui/c_dlg1.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QUrl>
#include <QVBoxLayout>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "device/instrument.h"
#include "ui/core_texts.h"
#include "ui/notifier.h"
#include "ui/page_host.h"
#include "ui/transfer_texts.h"
#include "ui/user_settings.h"
#include "ui/widget_helpers.h"

namespace vantrel {

namespace {
constexpr char kPortCaption[] = "COM-port";
constexpr char kPortCaptionBeforeAttach[] = "COM-порт";
// A state line longer than this shows its start; the tooltip holds all of it.
constexpr int kStateLineLimit = 240;
constexpr char kTableFileFilter[] =
    QT_TRANSLATE_NOOP("vantrel::CDlg1", "Tbl (*.hex);;All files (*)");

QPushButton* ShadedButton(const QString& caption, const char* icon, QWidget* parent) {
  QPushButton* b = PictureButton(caption, icon, parent);
  b->setMinimumWidth(110);
  return b;
}

}  // namespace

// The page as the core operations see it on the device thread: everything they show is
// handed to the window's thread; the confirmation has been asked before the work started.
class CDlg1::DeviceSideView : public InfoView, public TransferView {
 public:
  DeviceSideView(CDlg1* page, const std::atomic<bool>& cancelled)
      : page_(page), cancelled_(cancelled) {}
  void ShowInfoString(int index, const std::string& text) override {
    Post([index, text](CDlg1* p) { p->ShowInfoString(index, text); });
  }
  void ShowClock(const std::string& text) override {
    Post([text](CDlg1* p) { p->ShowClock(text); });
  }
  void SetWaitCursor(bool) override {}  // the window shows its busy cursor
  void ShowTableProgress(int done, int total) override {
    Post([done, total](CDlg1* p) { p->ShowTableProgress(done, total); });
  }
  void SetStateText(const std::string& text) override {
    Post([text](CDlg1* p) { p->SetStateText(text); });
  }
  bool Confirm(const std::string&, const std::string&) override { return true; }
  bool StopRequested() override { return cancelled_; }
  // Asked once the instrument's tables are read: the window shows the question and the
  // changes; this thread waits for the answer, and gives up (Cancel) when the window closes.
  bool ConfirmRestore(const std::string& title, const std::string& question,
                      const TableDifferences& changes) override {
    struct Answer {
      std::mutex mutex;
      std::condition_variable given;
      std::optional<bool> ok;
    };
    auto answer = std::make_shared<Answer>();
    const std::string text =
        (ShownText(question) + QStringLiteral("\n\n") + ShownDifferenceSummary(changes))
            .toStdString();
    const std::string details = ShownDifferenceLines(changes).toStdString();
    Post([answer, title, text, details](CDlg1* p) {
      // Nothing is written while the question is open: the status line says whose turn it is.
      const QString waiting = tr("Waiting for your answer");
      p->tablesState_->setText(waiting);
      if (p->mainWindow_) p->mainWindow_->ShowOperationTitle(waiting);
      const bool ok =
          p->mainWindow_ && p->mainWindow_->notifier().ConfirmWithDetails(title, text, details);
      if (ok) {
        p->SetStateText(kWritingText);
        p->mainWindow_->ShowOperationTitle({});
      }
      std::lock_guard lock(answer->mutex);
      answer->ok = ok;
      answer->given.notify_all();
    });
    std::unique_lock lock(answer->mutex);
    while (!answer->ok) {
      if (cancelled_) return false;
      answer->given.wait_for(lock, std::chrono::milliseconds(200));
    }
    return *answer->ok;
  }

 private:
  void Post(std::function<void(CDlg1*)> show) {
    CDlg1* page = page_;
    QMetaObject::invokeMethod(
        page, [page, show = std::move(show)] { show(page); }, Qt::QueuedConnection);
  }
  CDlg1* page_;
  const std::atomic<bool>& cancelled_;
};

CDlg1::CDlg1(QWidget* parent) : QWidget(parent) {
  QFont pageFont;
  pageFont.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Sans Serif")});
  pageFont.setPixelSize(14);
  pageFont.setWeight(QFont::Normal);
  setFont(pageFont);

  constexpr const char* kActionIcon = ":/icons/button_action.svg";
  constexpr const char* kBrowseIcon = ":/icons/button_browse.svg";

  // Port in use.
  auto* portGroup = new QGroupBox(tr("Comport parameters"), this);
  portCaption_ = new QLabel(Q(kPortCaptionBeforeAttach), portGroup);
  portCaption_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Automatic: the USB listing; or one device path (a Bluetooth serial port, a built-in
  // UART), typed or picked.
  portChoice_ = new QComboBox(portGroup);
  portChoice_->setObjectName(QStringLiteral("portChoice"));
  portChoice_->setEditable(true);
  portChoice_->setInsertPolicy(QComboBox::NoInsert);
  portChoice_->addItem(tr("Automatic"));
  portChoice_->setToolTip(
      tr("Automatic finds the instrument among the USB serial ports; or "
         "type or pick the device path of its port."));
  // One row each where it can be, so that the page fits a 1366x768 screen without scrolling.
  auto* portRow = new QHBoxLayout(portGroup);
  portRow->addWidget(portCaption_);
  portRow->addSpacing(12);
  portRow->addWidget(new QLabel(tr("Port:"), portGroup));
  portRow->addWidget(portChoice_, 1);
  auto choose = [this] {
    const QString text = portChoice_->currentText().trimmed();
    emit portChosen(text == tr("Automatic") ? QString() : text);
  };
  connect(portChoice_, &QComboBox::activated, this, choose);
  connect(portChoice_->lineEdit(), &QLineEdit::editingFinished, this, choose);

  // Information strings of the application and the boot loader.
  auto* firmwareGroup = new QGroupBox(tr("Firmware parameters"), this);
  auto* firmwareGrid = new QGridLayout(firmwareGroup);
  for (int i = 0; i < kInfoStringCount; ++i) {
    firmwareGrid->addWidget(new QLabel(ShownText(kInfoCaptions[i]), firmwareGroup), i, 0);
    infoLines_[i] = new QLabel(firmwareGroup);
    infoLines_[i]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    infoLines_[i]->setMinimumWidth(220);
    firmwareGrid->addWidget(infoLines_[i], i, 1);
  }
  programInfoButton_ = ShadedButton(tr("Prg.Info"), kActionIcon, firmwareGroup);
  bootInfoButton_ = ShadedButton(tr("Boot Info"), kActionIcon, firmwareGroup);
  auto* infoButtons = new QHBoxLayout;
  infoButtons->addWidget(programInfoButton_);
  infoButtons->addWidget(bootInfoButton_);
  infoButtons->addStretch();
  firmwareGrid->addLayout(infoButtons, kInfoStringCount, 0, 1, 2);
  firmwareGrid->setColumnStretch(1, 1);
  firmwareGrid->setVerticalSpacing(2);

  // Firmware update: shown, never enabled.
  auto* microcodeGroup = new QGroupBox(tr("Update microcode"), this);
  auto* microcodeGrid = new QGridLayout(microcodeGroup);
  firmwareBrowseButton_ = ShadedButton(tr("&Browse"), kBrowseIcon, microcodeGroup);
  firmwareUpdateButton_ = ShadedButton(tr("&Update"), kActionIcon, microcodeGroup);
  firmwareBrowseButton_->setEnabled(false);
  firmwareUpdateButton_->setEnabled(false);
  firmwareState_ = new QLabel(tr("State"), microcodeGroup);
  firmwareProgress_ = new QProgressBar(microcodeGroup);
  firmwareProgress_->setRange(0, 100);
  firmwareProgress_->setValue(0);
  firmwareProgress_->setTextVisible(false);
  microcodeGrid->addWidget(firmwareBrowseButton_, 0, 0);
  microcodeGrid->addWidget(firmwareUpdateButton_, 0, 1);
  microcodeGrid->addWidget(firmwareState_, 1, 0);
  microcodeGrid->addWidget(firmwareProgress_, 1, 1);

  // Backup and restore of all tables.
  auto* tablesGroup = new QGroupBox(tr("Update tables"), this);
  auto* tablesGrid = new QGridLayout(tablesGroup);
  tableFileEdit_ = new QLineEdit(tablesGroup);
  tableFileEdit_->setReadOnly(true);
  tablesBrowseButton_ = ShadedButton(tr("B&rowse"), kBrowseIcon, tablesGroup);
  uploadButton_ = ShadedButton(tr("Upload"), kActionIcon, tablesGroup);
  downloadButton_ = ShadedButton(tr("Download"), kActionIcon, tablesGroup);
  downloadButton_->setEnabled(false);
  tablesState_ = new QLabel(tr("State"), tablesGroup);
  tablesState_->setObjectName(QStringLiteral("tablesState"));
  tablesState_->setWordWrap(true);
  tablesState_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  undoButton_ = ShadedButton(tr("Restore the backup made before the last download"), kActionIcon,
                             tablesGroup);
  undoButton_->setObjectName(QStringLiteral("undoDownload"));
  undoButton_->setEnabled(false);
  tablesProgress_ = new QProgressBar(tablesGroup);
  tablesProgress_->setRange(0, 100);
  tablesProgress_->setValue(0);
  tablesProgress_->setTextVisible(false);
  backupWhere_ = new QLabel(tablesGroup);
  backupWhere_->setObjectName(QStringLiteral("backupWhere"));
  backupWhere_->setWordWrap(true);
  backupWhere_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  tablesGrid->addWidget(new QLabel(tr("Tbl *.hex"), tablesGroup), 0, 0);
  tablesGrid->addWidget(tableFileEdit_, 0, 1);
  tablesGrid->addWidget(tablesBrowseButton_, 0, 2);
  tablesGrid->addWidget(new QLabel(tr("Upload table from device"), tablesGroup), 1, 0, 1, 2);
  tablesGrid->addWidget(uploadButton_, 1, 2);
  tablesGrid->addWidget(new QLabel(tr("Download table into device"), tablesGroup), 2, 0, 1, 2);
  tablesGrid->addWidget(downloadButton_, 2, 2);
  // The state beside its progress, under the buttons.
  tablesGrid->addWidget(tablesState_, 3, 0, 1, 2);
  tablesGrid->addWidget(tablesProgress_, 3, 2, Qt::AlignTop);
  tablesGrid->addWidget(backupWhere_, 4, 0, 1, 3);
  tablesGrid->addWidget(undoButton_, 5, 0, 1, 3);
  tablesGrid->setColumnStretch(1, 1);

  // The instrument's clock.
  auto* timeGroup = new QGroupBox(tr("Time"), this);
  auto* timeRow = new QHBoxLayout(timeGroup);
  clockDisplay_ = new QLabel(timeGroup);
  clockDisplay_->setMinimumWidth(160);
  getTimeButton_ = ShadedButton(tr("Get Time"), kActionIcon, timeGroup);
  sinchroButton_ = ShadedButton(tr("Sinchro"), kActionIcon, timeGroup);
  timeRow->addWidget(clockDisplay_, 1);
  timeRow->addWidget(getTimeButton_);
  timeRow->addWidget(sinchroButton_);

  // What the protocols of analysis name, and the product catalogue the verdicts judge by.
  auto* protocolGroup = new QGroupBox(tr("Protocols and products"), this);
  auto* protocolGrid = new QGridLayout(protocolGroup);
  organisationEdit_ = new QLineEdit(protocolGroup);
  organisationEdit_->setObjectName(QStringLiteral("organisation"));
  addressEdit_ = new QPlainTextEdit(protocolGroup);
  addressEdit_->setObjectName(QStringLiteral("address"));
  addressEdit_->setTabChangesFocus(true);
  addressEdit_->setFixedHeight(addressEdit_->fontMetrics().lineSpacing() * 2 + 12);
  editCatalogueButton_ = ShadedButton(tr("Edit products..."), kActionIcon, protocolGroup);
  editCatalogueButton_->setToolTip(tr("Open the product catalogue in the desktop's editor"));
  reloadCatalogueButton_ = ShadedButton(tr("Reload"), kActionIcon, protocolGroup);
  reloadCatalogueButton_->setToolTip(tr("Read the product catalogue again after editing it"));
  catalogueState_ = new QLabel(protocolGroup);
  catalogueState_->setObjectName(QStringLiteral("catalogueState"));
  catalogueState_->setWordWrap(true);
  catalogueState_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  protocolGrid->addWidget(new QLabel(tr("Organisation"), protocolGroup), 0, 0);
  protocolGrid->addWidget(organisationEdit_, 0, 1, 1, 2);
  protocolGrid->addWidget(new QLabel(tr("Address"), protocolGroup), 1, 0, Qt::AlignTop);
  protocolGrid->addWidget(addressEdit_, 1, 1, 1, 2);
  protocolGrid->addWidget(new QLabel(tr("Products"), protocolGroup), 2, 0);
  protocolGrid->addWidget(editCatalogueButton_, 2, 1);
  protocolGrid->addWidget(reloadCatalogueButton_, 2, 2);
  protocolGrid->addWidget(catalogueState_, 3, 0, 1, 3);
  protocolGrid->setColumnStretch(1, 1);
  // Where the day's files, the lists and the table backup go.
  auto* filesGroup = new QGroupBox(tr("Data folder"), this);
  dataFolderLink_ = new QLabel(filesGroup);
  dataFolderLink_->setObjectName(QStringLiteral("dataFolderLink"));
  dataFolderLink_->setTextFormat(Qt::RichText);
  dataFolderLink_->setOpenExternalLinks(true);
  dataFolderLink_->setWordWrap(true);
  filesRow_ = new QHBoxLayout(filesGroup);
  filesRow_->addWidget(dataFolderLink_, 1);

  auto* left = leftColumn_ = new QVBoxLayout;
  left->addWidget(portGroup);
  left->addWidget(firmwareGroup);
  left->addWidget(timeGroup);
  left->addWidget(filesGroup);
  left->addStretch();
  auto* right = new QVBoxLayout;
  right->addWidget(microcodeGroup);
  right->addWidget(tablesGroup);
  right->addWidget(protocolGroup);
  right->addStretch();
  // The page scrolls as a whole on a small screen, as the measurement page does.
  auto* content = new QWidget;
  auto* page = new QHBoxLayout(content);
  page->addLayout(left, 1);
  page->addLayout(right, 1);
  ScrollingPage(this, content);

  connect(programInfoButton_, &QPushButton::clicked, this, &CDlg1::ShowProgramInfo);
  connect(bootInfoButton_, &QPushButton::clicked, this, &CDlg1::ShowBootInfo);
  connect(uploadButton_, &QPushButton::clicked, this, &CDlg1::UploadTables);
  connect(downloadButton_, &QPushButton::clicked, this, &CDlg1::DownloadTables);
  connect(tablesBrowseButton_, &QPushButton::clicked, this, &CDlg1::ChooseTableFile);
  connect(sinchroButton_, &QPushButton::clicked, this, &CDlg1::SetDeviceClock);
  connect(getTimeButton_, &QPushButton::clicked, this, &CDlg1::ShowDeviceClock);
  connect(undoButton_, &QPushButton::clicked, this, &CDlg1::UndoLastDownload);
  connect(editCatalogueButton_, &QPushButton::clicked, this, &CDlg1::EditCatalogue);
  connect(reloadCatalogueButton_, &QPushButton::clicked, this, &CDlg1::catalogueReloadRequested);
  connect(organisationEdit_, &QLineEdit::editingFinished, this, [this] {
    if (settings_) settings_->setOrganisation(organisationEdit_->text().trimmed());
  });
  connect(addressEdit_, &QPlainTextEdit::textChanged, this, [this] {
    if (settings_) settings_->setAddress(addressEdit_->toPlainText().trimmed());
  });
}

void CDlg1::SetSettings(UserSettings* settings) {
  settings_ = nullptr;  // filling the fields is no edit
  organisationEdit_->setText(settings ? settings->organisation() : QString());
  addressEdit_->setPlainText(settings ? settings->address() : QString());
  settings_ = settings;
}

void CDlg1::ShowCatalogueState(const QString& path, const QString& text, bool broken) {
  cataloguePath_ = path;
  catalogueState_->setText(path + QStringLiteral(": ") + text);
  catalogueState_->setToolTip(catalogueState_->text());
  catalogueState_->setStyleSheet(broken ? QStringLiteral("QLabel { color: #c62828; }") : QString());
}

void CDlg1::EditCatalogue() {
  if (cataloguePath_.isEmpty()) return;
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(cataloguePath_)))
    catalogueState_->setText(
        tr("No editor opened %1: open it with a text editor, then press Reload.")
            .arg(cataloguePath_));
}

int CDlg1::AttachSettingsPage(PageHost* mainWindow) {
  mainWindow_ = mainWindow;
  ShowUndoState();
  portCaption_->setText(ShownText(kPortCaption));
  getTimeButton_->setText(tr("Get Time"));
  sinchroButton_->setText(tr("Sinchro"));
  const std::string folder = mainWindow_ ? mainWindow_->DataFolder() : std::string();
  const QDir dir(folder.empty() ? QDir::currentPath() : Q(folder));
  dataFolderLink_->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                               .arg(QUrl::fromLocalFile(dir.absolutePath()).toString(),
                                    dir.absolutePath().toHtmlEscaped()));
  return 1;
}

void CDlg1::ShowPortCaption(const std::string& path) {
  portCaption_->setText(ShownText(kPortCaption) +
                        (path.empty() ? QStringLiteral(" --- ") : " -> " + Q(path)));
}

void CDlg1::ShowPortChoice(const std::vector<std::string>& listed, const std::string& chosen) {
  QSignalBlocker block(portChoice_);
  portChoice_->clear();
  portChoice_->addItem(tr("Automatic"));
  for (const std::string& p : listed) portChoice_->addItem(Q(p));
  if (chosen.empty()) {
    portChoice_->setCurrentIndex(0);
  } else {
    const int at = portChoice_->findText(Q(chosen));
    if (at >= 0) portChoice_->setCurrentIndex(at);
    portChoice_->setEditText(Q(chosen));
  }
}

void CDlg1::AddStartupChoices(QWidget* folderChoice, QWidget* databaseChoice) {
  filesRow_->addWidget(folderChoice);
  // Before the column's closing stretch.
  leftColumn_->insertWidget(leftColumn_->count() - 1, databaseChoice);
}

void CDlg1::SetDeviceControlsEnabled(bool enabled) {
  deviceControlsEnabled_ = enabled;
  for (QPushButton* b : {programInfoButton_, bootInfoButton_, uploadButton_, getTimeButton_,
                         sinchroButton_, tablesBrowseButton_})
    b->setEnabled(enabled);
  downloadButton_->setEnabled(enabled && downloadChosen_);
  ShowUndoState();
}

std::string CDlg1::SafetyFolder() const {
  const std::string folder = mainWindow_ ? mainWindow_->DataFolder() : std::string();
  if (folder.empty()) return kBackupsFolder;
  return QDir(Q(folder)).filePath(QString::fromLatin1(kBackupsFolder)).toStdString();
}

void CDlg1::ShowUndoState() {
  const auto last = mainWindow_ ? LastSafetyBackup(SafetyFolder()) : std::nullopt;
  undoButton_->setEnabled(deviceControlsEnabled_ && last.has_value());
  undoButton_->setToolTip(
      last ? tr("Writes %1 back into the instrument")
                 .arg(QDir::toNativeSeparators(QFileInfo(Q(*last)).absoluteFilePath()))
           : tr("No backup has been made before a download yet."));
}

std::string CDlg1::BackupPath() const {
  const std::string folder = mainWindow_ ? mainWindow_->DataFolder() : std::string();
  if (folder.empty()) return kBackupFileName;
  return QDir(Q(folder)).filePath(QString::fromLatin1(kBackupFileName)).toStdString();
}

void CDlg1::ShowInfoString(int index, const std::string& text) {
  if (index < 0 || index >= kInfoStringCount) return;
  infoLines_[index]->setText(Q(text));
}

void CDlg1::ShowClock(const std::string& text) { clockDisplay_->setText(Q(text)); }

void CDlg1::SetWaitCursor(bool) {}

void CDlg1::ShowTableProgress(int done, int total) {
  const int percent = TableProgressPercent(done, total);
  tablesProgress_->setValue(percent);
  if (mainWindow_) mainWindow_->ShowOperationProgress(percent);
}

void CDlg1::SetStateText(const std::string& text) {
  // A long failure or warning wraps; past the limit its start shows, all of it in the tooltip.
  const QString full = ShownText(text);
  tablesState_->setText(
      full.size() > kStateLineLimit ? full.left(kStateLineLimit - 1) + QChar(0x2026) : full);
  tablesState_->setToolTip(
      full.size() > kStateLineLimit || full.contains(QLatin1Char('\n')) ? full : QString());
}

bool CDlg1::Confirm(const std::string& title, const std::string& text) {
  if (!mainWindow_) return false;
  return mainWindow_->notifier().Confirm(title, text);
}

void CDlg1::Run(const QString& title, bool cancellable, bool waitOnClose,
                std::function<void(DeviceSideView&)> work, std::function<void()> done) {
  DeviceJob job;
  job.title = title;
  job.cancellable = cancellable;
  job.waitOnClose = waitOnClose;
  job.work = [this, work = std::move(work)](const std::atomic<bool>& cancelled) {
    DeviceSideView view(this, cancelled);
    work(view);
  };
  job.done = std::move(done);
  mainWindow_->RunDeviceOperation(std::move(job));
}

void CDlg1::ShowProgramInfo() {
  if (!mainWindow_) return;
  Run(tr("Reading the program information..."), false, false, [this](DeviceSideView& view) {
    ::vantrel::ShowProgramInfo(mainWindow_->instrument(), view);
  });
}

void CDlg1::ShowBootInfo() {
  if (!mainWindow_) return;
  Run(tr("Reading the boot loader information..."), false, false,
      [this](DeviceSideView& view) { ::vantrel::ShowBootInfo(mainWindow_->instrument(), view); });
}

void CDlg1::ShowDeviceClock() {
  if (!mainWindow_) return;
  Run(tr("Reading the clock..."), false, false, [this](DeviceSideView& view) {
    ::vantrel::ShowDeviceClock(mainWindow_->instrument(), view);
  });
}

void CDlg1::SetDeviceClock() {
  if (!mainWindow_) return;
  Run(tr("Setting the clock..."), false, false,
      [this](DeviceSideView&) { ::vantrel::SetDeviceClock(mainWindow_->instrument()); });
}

void CDlg1::UploadTables() {
  if (!mainWindow_) return;
  const std::string path = BackupPath();
  auto failure = std::make_shared<TransferFailure>();
  auto outcome = std::make_shared<TransferOutcome>();
  Run(
      tr("Saving the instrument's tables..."), true, false,
      [this, path, failure, outcome](DeviceSideView& view) {
        *failure = ::vantrel::UploadTables(mainWindow_->instrument(), view, path, outcome.get());
      },
      [this, path, failure, outcome] {
        const QString where = QDir(QDir::currentPath()).absoluteFilePath(Q(path));
        const bool saved = !failure->failed();
        if (saved && !outcome->earlierKept.empty())
          backupWhere_->setText(
              tr("Tables saved to %1; the previous backup was kept as %2")
                  .arg(where, QDir(QDir::currentPath()).absoluteFilePath(Q(outcome->earlierKept))));
        else if (saved)
          backupWhere_->setText(tr("Tables saved to %1").arg(where));
        else if (failure->kind == TransferFailure::Kind::kCancelled)
          backupWhere_->setText(tr("Cancelled: %1 is as it was before.").arg(where));
        else if (failure->kind != TransferFailure::Kind::kLock)
          backupWhere_->setText(tr("Not saved: %1 is as it was before.").arg(where));
      });
}

void CDlg1::DownloadTables() {
  if (!mainWindow_ || tableFilePath_.empty()) return;
  RunRestore(tr("Writing the tables into the instrument..."), false);
}

void CDlg1::UndoLastDownload() {
  if (!mainWindow_ || !LastSafetyBackup(SafetyFolder())) return;
  RunRestore(tr("Restoring the backup made before the last download..."), true);
}

void CDlg1::RunRestore(const QString& title, bool undo) {
  // The tables are read first (the safety backup and the comparison); the question with the
  // changes comes then, and nothing is written unless the operator says OK.
  const std::string path = tableFilePath_;
  RestoreOptions options;
  options.ask = RestoreOptions::Ask::kAfterComparing;
  options.safetyFolder = SafetyFolder();
  auto outcome = std::make_shared<TransferOutcome>();
  Run(
      title, false, true,
      [this, path, options, outcome, undo](DeviceSideView& view) {
        Instrument& instrument = mainWindow_->instrument();
        // The state line has told how it ended; the window shows where the safety backup went.
        static_cast<void>(
            undo ? ::vantrel::UndoLastDownload(instrument, view, options, outcome.get())
                 : ::vantrel::DownloadTables(instrument, view, path, options, outcome.get()));
      },
      [this, outcome] {
        if (!outcome->safetyBackup.empty())
          backupWhere_->setText(
              tr("The instrument's tables before this download were saved to %1")
                  .arg(QDir(QDir::currentPath()).absoluteFilePath(Q(outcome->safetyBackup))));
        ShowUndoState();
      });
}

void CDlg1::ChooseTableFile() {
  if (!mainWindow_) return;
  const auto path = mainWindow_->notifier().ChooseOpenFile(tr("Open").toStdString(),
                                                           tr(kTableFileFilter).toStdString());
  if (!path) return;
  tableFilePath_ = *path;
  tableFileEdit_->setText(Q(tableFilePath_));
  downloadChosen_ = true;
  downloadButton_->setEnabled(deviceControlsEnabled_);
  uploadButton_->setEnabled(deviceControlsEnabled_);
}

}  // namespace vantrel
