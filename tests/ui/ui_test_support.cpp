#include "ui_test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

namespace vantrel::test {

namespace {
// One application object for every test of the program, offscreen.
class QtEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // A platform chosen earlier wins: window_fit_test.cpp sets its own during static
    // initialisation, before this runs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window's results history goes to a scratch folder, never the user's.
    qputenv("XDG_DATA_HOME", data_.path().toLocal8Bit());
    // And so do the product catalogue and the protocol settings.
    qputenv("XDG_CONFIG_HOME", (data_.path() + QStringLiteral("/config")).toLocal8Bit());
    qunsetenv("VANTREL_DB");
    // The day's files and the folder lock of each test program are its own: a window on a
    // folder that another test's window holds would be read-only and leave its instrument
    // alone.
    QDir::setCurrent(work_.path());
    // Qt picks its platform when the application is built, so the variables come first.
    // QApplication keeps references to argc_ and argv_, hence members that outlive it.
    app_ = std::make_unique<QApplication>(argc_, argv_);
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[8] = "vantrel";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
  QTemporaryDir data_;
  QTemporaryDir work_;
};
// Registered during static initialisation, so linking this code in is enough. GoogleTest owns the
// pointer and deletes it.
[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);
}  // namespace

void ScriptedNotifier::ShowMessage(const std::string& title, const std::string& text) {
  messages.push_back({title, text});
}

bool ScriptedNotifier::Confirm(const std::string& title, const std::string& text) {
  questions.push_back({title, text});
  // Runs after the question is recorded and before an answer is taken, so the callback can still
  // queue the answer. With true and false queued, three questions get true, false and false.
  if (whileAsking) whileAsking();
  if (confirmAnswers.empty()) return false;
  const bool answer = confirmAnswers.front();
  confirmAnswers.pop_front();
  return answer;
}

bool ScriptedNotifier::ConfirmWithDetails(const std::string& title, const std::string& text,
                                          const std::string& more) {
  details.push_back(more);
  return Confirm(title, text);
}

std::optional<std::string> ScriptedNotifier::ConfirmWithReason(const std::string& title,
                                                               const std::string& text) {
  // A refusal leaves reasonAnswers untouched. Null means refused; an empty string means confirmed
  // with nothing typed.
  if (!Confirm(title, text)) return std::nullopt;
  if (reasonAnswers.empty()) return std::string();
  std::string reason = reasonAnswers.front();
  reasonAnswers.pop_front();
  return reason;
}

std::optional<std::string> ScriptedNotifier::ChooseOpenFile(const std::string&,
                                                            const std::string& filter) {
  fileFilters.push_back(filter);
  if (fileAnswers.empty()) return std::nullopt;
  // A queued answer is itself optional, so a null entry scripts a cancel between two choices.
  auto answer = fileAnswers.front();
  fileAnswers.pop_front();
  return answer;
}

std::optional<std::string> ScriptedNotifier::ChooseFolder(const std::string&,
                                                          const std::string& start) {
  folderStarts.push_back(start);
  if (folderAnswers.empty()) return std::nullopt;
  auto answer = folderAnswers.front();
  folderAnswers.pop_front();
  return answer;
}

std::tm SampleTime() { return At(2014, 10, 28, 14, 5, 9); }

ScratchFolder::ScratchFolder() : previous_(QDir::currentPath()) {
  entered_ = dir_.isValid() && QDir::setCurrent(dir_.path());
}

// This body runs before dir_ is destroyed, so the process has left the folder by the time it is
// deleted.
ScratchFolder::~ScratchFolder() { QDir::setCurrent(previous_); }

UrlRecorder::UrlRecorder(std::vector<QString> schemes) : schemes_(std::move(schemes)) {
  // Qt finds the handler by name, so Open must stay a slot spelled like this. The loop reads
  // schemes_ because the parameter has been moved from.
  for (const QString& s : schemes_) QDesktopServices::setUrlHandler(s, this, "Open");
}

UrlRecorder::~UrlRecorder() {
  for (const QString& s : schemes_) QDesktopServices::unsetUrlHandler(s);
}

void UrlRecorder::Open(const QUrl& url) { opened.push_back(url); }

bool WaitUntil(const std::function<bool()>& cond, std::chrono::milliseconds limit) {
  const auto end = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the clock, so it is tried once even with a zero limit, and
  // again after a wait that overran the deadline.
  while (!cond()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    QTest::qWait(10);
  }
  return true;
}

