#pragma once
// The results history in vantrel-cli: --db, "history" and "history import", and the calls
// poll --save and results --save make for every result they recorded.

#include <string>
#include <vector>

#include "history/database_target.h"
#include "history/history_entry.h"
#include "history/history_recorder.h"
#include "history/history_store.h"

namespace vantrel {
struct MeasurementPageState;
}

namespace vantrel::cli {

class CliRuntime;

// A result "Add and Save" just put into the list (its cells) from the page's current record;
// instrumentClock: the cells' time is the instrument's (else the PC's). Never throws: the
// status says whether it is in the history, waits in its queue (said on stderr) or is lost.
history::RecordStatus RecordSavedResult(CliRuntime& runtime, const MeasurementPageState& page,
                                        const history::Cells& cells, bool instrumentClock);
// Results "Items from dev." just put into the list: whether all are in the history itself
// (false: some wait in its queue); CliFailure when one is lost.
bool RecordStoredResults(CliRuntime& runtime, const std::vector<history::Cells>& rows);

// The global --db text (empty: VANTREL_DB or the default file).
const std::string& HistoryDatabaseOption();

// The history listing with a verdict per result: a CSV line (or the header, entry null) with a
// last column "Verdict", a JSON object with "verdict".
std::string WithVerdictCsv(const std::string& line, const history::HistoryEntry* entry);
std::string WithVerdictJson(const std::string& object, const history::HistoryEntry& entry);
// The verdict column's text of one result.
std::string ListingVerdict(const history::HistoryEntry& entry);
// history --verdict: whether the entry's verdict is the one named ("pass", "fail", ...).
// CliFailure(2) for a word that names none.
bool VerdictIs(const history::HistoryEntry& entry, const std::string& word);
// poll --save / results --save with --sample: the warning when the sample already has results
// of another product or mode family (with a new sample id offered); "" otherwise.
std::string SampleKindWarningOf(history::HistoryStore& store, const history::HistoryEntry& entry);
// history --product: every name the catalogue gives the typed product (none when it has no
// such product or cannot be read).
std::vector<std::string> CatalogueNamesOf(const std::string& typed);
// history --corrections: the correction log as CSV or JSON lines, oldest first.
void PrintCorrections(const history::DatabaseTarget& target, const history::HistoryFilter& filter,
                      bool json);

}  // namespace vantrel::cli
