/*
 * Keeps the results list in step with its selection and with what the workbook holds. Each row
 * carries an inWorkbook mark, and deleted_ collects the cells of marked rows taken off the list
 * until MarkAllInWorkbook clears it. The selection is empty or a valid index, which DeleteSelected
 * relies on.
 */
#include "journal/results_list.h"

#include <algorithm>

#include "journal/row_text.h"

namespace vantrel {

using journal_detail::CutCell;

// n counts from 1 and is clamped: 0 inserts at the front, and 10 in a list of three rows appends.
void ResultsList::AppendRow(int n, const ResultRow& cells, bool inWorkbook) {
  const size_t at = std::min(static_cast<size_t>(std::max(n, 1) - 1), rows_.size());
  ResultEntry entry;
  for (size_t i = 0; i < cells.size(); ++i) entry.cells[i] = CutCell(cells[i]);
  entry.inWorkbook = inWorkbook;
  rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(at), std::move(entry));
  if (selection_ && *selection_ >= at) ++*selection_;  // the selected row stays selected
}

void ResultsList::Select(std::optional<size_t> row) {
  selection_ = row && *row < rows_.size() ? row : std::nullopt;
}

bool ResultsList::DeleteSelected() {
  if (!selection_) return false;
  if (rows_[*selection_].inWorkbook) deleted_.push_back(rows_[*selection_].cells);
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(*selection_));
  selection_.reset();
  return true;
}

void ResultsList::MarkAllInWorkbook() {
  for (ResultEntry& row : rows_) row.inWorkbook = true;
  deleted_.clear();
}

void ResultsList::MarkInWorkbook(size_t i) {
  if (i < rows_.size()) rows_[i].inWorkbook = true;
}

// Looks only at rows still listed; deletions waiting in deleted_ do not count.
bool ResultsList::HasRowsOutsideWorkbook() const {
  return std::any_of(rows_.begin(), rows_.end(),
                     [](const ResultEntry& r) { return !r.inWorkbook; });
}
}  // namespace vantrel
