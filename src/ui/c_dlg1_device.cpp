// The settings page's device side: the jobs its buttons run on the session's device thread
// (information strings, clock, table backup and restore), the view those core operations see
// there, and what they show back on the window's thread.
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "device/instrument.h"
#include "session/session.h"
#include "ui/c_dlg1.h"
#include "ui/core_texts.h"
#include "ui/device_operations.h"
#include "ui/notifier.h"
#include "ui/page_host.h"
#include "ui/transfer_texts.h"
#include "ui/widget_helpers.h"

namespace vantrel {

namespace {
// A state line longer than this shows its start; the tooltip holds all of it.
constexpr int kStateLineLimit = 240;
constexpr char kTableFileFilter[] =
    QT_TRANSLATE_NOOP("vantrel::CDlg1", "Tbl (*.hex);;All files (*)");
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
  RunDeviceJob(session_, std::move(job));
}

void CDlg1::ShowProgramInfo() {
  if (!mainWindow_) return;
  Run(tr("Reading the program information..."), false, false,
      [this](DeviceSideView& view) { ::vantrel::ShowProgramInfo(session_.instrument(), view); });
}

void CDlg1::ShowBootInfo() {
  if (!mainWindow_) return;
  Run(tr("Reading the boot loader information..."), false, false,
      [this](DeviceSideView& view) { ::vantrel::ShowBootInfo(session_.instrument(), view); });
}

void CDlg1::ShowDeviceClock() {
  if (!mainWindow_) return;
  Run(tr("Reading the clock..."), false, false,
      [this](DeviceSideView& view) { ::vantrel::ShowDeviceClock(session_.instrument(), view); });
}

void CDlg1::SetDeviceClock() {
  if (!mainWindow_) return;
  Run(tr("Setting the clock..."), false, false,
      [this](DeviceSideView&) { ::vantrel::SetDeviceClock(session_.instrument()); });
}

void CDlg1::UploadTables() {
  if (!mainWindow_) return;
  const std::string path = BackupPath();
  auto failure = std::make_shared<TransferFailure>();
  auto outcome = std::make_shared<TransferOutcome>();
  Run(
      tr("Saving the instrument's tables..."), true, false,
      [this, path, failure, outcome](DeviceSideView& view) {
        *failure = ::vantrel::UploadTables(session_.instrument(), view, path, outcome.get());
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
        Instrument& instrument = session_.instrument();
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
