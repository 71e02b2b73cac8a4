#include "journal/rewrite_plan.h"

#include <string>

#include "measure/result_columns.h"
#include "sheet/c_spread_sheet.h"

namespace vantrel::journal_detail {

namespace {

// Deleted rows are looked through one by one for each store row the list does not hold: a few
// at most after a delete; past this many the long way is as quick.
constexpr size_t kMostDeletedRows = 64;

}  // namespace

std::optional<std::vector<int32_t>> RowsToTakeOut(const ResultsList& list,
                                                  const CSpreadSheet& sheet) {
  const std::vector<ResultRow>& deleted = list.deletedFromWorkbook();
  if (sheet.ColumnCount() != kResultColumnCount || deleted.size() > kMostDeletedRows)
    return std::nullopt;
  const std::vector<std::string> header(kResultColumns.begin(), kResultColumns.end());
  if (!sheet.RowIs(1, header)) return std::nullopt;
  std::vector<bool> used(deleted.size(), false);
  std::vector<int32_t> out;
  const std::vector<ResultEntry>& rows = list.rows();
  size_t next = 0;  // the list row the next store row must be, unless it is a deleted one
  for (int32_t r = 2; r <= sheet.RowCount(); ++r) {
    if (next < rows.size() && rows[next].inWorkbook && sheet.RowIs(r, rows[next].cells)) {
      ++next;
      continue;
    }
    size_t d = 0;
    while (d < deleted.size() && (used[d] || !sheet.RowIs(r, deleted[d]))) ++d;
    if (d == deleted.size()) return std::nullopt;
    used[d] = true;
    out.push_back(r);
  }
  if (next != rows.size()) return std::nullopt;  // rows the store does not hold
  return out;
}

}  // namespace vantrel::journal_detail
