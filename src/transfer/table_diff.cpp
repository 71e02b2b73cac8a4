/*
 * Compares two backup plans row by row and turns the result into text for the operator.
 * CompareTables fills one TableDifferences, and DifferenceLines and DifferenceSummary only read
 * it, so the details and the summary agree when given the same one. Nothing here touches the
 * instrument or keeps state between calls.
 */
#include "transfer/table_diff.h"

#include <algorithm>

#include "base/printf_text.h"
#include "tables/catalogue.h"

namespace vantrel {

namespace {

// Keeps a missing row and an empty row apart in the text, as the comparison does.
std::string Shown(const std::optional<std::string>& text) {
  if (!text) return "(none)";
  if (text->empty()) return "(empty)";
  return *text;
}

std::string CountText(const RowCountDifference& c) {
  return PrintfText("table %d: %d -> %d rows", c.table, c.before, c.after);
}

}  // namespace

TableDifferences CompareTables(const BackupPlan& before, const BackupPlan& after) {
  TableDifferences d;
  for (int t = 0; t < kBackupTableCount; ++t) {
    const auto a = before.TableRows(t);
    const auto b = after.TableRows(t);
    bool any = false;
    // Runs to the longer side: with 48 rows before and 3 after, rows 3 to 47 have no after and all
    // count as differing.
    for (size_t r = 0; r < std::max(a.size(), b.size()); ++r) {
      RowDifference row{t, static_cast<int>(r), std::nullopt, std::nullopt};
      if (r < a.size()) row.before = a[r]->text;
      if (r < b.size()) row.after = b[r]->text;
      // An absent optional never equals an empty string, so a row that exists but is empty still
      // differs from no row.
      if (row.before == row.after) continue;
      d.rows.push_back(std::move(row));
      any = true;
    }
    if (any) d.tables.push_back(t);
    const int ca = before.RowCount(t), cb = after.RowCount(t);
    if (ca != cb) d.counts.push_back({t, ca, cb});
  }
  return d;
}

std::vector<std::string> DifferenceLines(const TableDifferences& d) {
  std::vector<std::string> out;
  out.reserve(d.rows.size() + d.counts.size());
  for (const RowDifference& r : d.rows)
    out.push_back(PrintfText("table %d, row %d: %s -> %s", r.table, r.row, Shown(r.before).c_str(),
                             Shown(r.after).c_str()));
  for (const RowCountDifference& c : d.counts) out.push_back(CountText(c));
  return out;
}

std::string DifferenceSummary(const TableDifferences& d) {
  if (d.Same()) return "No row differs.";
  std::string tables;
  // The separator depends on what is already collected, so tables 0 and 7 give "0, 7".
  for (int t : d.tables) tables += (tables.empty() ? "" : ", ") + std::to_string(t);
  std::string text = PrintfText("%zu %s in %zu %s (%s)", d.rows.size(),
                                d.rows.size() == 1 ? "row differs" : "rows differ", d.tables.size(),
                                d.tables.size() == 1 ? "table" : "tables", tables.c_str());
  for (const RowCountDifference& c : d.counts) text += "; " + CountText(c);
  return text + ".";
}

}  // namespace vantrel
