// The main window: caption, tabs, indicator, discovery, polling, keys and closing.

#include <gtest/gtest.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <atomic>

#include "pty_peer.h"
#include "session/session.h"
#include "sim/simulated_instrument.h"
#include "ui/c_dlg1.h"
#include "ui/c_dlg2.h"
#include "ui/device_operations.h"
#include "ui_test_support.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

TEST(MainWindow, ShowsCaptionTabsAndAboutEntry) {
  Program program;
  CVantrelDlg& window = program.Start();
  EXPECT_EQ(window.windowTitle(), "Fenmark(ver 1.2)");
  EXPECT_FALSE(window.windowIcon().isNull());
  QTabWidget* tabs = window.tabs();
  ASSERT_EQ(tabs->count(), 4);
  const char* texts[] = {"Measuring", "Settings", "?", "History"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(tabs->tabText(i), texts[i]);
    EXPECT_FALSE(tabs->tabIcon(i).pixmap(40, 40).isNull()) << i;
  }
  EXPECT_EQ(tabs->currentIndex(), 0);
  EXPECT_TRUE(tabs->widget(0)->isVisible());
  EXPECT_FALSE(tabs->widget(1)->isVisible());
  QStringList entries;
  for (QAction* menu : window.menuBar()->actions())
    for (QAction* a : menu->menu()->actions()) entries << a->text();
  EXPECT_TRUE(entries.contains("&About Vantrel...")) << entries.join('|').toStdString();
  EXPECT_GT(window.TimerId(), 0);
  EXPECT_EQ(window.DeviceType(), kTypeUnknown);
}

// No instrument: offline, discovery again on every tick, and nothing said to the operator,
// whether there is no candidate at all or one that opens and never answers.
TEST(MainWindow, StaysOfflineQuietlyWithoutInstrument) {
  for (bool silentCandidate : {false, true}) {
    SCOPED_TRACE(silentCandidate ? "silent candidate" : "no candidate");
    PtyPeer silent;
    Program program(silentCandidate ? std::vector<std::string>{silent.SlavePath()}
                                    : std::vector<std::string>{});
    CVantrelDlg& window = program.Start();
    if (silentCandidate) {
      // Identification is retried round after round.
      EXPECT_TRUE(WaitUntil([&] { return silent.RequestCount() >= 5; }));
    } else {
      RunEvents(700ms);
    }
    EXPECT_FALSE(window.IndicatorOnline());
    EXPECT_FALSE(window.instrument().connected());
    EXPECT_TRUE(program.notifier.messages.empty());
    EXPECT_EQ(window.settingsPage()->portCaption()->text(), "COM-port");
  }
}

// A lister that keeps its list between device events, as the program's udev watch does: the
// window looks the devices up only when an event comes, and a device that comes is searched.
TEST(MainWindow, SearchesWhenADeviceComesWithoutListingAtEveryTick) {
  class Scanner : public FixedPortLister {
   public:
    explicit Scanner(std::atomic<int>& scans) : FixedPortLister({}), scans_(scans) {}
    std::vector<std::string> ListVirtualPorts() override {
      ++scans_;
      return FixedPortLister::ListVirtualPorts();
    }

   private:
    std::atomic<int>& scans_;
  };
  class Events : public DeviceEvents {
   public:
    Events() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}
    ~Events() override { ::close(fd_); }
    Events(const Events&) = delete;
    Events& operator=(const Events&) = delete;
    int Descriptor() const override { return fd_; }
    bool Drain() override {
      uint64_t n = 0;
      return ::read(fd_, &n, sizeof n) == static_cast<ssize_t>(sizeof n);
    }

   private:
    int fd_;
  };
  std::atomic<int> scans{0};
  auto scanner = std::make_unique<Scanner>(scans);
  Scanner& devices = *scanner;
  auto events = std::make_unique<Events>();
  const int eventFd = events->Descriptor();
  WatchedPortLister ports(std::move(scanner), std::move(events));
  Program program;
  auto window =
      std::make_unique<CVantrelDlg>(program.pauser, program.clock, program.notifier, ports);
  window->show();
  RunEvents(700ms);  // ticks search with the list looked up at the start
  EXPECT_EQ(scans.load(), 1);
  EXPECT_FALSE(window->IndicatorOnline());

  sim::SimulatedInstrument instrument;
  devices.SetPaths({instrument.SlavePath()});
  const uint64_t one = 1;
  ASSERT_EQ(::write(eventFd, &one, sizeof one), static_cast<ssize_t>(sizeof one));
  EXPECT_TRUE(WaitUntil([&] { return scans.load() == 2; }));
  EXPECT_TRUE(WaitUntil([&] { return window->IndicatorOnline(); }));
  EXPECT_EQ(window->instrument().PortPath(), instrument.SlavePath());
  window.reset();
}

