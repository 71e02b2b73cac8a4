// A full table backup of the simulated instrument's factory tables.
//
// BM_BackupPaced: at 38400 baud (3840 characters a second both ways), against the line-time
// bound: every character of every request and reply of the backup ÷ 3840 per second.
// "ratio" is the measured time over that bound.
// BM_BackupUnpaced / BM_RestoreUnpaced: the instrument answers at once; the time per row is
// the host's own overhead (port, reader thread, file). BM_DownloadWithSafetyBackupUnpaced:
// the same for "Download" with its safety backup; BM_CompareTables: the preview's comparison.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/messages.h"
#include "device/instrument.h"
#include "device/time_source.h"
#include "sim/simulated_instrument.h"
#include "transfer/table_transfer.h"

namespace {

using namespace vantrel;

class NullView : public TransferView {
 public:
  void ShowTableProgress(int, int) override {}
  void SetStateText(const std::string&) override {}
  void SetWaitCursor(bool) override {}
  bool Confirm(const std::string&, const std::string&) override { return true; }
};

class QuietSink : public MessageSink {
 public:
  void ShowMessage(const std::string&, const std::string&) override {}
};

struct Bench {
  Bench() : instrument(pauser, clock, sink) {
    sim.SetResultPeriod(std::chrono::milliseconds(0));
    char name[] = "/tmp/vantrel-bench-XXXXXX";
    if (mkdtemp(name)) dir = name;
    file = dir + "/backup_tbl.hex";
    instrument.OpenPort(sim.SlavePath());
  }
  ~Bench() {
    instrument.DropPort();
    std::filesystem::remove_all(dir);
  }

  // Characters on the line for one backup: 11 per row read request (":0303" TT RR and the
  // checksum), 11 + the row text per reply (":" LL "03" TT RR, the row, the checksum).
  double LineSeconds() {
    BackupPlan plan;
    if (LoadBackupPlan(file, plan).failed()) return 0;
    double chars = 0;
    for (const auto* part : {&plan.directory, &plan.rows})
      for (const BackupRow& row : *part) chars += 11 + 11 + static_cast<double>(row.text.size());
    return chars / 3840.0;
  }

  sim::SimulatedInstrument sim;
  SleepPauser pauser;
  SystemClock clock;
  QuietSink sink;
  Instrument instrument;
  NullView view;
  std::string dir;
  std::string file;
};

int RowsOf(const std::string& file) {
  BackupPlan plan;
  return !LoadBackupPlan(file, plan).failed()
             ? static_cast<int>(plan.directory.size() + plan.rows.size())
             : 0;
}

void BM_BackupPaced(benchmark::State& state) {
  Bench b;
  if (BackupTables(b.instrument, b.file, b.view).failed())
    return state.SkipWithError("backup failed");
  const double bound = b.LineSeconds();
  b.sim.SetPacing(true);
  double measured = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (BackupTables(b.instrument, b.file, b.view).failed())
      return state.SkipWithError("backup failed");
    measured += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  measured /= static_cast<double>(state.iterations());
  state.counters["bound_s"] = bound;
  state.counters["measured_s"] = measured;
  state.counters["ratio"] = measured / bound;
  state.counters["rows"] = RowsOf(b.file);
}
BENCHMARK(BM_BackupPaced)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(3);

void BM_BackupUnpaced(benchmark::State& state) {
  Bench b;
  for (auto _ : state)
    if (BackupTables(b.instrument, b.file, b.view).failed())
      return state.SkipWithError("backup failed");
  const int rows = RowsOf(b.file);
  state.counters["rows"] = rows;
  state.counters["per_row"] =
      benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_BackupUnpaced)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

void BM_RestoreUnpaced(benchmark::State& state) {
  Bench b;
  if (BackupTables(b.instrument, b.file, b.view).failed())
    return state.SkipWithError("backup failed");
  for (auto _ : state)
    if (RestoreTables(b.instrument, b.file, b.view).failed())
      return state.SkipWithError("restore failed");
  const int rows = RowsOf(b.file);
  state.counters["rows"] = rows;
  state.counters["per_row"] =
      benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RestoreUnpaced)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

// "Download" as the page runs it: the safety backup (every row read and saved), then every
// row written. About a backup plus a restore.
void BM_DownloadWithSafetyBackupUnpaced(benchmark::State& state) {
  Bench b;
  if (BackupTables(b.instrument, b.file, b.view).failed())
    return state.SkipWithError("backup failed");
  RestoreOptions options;
  options.ask = RestoreOptions::Ask::kNever;
  options.safetyFolder = b.dir + "/backups";
  for (auto _ : state)
    if (DownloadTables(b.instrument, b.view, b.file, options).failed())
      return state.SkipWithError("download failed");
  state.counters["rows"] = RowsOf(b.file);
}
BENCHMARK(BM_DownloadWithSafetyBackupUnpaced)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(3);

// The comparison behind the preview: two full backups, every row of one table changed.
void BM_CompareTables(benchmark::State& state) {
  Bench b;
  if (BackupTables(b.instrument, b.file, b.view).failed())
    return state.SkipWithError("backup failed");
  BackupPlan before, after;
  if (LoadBackupPlan(b.file, before).failed()) return state.SkipWithError("load failed");
  after = before;
  for (BackupRow& row : after.rows)
    if (row.table == 6) row.text[0] = row.text[0] == '0' ? '1' : '0';
  size_t changed = 0;
  for (auto _ : state) {
    const TableDifferences d = CompareTables(before, after);
    changed = d.rows.size();
    benchmark::DoNotOptimize(changed);
  }
  state.counters["changed_rows"] = static_cast<double>(changed);
}
BENCHMARK(BM_CompareTables)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
