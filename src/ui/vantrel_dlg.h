#pragma once
// CVantrelDlg: the main window. It owns the session (the Instrument, the device thread,
// discovery; see src/session) and the pages, and observes the session: it runs the 250 ms
// timer that polls the instrument and drives the connection indicator, starts discovery rounds
// while no instrument is connected, and hands the pages' device operations to the session's
// device thread (PageHost).

#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "device/discovery.h"
#include "device/instrument.h"
#include "journal/folder_lock.h"
#include "link/port_list.h"
#include "session/discovery_worker.h"
#include "session/session.h"
#include "ui/device_operations.h"
#include "ui/notifier.h"
#include "ui/page_host.h"
#include "ui/user_settings.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QTimer;
class QMenuBar;

namespace vantrel {

class CDlg1;
class CDlg2;
class CDlg_Help_;
class DataFolderChoice;
class DatabaseChoice;
class HistoryPage;

struct WindowOptions {
  // What the program remembers (port choice, data folder, database); null: nothing
  // remembered, files in the working directory. Must outlive the window.
  UserSettings* settings = nullptr;
  // A device path given on the command line: used instead of the listing and the settings.
  std::string port;
  // A data folder given on the command line: used for this run instead of the settings'.
  std::optional<std::string> dataFolder;
};

class CVantrelDlg : public QDialog, public PageHost {
  Q_OBJECT
 public:
  static constexpr int kTimerPeriodMs = 250;

  CVantrelDlg(Pauser& pauser, LocalClock& clock, Notifier& notifier, PortLister& ports,
              WindowOptions options = {}, QWidget* parent = nullptr);
  ~CVantrelDlg() override;

  // PageHost
  Instrument& instrument() override { return instrument_; }
  Notifier& notifier() override { return notifier_; }
  void RunDeviceOperation(DeviceJob job) override;
  bool DeviceOperationRunning() const override { return operations_->Busy(); }
  void ShowOperationProgress(int percent) override;
  void ShowStatus(const QString& text) override;
  void ShowStatusWithUndo(const QString& text, const std::function<void()>& undo) override;
  void ShowOperationTitle(const QString& title) override;
  std::string DataFolder() const override;

  void SuspendPolling() { instrument_.setPollingSuspended(true); }
  void ResumePolling() { instrument_.setPollingSuspended(false); }
  bool IsPollingSuspended() const { return instrument_.pollingSuspended(); }
  int TimerId() const { return timerId_; }
  int DeviceType() const { return instrument_.deviceType(); }
  // Counts connections: a result is live only while the connection it came on lasts.
  int ConnectionNumber() const override { return connectionNumber_; }

  // One tick of the timer: poll or discover, then the indicator.
  void Tick();
  void OpenAboutBox();
  // The candidates of a discovery round: the command line's port, the chosen one, or the
  // listing.
  std::vector<std::string> Candidates() const;

  // Reads the product catalogue again and hands it to the pages that judge by it; what the
  // settings page shows of it follows.
  void ReloadCatalogue();

  bool IndicatorOnline() const { return indicatorOnline_; }
  QTabWidget* tabs() const { return tabs_; }
  CDlg2* measurementPage() const { return measurementPage_; }
  CDlg1* settingsPage() const { return settingsPage_; }
  CDlg_Help_* helpPage() const { return helpPage_; }
  HistoryPage* historyPage() const { return historyPage_; }
  DataFolderChoice* folderChoice() const { return folderChoice_; }
  DatabaseChoice* databaseChoice() const { return databaseChoice_; }
  QMenuBar* menuBar() const { return menuBar_; }
  QLabel* connectionText() const { return connectionText_; }
  QLabel* problemLine() const { return problemLine_; }
  QLabel* operationText() const { return operationText_; }
  QLabel* statusNote() const { return statusNote_; }
  // "The instrument's clock is 1 h 30 min behind the PC's. Set clock": shown once a
  // connection when the two are far apart; its link sets the instrument's clock.
  QLabel* clockNote() const { return clockNote_; }
  // "Undo" beside the status note, while the last action may be undone.
  QPushButton* undoButton() const { return undoButton_; }
  // How far the clocks may differ before the window says so.
  static constexpr long long kClockOffsetShownSeconds = 120;
  QPushButton* cancelButton() const { return cancelButton_; }
  UserSettings& settings() { return *settings_; }
  // Whether this window holds its data folder; without it nothing is recorded there.
  bool HoldsDataFolder() const { return folderLock_.held(); }
  // Whether this window looks for the instrument (a read-only one does not).
  bool SearchesForInstrument() const { return searches_; }

