// The import's batch: the readings of a day in one transaction, a workbook's new rows waiting
// for its journal's lines.
#include <algorithm>

#include "history/history_store_matching.h"

namespace vantrel::history {
using namespace detail;  // NOLINT(google-build-using-namespace)

namespace {

// SQLite keeps the undo record of each statement of a transaction (a statement journal: every
// insert here has one) in memory up to 64 KiB and in a temporary file beyond; an insert into the
// results and their indexes inside a long transaction goes beyond, and writing that file cost
// more than everything else an import does. During a batch it stays in memory (one statement's
// worth at a time). Set between transactions only.
void TempStoreInMemory(soci::session& sql, Backend backend, bool inMemory) {
  if (backend == Backend::kSqlite)
    sql << (inMemory ? "PRAGMA temp_store = MEMORY" : "PRAGMA temp_store = DEFAULT");
}

}  // namespace

HistoryStore::ReadingBatch::ReadingBatch(HistoryStore& store) : store_(store) {
  store_.Guarded([&] {
    TempStoreInMemory(*store_.sql_, store_.target_.backend, true);
    store_.Begin();
  });
  open_ = true;
}

void HistoryStore::InsertWaiting(WaitingRows& waiting) {
  for (WaitingRows::Row& row : waiting.rows) Insert(*row.entry, &row.fingerprint);
  for (auto& [line, row] : waiting.lines) line->id = waiting.rows[row].entry->id;
  waiting.rows.clear();
  waiting.lines.clear();
}

HistoryStore::ReadingBatch::~ReadingBatch() {
  if (open_) store_.Rollback();
  try {
    TempStoreInMemory(*store_.sql_, store_.target_.backend, false);
  } catch (const std::exception&) {
    // The connection is gone: nothing to set back.
  }
}

size_t HistoryStore::ReadingBatch::Record(std::vector<HistoryEntry>& entries, size_t* duplicates,
                                          const std::function<bool()>& stop, size_t* handled,
                                          std::vector<HeldBackRow>* heldBack, bool journalFollows) {
  if (!open_)
    throw HistoryError("history database " + store_.target_.Display() +
                       ": a reading after its batch ended");
  size_t present = 0;
  size_t added = 0;
  try {
    if (heldBack) heldBack->clear();
    added = store_.Guarded([&] {
      // The rows waiting are offered to a reading of journal lines only (a line is never taken
      // for a row of its own file, and rows read later are matched against them in the
      // database).
      std::unique_ptr<WaitingRows> offered = std::move(waiting_);
      const bool linesOnly = std::all_of(entries.begin(), entries.end(),
                                         [](const HistoryEntry& e) { return e.fromJournal; });
      if (offered && (!linesOnly || journalFollows)) {
        store_.InsertWaiting(*offered);
        offered.reset();
      }
      std::unique_ptr<WaitingRows> wait =
          journalFollows && !offered ? std::make_unique<WaitingRows>() : nullptr;
      size_t done = 0;
      const size_t n = store_.RecordReading(entries, &present, stop, &done, heldBack,
                                            offered ? offered.get() : wait.get());
      if (handled) *handled = done;
      if (offered) store_.InsertWaiting(*offered);
      if (wait && done == entries.size())
        waiting_ = std::move(wait);
      else if (wait)
        store_.InsertWaiting(*wait);  // stopped: what was read goes in
      return n;
    });
  } catch (...) {
    open_ = false;  // half a reading: the batch goes whole
    store_.Rollback();
    throw;
  }
  if (duplicates) *duplicates = present;
  return added;
}

void HistoryStore::ReadingBatch::Commit() {
  if (!open_) return;
  open_ = false;
  store_.Guarded([&] {
    try {
      if (waiting_) store_.InsertWaiting(*waiting_);
      waiting_.reset();
      store_.Commit();
    } catch (...) {
      store_.Rollback();  // a commit that failed leaves the transaction open
      throw;
    }
  });
}

}  // namespace vantrel::history
