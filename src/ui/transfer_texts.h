#pragma once
// What a restore changes, in the window's language, for its question and its details. In
// English the summary reads word for word as the transfer's own text (transfer/table_diff.h),
// which the command line prints; the details add the tables' names and what the rows hold.

#include <QString>
#include <string>

#include "transfer/table_diff.h"

namespace vantrel {

// "5 rows differ in 2 tables (0, 7); table 7: 48 -> 3 rows." or "No row differs."
QString ShownDifferenceSummary(const TableDifferences& d);
// One line per differing row, then one per changed row count, each ending in a line feed.
// Each names its table ("table 20 \"Correction\", row 1: ...") and, where the window knows the
// table's layout, shows what a row holds in brackets beside its hex text.
QString ShownDifferenceLines(const TableDifferences& d);

// What a row text of a table with a known layout holds, in the window's language: the
// directory's row and value counts, an oil manufacturer's name, the three correction values,
// a mode's enable flag, a stored result; empty for other tables and for a row too short for
// its layout.
QString ShownRowValues(int table, const std::string& rowText);

}  // namespace vantrel
