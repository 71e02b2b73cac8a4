/*
 * Reads results out of the instrument's stored-results table and turns them into rows of the
 * journal's list. A directory row gives the number of rows to try; each reply's hex text then
 * becomes a record, and the record a row of texts. ReadStoredRows does this without taking a lock
 * or touching the journal. ReadStoredResults wraps it for the page: it takes the device lock, adds
 * the rows to the list and has the workbook rewritten from that list.
 */
#include "journal/stored_results.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "base/hex.h"
#include "base/printf_text.h"
#include "device/instrument.h"
#include "measure/measurement_page_state.h"
#include "measure/modes.h"
#include "tables/catalogue.h"

namespace vantrel {

namespace {

// Must hold the Num byte plus kRecordFieldBytes, since DecodeStoredRow views that range as a
// fixed-size span.
constexpr size_t kRowBufferBytes = 64;
constexpr int kOilManufacturerMode = 14;

bool Refused(const Reply& reply) { return reply.code >= 0x80 && reply.code <= 0x8F; }

}  // namespace

// For example 0x60DEA51E unpacks to year 24 (2024), month 3, day 15, 10:20:30. No field is
// range-checked, so a zero date gives month 0 and day 0.
StoredDate UnpackStoredDate(uint32_t d) {
  StoredDate t;
  t.year = 2000 + static_cast<int>(d >> 26);
  t.month = static_cast<int>((d >> 22) & 0x0F);
  t.day = static_cast<int>((d >> 17) & 0x1F);
  t.hour = static_cast<int>((d >> 12) & 0x1F);
  t.minute = static_cast<int>((d >> 6) & 0x3F);
  t.second = static_cast<int>(d & 0x3F);
  return t;
}

std::string StoredTimeText(uint32_t date) {
  const StoredDate t = UnpackStoredDate(date);
  // Six bits reach 63, so a stored second of 61 prints as 01.
  return PrintfText("%d.%d.%d %02d:%02d:%02d ", t.day, t.month, t.year, t.hour, t.minute,
                    t.second % 60);
}

MeasurementRecord DecodeStoredRow(std::string_view rowText) {
  std::array<uint8_t, kRowBufferBytes> bytes{};
  DecodeHexPrefix(rowText, bytes);  // the text ends at a pair that is none; the rest stays zero
  MeasurementRecord r;
  r.Num = bytes[0];
  DecodeRecordFields(
      std::span<const uint8_t, kRecordFieldBytes>(bytes.data() + 1, kRecordFieldBytes), r);
  return r;
}

ResultRow StoredResultRow(const MeasurementRecord& r, std::string_view manufacturerName) {
  // The mask keeps the index into the mode names within 0 to 15: 0x13 becomes 3.
  const int mode = r.mode & 0x0F;
  ResultRow row;
  row[kWhereColumn] = "---";
  row[kProductColumn] = "---";
  row[kTimeColumn] = StoredTimeText(r.date);
  row[kModeColumn] = std::string(kProductModeNames[static_cast<size_t>(mode)]) + " ";
  row[kTempColumn] = PrintfText("%.1lf", static_cast<double>(r.temp1));
  FormatRow(mode, r, manufacturerName, row);  // may put its own "Temp" (modes 13 and 14)
  return row;
}

namespace {

// The directory row's reply, and the row count it holds: none when it went unanswered, was
// refused or held no count.
struct StoredCount {
  Reply reply;
  std::optional<int> rows;
};

StoredCount StoredResultCountOf(Instrument& instrument) {
  StoredCount count{instrument.RowOf(kDirectoryTable, kStoredResultsTable), std::nullopt};
  // A refused directory row carries no count either.
  const std::string_view text = count.reply.text;
  // Both leading characters must be hex digits before the row is decoded. A count of zero is still
  // a count and is kept apart from none, which makes the callers fall back to kDefaultStoredCount.
  if (count.reply.answered && !Refused(count.reply) && text.size() >= 2 &&
      HexToNibble(text[0]) <= 15 && HexToNibble(text[1]) <= 15)
    count.rows = DecodeDirectoryRow(text).rows;
  return count;
}

}  // namespace

int StoredResultCount(Instrument& instrument) {
  return StoredResultCountOf(instrument).rows.value_or(kDefaultStoredCount);
}

std::vector<ResultRow> ReadStoredRows(Instrument& instrument, std::string& manufacturerName,
                                      StoredReadGaps* gaps,
                                      const std::function<bool(int, int)>& progress) {
  std::vector<ResultRow> rows;
  const StoredCount known = StoredResultCountOf(instrument);
  if (gaps) {
    gaps->countMissing = !known.rows;
    gaps->countOutcome = ReplyOutcomeText(known.reply);
  }
  const int count = known.rows.value_or(kDefaultStoredCount);
  for (int r = 0; r < count; ++r) {
    // With three rows, progress gets (1, 3) and then (2, 3); it is also told after a row that was
    // skipped.
    if (r > 0 && progress && !progress(r, count)) break;
    const Reply reply = instrument.RowOf(kStoredResultsTable, r);
    if (!reply.answered) {
      if (gaps) gaps->unansweredRows.push_back(r);
      continue;
    }
    if (Refused(reply)) continue;
    const MeasurementRecord record = DecodeStoredRow(reply.text);
    if (record.mode == kOilManufacturerMode)
      manufacturerName = LookUpManufacturerName(instrument, record.par1);
    rows.push_back(StoredResultRow(record, manufacturerName));
  }
  return rows;
}

StoredResultsOutcome ReadStoredResults(Instrument& instrument, MeasurementPageState& page,
                                       ResultsJournal& journal, WaitCursor* cursor,
                                       MessageSink& messages) {
  StoredResultsOutcome outcome;
  if (!page.attached) return outcome;
  DeviceLockHold hold(instrument, messages);
  if (!hold) {
    outcome.failure = DeviceLockFailure();
    return outcome;
  }
  // This and the device lock stay in scope until the return, so the workbook rewrite runs under
  // both.
  BusyScope wait(cursor);
  outcome.started = true;
  for (const ResultRow& row : ReadStoredRows(instrument, page.manufacturerName, &outcome.gaps)) {
    // Added as not in the workbook; a successful rewrite marks them as in it. If it fails, they
    // stay in the list with that mark.
    journal.list.Add(row, false);
    ++outcome.rows;
  }
  outcome.failure = RewriteWorkbook(journal, messages);
  outcome.workbookWritten = !outcome.failure.failed();
  return outcome;
}

}  // namespace vantrel
