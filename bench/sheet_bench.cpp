// The daily workbook on "Add and Save": open a workbook of N result rows (23 cells each, every
// cell filled, plus the small backup sheet of an ordinary day), add the header (refused as a
// duplicate) and one row, write the workbook back, close. Also the two halves on their own.
// The file lives in the system's temporary folder; every write includes the fsync.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "sheet/c_spread_sheet.h"

namespace {

using Row = std::vector<std::string>;

const Row& Columns() {
  static const Row kColumns = {"Where", "Product", "Time",    "Mode", "RON1",    "RON2",
                               "MON1",  "MON2",    "Temp",    "Cet",  "T_Freez", "%/Pur",
                               "Eps",   "Sens",    "K/Kw",    "SEL",  "T",       "ON",
                               "P/Tbd", "Typ/AKI", "Alk/Pol", "Tga",  "VBr"};
  return kColumns;
}

Row Result(size_t n) {
  static const char* kPlaces[] = {"Lab 2", "Склад №3", "Tank 14", "Depot North"};
  static const char* kProducts[] = {"АИ-92", "АИ-95", "Diesel, summer", "Jet A-1"};
  Row row(23);
  char buf[64];
  row[0] = kPlaces[n % 4];
  row[1] = kProducts[(n / 4) % 4];
  std::snprintf(buf, sizeof buf, "%02zu.02.2024 %02zu:%02zu", 1 + n % 28, (n / 60) % 24, n % 60);
  row[2] = buf;
  row[3] = n % 2 ? "Oct A91/Regular" : "Oct A80/Normal";
  for (size_t c = 4; c < 23; ++c) {
    std::snprintf(buf, sizeof buf, "%.1lf ", static_cast<double>((n * 7 + c * 131) % 1200) / 10);
    row[c] = buf;
  }
  return row;
}

class Workbook {
 public:
  explicit Workbook(size_t rows) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "vantrel-sheet-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    folder_ = pattern;
    path_ = folder_ + "/Octane 03-02-24.xls";
    {
      vantrel::CSpreadSheet sheet(path_, "Octane_sheet", true);
      sheet.BeginBatch();
      sheet.StoreHeaders(Columns(), false);
      sheet.StoreRow(Result(0));
      sheet.WriteSheet();
    }
    vantrel::CSpreadSheet sheet(path_, "Octane_sheet", true);  // makes the backup sheet
    sheet.BeginBatch();
    for (size_t i = 1; i < rows; ++i) sheet.StoreRow(Result(i));
    sheet.WriteSheet();
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    bytes_ = all.str();
  }
  ~Workbook() { std::filesystem::remove_all(folder_); }
  const std::string& Path() const { return path_; }
  void Restore() const { std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes_; }
  size_t Bytes() const { return bytes_.size(); }

 private:
  std::string folder_, path_, bytes_;
};

void BM_AddAndSave(benchmark::State& state) {
  const Workbook book(static_cast<size_t>(state.range(0)));
  const Row row = Result(12345);
  for (auto _ : state) {
    state.PauseTiming();
    book.Restore();  // every round starts from N rows
    state.ResumeTiming();
    vantrel::CSpreadSheet sheet(book.Path(), "Octane_sheet", true);
    sheet.BeginBatch();
    sheet.StoreHeaders(Columns(), false);
    sheet.StoreRow(row, 0, false);
    if (!sheet.WriteSheet()) state.SkipWithError("write failed");
  }
  state.counters["MB"] = static_cast<double>(book.Bytes()) / 1e6;
  state.SetComplexityN(state.range(0));
}

