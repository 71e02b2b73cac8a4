#pragma once
// The history's results as text: CSV (the 23 column names, then the history's own columns)
// and JSON (one object a line), for the command-line tool, the window's export and the queue
// of results waiting for the database.

#include <string>
#include <vector>

#include "history/history_entry.h"
#include "history/history_store.h"

namespace vantrel::history {

// The header line and one line per entry, RFC 4180 quoting, UTF-8, "\n" line ends.
std::string CsvHeader();
std::string CsvLine(const HistoryEntry& entry);
// The 23 cells as the results list would show them.
Cells CellsOf(const HistoryEntry& entry);

// The amendments of a result in one cell: "place: Lab 1 -> Lab 2 (2024-02-01 12:00:00, Ирина:
// typed on the wrong station)", one after the other, separated by "; ".
std::string AmendedText(const HistoryEntry& entry);

// One JSON object (no line end) and back; FromJson throws std::exception on bad input.
std::string ToJson(const HistoryEntry& entry);
HistoryEntry FromJson(const std::string& line);

// The correction log: its CSV header and lines (deltas with two decimals, none where the row
// in force was not read) and one JSON object a line.
std::string CorrectionCsvHeader();
std::string CorrectionCsvLine(const CorrectionRecord& record);
std::string CorrectionJson(const CorrectionRecord& record);

}  // namespace vantrel::history