void RunEvents(std::chrono::milliseconds duration) {
  QTest::qWait(static_cast<int>(duration.count()));
}

bool Settle(Session& session) {
  const bool idle = WaitUntil([&] { return !session.runner().Busy(); });
  QCoreApplication::processEvents();
  return idle;
}

Program::Program(std::vector<std::string> candidates) { ports.SetPaths(std::move(candidates)); }

Program::~Program() { window.reset(); }

CVantrelDlg& Program::Start() {
  window = std::make_unique<CVantrelDlg>(pauser, clock, notifier, ports);
  window->show();
  // Started: the day's results have been read into the list.
  if (!Settle(*window)) ADD_FAILURE() << "the window's start-up jobs did not end";
  return *window;
}

}  // namespace vantrel::test

#include "measure/readout.h"
#include "sim/simulated_instrument.h"
#include "tables/catalogue.h"
#include "ui/c_dlg2.h"

namespace vantrel::test {

std::vector<std::string> RequestsWithoutPolls(const sim::SimulatedInstrument& instrument) {
  std::vector<std::string> frames;
  for (const auto& r : instrument.RequestLog()) {
    // Too short to hold the two checksum characters; without this the subtraction below would wrap
    // around.
    if (r.frame.size() < 2) continue;
    std::string f = r.frame.substr(0, r.frame.size() - 2);
    // Only a frame that is exactly this without its checksum counts as a poll; a longer one with
    // the same beginning is kept.
    if (f != ":0104") frames.push_back(f);
  }
  return frames;
}

ConnectedProgram::ConnectedProgram(sim::SimulatedInstrument& instrument)
    : Program({instrument.SlavePath()}) {
  CVantrelDlg& w = Start();
  if (!WaitUntil([&] { return w.instrument().connected(); }))
    ADD_FAILURE() << "instrument not found";
  // The mode is sent and the mode tree read on the device thread.
  if (!Settle(w)) ADD_FAILURE() << "the connection's operations did not end";
  // Polling stops before the records are cleared, so a test starts with neither the connection's
  // traffic nor later timer polls in the log.
  w.SuspendPolling();
  pauser.Clear();
  instrument.ClearLog();
}

PollingProgram::PollingProgram(sim::SimulatedInstrument& instrument)
    : ConnectedProgram(instrument) {
  window->ResumePolling();
}

CDlg2& PollingProgram::page() { return *window->measurementPage(); }

HistoryPage& PollingProgram::history() { return *window->historyPage(); }

sim::SimOptions QuietInstrument() {
  sim::SimOptions o;
  o.resultPeriod = std::chrono::milliseconds(0);
  o.storedResults = 3;
  return o;
}

sim::ResultValues Values(float temp1, std::optional<float> par1, std::optional<float> par2) {
  sim::ResultValues v;
  v.temp1 = temp1;
  v.par1 = par1;
  v.par2 = par2;
  return v;
}

QTreeWidgetItem* Node(const CDlg2& page, const char* text) {
  const auto found =
      page.modeTree()->findItems(QString::fromUtf8(text), Qt::MatchExactly | Qt::MatchRecursive);
  return found.isEmpty() ? nullptr : found.first();
}

bool Select(CDlg2& page, const char* text) {
  QTreeWidgetItem* item = Node(page, text);
  if (!item) return false;
  // Making an item current that already is current emits no change signal, so selecting the same
  // node twice starts nothing new.
  page.modeTree()->setCurrentItem(item);
  return Settle(page.session());
}

bool ShowResult(sim::SimulatedInstrument& instrument, CDlg2& page,
                const sim::ResultValues& values) {
  instrument.TriggerResult(values);
  // The label is matched to one decimal, so consecutive results need temperatures that differ
  // there: after 20.01, a result of 20.04 would match the old "20.0" at once. temp1 must be set,
  // as it is dereferenced.
  const QString temperature = QString::asprintf("%.1f", static_cast<double>(*values.temp1));
  return WaitUntil([&] { return page.temperatureValue()->text() == temperature; });
}

std::pair<float, float> CorrectionRow(const sim::SimulatedInstrument& instrument, int row) {
  // Twelve bytes hold three four-byte singles; the one at offset 0 is skipped. A row out of range
  // throws from at().
  const std::vector<uint8_t> bytes =
      DecodeRowText(instrument.TableRows(kCorrectionTable).at(static_cast<size_t>(row)), 12);
  return {ReadSingle(bytes, 4), ReadSingle(bytes, 8)};
}

}  // namespace vantrel::test
