// How long the window's thread stays unable to react while no instrument is connected and
// a port that opens but never answers is among the candidates: the longest lateness of a
// 10 ms timer over 10 s, reported as max_lateness_ms.
//   BM_WindowWithSilentPort        the main window as the program runs it (discovery rounds
//                                  on their worker thread)
//   BM_DiscoveryOnWindowThread     the same candidates with discovery run by the window's
//                                  timer on its own thread, for comparison
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <optional>

#include "device/discovery.h"
#include "device/time_source.h"
#include "link/port_list.h"
#include "pty_peer.h"
#include "ui/notifier.h"
#include "ui/vantrel_dlg.h"

namespace {

constexpr int kProbeMs = 10;
constexpr int kRunMs = 10000;

class QuietNotifier : public vantrel::Notifier {
 public:
  void ShowMessage(const std::string&, const std::string&) override {}
  bool Confirm(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> ChooseOpenFile(const std::string&, const std::string&) override {
    return {};
  }
};

class NoListener : public vantrel::DiscoveryListener {
 public:
  void DeviceConnected() override {}
  void ShowPortCaption(const std::string&) override {}
  void AfterConnect() override {}
};

// Runs the event loop for kRunMs with a kProbeMs timer; the longest lateness in ms.
double LongestLateness() {
  QElapsedTimer clock;
  clock.start();
  qint64 last = 0;
  qint64 worst = 0;
  QTimer probe;
  probe.setTimerType(Qt::PreciseTimer);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (last > 0) worst = std::max(worst, now - last - qint64(kProbeMs) * 1000000);
    last = now;
  });
  QEventLoop loop;
  QTimer::singleShot(kRunMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  probe.start(kProbeMs);
  last = clock.nsecsElapsed();
  loop.exec();
  return static_cast<double>(worst) / 1e6;
}

void BM_WindowWithSilentPort(benchmark::State& state) {
  for (auto _ : state) {
    vantrel::test::PtyPeer silent;  // never answers
    vantrel::FixedPortLister ports({silent.SlavePath()});
    vantrel::SleepPauser pauser;
    vantrel::SystemClock localClock;
    QuietNotifier notifier;
    vantrel::CVantrelDlg window(pauser, localClock, notifier, ports);
    window.show();
    state.counters["max_lateness_ms"] = LongestLateness();
    state.counters["requests_to_silent_port"] = static_cast<double>(silent.RequestCount());
  }
}
BENCHMARK(BM_WindowWithSilentPort)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DiscoveryOnWindowThread(benchmark::State& state) {
  for (auto _ : state) {
    vantrel::test::PtyPeer silent;
    vantrel::FixedPortLister ports({silent.SlavePath()});
    vantrel::SleepPauser pauser;
    vantrel::SystemClock localClock;
    QuietNotifier notifier;
    vantrel::Instrument instrument(pauser, localClock, notifier);
    NoListener listener;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { vantrel::DiscoverDevice(instrument, ports, listener); });
    tick.start(vantrel::CVantrelDlg::kTimerPeriodMs);
    state.counters["max_lateness_ms"] = LongestLateness();
    state.counters["requests_to_silent_port"] = static_cast<double>(silent.RequestCount());
  }
}
BENCHMARK(BM_DiscoveryOnWindowThread)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
