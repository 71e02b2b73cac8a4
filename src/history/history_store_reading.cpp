// One reading of a source matched against the history as a multiset.
#include <algorithm>
#include <set>

#include "history/history_store_matching.h"

namespace vantrel::history {
using namespace detail;  // NOLINT(google-build-using-namespace)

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