// "Add and Save" after the last save of this program: the store takes up the rows the last
// store wrote (the file is unchanged), adds one and writes. Phases as counters (ms a round):
// open (take up or read), the row, composing the Workbook stream and the compound file, and
// replacing the file (write, fsync, rename). Back to N rows every 1,000 saves.
void BM_AddAndSaveAfterSave(benchmark::State& state) {
  using Clock = std::chrono::steady_clock;
  const size_t n = static_cast<size_t>(state.range(0));
  const Workbook book(n);
  const Row row = Result(12345);
  auto save = [&](double* phases) {
    const auto t0 = Clock::now();
    vantrel::CSpreadSheet sheet(book.Path(), "Octane_sheet", true);
    const auto t1 = Clock::now();
    sheet.BeginBatch();
    sheet.StoreHeaders(Columns(), false);
    sheet.StoreRow(row, 0, false);
    const auto t2 = Clock::now();
    std::string bytes;
    if (!sheet.ComposeWorkbook(bytes)) return false;
    const auto t3 = Clock::now();
    vantrel::ReplaceFileAtomically(book.Path(), bytes);
    sheet.WorkbookWritten(bytes);
    const auto t4 = Clock::now();
    if (phases) {
      const std::chrono::duration<double, std::milli> d[] = {t1 - t0, t2 - t1, t3 - t2, t4 - t3};
      for (int i = 0; i < 4; ++i) phases[i] += d[i].count();
    }
    return true;
  };
  vantrel::CSpreadSheet::ForgetWorkbooks();
  save(nullptr);  // the first save reads the file
  double phases[4] = {};
  size_t saves = 0;
  for (auto _ : state) {
    if (++saves % 1000 == 0) {
      state.PauseTiming();
      book.Restore();
      save(nullptr);
      state.ResumeTiming();
    }
    if (!save(phases)) state.SkipWithError("write failed");
  }
  const char* names[] = {"open_ms", "row_ms", "compose_ms", "replace_ms"};
  for (int i = 0; i < 4; ++i)
    state.counters[names[i]] = phases[i] / static_cast<double>(state.iterations());
  state.counters["reads"] = static_cast<double>(vantrel::CSpreadSheet::FileReads());
  state.SetComplexityN(state.range(0));
}

// The composing phases on their own: the Workbook stream of the sheets, and the compound file
// around it.
void BM_ComposeStream(benchmark::State& state) {
  const Workbook book(static_cast<size_t>(state.range(0)));
  const vantrel::WorkbookContent content = vantrel::ReadWorkbook(book.Path());
  std::vector<vantrel::SheetSource> sources;
  for (const vantrel::SheetCells& s : content.sheets) sources.push_back(vantrel::SourceOf(s));
  std::string stream;
  for (auto _ : state) {
    if (vantrel::BuildWorkbookStream(sources, stream).failed()) state.SkipWithError("compose");
    benchmark::DoNotOptimize(stream);
  }
  state.SetComplexityN(state.range(0));
}

void BM_WrapInCompoundFile(benchmark::State& state) {
  const Workbook book(static_cast<size_t>(state.range(0)));
  const vantrel::WorkbookContent content = vantrel::ReadWorkbook(book.Path());
  std::vector<vantrel::SheetSource> sources;
  for (const vantrel::SheetCells& s : content.sheets) sources.push_back(vantrel::SourceOf(s));
  std::string stream;
  if (vantrel::BuildWorkbookStream(sources, stream).failed()) state.SkipWithError("compose");
  for (auto _ : state) benchmark::DoNotOptimize(vantrel::WrapInCompoundFile(stream));
  state.SetComplexityN(state.range(0));
}

void BM_Open(benchmark::State& state) {
  const Workbook book(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    vantrel::CSpreadSheet::ForgetWorkbooks();  // the file is read every time
    vantrel::CSpreadSheet sheet(book.Path(), "Octane_sheet", true);
    benchmark::DoNotOptimize(sheet.RowCount());
  }
  state.SetComplexityN(state.range(0));
}

void BM_Write(benchmark::State& state) {
  const Workbook book(static_cast<size_t>(state.range(0)));
  vantrel::CSpreadSheet sheet(book.Path(), "Octane_sheet", true);
  for (auto _ : state) {
    if (!sheet.WriteSheet()) state.SkipWithError("write failed");
  }
  state.SetComplexityN(state.range(0));
}

BENCHMARK(BM_AddAndSave)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_AddAndSaveAfterSave)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_ComposeStream)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_WrapInCompoundFile)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_Open)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_Write)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(30000)
    ->Arg(60000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
