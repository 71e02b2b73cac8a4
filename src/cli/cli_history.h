#pragma once
// The results history in vantrel-cli: --db, "history" and "history import", and the calls
// poll --save and results --save make for every result they recorded.

#include <vector>

#include "history/history_entry.h"

namespace vantrel {
struct MeasurementPageState;
}

namespace vantrel::cli {

class CliRuntime;

// A result "Add and Save" just put into the list (its cells) from the page's current record.
void RecordSavedResult(CliRuntime& runtime, const MeasurementPageState& page,
                       const history::Cells& cells);
// Results "Items from dev." just put into the list.
void RecordStoredResults(CliRuntime& runtime, const std::vector<history::Cells>& rows);

}  // namespace vantrel::cli
