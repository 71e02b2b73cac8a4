#pragma once
// Inside the journal: how a rewrite of the day's workbook after a delete changes the sheet as
// the store holds it, when that is plain from what is in memory.

#include <cstdint>
#include <optional>
#include <vector>

#include "journal/results_list.h"

namespace vantrel {

class CSpreadSheet;

namespace journal_detail {

// The data rows of the store (row numbers, ascending) to take out so that the rows left are the
// list's rows, in order and text for text: found when the store's header is the column names,
// every row of the list is in the workbook and is the next of the store's rows with the same
// texts, and every store row between them (or after the last) is one of the rows deleted from
// the list since, each deleted row standing for one store row. None otherwise (the caller then
// checks the file's rows against the list the long way). Taking the rows out leaves the sheet
// with exactly the rows a rewrite from the list stores, and keeps only rows the list accounts for.
std::optional<std::vector<int32_t>> RowsToTakeOut(const ResultsList& list,
                                                  const CSpreadSheet& sheet);

}  // namespace journal_detail
}  // namespace vantrel
