#pragma once
// Stand-ins for the operator and the desktop in the window tests: a notifier that records
// what it is told and answers from a script, a pauser that records pauses, a fixed clock, a
// URL handler that records what the program asked to open, a working folder of its own and
// bounded waiting; and the measurement page against the simulated instrument.

#include <QObject>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>
#include <chrono>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "device/time_source.h"
#include "link/port_list.h"
#include "stand_ins.h"
#include "ui/notifier.h"
#include "ui/vantrel_dlg.h"

namespace vantrel::test {

struct Told {
  std::string title;
  std::string text;
  bool operator==(const Told&) const = default;
};

class ScriptedNotifier : public Notifier {
 public:
  void ShowMessage(const std::string& title, const std::string& text) override;
  bool Confirm(const std::string& title, const std::string& text) override;
  // Answered as Confirm; the details go to details.
  bool ConfirmWithDetails(const std::string& title, const std::string& text,
                          const std::string& details) override;
  // Answered as Confirm; the reason typed is the next of reasonAnswers (none left: empty).
  std::optional<std::string> ConfirmWithReason(const std::string& title,
                                               const std::string& text) override;
  std::optional<std::string> ChooseOpenFile(const std::string& title,
                                            const std::string& filter) override;
  std::optional<std::string> ChooseFolder(const std::string& title,
                                          const std::string& start) override;

  std::vector<Told> messages;
  std::vector<Told> questions;
  std::vector<std::string> details;  // of the questions that had a details view
  std::vector<std::string> fileFilters;
  std::deque<bool> confirmAnswers;                       // none left: Cancel
  std::deque<std::string> reasonAnswers;                 // none left: no reason typed
  std::function<void()> whileAsking;                     // runs while a question is open
  std::deque<std::optional<std::string>> fileAnswers;    // none left: cancelled
  std::vector<std::string> folderStarts;                 // where each folder dialog began
  std::deque<std::optional<std::string>> folderAnswers;  // none left: cancelled
};

// 28 October 2014, 14:05:09.
std::tm SampleTime();

class UrlRecorder : public QObject {
  Q_OBJECT
 public:
  // Takes over the given schemes from the desktop until destroyed.
  explicit UrlRecorder(std::vector<QString> schemes);
  ~UrlRecorder() override;
  std::vector<QUrl> opened;

 public slots:
  void Open(const QUrl& url);

 private:
  std::vector<QString> schemes_;
};

// A fresh folder that is the working directory while it lives (the window keeps the day's
// files there when no settings name another); the one before comes back after.
class ScratchFolder {
 public:
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  // Whether the folder was made and became the working directory.
  bool Entered() const { return entered_; }
  QString path() const { return dir_.path(); }
  QString filePath(const QString& name) const { return dir_.filePath(name); }
  std::string Path(const char* name) const {
    return filePath(QString::fromLatin1(name)).toStdString();
  }

 private:
  QTemporaryDir dir_;
  QString previous_;
  bool entered_ = false;
};

// Runs the event loop until cond holds or limit has passed; whether it holds.
bool WaitUntil(const std::function<bool()>& cond,
               std::chrono::milliseconds limit = std::chrono::seconds(60));
// Runs the event loop for the given time.
void RunEvents(std::chrono::milliseconds duration);
// Runs the event loop until the session's (or the window's) device operations have all ended
// (bounded); whether they did.
bool Settle(Session& session);
inline bool Settle(CVantrelDlg& window) { return Settle(window.session()); }

// The program's object graph with stand-ins, as main.cpp builds it.
struct Program {
  RecordingPauser pauser;
  FixedClock clock{SampleTime()};
  ScriptedNotifier notifier;
  FixedPortLister ports{{}};
  std::unique_ptr<CVantrelDlg> window;

  explicit Program(std::vector<std::string> candidates = {});
  ~Program();
  // Shows the window and waits until its start-up jobs (reading the day's results) have ended.
  CVantrelDlg& Start();
};

}  // namespace vantrel::test

#include "sim/simulated_instrument.h"

class QTreeWidgetItem;

namespace vantrel {
class CDlg2;
class HistoryPage;
}  // namespace vantrel

namespace vantrel::test {

// The request frames the simulated instrument took in since its log was last cleared, without
// their checksums; the timer's measurement polls are left out.
std::vector<std::string> RequestsWithoutPolls(const sim::SimulatedInstrument& instrument);

// A program started against the simulated instrument and connected to it, with its timer's
// polls suspended so that only what a test does reaches the instrument.
struct ConnectedProgram : Program {
  explicit ConnectedProgram(sim::SimulatedInstrument& instrument);
};

// Connected to the simulated instrument with the timer polling.
struct PollingProgram : ConnectedProgram {
  explicit PollingProgram(sim::SimulatedInstrument& instrument);
  CDlg2& page();
  HistoryPage& history();
};

// A simulated instrument with results only when a test triggers them, and three stored ones.
sim::SimOptions QuietInstrument();

// A result with these values; the instrument makes up the others for its mode.
sim::ResultValues Values(float temp1, std::optional<float> par1 = {},
                         std::optional<float> par2 = {});

// The mode tree's node of this text, or null.
QTreeWidgetItem* Node(const CDlg2& page, const char* text);
// Selects the node of this text as the operator would; whether it was there and the window's
// device operations for it have ended.
bool Select(CDlg2& page, const char* text);
// Triggers a result and waits until the page has polled and shown it (its temperature tells
// it apart); whether it did.
bool ShowResult(sim::SimulatedInstrument& instrument, CDlg2& page, const sim::ResultValues& values);
// The second and third singles of a correction-table row: the two corrections.
std::pair<float, float> CorrectionRow(const sim::SimulatedInstrument& instrument, int row);

}  // namespace vantrel::test