 public slots:
  void done(int result) override;

 protected:
  void timerEvent(QTimerEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // What a found instrument sets in motion, in the order discovery gives.
  class Listener : public DiscoveryListener {
   public:
    explicit Listener(CVantrelDlg& window) : window_(window) {}
    void DeviceConnected() override;
    void ShowPortCaption(const std::string& path) override;
    void AfterConnect() override;

   private:
    CVantrelDlg& window_;
  };

  // Messages of the core: shown at once on the window's thread, handed over to it from
  // the device thread.
  class WindowMessages : public MessageSink {
   public:
    explicit WindowMessages(CVantrelDlg& window) : window_(window) {}
    void ShowMessage(const std::string& title, const std::string& text) override;

   private:
    CVantrelDlg& window_;
  };

  void StartTimer();
  // The measurement page reads its tables and rebuilds what depends on them.
  int AfterConnect();
  void StartDiscoveryRound();
  void AcceptFoundPort();
  void ShowIndicator(bool online);
  // Follows whether the instrument's last request was answered, also while a job runs.
  void ShowAnswering();
  // Reads the instrument's clock after a connection and shows how far it is from the PC's.
  void CheckInstrumentClock();
  // The clock note's link: sets the instrument's clock from the PC's and reads it back.
  void SetInstrumentClock();
  void ShowClockOffset(long long seconds, const QString& before);
  void ShowProblems(const std::vector<std::string>& problems);
  void OperatorBusyChanged(bool busy);
  void Shutdown();

  Notifier& notifier_;
  PortLister& ports_;
  std::unique_ptr<UserSettings> memorySettings_;
  UserSettings* settings_;
  std::string portOverride_;
  // Taken once at the start: the window holds its lock for its lifetime.
  std::string dataFolder_;
  WindowMessages windowMessages_{*this};
  WindowFolderLock folderLock_;
  // Ends (Shutdown) before the window's object does, so nothing it posts reaches a window
  // that is going.
  Session session_;
  Instrument& instrument_ = session_.instrument();
  DiscoveryWorker& discovery_ = session_.discovery();
  Listener listener_{*this};
  QIcon iconOffline_;
  QIcon iconOnline_;
  QIcon iconApp_;
  QMenuBar* menuBar_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QLabel* indicator_ = nullptr;
  QLabel* connectionText_ = nullptr;
  QLabel* problemLine_ = nullptr;
  QLabel* operationText_ = nullptr;
  QLabel* statusNote_ = nullptr;
  QLabel* clockNote_ = nullptr;
  QPushButton* undoButton_ = nullptr;
  QTimer* undoTimer_ = nullptr;
  std::function<void()> undo_;  // what undoButton_ undoes
  long long clockOffset_ = 0;   // the instrument's clock minus the PC's, as the note shows it
  QProgressBar* operationProgress_ = nullptr;
  QPushButton* cancelButton_ = nullptr;
  CDlg2* measurementPage_ = nullptr;
  CDlg1* settingsPage_ = nullptr;
  CDlg_Help_* helpPage_ = nullptr;
  HistoryPage* historyPage_ = nullptr;
  DataFolderChoice* folderChoice_ = nullptr;
  DatabaseChoice* databaseChoice_ = nullptr;
  int timerId_ = -1;
  int connectionNumber_ = 0;
  bool indicatorOnline_ = false;
  bool indicatorGreen_ = false;  // what the picture shows: connected and answering
  // The instrument's last request went unanswered, as the page and the indicator show it.
  bool unansweredShown_ = false;
  bool closed_ = false;
  bool built_ = false;  // the constructor has made everything a found port needs
  bool closeWhenDone_ = false;
  // False in a read-only window: it leaves the instrument to the window holding the folder.
  bool searches_ = true;
  QString problemsShown_;
  // What the instrument of the current connection said of itself when it was found.
  QString identification_;
  QString readOnlyNote_;
  DeviceOperationRunner* operations_ = nullptr;
  // Where the keyboard focus was before an operator's job disabled it.
  QPointer<QWidget> focusBeforeJob_;
};

}  // namespace vantrel
