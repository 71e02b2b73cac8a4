#pragma once
// What writing one set of tables over another changes: rows that differ, rows only in one of
// them, and the row counts of the directory. Both sides are held as backup plans: a backup
// file, or the instrument's tables as a backup reads them.

#include <optional>
#include <string>
#include <vector>

#include "transfer/backup_file.h"

namespace vantrel {

struct RowDifference {
  int table = 0;
  int row = 0;
  std::optional<std::string> before;  // nothing: the row is only in after
  std::optional<std::string> after;   // nothing: the row is only in before
};

struct RowCountDifference {
  int table = 0;
  int before = 0;  // R(t) of the directories
  int after = 0;
};

struct TableDifferences {
  std::vector<RowDifference> rows;         // in table and row order, the directory first
  std::vector<RowCountDifference> counts;  // tables whose R(t) differs
  std::vector<int> tables;                 // tables with any differing row, ascending
  bool Same() const { return rows.empty(); }
};

TableDifferences CompareTables(const BackupPlan& before, const BackupPlan& after);

// One line per differing row: "table 3, row 2: 0011 -> 0012"; a row only on one side shows
// "(none)" on the other, an empty row "(empty)". Then one line per changed row count:
// "table 7: 48 -> 3 rows".
std::vector<std::string> DifferenceLines(const TableDifferences& d);
// One sentence for a question: "5 rows differ in 2 tables (0, 7); table 7: 48 -> 3 rows." or
// "No row differs."
std::string DifferenceSummary(const TableDifferences& d);

}  // namespace vantrel
