// The longest stall of the window's thread (the lateness of a 10 ms timer) while device
// operations run against the simulated instrument, and the window's CPU use while it is
// connected and idle. Each figure is one run (Iterations(1)); the counters are the figures.
//   BM_PacedUploadStall              a full "Upload" at 38400 baud (max_lateness_ms, upload_s)
//   BM_ItemsFromSilentInstrument     "Items from dev." while the instrument answers nothing
//   BM_InstrumentGoesSilentPolling   the instrument falls silent while the timer polls it
//   BM_FirstLoadStall                the window opens on a day of 60,000 results (the window's
//                                    construction and then the loading of the results list)
//   BM_DeleteItemStall               "Delete Item" on a day of 60,000 results
//   BM_ItemsFromDevRewriteStall      "Items from dev." on a day of 60,000 results (the rows
//                                    read, then the workbook rewritten)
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
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <ctime>
#include <functional>
#include <optional>

#include "device/time_source.h"
#include "journal/result_rows.h"
#include "link/port_list.h"
#include "sheet/c_spread_sheet.h"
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

// Today's workbook in the working folder with rows results, as the window finds it at start.
void WriteTodaysWorkbook(size_t rows) {
  const std::time_t t = std::time(nullptr);
  std::tm today{};
  localtime_r(&t, &today);
  vantrel::CSpreadSheet sheet(vantrel::DailyWorkbookName(today), vantrel::kResultsSheet, false);
  sheet.BeginBatch();
  sheet.StoreHeaders({vantrel::kResultColumns.begin(), vantrel::kResultColumns.end()}, false);
  for (size_t n = 0; n < rows; ++n) {
    vantrel::ResultRow row;
    row[0] = n % 2 ? "Lab 2" : "Склад №3";
    row[1] = "АИ-95";
    row[2] = "03.02.2024 14:" + std::to_string(n % 60);
    row[3] = "Oct A91/Regular";
    for (size_t c = 4; c < row.size(); ++c) row[c] = std::to_string((n * 7 + c * 131) % 1200) + " ";
    sheet.StoreRow({row.begin(), row.end()});
  }
  sheet.WriteSheet();
  vantrel::CSpreadSheet::ForgetWorkbooks();
}

constexpr size_t kDayOfResults = 60000;

// A window connected to a simulated instrument, in a scratch folder (with today's workbook of
// rows results when rows > 0).
struct Connected {
  QTemporaryDir folder;
  QString previous = QDir::currentPath();
  vantrel::sim::SimulatedInstrument instrument;
  vantrel::FixedPortLister ports{{instrument.SlavePath()}};
  vantrel::SleepPauser pauser;
  vantrel::SystemClock localClock;
  QuietNotifier notifier;
  std::optional<vantrel::CVantrelDlg> window;
  double constructionMs = 0;

  explicit Connected(vantrel::sim::SimOptions options = {}, size_t rows = 0) : instrument(options) {
    QDir::setCurrent(folder.path());
    if (rows > 0) WriteTodaysWorkbook(rows);
    QElapsedTimer took;
    took.start();
    window.emplace(pauser, localClock, notifier, ports);
    constructionMs = static_cast<double>(took.nsecsElapsed()) / 1e6;
    window->show();
    Wait([&] { return window->IndicatorOnline() && !window->DeviceOperationRunning(); }, 60000);
  }
  size_t ListRows() const { return window->measurementPage()->journal().list.size(); }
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

void BM_FirstLoadStall(benchmark::State& state) {
  for (auto _ : state) {
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    WriteTodaysWorkbook(kDayOfResults);
    vantrel::FixedPortLister ports{{}};
    vantrel::SleepPauser pauser;
    vantrel::SystemClock localClock;
    QuietNotifier notifier;
    QElapsedTimer took;
    took.start();
    std::optional<vantrel::CVantrelDlg> window;
    window.emplace(pauser, localClock, notifier, ports);
    const double construction = static_cast<double>(took.nsecsElapsed()) / 1e6;
    window->show();
    const double after = LongestLateness(
        [&] { return window->measurementPage()->journal().list.size() == kDayOfResults; }, 60000);
    // The first window of the process: its construction includes the toolkit's own start.
    state.counters["construction_ms"] = construction;
    state.counters["load_lateness_ms"] = after;
    state.counters["max_lateness_ms"] = std::max(construction, after);
    state.counters["loaded_s"] = static_cast<double>(took.elapsed()) / 1000.0;
    state.counters["rows"] = static_cast<double>(window->measurementPage()->journal().list.size());
    window.reset();
    QDir::setCurrent(previous);
  }
}
BENCHMARK(BM_FirstLoadStall)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DeleteItemStall(benchmark::State& state) {
  for (auto _ : state) {
    Connected c({}, kDayOfResults);
    c.window->SuspendPolling();
    Wait([&] { return c.ListRows() == kDayOfResults && !c.window->DeviceOperationRunning(); },
         60000);
    c.window->measurementPage()->resultsView()->selectRow(static_cast<int>(kDayOfResults / 2));
    QElapsedTimer took;
    took.start();
    // Clicked from inside the measured loop: a click that works on the window's thread stalls
    // the loop.
    QTimer::singleShot(20, c.window->measurementPage(),
                       [&] { c.window->measurementPage()->deleteButton()->click(); });
    state.counters["max_lateness_ms"] = LongestLateness(
        [&] { return c.ListRows() == kDayOfResults - 1 && !c.window->DeviceOperationRunning(); },
        60000);
    state.counters["operation_s"] = static_cast<double>(took.elapsed()) / 1000.0;
    state.counters["rows"] = static_cast<double>(c.ListRows());
    state.counters["construction_ms"] = c.constructionMs;
  }
}
BENCHMARK(BM_DeleteItemStall)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ItemsFromDevRewriteStall(benchmark::State& state) {
  for (auto _ : state) {
    vantrel::sim::SimOptions options;
    options.storedResults = 3;
    Connected c(options, kDayOfResults);
    c.window->SuspendPolling();
    Wait([&] { return c.ListRows() == kDayOfResults && !c.window->DeviceOperationRunning(); },
         60000);
    QElapsedTimer took;
    took.start();
    QTimer::singleShot(20, c.window->measurementPage(),
                       [&] { c.window->measurementPage()->fromDeviceButton()->click(); });
    state.counters["max_lateness_ms"] = LongestLateness(
        [&] { return c.ListRows() == kDayOfResults + 3 && !c.window->DeviceOperationRunning(); },
        60000);
    state.counters["operation_s"] = static_cast<double>(took.elapsed()) / 1000.0;
    state.counters["rows"] = static_cast<double>(c.ListRows());
  }
}
BENCHMARK(BM_ItemsFromDevRewriteStall)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