TEST(MainWindow, EnterKeepsItOpenEscapeClosesIt) {
  Program program;
  CVantrelDlg& window = program.Start();
  QTest::keyClick(&window, Qt::Key_Return);
  QTest::keyClick(&window, Qt::Key_Enter);
  EXPECT_TRUE(window.isVisible());
  EXPECT_GT(window.TimerId(), 0);
  QTest::keyClick(&window, Qt::Key_Escape);
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.TimerId(), 0);
}

TEST(MainWindow, FindsTheSimulatedInstrument) {
  sim::SimulatedInstrument instrument;
  Program program({"/dev/null-no-such-port", instrument.SlavePath()});
  CVantrelDlg& window = program.Start();
  ASSERT_TRUE(WaitUntil([&] { return window.IndicatorOnline(); }));
  EXPECT_TRUE(window.instrument().connected());
  EXPECT_EQ(window.DeviceType(), kTypeInstrument);
  EXPECT_EQ(window.settingsPage()->portCaption()->text().toStdString(),
            "COM-port -> " + instrument.SlavePath());
  EXPECT_EQ(window.measurementPage()->host(), &window);
  EXPECT_TRUE(program.notifier.messages.empty());
  // Connected, the timer polls the instrument.
  instrument.ClearLog();
  EXPECT_TRUE(WaitUntil([&] {
    for (const auto& r : instrument.RequestLog())
      if (r.frame.starts_with(":0104")) return true;
    return false;
  }));
}

// A lost instrument is noticed by the poll; the port caption keeps its text until another
// instrument is found.
TEST(MainWindow, LosesInstrumentOnHangUpAndFindsANewOne) {
  sim::SimulatedInstrument first;
  Program program({first.SlavePath()});
  CVantrelDlg& window = program.Start();
  ASSERT_TRUE(WaitUntil([&] { return window.IndicatorOnline(); }));
  const QString caption = window.settingsPage()->portCaption()->text();

  // Once the window drops the lost port, the dead terminal's number is free, and another
  // test's pseudo-terminal may get it at once: a window still trying that path would talk to
  // that test's instrument. So the lost path leaves the candidates before the hang-up (no
  // discovery runs while connected), and a device that does not open stands for it. The
  // intruder below takes the freed number as another test would.
  program.ports.SetPaths({"/dev/does-not-exist-vantrel"});
  first.HangUp();
  ASSERT_TRUE(WaitUntil([&] { return !window.IndicatorOnline(); }, 30s));
  EXPECT_FALSE(window.instrument().connected());
  EXPECT_EQ(window.settingsPage()->portCaption()->text(), caption);
  RunEvents(600ms);  // a discovery round drops the lost port
  sim::SimulatedInstrument intruder;

  sim::SimulatedInstrument second;
  program.ports.SetPaths({"/dev/does-not-exist-vantrel", second.SlavePath()});
  ASSERT_TRUE(WaitUntil([&] { return window.IndicatorOnline(); }, 30s));
  EXPECT_EQ(window.settingsPage()->portCaption()->text().toStdString(),
            "COM-port -> " + second.SlavePath());
  EXPECT_EQ(window.instrument().PortPath(), second.SlavePath());
  EXPECT_TRUE(intruder.RequestLog().empty());
  EXPECT_TRUE(program.notifier.messages.empty());
}

