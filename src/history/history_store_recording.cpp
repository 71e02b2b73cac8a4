// Recording a result: a live one by its event, a reading through the multiset match, and the
// rows that insert, complete or give a result its PC time.
#include "history/history_chain.h"
#include "history/history_store_matching.h"

namespace vantrel::history {
using namespace detail;  // NOLINT(google-build-using-namespace)

RecordOutcome HistoryStore::Record(HistoryEntry& entry) {
  return InTransaction([&] { return RecordOne(entry, false); });
}

RecordOutcome HistoryStore::RecordLate(HistoryEntry& entry) {
  return InTransaction([&] { return RecordOne(entry, true); });
}

size_t HistoryStore::RecordMany(std::vector<HistoryEntry>& entries, size_t* duplicates) {
  return RecordMany(entries, duplicates, {}, nullptr);
}

size_t HistoryStore::RecordMany(std::vector<HistoryEntry>& entries, size_t* duplicates,
                                const std::function<bool()>& stop, size_t* handled) {
  return RecordMany(entries, duplicates, stop, handled, nullptr);
}

size_t HistoryStore::RecordMany(std::vector<HistoryEntry>& entries, size_t* duplicates,
                                const std::function<bool()>& stop, size_t* handled,
                                std::vector<HeldBackRow>* heldBack) {
  size_t present = 0;
  if (heldBack) heldBack->clear();
  const size_t added = InTransaction([&] {
    if (heldBack) heldBack->clear();  // a transaction tried again starts afresh
    return RecordReading(entries, &present, stop, handled, heldBack);
  });
  if (duplicates) *duplicates = present;
  return added;
}

std::optional<long long> HistoryStore::IdOfEvent(const std::string& eventId) {
  if (eventId.empty()) return std::nullopt;
  Sql q;
  // The second condition is the index's own: without it neither database may read through it.
  q << "SELECT " << kResultId << " FROM results WHERE event_id = ";
  q.Text(eventId) << " AND event_id <> ''";
  std::optional<long long> found;
  statements_->ForEachRow(q, [&](const soci::row& r) { found = IntAt(r, 0); });
  return found;
}

std::optional<HistoryStore::RowInForce> HistoryStore::RowOf(long long id) {
  Sql q;
  q << "SELECT " << kResultId << " FROM results WHERE id = ";
  q.Int(id);
  std::optional<long long> result;
  statements_->ForEachRow(q, [&](const soci::row& r) { result = IntAt(r, 0); });
  if (!result) return std::nullopt;
  // Each row that replaces another comes after it.
  Sql newest;
  newest << "SELECT MAX(id) FROM results WHERE id = ";
  newest.Int(*result) << " OR root_id = ";
  newest.Int(*result);
  RowInForce in{*result, *result};
  statements_->ForEachRow(newest,
                          [&](const soci::row& r) { in.row = IntAt(r, 0).value_or(in.row); });
  return in;
}

void HistoryStore::Insert(HistoryEntry& entry, const std::string* fingerprint,
                          const RowInForce* replacing) {
  const std::optional<long long> replaces =
      replacing ? std::optional<long long>(replacing->row) : std::nullopt;
  const std::optional<long long> root =
      replacing ? std::optional<long long>(replacing->result) : std::nullopt;
  const Link link =
      NextLink(ChainKind::kResult, entry.serial, ResultRowContent(entry, replaces, root));
  const bool pg = target_.backend == Backend::kPostgresql;
  Sql q;
  if (pg) q << "WITH added AS (";
  q << "INSERT INTO results (" << EntryColumnNames() << ", replaces, root_id, " << kLinkColumns
    << ") VALUES (";
  AddEntryColumns(q, entry, fingerprint);
  q << ", ";
  q.Int(replaces) << ", ";
  q.Int(root) << ", ";
  AddLink(q, link);
  q << ")";
  long long id = 0;
  if (pg) {
    // The same statement tells the servers that watch the history (the web view), at commit:
    // one round trip less a result. SQLite's watchers see the file's data version change.
    q << " RETURNING id) SELECT added.id FROM added, pg_notify('" << kResultsChannel
      << "', '') AS told";
    statements_->ForEachRow(q, [&](const soci::row& r) { id = IntAt(r, 0).value_or(0); });
  } else {
    // SQLite runs a statement with RETURNING as one that may write many rows, and keeps an undo
    // copy of every page it touches (each index's) for it: that doubled the cost of an insert.
    statements_->Execute(q);
    if (!sql_->get_last_insert_id("results", id) || id <= 0)
      throw HistoryError("history database " + target_.Display() + ": no id for the new row");
  }
  entry.id = root ? *root : id;  // the result goes by the id of its first row
}

// The row of a file (or a journal line) that stood for this result is replaced by its fuller
// record, which keeps where it was imported from and, when the entry does not know it, the PC
// time. The result keeps its id.
void HistoryStore::Complete(long long id, HistoryEntry& entry) {
  const std::optional<RowInForce> in = RowOf(id);
  if (!in) throw HistoryError("the history holds no result " + std::to_string(id));
  Sql pc;
  pc << "SELECT pc_time, import_file, import_row FROM results WHERE id = ";
  pc.Int(in->row);
  statements_->ForEachRow(pc, [&](const soci::row& r) {
    if (entry.pcTime.empty()) entry.pcTime = TextAt(r, 0);
    if (entry.importFile.empty()) {
      entry.importFile = TextAt(r, 1);
      if (auto row = IntAt(r, 2)) entry.importRow = static_cast<int>(*row);
    }
  });
  Insert(entry, nullptr, &*in);
}

void HistoryStore::GivePcTime(long long id, const std::string& pcTime) {
  const std::optional<RowInForce> in = RowOf(id);
  if (!in) return;
  Sql q;
  q << "SELECT " << SelectColumns() << " FROM results WHERE pc_time = '' AND id = ";
  q.Int(in->row);
  std::optional<HistoryEntry> row;
  statements_->ForEachRow(q, [&](const soci::row& r) {
    row.emplace();
    ReadEntryInto(*row, r);
  });
  if (!row) return;  // it knows its PC time
  row->pcTime = pcTime;
  Insert(*row, nullptr, &*in);
}

RecordOutcome HistoryStore::RecordOne(HistoryEntry& entry, bool late) {
  Normalize(entry);
  if (entry.origin != Origin::kLive || entry.fromJournal) {
    std::vector<HistoryEntry> one{entry};
    size_t present = 0;
    RecordReading(one, &present);
    entry = one.front();
    return present ? RecordOutcome::kDuplicate : RecordOutcome::kNew;
  }
  // A live result is an event of its own: only the same event seen again is the same.
  if (entry.eventId.empty()) entry.eventId = NewEventId();
  if (auto id = IdOfEventAndChainEnd(entry.eventId, entry.serial)) {
    entry.id = *id;
    return RecordOutcome::kDuplicate;
  }
  if (late) {
    // It waited: meanwhile its workbook row or journal line may have been imported.
    Sql q;
    q << "SELECT " << kResultId << " FROM results WHERE fingerprint = ";
    q.Text(Fingerprint(entry)) << " AND event_id = '' AND origin = 'imported' AND " << kInForce
                               << " ORDER BY id LIMIT 1";
    std::optional<long long> row;
    statements_->ForEachRow(q, [&](const soci::row& r) { row = IntAt(r, 0); });
    if (!row) {
      CandidateCache cache;
      row = TakeTwin(CandidatesOf(entry, cache), entry, false);
    }
    if (row) {
      Complete(*row, entry);
      return RecordOutcome::kDuplicate;
    }
  }
  Insert(entry);
  return RecordOutcome::kNew;
}

}  // namespace vantrel::history
