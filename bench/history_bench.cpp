// The results history: one durable insert, a product + 30-day query in a history of a million
// results (SQLite and PostgreSQL), and the import of a year of daily workbooks.
//
// VANTREL_BENCH_ROWS sets the size of the large history (default 1000000; the SQLite one is
// kept in $TMPDIR/vantrel-bench-history between runs) and VANTREL_BENCH_DAYS the days of
// workbooks (default 365, 50 rows each).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "history/history_import.h"
#include "history/history_store.h"
#include "history/recording.h"
#include "pg_server.h"
#include "sheet/c_spread_sheet.h"

namespace {

using namespace vantrel::history;

// An unset or empty variable gives the fallback. Text that does not begin with a number gives 0,
// as strtoull does, not the fallback.
size_t EnvSize(const char* name, size_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? static_cast<size_t>(std::strtoull(v, nullptr, 10)) : fallback;
}

// The static is filled on the first call, so every caller in the process shares one folder, which
// main removes at the end. mkdtemp writes the final name over the X's in place.
std::string ScratchFolder() {
  static const std::string folder = [] {
    std::string p = (std::filesystem::temp_directory_path() / "vantrel-bench-XXXXXX").string();
    if (!::mkdtemp(p.data())) std::abort();
    return p;
  }();
  return folder;
}

// Constructed on the first call, which Target makes only for a PostgreSQL case; a run filtered to
// SQLite constructs no server.
vantrel::test::PgServer& Server() {
  static vantrel::test::PgServer server;
  return server;
}

// Result n of a history spread over two years: 20 products, 10 places, 3 instruments.
HistoryEntry Result(size_t n) {
  Cells cells;
  cells[0] = "Place " + std::to_string(n % 10);
  // The product changes every 10 results, so place and product pairs repeat after 200: n = 70 to
  // 79 and 270 to 279 are "Product 7".
  cells[1] = "Product " + std::to_string(n / 10 % 20);
  const size_t minute = n * 1;  // one a minute
  // 1440 results fill a day, so a million reach into day 694; the dates start over after 730 days,
  // at n = 1,051,200.
  const int day = static_cast<int>(minute / 1440 % 730);
  std::tm t{};
  t.tm_year = 123;
  // The day may run past the end of January: day 31 gives 32, which mktime turns into 1 February
  // and carries into tm_mon and tm_year before they are printed.
  t.tm_mday = 1 + day;
  t.tm_hour = static_cast<int>(minute / 60 % 24);
  t.tm_min = static_cast<int>(minute % 60);
  std::mktime(&t);
  char time[40];
  std::snprintf(time, sizeof time, "%02d.%02d.%04d %02d:%02d", t.tm_mday, t.tm_mon + 1,
                t.tm_year + 1900, t.tm_hour, t.tm_min);
  cells[2] = time;
  cells[3] = "Octane";
  char v[32];
  std::snprintf(v, sizeof v, "%.1f ", 80.0 + static_cast<double>(n % 200) / 10.0);
  cells[4] = v;
  // 97 and 200 share no factor, so the two values pair up differently until n reaches 19,400.
  std::snprintf(v, sizeof v, "%.1f ", 75.0 + static_cast<double>(n % 97) / 10.0);
  cells[6] = v;
  cells[8] = "20.0 ";
  HistoryEntry e = EntryFromCells(cells, Origin::kLive);
  e.serial = "0417" + std::to_string(n % 3);
  e.pcTime = e.instrumentTime;
  return e;
}

// Takes the store's count as the next n, so a partly filled history goes on where it stopped and a
// full one is left alone. A history already larger than rows is not cut down.
void Fill(HistoryStore& store, size_t rows) {
  const size_t have = store.Count({});
  constexpr size_t kBatch = 20000;
  for (size_t from = have; from < rows; from += kBatch) {
    std::vector<HistoryEntry> batch;
    for (size_t n = from; n < std::min(rows, from + kBatch); ++n) batch.push_back(Result(n));
    store.RecordMany(batch);
  }
}

// The large SQLite history is kept between runs (it takes minutes to build); the rest is
// made afresh.
std::string CacheFolder() {
  const std::string folder = std::filesystem::temp_directory_path() / "vantrel-bench-history";
  std::filesystem::create_directories(folder);
  return folder;
}

// Only the SQLite "large" history goes to the folder kept between runs; other SQLite files go to
// the scratch folder.
DatabaseTarget Target(bool pg, const std::string& name) {
  if (pg) return ParseTarget("postgresql:" + Server().Connection(name));
  if (name == "large") return ParseTarget(CacheFolder() + "/large.sqlite");
  return ParseTarget(ScratchFolder() + "/" + name + ".sqlite");
}

void BM_InsertOne(benchmark::State& state) {
  HistoryStore store(Target(state.range(0) != 0, "insert"));
  // The library may call this function several times on the same database; adding the count moves
  // n past the results of earlier calls.
  size_t n = 10'000'000 + store.Count({});
  for (auto _ : state) {
    HistoryEntry e = Result(n++);
    benchmark::DoNotOptimize(store.Record(e));
  }
}
BENCHMARK(BM_InsertOne)
    ->ArgName("postgresql")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_QueryProduct30Days(benchmark::State& state) {
  const size_t rows = EnvSize("VANTREL_BENCH_ROWS", 1'000'000);
  HistoryStore store(Target(state.range(0) != 0, "large"));
  // Filled before the timed loop, so building the history does not count in the query time.
  Fill(store, rows);
  HistoryFilter f;
  // June's 30 days hold 43,200 results, one in 20 of them this product, so about 2,160 should be
  // found once the history reaches past June.
  f.product = "Product 7";
  f.from = "2023-06-01";
  f.to = "2023-06-30";
  size_t found = 0;
  for (auto _ : state) {
    found = store.Query(f).size();
    benchmark::DoNotOptimize(found);
  }
  state.counters["rows"] = static_cast<double>(store.Count({}));
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_QueryProduct30Days)
    ->ArgName("postgresql")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

void BM_ImportYear(benchmark::State& state) {
  const size_t days = EnvSize("VANTREL_BENCH_DAYS", 365);
  const std::string folder = ScratchFolder() + "/year";
  std::filesystem::create_directories(folder);
  std::vector<std::string> header(kCellNames.begin(), kCellNames.end());
  for (size_t d = 0; d < days; ++d) {
    vantrel::CSpreadSheet sheet(folder + "/day" + std::to_string(d) + ".xls", "Octane_sheet",
                                false);
    sheet.BeginBatch();
    sheet.StoreHeaders(header, false);
    for (size_t r = 0; r < 50; ++r) {
      // Each workbook covers its own day, with rows ten minutes apart from 00:00 to 08:10, so no n
      // occurs twice.
      const HistoryEntry e = Result(d * 1440 + r * 10);
      std::vector<std::string> row(kCellCount);
      row[0] = e.place;
      row[1] = e.product;
      const std::string& t = e.instrumentTime;  // as "Add and Save" shows it
      // Turns "2023-06-01 14:05" back into "01.06.2023 14:05".
      row[2] = t.substr(8, 2) + "." + t.substr(5, 2) + "." + t.substr(0, 4) + " " + t.substr(11, 5);
      row[3] = "Octane";
      row[4] = CellText(e.Value(4)) + " ";
      row[6] = CellText(e.Value(6)) + " ";
      row[8] = "20.0 ";
      sheet.StoreRow(row, 0, false);
    }
    sheet.WriteSheet();
  }
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    files.push_back(e.path().string());
  int round = 0;
  for (auto _ : state) {
    // A new database each round, outside the folder of workbooks, so every row counts as added.
    HistoryStore store(
        ParseTarget(ScratchFolder() + "/import" + std::to_string(round++) + ".sqlite"));
    const ImportReport r = ImportFiles(store, files);
    if (r.added != days * 50) state.SkipWithError("not every row was imported");
  }
  state.counters["files"] = static_cast<double>(files.size());
}
BENCHMARK(BM_ImportYear)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing. The large SQLite history lies
  // outside this folder and stays.
  std::filesystem::remove_all(ScratchFolder(), ec);
  return 0;
}