// The measurement page's correction suspends polling: online, no poll, no discovery, even
// with the instrument gone; resumed, the loss shows.
TEST(MainWindow, SuspensionKeepsIndicatorOnline) {
  sim::SimulatedInstrument instrument;
  Program program({instrument.SlavePath()});
  CVantrelDlg& window = program.Start();
  ASSERT_TRUE(WaitUntil([&] { return window.IndicatorOnline(); }));
  window.SuspendPolling();
  EXPECT_TRUE(window.IsPollingSuspended());
  // What the connection or a poll had begun before the suspension ends first.
  ASSERT_TRUE(Settle(window));
  instrument.ClearLog();
  RunEvents(600ms);
  EXPECT_TRUE(instrument.RequestLog().empty());

  instrument.HangUp();
  RunEvents(800ms);
  EXPECT_TRUE(window.IndicatorOnline());
  EXPECT_EQ(window.instrument().PortPath(), instrument.SlavePath());  // no discovery dropped it

  window.ResumePolling();
  EXPECT_TRUE(WaitUntil([&] { return !window.IndicatorOnline(); }));
}

// While an operator's job waits for an answer, an instrument that turns up on another port is
// not taken over (the job goes on with the instrument it began with); it is once the job has
// ended. Here the window knows the instrument is lost and searches, and the job's question
// holds no device lock: only the running job keeps the port as it is.
TEST(MainWindow, AnInstrumentOnANewPortWaitsForTheQuestionOfARunningJob) {
  sim::SimulatedInstrument first(QuietInstrument());
  PollingProgram program(first);
  CVantrelDlg& window = *program.window;
  ASSERT_TRUE(WaitUntil([&] { return window.IndicatorOnline(); }));
  // The lost path leaves the candidates first (its number may go to another test's terminal).
  program.ports.SetPaths({"/dev/does-not-exist-vantrel"});
  first.HangUp();
  ASSERT_TRUE(WaitUntil([&] { return !window.IndicatorOnline(); }, 30s));

  sim::SimulatedInstrument moved(QuietInstrument());
  bool asked = false;
  bool ended = false;
  program.notifier.whileAsking = [&] {
    asked = true;
    EXPECT_TRUE(window.session().runner().Busy()) << "the question is the running job's";
    program.ports.SetPaths({"/dev/does-not-exist-vantrel", moved.SlavePath()});
    RunEvents(1500ms);  // several of the window's search rounds
    EXPECT_TRUE(moved.RequestLog().empty());
    EXPECT_NE(window.instrument().PortPath(), moved.SlavePath());
  };
  DeviceJob job;
  job.title = QStringLiteral("Asking the operator...");
  job.work = [&](const std::atomic<bool>&) {
    // As a job asks: the window shows the question, this thread waits for the answer.
    QMetaObject::invokeMethod(
        &window, [&] { program.notifier.Confirm("Question", "Go on?"); },
        Qt::BlockingQueuedConnection);
  };
  job.done = [&] { ended = true; };
  window.RunDeviceOperation(std::move(job));
  ASSERT_TRUE(WaitUntil([&] { return ended; }));
  program.notifier.whileAsking = nullptr;
  EXPECT_TRUE(asked);
  EXPECT_TRUE(WaitUntil([&] { return window.instrument().PortPath() == moved.SlavePath(); }));
  EXPECT_TRUE(WaitUntil([&] { return window.IndicatorOnline(); }));
  EXPECT_FALSE(moved.RequestLog().empty());
}

// The timer stops before the port goes: no tick reaches the instrument afterwards, and none
// finds the port gone (which would clear the connected flag).
TEST(MainWindow, ClosingStopsTimerBeforePortGoes) {
  sim::SimulatedInstrument instrument;
  Program program({instrument.SlavePath()});
  CVantrelDlg& window = program.Start();
  ASSERT_TRUE(WaitUntil([&] { return window.instrument().connected(); }));
  window.close();
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.TimerId(), 0);
  EXPECT_FALSE(window.instrument().HasOpenPort());
  instrument.ClearLog();
  RunEvents(700ms);
  EXPECT_TRUE(instrument.RequestLog().empty());
  EXPECT_TRUE(window.instrument().connected());
}

}  // namespace
}  // namespace vantrel::test
