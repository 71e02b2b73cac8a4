#pragma once
// Steps the journal's operations share (not for other folders).

#include <string>
#include <vector>

#include "base/failure.h"
#include "journal/result_rows.h"

namespace vantrel {

class CSpreadSheet;
class JournalLock;
struct ResultsJournal;

namespace journal_detail {

// Reads the data rows of an open store as list rows.
std::vector<ResultRow> ListRowsOf(CSpreadSheet& sheet);
// The lock of the journal's folder; a read-only journal never has it (kBusy, saying why).
Failure LockFolder(const ResultsJournal& journal, JournalLock& lock);
// The header row of the workbook and the text file.
std::vector<std::string> ColumnNames();

}  // namespace journal_detail
}  // namespace vantrel
