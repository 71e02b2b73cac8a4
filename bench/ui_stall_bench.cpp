// The longest stall of the window's thread (the lateness of a 10 ms timer) while device
// operations run against the simulated instrument, and the window's CPU use while it is
// connected and idle. Each figure is one run (Iterations(1)); the counters are the figures.
//   BM_PacedUploadStall              a full "Upload" at 38400 baud (max_lateness_ms, upload_s)
//   BM_ItemsFromSilentInstrument     "Items from dev." while the instrument answers nothing
//   BM_InstrumentGoesSilentPolling   the instrument falls silent while the timer polls it
//   BM_IdleConnectedCpu              10 s connected, polling, no new results: cpu_percent of
//                                    the window's thread and of the whole process (the
//                                    simulated instrument included, as in demo mode)
#include <benchmark/benchmark.h>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <optional>

#include "device/time_source.h"
#include "link/port_list.h"
#include "sim/simulated_instrument.h"
#include "ui/c_dlg1.h"
#include "ui/c_dlg2.h"
#include "ui/notifier.h"
#include "ui/vantrel_dlg.h"

namespace {

using namespace std::chrono_literals;
constexpr int kProbeMs = 10;

class QuietNotifier : public vantrel::Notifier {
 public:
  void ShowMessage(const std::string&, const std::string&) override {}
  bool Confirm(const std::string&, const std::string&) override { return true; }
  std::optional<std::string> ChooseOpenFile(const std::string&, const std::string&) override {
    return {};
  }
};

// Runs the event loop with a 10 ms timer until done() holds (checked every probe) or limitMs
// has passed; the longest lateness in ms.
double LongestLateness(const std::function<bool()>& done, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  qint64 worst = 0;
  QEventLoop loop;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (last > 0) worst = std::max(worst, now - last - qint64(kProbeMs) * 1000000);
    last = now;
    if (done && done()) loop.quit();
  });
  QTimer::singleShot(limitMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  probe.start(kProbeMs);
  last = clock.nsecsElapsed();
  loop.exec();
  return static_cast<double>(worst) / 1e6;
}

void Wait(const std::function<bool()>& cond, int limitMs) { LongestLateness(cond, limitMs); }

// The event loop alone for ms, with no timer of the benchmark's own.
void RunIdle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// A window connected to a simulated instrument, in a scratch folder.
struct Connected {
  QTemporaryDir folder;
  QString previous = QDir::currentPath();
  vantrel::sim::SimulatedInstrument instrument;
  vantrel::FixedPortLister ports{{instrument.SlavePath()}};
  vantrel::SleepPauser pauser;
  vantrel::SystemClock localClock;
  QuietNotifier notifier;
  std::optional<vantrel::CVantrelDlg> window;

  explicit Connected(vantrel::sim::SimOptions options = {}) : instrument(options) {
    QDir::setCurrent(folder.path());
    window.emplace(pauser, localClock, notifier, ports);
    window->show();
    Wait([&] { return window->IndicatorOnline() && !window->DeviceOperationRunning(); }, 20000);
  }
  ~Connected() {
    window.reset();
    QDir::setCurrent(previous);
  }
};

void BM_PacedUploadStall(benchmark::State& state) {
  for (auto _ : state) {
    Connected c;
    c.instrument.SetPacing(true);
    QElapsedTimer took;
    took.start();
    c.window->settingsPage()->uploadButton()->click();
    state.counters["max_lateness_ms"] =
        LongestLateness([&] { return !c.window->DeviceOperationRunning(); }, 120000);
    state.counters["upload_s"] = static_cast<double>(took.elapsed()) / 1000.0;
    state.counters["ok"] = c.window->settingsPage()->tablesState()->text() == "OK";
  }
}
BENCHMARK(BM_PacedUploadStall)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ItemsFromSilentInstrument(benchmark::State& state) {
  for (auto _ : state) {
    Connected c;
    c.window->SuspendPolling();
    Wait([&] { return !c.window->DeviceOperationRunning(); }, 5000);
    c.instrument.SetSilent(true);
    QElapsedTimer took;
    took.start();
    c.window->measurementPage()->fromDeviceButton()->click();
    state.counters["max_lateness_ms"] =
        LongestLateness([&] { return !c.window->DeviceOperationRunning(); }, 120000);
    state.counters["operation_s"] = static_cast<double>(took.elapsed()) / 1000.0;
  }
}
BENCHMARK(BM_ItemsFromSilentInstrument)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_InstrumentGoesSilentPolling(benchmark::State& state) {
  for (auto _ : state) {
    Connected c;
    c.instrument.SetSilent(true);
    state.counters["max_lateness_ms"] = LongestLateness({}, 3000);
    state.counters["lost"] = !c.window->instrument().connected();
  }
}
BENCHMARK(BM_InstrumentGoesSilentPolling)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

double ProcessCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void BM_IdleConnectedCpu(benchmark::State& state) {
  for (auto _ : state) {
    vantrel::sim::SimOptions options;
    options.resultPeriod = 0ms;  // connected, no new results
    Connected c(options);
    constexpr int kRunMs = 10000;
    c.instrument.ClearLog();
    const double thread0 = ThreadCpuSeconds();
    const double process0 = ProcessCpuSeconds();
    RunIdle(kRunMs);
    state.counters["window_thread_cpu_percent"] =
        (ThreadCpuSeconds() - thread0) * 100.0 / (kRunMs / 1000.0);
    state.counters["process_cpu_percent"] =
        (ProcessCpuSeconds() - process0) * 100.0 / (kRunMs / 1000.0);
    state.counters["polls"] = static_cast<double>(c.instrument.RequestLog().size());
  }
}
BENCHMARK(BM_IdleConnectedCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
