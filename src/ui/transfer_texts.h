#pragma once
// What a restore changes, in the window's language, for its question and its details. In
// English they read word for word as the transfer's own texts (transfer/table_diff.h), which
// the command line prints.

#include <QString>

#include "transfer/table_diff.h"

namespace vantrel {

// "5 rows differ in 2 tables (0, 7); table 7: 48 -> 3 rows." or "No row differs."
QString ShownDifferenceSummary(const TableDifferences& d);
// One line per differing row, then one per changed row count, each ending in a line feed.
QString ShownDifferenceLines(const TableDifferences& d);

}  // namespace vantrel
