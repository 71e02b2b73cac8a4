// "Delete Item" on a day of N results: the list as loaded from the workbook, one row deleted,
// the text journal and the workbook rewritten under the folder's lock (the workbook read again
// to check that the list holds every row of it). Every round starts from the same files. The
// phases of the rewrite are counters (ms a round).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/messages.h"
#include "journal/results_journal.h"
#include "sheet/c_spread_sheet.h"

namespace {

class QuietSink : public vantrel::MessageSink {
 public:
  void ShowMessage(const std::string&, const std::string&) override { ++shown; }
  int shown = 0;
};

vantrel::ResultRow Result(size_t n) {
  vantrel::ResultRow row;
  row[0] = n % 2 ? "Lab 2" : "Склад №3";
  row[1] = "АИ-95";
  row[2] = "03.02.2024 14:" + std::to_string(n % 60);
  row[3] = "Oct A91/Regular";
  for (size_t c = 4; c < row.size(); ++c) row[c] = std::to_string((n * 7 + c * 131) % 1200) + " ";
  return row;
}

// afterLoad: as on the page, the workbook was last read by this program (loading the list),
// so the rewrite's store takes up those rows instead of reading the file again. afterSave: it
// was last written by this program (a save), so the rewrite also keeps what was composed for
// the rows it stores again.
void DeleteResult(benchmark::State& state, bool afterLoad, bool afterSave = false) {
  std::string folder =
      (std::filesystem::temp_directory_path() / "vantrel-journal-bench-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return state.SkipWithError("mkdtemp failed");
  vantrel::ResultsJournal journal;
  journal.folder = folder;
  journal.workbookName = "Octane 03-02-24.xls";
  journal.textFileName = "Octane 03-02-24.txt";
  const std::string path = journal.PathOf(journal.workbookName);
  {
    vantrel::CSpreadSheet sheet(path, vantrel::kResultsSheet, false);
    sheet.BeginBatch();
    sheet.StoreHeaders({vantrel::kResultColumns.begin(), vantrel::kResultColumns.end()}, false);
    for (size_t i = 0; i < static_cast<size_t>(state.range(0)); ++i) {
      const vantrel::ResultRow row = Result(i);
      sheet.StoreRow({row.begin(), row.end()});
    }
    sheet.WriteSheet();
  }
  std::ostringstream bytes;
  bytes << std::ifstream(path, std::ios::binary).rdbuf();
  QuietSink sink;
  static_cast<void>(vantrel::LoadResultsList(journal, sink));
  const vantrel::ResultsList loaded = journal.list;
  vantrel::RewriteTimes times;
  journal.times = &times;
  for (auto _ : state) {
    state.PauseTiming();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes.str();
    journal.list = loaded;
    journal.list.Select(loaded.size() / 2);
    vantrel::CSpreadSheet::ForgetWorkbooks();
    if (afterLoad) vantrel::CSpreadSheet(path, vantrel::kResultsSheet, false);
    if (afterSave) {
      vantrel::CSpreadSheet sheet(path, vantrel::kResultsSheet, false);
      sheet.BeginBatch();
      if (!sheet.WriteSheet()) state.SkipWithError("the save failed");
    }
    state.ResumeTiming();
    vantrel::DeleteResult(journal, sink);
  }
  if (sink.shown != 0) state.SkipWithError("a rewrite was refused");
  // The phases, in ms a round.
  for (size_t p = 0; p < vantrel::RewriteTimes::kPhases; ++p)
    state.counters[std::string(vantrel::RewriteTimes::kNames[p]) + "_ms"] =
        std::chrono::duration<double, std::milli>(times.spent[p]).count() /
        static_cast<double>(state.iterations());
  std::filesystem::remove_all(folder);
  state.SetComplexityN(state.range(0));
}

void BM_DeleteResult(benchmark::State& state) { DeleteResult(state, false); }
void BM_DeleteResultAfterLoad(benchmark::State& state) { DeleteResult(state, true); }
void BM_DeleteResultAfterSave(benchmark::State& state) { DeleteResult(state, false, true); }

BENCHMARK(BM_DeleteResult)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);
BENCHMARK(BM_DeleteResultAfterLoad)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

BENCHMARK(BM_DeleteResultAfterSave)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace

BENCHMARK_MAIN();
