// Composing the Workbook stream: the cells of the sheets collected (kept between builds of the
// same workbook, so rows appended cost only their own cells), then the stream written.

#include <algorithm>
#include <memory>

#include "sheet/biff_cells.h"
#include "sheet/xls_workbook.h"

namespace vantrel {

using biff::CollectedSheet;
using biff::StringTable;

bool SheetCells::Empty() const {
  return std::all_of(cells.begin(), cells.end(), [](const std::string& c) { return c.empty(); });
}

SheetSource SourceOf(const SheetCells& sheet) {
  SheetSource source;
  source.name = sheet.name;
  source.rowCount = sheet.RowCount();
  source.maxCellChars = kXlsMaxKeptCellChars;
  source.getRow = [&sheet](size_t row, std::vector<std::string_view>& cells) {
    for (size_t c = 0; c < sheet.columns; ++c) cells.push_back(sheet.Cell(row, c));
  };
  return source;
}

struct WorkbookComposer::State {
  StringTable table;
  std::vector<std::string> names;
  std::vector<CollectedSheet> sheets;
};

WorkbookComposer::WorkbookComposer() = default;
WorkbookComposer::~WorkbookComposer() = default;
WorkbookComposer::WorkbookComposer(WorkbookComposer&&) noexcept = default;
WorkbookComposer& WorkbookComposer::operator=(WorkbookComposer&&) noexcept = default;

void WorkbookComposer::Forget() { state_.reset(); }

Failure WorkbookComposer::Build(std::span<const SheetSource> sheets, std::string& stream) {
  if (Failure f = biff::CheckSheetNames(sheets); f.failed()) return f;
  // The cells collected last time count only for the same sheets, rows only appended or
  // said to be the same as rows collected before.
  bool reuse = state_ && state_->sheets.size() == sheets.size();
  for (size_t i = 0; reuse && i < sheets.size(); ++i) {
    const size_t before = state_->sheets[i].RowCount();
    reuse = state_->names[i] == sheets[i].name &&
            (sheets[i].sameAs != nullptr ||
             (sheets[i].unchangedRows >= before && sheets[i].rowCount >= before));
  }
  if (!reuse) {
    state_ = std::make_unique<State>();
    state_->sheets.resize(sheets.size());
    for (const SheetSource& sheet : sheets) state_->names.emplace_back(sheet.name);
  }
  // Half collected: the next build starts afresh.
  struct ForgetUnlessDone {
    WorkbookComposer* composer;
    bool done = false;
    ~ForgetUnlessDone() {
      if (!done) composer->Forget();
    }
  } forget{this};
  for (size_t i = 0; i < sheets.size(); ++i) {
    CollectedSheet& kept = state_->sheets[i];
    Failure f;
    if (reuse && sheets[i].sameAs) {
      CollectedSheet fresh;
      f = biff::CollectReusing(sheets[i], state_->table, kept, fresh);
      kept = std::move(fresh);
    } else {
      f = biff::CollectRows(sheets[i], state_->table, kept, kept.RowCount());
    }
    if (f.failed()) return f;
  }
  Failure f = biff::WriteStream(sheets, state_->sheets, state_->table, stream);
  forget.done = !f.failed();
  return f;
}

Failure BuildWorkbookStream(std::span<const SheetSource> sheets, std::string& stream) {
  return WorkbookComposer().Build(sheets, stream);
}

}  // namespace vantrel
