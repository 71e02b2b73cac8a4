#pragma once
// The results the instrument keeps in its own memory (the stored-results table), read into the
// results list by "Items from dev.". They carry the instrument's time stamp but no place or
// product.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/busy.h"
#include "journal/results_journal.h"
#include "measure/readout.h"

namespace vantrel {

class Instrument;
class MessageSink;
struct MeasurementPageState;

// The wait cursor of a long operation; the page shows it while the operation runs.
using WaitCursor = BusyIndicator;

// Rows tried when the directory does not tell how many results are stored.
inline constexpr int kDefaultStoredCount = 20;

// The packed date of a stored result, from the most significant bit down: year - 2000 (6 bits),
// month (4), day (5), hour (5), minute (6), second (6).
struct StoredDate {
  int year = 2000;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};
StoredDate UnpackStoredDate(uint32_t date);
// "%d.%d.%d %02d:%02d:%02d " with day, month, year, hour, minute and second modulo 60.
std::string StoredTimeText(uint32_t date);

// A stored row's text (two hex digits a byte: Num, then the fields of a poll reply) into a
// record; bytes the text does not carry read as 0.
MeasurementRecord DecodeStoredRow(std::string_view rowText);

// The results row of a stored result: "---" for place and product, the time stamp, the product
// mode name and the values of the mode in its low four bits. manufacturerName fills mode 14.
ResultRow StoredResultRow(const MeasurementRecord& r, std::string_view manufacturerName);

// How many results the instrument keeps: the first byte of directory row 22, or 20 when the
// directory does not answer. No lock taken.
int StoredResultCount(Instrument& instrument);
// What a read of the stored results did not get: the row count (20 rows were tried then) and
// the rows that went unanswered. Refused rows are the instrument's "no such row", not missing.
struct StoredReadGaps {
  bool countMissing = false;  // the directory row went unanswered, was refused or held no count
  std::string countOutcome;   // "no answer", "refused (reply code 0x83)" or "answered"
  std::vector<int> unansweredRows;
  bool Complete() const { return !countMissing && unansweredRows.empty(); }
};

// Reads every stored result as a results row, leaving out rows not answered or refused
// (reply codes 0x80-0x8F). Mode-14 rows look their manufacturer up, which becomes
// manufacturerName. No lock taken. gaps, when given, receives what was not got. progress,
// when given, is told (rows tried, rows in all) before each row after the first; returning
// false stops the reading (the rows read so far are returned).
std::vector<ResultRow> ReadStoredRows(Instrument& instrument, std::string& manufacturerName,
                                      StoredReadGaps* gaps = nullptr,
                                      const std::function<bool(int, int)>& progress = {});

struct StoredResultsOutcome {
  bool started = false;  // an instrument was there and the device lock was had
  size_t rows = 0;       // rows added to the list
  bool workbookWritten = false;
  StoredReadGaps gaps;  // what the instrument did not answer
  // kLock when it did not start for the device lock; else why the workbook was not rewritten
  // (the text the operator was shown).
  Failure failure;
};

// "Items from dev.": under the device lock and the wait cursor, appends every stored result to
// the list, then rewrites the workbook from the list. cursor may be null.
StoredResultsOutcome ReadStoredResults(Instrument& instrument, MeasurementPageState& page,
                                       ResultsJournal& journal, WaitCursor* cursor,
                                       MessageSink& messages);

}  // namespace vantrel
