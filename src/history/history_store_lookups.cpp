// The lookups of a reading: the rows a journal line may be, the results a hand-edited row may
// stand for, and the rows already present by fingerprint.
#include <algorithm>
#include <cmath>
#include <set>

#include "history/history_store_matching.h"

namespace vantrel::history {
using namespace detail;  // NOLINT(google-build-using-namespace)

namespace {

constexpr double kJournalTolerance = 0.06;  // journal lines round to 0.1, workbooks to 0.1-0.01

// A missing figure on either side counts as near, so it can't rule a row out; only two known
// figures can differ.
bool Near(const std::optional<double>& a, const std::optional<double>& b) {
  return !a || !b || std::fabs(*a - *b) <= kJournalTolerance;
}

}  // namespace

HistoryStore::JournalCandidates& HistoryStore::CandidatesOf(const HistoryEntry& e,
                                                            CandidateCache& cache) {
  // A key is queried once per cache. One without rows keeps its empty entry and isn't asked for
  // again, and rows taken as twins stay gone for the later entries with that key.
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
    // The candidates are sorted by par1, so a row without it has no place among them and could not
    // be found.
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

// Finds a stored row that may be the same measurement and removes it from the candidates. Rows
// known only from a journal come first; the others are tried only when anyRow is set. An entry
// without par1 has no twin.
std::optional<HistoryStore::Twin> HistoryStore::TakeTwinRow(JournalCandidates& c,
                                                            const HistoryEntry& e, bool anyRow) {
  if (!e.par1) return std::nullopt;
  for (JournalCandidates::Rows* rows : {&c.journalOnly, anyRow ? &c.others : nullptr}) {
    if (!rows) continue;
    // Jumps to the first par1 within the tolerance and walks up to its far end: for 95.0 that is
    // 94.94 to 95.06. The first row whose other figures also fit is taken, even if a later one is
    // nearer.
    auto it = rows->lower_bound(*e.par1 - kJournalTolerance);
    for (; it != rows->end() && it->first <= *e.par1 + kJournalTolerance; ++it) {
      if (Near(e.par2, it->second.par2) && Near(e.temp1, it->second.temp1)) {
        const Twin twin{it->second.id, it->second.knowsPcTime, it->second.waiting};
        // A row may be the twin of one entry only, so two equal journal lines need two stored
        // rows. The Twin is copied out first because erasing ends the row's life.
        rows->erase(it);
        return twin;
      }
    }
  }
  return std::nullopt;
}

// Loads the stored results at the times of the entries, sets aside those that equal entries
// already account for, and returns the rest by time and mode as the ones an edited row may stand
// for.
HistoryStore::EditedCandidates HistoryStore::LoadEditedCandidates(
    const std::vector<HistoryEntry>& entries,
    const std::map<std::string, std::vector<size_t>>& rows) {
  std::set<std::string> times;
  // The first entry speaks for its group, whose members share one key.
  for (const auto& [key, group] : rows) times.insert(entries[group.front()].ResultTime());
  struct Loaded {
    EditedCandidates::Result result;
    std::string fingerprint, timeAndMode;
  };
  std::vector<Loaded> loaded;
  constexpr size_t kTimesAQuery = 200;
  // The inner loop moves t on, so 450 times make three statements of 200, 200 and 50, and the IN
  // list is not empty in any of them.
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
    // Leaves out results that are withdrawn now. Marks hang on the root result, and only the
    // latest counts: mark 4 withdrawing and mark 9 restoring leave the result in.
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
  // Each statement adds its own batch, so sorting by id gives one order over them all and the
  // oldest result is taken first below.
  std::sort(loaded.begin(), loaded.end(),
            [](const Loaded& a, const Loaded& b) { return a.result.id < b.result.id; });
  // The results the equal rows stand for, as the reading matches them.
  std::map<std::string, std::vector<Loaded*>> byFingerprint;
  // These pointers go into loaded, which must not grow or be sorted again from here on.
  for (Loaded& l : loaded) byFingerprint[l.fingerprint].push_back(&l);
  for (const auto& [key, group] : rows) {
    const HistoryEntry& first = entries[group.front()];
    // The key is a fingerprint with a further part after the last '\x1e'; only the fingerprint is
    // looked up.
    auto it = byFingerprint.find(key.substr(0, key.rfind('\x1e')));
    if (it == byFingerprint.end()) continue;
    // Each entry of a group accounts for one stored result: two equal entries and three results
    // leave one over. A memory record accounts for all of them.
    size_t left = first.memoryRecord ? it->second.size() : group.size();
    for (Loaded* l : it->second) {
      const std::string& k = l->result.instrumentKey;
      if (left == 0) break;
      // Two known serials must agree, but an empty one on either side fits any. A result passed
      // over here uses up nothing of left.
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

// Read a few hundred fingerprints a statement, before the reading adds any: a statement a row
// had cost a re-import of a large day more than matching it.
std::map<std::string, std::vector<HistoryStore::Present>> HistoryStore::PresentOf(
    const std::map<std::string, std::vector<size_t>>& rows) {
  // Groups that differ only after the '\x1e' share a fingerprint; the set asks for it once, so its
  // rows aren't listed twice.
  std::set<std::string> distinct;
  for (const auto& [key, group] : rows) distinct.insert(key.substr(0, key.rfind('\x1e')));
  const std::vector<std::string> fingerprints(distinct.begin(), distinct.end());
  std::map<std::string, std::vector<Present>> out;
  constexpr size_t kAQuery = 200;
  // 450 fingerprints make three statements, starting at 0, 200 and 400; std::min ends the last one
  // at 450.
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
  // The statements ask for no order, so each list is sorted by row id here. A fingerprint without
  // a stored row has no entry in the map.
  for (auto& [fingerprint, list] : out)
    std::sort(list.begin(), list.end(),
              [](const Present& a, const Present& b) { return a.row < b.row; });
  return out;
}

}  // namespace vantrel::history
