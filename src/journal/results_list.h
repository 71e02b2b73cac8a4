#pragma once
// The results list the measurement page shows: rows of 23 texts, one selected at most.

#include <optional>
#include <vector>

#include "journal/result_rows.h"

namespace vantrel {

// ---- The results list ----

struct ResultEntry {
  ResultRow cells;
  bool inWorkbook = true;  // false while the row is in the list but not in the workbook
};

class ResultsList {
 public:
  // Inserts a row at index n - 1 (n >= 1; at the end when beyond it). Cells are cut to
  // kMaxCellChars characters.
  void AppendRow(int n, const ResultRow& cells, bool inWorkbook = true);
  // A row at the end.
  void Add(const ResultRow& cells, bool inWorkbook) {
    AppendRow(static_cast<int>(size()) + 1, cells, inWorkbook);
  }

  size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const ResultEntry& operator[](size_t i) const { return rows_[i]; }
  const std::vector<ResultEntry>& rows() const { return rows_; }

  // One row at most is selected.
  std::optional<size_t> selection() const { return selection_; }
  void Select(std::optional<size_t> row);
  // Deletes the selected row; false (nothing changed) when none is.
  bool DeleteSelected();

  // After the workbook was rewritten from the list: every row is in it, none deleted from it.
  void MarkAllInWorkbook();
  // After row i alone was added to the workbook.
  void MarkInWorkbook(size_t i);
  // Rows deleted from the list that were in the workbook, since it was last rewritten: a
  // rewrite may drop them from the file, and nothing else.
  const std::vector<ResultRow>& deletedFromWorkbook() const { return deleted_; }
  // Whether some row did not reach the workbook.
  bool HasRowsOutsideWorkbook() const;

 private:
  std::vector<ResultEntry> rows_;
  std::optional<size_t> selection_;
  std::vector<ResultRow> deleted_;
};

}  // namespace vantrel
