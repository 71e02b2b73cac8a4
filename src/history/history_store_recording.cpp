#include <algorithm>
#include <cmath>
#include <set>

#include "base/text.h"
#include "history/history_chain.h"
#include "history/history_store_sql.h"

namespace vantrel::history {
using namespace detail;  // NOLINT(google-build-using-namespace)

namespace {

constexpr double kJournalTolerance = 0.06;  // journal lines round to 0.1, workbooks to 0.1-0.01

bool Near(const std::optional<double>& a, const std::optional<double>& b) {
  return !a || !b || std::fabs(*a - *b) <= kJournalTolerance;
}

}  // namespace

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

// The new rows of a workbook's reading waiting for its journal's, in the order they go in, and
// the lines that stood for them.
struct HistoryStore::WaitingRows {
  struct Row {
    HistoryEntry* entry;
    std::string fingerprint;
  };
  std::vector<Row> rows;
  std::vector<std::pair<HistoryEntry*, size_t>> lines;  // a line and the row it stands for
};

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

// The rows of one day's files that a journal line may be: the same PC day, product mode,
// place and product; split into journal-only rows (which a workbook row completes) and the
// rest. Loaded once a reading; rows matched or added during it are not offered again.
struct HistoryStore::JournalCandidates {
  struct Row {
    long long id;
    std::optional<double> par2, temp1;
    bool knowsPcTime = false;
    long long waiting = -1;  // a row waiting to go in (WaitingRows::rows), not one of the database
  };
  using Rows = std::multimap<double, Row>;  // by par1 (NaN-free: rows without par1 are left out)
  Rows journalOnly;
  Rows others;
};

struct HistoryStore::Twin {
  long long id;
  bool knowsPcTime;
  long long waiting;
};

namespace {

std::string CandidateKey(const HistoryEntry& e) {
  return PcDayOf(e) + '\x1f' + ProductModeOf(e) + '\x1f' + e.place + '\x1f' + e.product;
}

}  // namespace

HistoryStore::JournalCandidates& HistoryStore::CandidatesOf(const HistoryEntry& e,
                                                            CandidateCache& cache) {
  auto [it, fresh] = cache.try_emplace(CandidateKey(e));
  if (!fresh) return it->second;
  Sql q;
  q << "SELECT " << kResultId
    << ", par1, par2, temp1, from_journal, pc_time FROM results WHERE pc_day = ";
  q.Text(PcDayOf(e)) << " AND product_mode = ";
  q.Text(ProductModeOf(e)) << " AND place = ";
  q.Text(e.place) << " AND product = ";
  q.Text(e.product) << " AND " << kInForce << " ORDER BY id";
  JournalCandidates& c = it->second;
  statements_->ForEachRow(q, [&](const soci::row& r) {
    const auto par1 = RealAt(r, 1);
    if (!par1) return;
    const JournalCandidates::Row row{IntAt(r, 0).value_or(0), RealAt(r, 2), RealAt(r, 3),
                                     !TextAt(r, 5).empty()};
    (IntAt(r, 4).value_or(0) ? c.journalOnly : c.others).emplace(*par1, row);
  });
  return c;
}

std::optional<long long> HistoryStore::TakeTwin(JournalCandidates& c, const HistoryEntry& e,
                                                bool anyRow) {
  const std::optional<Twin> twin = TakeTwinRow(c, e, anyRow);
  if (!twin) return std::nullopt;
  return twin->id;
}

std::optional<HistoryStore::Twin> HistoryStore::TakeTwinRow(JournalCandidates& c,
                                                            const HistoryEntry& e, bool anyRow) {
  if (!e.par1) return std::nullopt;
  for (JournalCandidates::Rows* rows : {&c.journalOnly, anyRow ? &c.others : nullptr}) {
    if (!rows) continue;
    auto it = rows->lower_bound(*e.par1 - kJournalTolerance);
    for (; it != rows->end() && it->first <= *e.par1 + kJournalTolerance; ++it) {
      if (Near(e.par2, it->second.par2) && Near(e.temp1, it->second.temp1)) {
        const Twin twin{it->second.id, it->second.knowsPcTime, it->second.waiting};
        rows->erase(it);
        return twin;
      }
    }
  }
  return std::nullopt;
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

namespace {

// The instrument's time and mode of a result, as its workbook row shows them.
std::string TimeAndModeOf(const std::string& time, const std::optional<long long>& modeCode,
                          const std::string& modeName) {
  return time + '\x1f' + (modeCode ? std::to_string(*modeCode) : TrimmedSpaces(modeName));
}

}  // namespace

// The results a hand-edited workbook row may stand for: those of the reading's times and modes
// that are not withdrawn and that no equal row of the reading stands for (the first N equal
// results, by id, are the N equal rows'). Read once, before the reading adds any.
struct HistoryStore::EditedCandidates {
  struct Result {
    long long id = 0;
    std::string instrumentKey, place, product;
    std::optional<double> par1, par2, temp1;
    bool taken = false;
  };
  std::map<std::string, std::vector<Result>> byTimeAndMode;

  // The closest free result of e's instrument, time and mode, taken; none when there is none.
  std::optional<long long> Take(const HistoryEntry& e) {
    auto it = byTimeAndMode.find(TimeAndModeOf(
        e.ResultTime(), e.modeCode ? std::optional<long long>(*e.modeCode) : std::nullopt,
        e.modeName));
    if (it == byTimeAndMode.end()) return std::nullopt;
    Result* best = nullptr;
    int bestSame = -1;
    for (Result& r : it->second) {
      if (r.taken || (!r.instrumentKey.empty() && !e.serial.empty() && r.instrumentKey != e.serial))
        continue;
      const int same = (r.place == e.place) + (r.product == e.product) + (r.par1 == e.par1) +
                       (r.par2 == e.par2) + (r.temp1 == e.temp1);
      if (same > bestSame) {
        best = &r;
        bestSame = same;
      }
    }
    if (!best) return std::nullopt;
    best->taken = true;
    return best->id;
  }
};

HistoryStore::EditedCandidates HistoryStore::LoadEditedCandidates(
    const std::vector<HistoryEntry>& entries,
    const std::map<std::string, std::vector<size_t>>& rows) {
  std::set<std::string> times;
  for (const auto& [key, group] : rows) times.insert(entries[group.front()].ResultTime());
  struct Loaded {
    EditedCandidates::Result result;
    std::string fingerprint, timeAndMode;
  };
  std::vector<Loaded> loaded;
  constexpr size_t kTimesAQuery = 200;
  for (auto t = times.begin(); t != times.end();) {
    Sql q;
    q << "SELECT " << kResultId
      << ", fingerprint, instrument_key, result_time, mode_code, mode_name, place, product, par1, "
         "par2, temp1 FROM results WHERE from_journal = 0 AND "
      << kInForce << " AND result_time IN (";
    for (size_t n = 0; n < kTimesAQuery && t != times.end(); ++n, ++t) {
      if (n) q << ", ";
      q.Text(*t);
    }
    q << ") AND NOT EXISTS (SELECT 1 FROM withdrawals w WHERE w.result_id = "
         "COALESCE(results.root_id, results.id) AND "
         "w.withdrawn = 1 AND NOT EXISTS (SELECT 1 FROM withdrawals l WHERE l.result_id = "
         "w.result_id AND l.id > w.id))";
    statements_->ForEachRow(q, [&](const soci::row& r) {
      Loaded l;
      l.result.id = IntAt(r, 0).value_or(0);
      l.fingerprint = TextAt(r, 1);
      l.result.instrumentKey = TextAt(r, 2);
      l.timeAndMode = TimeAndModeOf(TextAt(r, 3), IntAt(r, 4), TextAt(r, 5));
      l.result.place = TextAt(r, 6);
      l.result.product = TextAt(r, 7);
      l.result.par1 = RealAt(r, 8);
      l.result.par2 = RealAt(r, 9);
      l.result.temp1 = RealAt(r, 10);
      loaded.push_back(std::move(l));
    });
  }
  std::sort(loaded.begin(), loaded.end(),
            [](const Loaded& a, const Loaded& b) { return a.result.id < b.result.id; });
  // The results the equal rows stand for, as the reading matches them.
  std::map<std::string, std::vector<Loaded*>> byFingerprint;
  for (Loaded& l : loaded) byFingerprint[l.fingerprint].push_back(&l);
  for (const auto& [key, group] : rows) {
    const HistoryEntry& first = entries[group.front()];
    auto it = byFingerprint.find(key.substr(0, key.rfind('\x1e')));
    if (it == byFingerprint.end()) continue;
    size_t left = first.memoryRecord ? it->second.size() : group.size();
    for (Loaded* l : it->second) {
      const std::string& k = l->result.instrumentKey;
      if (left == 0) break;
      if (l->result.taken || (!k.empty() && !first.serial.empty() && k != first.serial)) continue;
      l->result.taken = true;
      --left;
    }
  }
  EditedCandidates out;
  for (Loaded& l : loaded)
    if (!l.result.taken) out.byTimeAndMode[l.timeAndMode].push_back(std::move(l.result));
  return out;
}

struct HistoryStore::Present {
  long long row = 0, result = 0;
  std::string instrumentKey;
};

// Read a few hundred fingerprints a statement, before the reading adds any: a statement a row
// had cost a re-import of a large day more than matching it.
std::map<std::string, std::vector<HistoryStore::Present>> HistoryStore::PresentOf(
    const std::map<std::string, std::vector<size_t>>& rows) {
  std::set<std::string> distinct;
  for (const auto& [key, group] : rows) distinct.insert(key.substr(0, key.rfind('\x1e')));
  const std::vector<std::string> fingerprints(distinct.begin(), distinct.end());
  std::map<std::string, std::vector<Present>> out;
  constexpr size_t kAQuery = 200;
  for (size_t from = 0; from < fingerprints.size(); from += kAQuery) {
    Sql q;
    q << "SELECT id, " << kResultId
      << ", fingerprint, instrument_key FROM results WHERE fingerprint IN (";
    for (size_t i = from; i < std::min(fingerprints.size(), from + kAQuery); ++i) {
      if (i > from) q << ", ";
      q.Text(fingerprints[i]);
    }
    q << ") AND " << kInForce;
    statements_->ForEachRow(q, [&](const soci::row& r) {
      out[TextAt(r, 2)].push_back({IntAt(r, 0).value_or(0), IntAt(r, 1).value_or(0), TextAt(r, 3)});
    });
  }
  for (auto& [fingerprint, list] : out)
    std::sort(list.begin(), list.end(),
              [](const Present& a, const Present& b) { return a.row < b.row; });
  return out;
}

// One reading of a source (a daily file, the instrument's stored results) matched against the
// history as a multiset: n equal rows read where the history holds m of them add n - m. A
// workbook row is recognised by its time, mode, place, product and values; a journal line by
// its PC day, product mode, place, product and main values, against any row of that day.
// waiting: a reading of rows only puts its new rows there instead of adding them (the caller
// adds them, InsertWaiting); a reading of lines only takes them as rows of the history.
size_t HistoryStore::RecordReading(std::vector<HistoryEntry>& entries, size_t* present,
                                   const std::function<bool()>& stop, size_t* handled,
                                   std::vector<HeldBackRow>* heldBack, WaitingRows* waiting) {
  size_t added = 0, same = 0;
  // Asked before each group of equal rows and each line: a group is matched as a whole, so
  // what a stopped reading keeps is a part of the source's multiset.
  bool stopped = false;
  auto stopping = [&] {
    stopped = stopped || (stop && stop());
    return stopped;
  };
  std::map<std::string, std::vector<size_t>> rows;  // by fingerprint and instrument
  std::vector<size_t> lines;
  const std::string now = NowText();
  for (size_t i = 0; i < entries.size(); ++i) {
    HistoryEntry& e = entries[i];
    Normalize(e, now);
    if (auto id = IdOfEvent(e.eventId)) {
      e.id = *id;
      ++same;
    } else if (e.fromJournal) {
      lines.push_back(i);
    } else {
      rows[Fingerprint(e) + '\x1e' + e.serial].push_back(i);
    }
  }
  const bool rowsWait = waiting && lines.empty();
  const bool linesTakeWaiting = waiting && rows.empty();
  CandidateCache cache;
  // The rows a journal line may be are read before this reading adds any: a line is never
  // taken for a row of the same file.
  for (size_t i : lines) CandidatesOf(entries[i], cache);
  if (linesTakeWaiting) {
    for (size_t w = 0; w < waiting->rows.size(); ++w) {
      const HistoryEntry& row = *waiting->rows[w].entry;
      auto it = cache.find(CandidateKey(row));
      if (it == cache.end() || !row.par1) continue;
      // After the database's rows, in the order they go in: as they would be, were they in.
      it->second.others.emplace(*row.par1,
                                JournalCandidates::Row{0, row.par2, row.temp1, !row.pcTime.empty(),
                                                       static_cast<long long>(w)});
    }
  }
  EditedCandidates edited;
  if (heldBack) edited = LoadEditedCandidates(entries, rows);
  std::map<std::string, std::vector<Present>> known = PresentOf(rows);
  // Fingerprints of more than one instrument's group: a later group is matched against the
  // rows of the earlier, so theirs go in at once.
  std::set<std::string> shared;
  if (rowsWait) {
    std::set<std::string> seen;
    for (const auto& [key, group] : rows) {
      std::string fingerprint = key.substr(0, key.rfind('\x1e'));
      if (!seen.insert(fingerprint).second) shared.insert(std::move(fingerprint));
    }
  }
  // Whether the history holds a journal line of a day, asked once a day: a row without its line
  // in the history (a workbook imported alone, each row of a year's) needs no look for it.
  std::map<std::string, bool> daysWithLines;
  auto mayHaveLine = [&](const HistoryEntry& e) {
    const std::string day = PcDayOf(e);
    const auto known = daysWithLines.find(day);
    if (known != daysWithLines.end()) return known->second;
    bool any = false;
    Sql q;
    q << "SELECT 1 FROM results WHERE pc_day = ";
    q.Text(day) << " AND from_journal = 1 LIMIT 1";
    statements_->ForEachRow(q, [&](const soci::row&) { any = true; });
    daysWithLines.emplace(day, any);
    return any;
  };
  size_t done = entries.size() - lines.size();
  for (const auto& [key, group] : rows) done -= group.size();
  for (auto& [key, group] : rows) {
    if (stopping()) break;
    done += group.size();
    const HistoryEntry& first = entries[group.front()];
    const std::string fingerprint = key.substr(0, key.rfind('\x1e'));
    std::vector<Present>& rowsOf = known[fingerprint];
    std::vector<long long> there;
    for (const Present& p : rowsOf)
      if (p.instrumentKey == first.serial || p.instrumentKey.empty() || first.serial.empty())
        there.push_back(p.result);
    // A record of the instrument's memory is one record however often it was read.
    if (first.memoryRecord && there.size() > 1) there.resize(1);
    size_t k = 0;
    for (size_t i : group) {
      HistoryEntry& e = entries[i];
      if (k < there.size() || (first.memoryRecord && !there.empty())) {
        e.id = there[std::min(k++, there.size() - 1)];
        ++same;
      } else if (auto twin =
                     mayHaveLine(e) ? TakeTwin(CandidatesOf(e, cache), e, false) : std::nullopt) {
        // The journal's line of this result was recorded first: the row completes it.
        Complete(*twin, e);
        rowsOf.push_back({0, e.id, e.serial});
        ++same;
      } else if (auto result = heldBack ? edited.Take(e) : std::nullopt) {
        heldBack->push_back({i, *result});  // edited by hand: what differs is the caller's to say
      } else if (rowsWait && !e.memoryRecord && !shared.count(fingerprint)) {
        waiting->rows.push_back({&e, fingerprint});
        ++added;
      } else {
        Insert(e, &fingerprint);
        rowsOf.push_back({0, e.id, e.serial});
        ++added;
        if (e.memoryRecord) there.push_back(e.id);
      }
    }
  }
  for (size_t i : lines) {
    if (stopping()) break;
    ++done;
    HistoryEntry& e = entries[i];
    if (auto twin = TakeTwinRow(CandidatesOf(e, cache), e, true)) {
      ++same;
      if (twin->waiting >= 0) {
        // The line tells the PC time of a row waiting to go in: it goes in with it.
        const auto w = static_cast<size_t>(twin->waiting);
        HistoryEntry& row = *waiting->rows[w].entry;
        if (row.pcTime.empty()) row.pcTime = e.pcTime;
        waiting->lines.emplace_back(&e, w);
      } else {
        // The line tells the PC time of a row that did not know it.
        e.id = twin->id;
        if (!twin->knowsPcTime) GivePcTime(twin->id, e.pcTime);
      }
    } else {
      Insert(e);
      ++added;
    }
  }
  if (present) *present = same;
  if (handled) *handled = done;
  return added;
}

}  // namespace vantrel::history
