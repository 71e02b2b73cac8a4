#pragma once
// Stand-ins for the operator and the desktop in the window tests: a notifier that records
// what it is told and answers from a script, a pauser that records pauses, a fixed clock, a
// URL handler that records what the program asked to open, and bounded waiting.

#include <QObject>
#include <QUrl>
#include <chrono>
#include <ctime>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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
  std::optional<std::string> ChooseOpenFile(const std::string& title,
                                            const std::string& filter) override;
  std::optional<std::string> ChooseFolder(const std::string& title,
                                          const std::string& start) override;

  std::vector<Told> messages;
  std::vector<Told> questions;
  std::vector<std::string> fileFilters;
  std::deque<bool> confirmAnswers;                       // none left: Cancel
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

// Runs the event loop until cond holds or limit has passed; whether it holds.
bool WaitUntil(const std::function<bool()>& cond,
               std::chrono::milliseconds limit = std::chrono::seconds(10));
// Runs the event loop for the given time.
void RunEvents(std::chrono::milliseconds duration);
// Runs the event loop until the host's device operations have all ended (bounded); whether
// they did.
bool Settle(PageHost& host);

// The program's object graph with stand-ins, as main.cpp builds it.
struct Program {
  RecordingPauser pauser;
  FixedClock clock{SampleTime()};
  ScriptedNotifier notifier;
  FixedPortLister ports{{}};
  std::unique_ptr<CVantrelDlg> window;

  explicit Program(std::vector<std::string> candidates = {});
  ~Program();
  CVantrelDlg& Start();
};

}  // namespace vantrel::test

namespace vantrel::sim {
class SimulatedInstrument;
}

namespace vantrel::test {

// The request frames the simulated instrument took in since its log was last cleared, without
// their checksums; the timer's measurement polls are left out.
std::vector<std::string> RequestsWithoutPolls(const sim::SimulatedInstrument& instrument);

// A program started against the simulated instrument and connected to it, with its timer's
// polls suspended so that only what a test does reaches the instrument.
struct ConnectedProgram : Program {
  explicit ConnectedProgram(sim::SimulatedInstrument& instrument);
};

}  // namespace vantrel::test
