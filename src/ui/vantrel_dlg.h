#pragma once
// CVantrelDlg: the main window. It owns the Instrument (port, device lock, connection flags,
// device type) and the three pages, runs the 250 ms timer that polls the instrument and
// drives the connection indicator, and runs discovery on a worker thread while no
// instrument is connected.

#include <QDialog>
#include <QIcon>
#include <memory>

#include "device/discovery.h"
#include "device/instrument.h"
#include "link/port_list.h"
#include "ui/discovery_worker.h"
#include "ui/notifier.h"

class QLabel;
class QTabWidget;
class QMenuBar;

namespace vantrel {

class CDlg1;
class CDlg2;
class CDlg_Help_;
class HistoryPage;

class CVantrelDlg : public QDialog {
  Q_OBJECT
 public:
  static constexpr int kTimerPeriodMs = 250;

  CVantrelDlg(Pauser& pauser, LocalClock& clock, Notifier& notifier, PortLister& ports,
              QWidget* parent = nullptr);
  ~CVantrelDlg() override;

  // The instrument and its command operations, for the pages.
  Instrument& instrument() { return instrument_; }
  Notifier& notifier() { return notifier_; }

  void SuspendPolling() { instrument_.setPollingSuspended(true); }
  void ResumePolling() { instrument_.setPollingSuspended(false); }
  bool IsPollingSuspended() const { return instrument_.pollingSuspended(); }
  void MarkConnected() { instrument_.setConnected(true); }
  void MarkDisconnected() { instrument_.setConnected(false); }
  void StartTimer();
  int TimerId() const { return timerId_; }
  int DeviceType() const { return instrument_.deviceType(); }
  // The measurement page reads its tables and rebuilds what depends on them.
  int AfterConnect();

  // A page operation that may run a modal loop (a message box) while it holds the device
  // lock marks itself with this; while one runs, discovery neither starts nor swaps the port.
  class PageOperation {
   public:
    explicit PageOperation(CVantrelDlg& window) : window_(window) { ++window_.pageOperations_; }
    ~PageOperation() { --window_.pageOperations_; }
    PageOperation(const PageOperation&) = delete;
    PageOperation& operator=(const PageOperation&) = delete;

   private:
    CVantrelDlg& window_;
  };

  // One tick of the timer: poll or discover, then the indicator.
  void Tick();
  void OpenAboutBox();

  bool IndicatorOnline() const { return indicatorOnline_; }
  QTabWidget* tabs() const { return tabs_; }
  CDlg2* measurementPage() const { return measurementPage_; }
  CDlg1* settingsPage() const { return settingsPage_; }
  CDlg_Help_* helpPage() const { return helpPage_; }
  HistoryPage* historyPage() const { return historyPage_; }
  QMenuBar* menuBar() const { return menuBar_; }

 public slots:
  void done(int result) override;

 protected:
  void timerEvent(QTimerEvent* event) override;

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

  // Hands what opening a port reports over to the window's thread.
  class PostedMessages : public MessageSink {
   public:
    explicit PostedMessages(CVantrelDlg& window) : window_(window) {}
    void ShowMessage(const std::string& title, const std::string& text) override;

   private:
    CVantrelDlg& window_;
  };

  void StartDiscoveryRound();
  void AcceptFoundPort();
  void ShowIndicator(bool online);
  void Shutdown();

  Notifier& notifier_;
  PortLister& ports_;
  Instrument instrument_;
  Listener listener_{*this};
  PostedMessages postedMessages_{*this};
  QIcon iconOffline_;
  QIcon iconOnline_;
  QIcon iconApp_;
  QMenuBar* menuBar_ = nullptr;
  QTabWidget* tabs_ = nullptr;
  QLabel* indicator_ = nullptr;
  CDlg2* measurementPage_ = nullptr;
  CDlg1* settingsPage_ = nullptr;
  CDlg_Help_* helpPage_ = nullptr;
  HistoryPage* historyPage_ = nullptr;
  int timerId_ = -1;
  int pageOperations_ = 0;
  bool indicatorOnline_ = false;
  bool closed_ = false;
  std::unique_ptr<DiscoveryWorker> discovery_;
};

}  // namespace vantrel
