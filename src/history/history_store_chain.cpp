// The instruments' chains: the next link of a row, the links of the rows an earlier schema
// kept, and the walk that verifies every chain.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "history/history_chain.h"
#include "history/history_store_sql.h"

namespace vantrel::history {
using namespace detail;  // NOLINT(google-build-using-namespace)

namespace {

constexpr ChainKind kKinds[] = {ChainKind::kResult, ChainKind::kWithdrawal, ChainKind::kAmendment,
                                ChainKind::kCorrection};

// One row as the walk sees it.
struct Seen {
  ChainKind kind = ChainKind::kResult;
  long long row = 0;
  bool linked = false;  // it has a link at all
  bool intact = false;  // its link's hash is that of its content and place
  std::string chain;
  long long seq = 0;
  std::string prev, hash;
};

// Reads a row's link from its four columns at `at`; intact is decided by the caller.
void ReadLink(const soci::row& r, size_t at, Seen& s) {
  s.chain = TextAt(r, at);
  const std::optional<long long> seq = IntAt(r, at + 1);
  s.seq = seq.value_or(0);
  s.prev = TextAt(r, at + 2);
  s.hash = TextAt(r, at + 3);
  s.linked = seq.has_value() && !s.hash.empty() && r.get_indicator(at) != soci::i_null;
}

// The state of the walk along one chain.
class ChainWalk {
 public:
  explicit ChainWalk(std::vector<ChainProblem>& problems) : problems_(problems) {}
  // The walk after `first` as Step(first) leaves it whatever came before, when no row before
  // it is numbered after it (the first row of a stretch).
  ChainWalk(std::vector<ChainProblem>& problems, const Seen& first)
      : problems_(problems), next_(first.seq + 1), last_(first.hash) {}
  void Step(const Seen& s) {
    if (!s.intact) Report(ChainProblem::kChanged, s);
    if (s.seq < next_) {
      // Its number is taken by a row before it.
      Report(ChainProblem::kOutOfOrder, s);
      return;
    }
    if (s.seq > next_) {
      Report(ChainProblem::kRemoved, s, s.seq - next_);
    } else if (s.intact && s.prev != last_) {
      Report(ChainProblem::kOutOfOrder, s);
    }
    next_ = s.seq + 1;
    last_ = s.hash;
  }
  // Goes on where another walk of the same chain stopped.
  void ResumeFrom(const ChainWalk& other) {
    next_ = other.next_;
    last_ = other.last_;
  }

 private:
  void Report(ChainProblem::What what, const Seen& s, long long missing = 0) {
    problems_.push_back({what, s.kind, s.row, s.chain, s.seq, missing});
  }
  std::vector<ChainProblem>& problems_;
  long long next_ = 1;
  std::string last_;
};

// The walk over the results reads these columns: id, replaces, root_id, the link
// (kLinkColumns), then the entry (SelectColumns) from kEntryAt on.
constexpr size_t kChainKeyAt = 3, kSeqAt = 4, kPrevAt = 5, kHashAt = 6, kEntryAt = 7;
const std::vector<ColumnKind>& ResultWalkKinds() {
  static const std::vector<ColumnKind> kKinds = [] {
    std::vector<ColumnKind> kinds = {ColumnKind::kInt,  ColumnKind::kInt, ColumnKind::kInt,
                                     ColumnKind::kText, ColumnKind::kInt, ColumnKind::kText,
                                     ColumnKind::kText};
    const std::vector<ColumnKind>& entry = SelectColumnKinds();
    kinds.insert(kinds.end(), entry.begin(), entry.end());
    return kinds;
  }();
  return kKinds;
}

// A stretch of one chain: its results numbered from..to and its other rows marks[begin, end),
// walked apart from the rest. No row before a stretch is numbered in it, so only its first row
// needs to know what came before: the caller steps that one and goes on from the stretch's end.
struct Stretch {
  std::string chain;
  long long from = 0, to = 0;
  const std::vector<Seen>* marks = nullptr;
  size_t marksBegin = 0, marksEnd = 0;

  size_t results = 0;
  std::optional<Seen> first;
  std::vector<ChainProblem> problems;  // of the rows after the first
  std::optional<ChainWalk> walk;       // refers to problems: a stretch stays where it is made
  std::vector<Seen> unlinked;
  bool done = false;
  std::exception_ptr failed;
};

// Walks a stretch on a connection of its own (a reading transaction of the same snapshot on
// PostgreSQL; on SQLite rows are only added after the ends the stretches were cut from).
void WalkStretch(soci::session& session, Backend backend, Stretch& st) {
  static const std::string kSelect = std::string("SELECT id, replaces, root_id, ") + kLinkColumns +
                                     ", " + SelectColumns() +
                                     " FROM results WHERE chain_key = :p1 AND chain_seq BETWEEN "
                                     ":p2 AND :p3 ORDER BY chain_seq, id";
  TypedRow row(ResultWalkKinds());
  HistoryEntry e;
  Seen s;
  size_t mark = st.marksBegin;
  auto feed = [&](const Seen& one) {
    if (!st.walk) {
      st.first = one;
      st.walk.emplace(st.problems, one);
    } else {
      st.walk->Step(one);
    }
  };
  auto marksBefore = [&](long long seq) {
    while (mark < st.marksEnd && (*st.marks)[mark].seq < seq) feed((*st.marks)[mark++]);
  };
  auto onRow = [&] {
    ++st.results;
    s.kind = ChainKind::kResult;
    s.row = row.Int(0).value_or(0);
    s.chain = row.Text(kChainKeyAt);
    s.seq = row.Int(kSeqAt).value_or(0);
    s.prev = row.Text(kPrevAt);
    s.hash = row.Text(kHashAt);
    s.linked = row.Int(kSeqAt).has_value() && !s.hash.empty() && !row.Null(kChainKeyAt);
    if (!s.linked) {
      st.unlinked.push_back(s);
      return;
    }
    ReadEntryInto(e, row, kEntryAt);
    s.intact = LinkHash(ChainKind::kResult, s.chain, s.seq, s.prev,
                        ResultRowContent(e, row.Int(1), row.Int(2))) == s.hash;
    marksBefore(s.seq + 1);
    feed(s);
  };
  std::string key = st.chain;
  long long from = st.from, to = st.to;
  if (backend == Backend::kPostgresql) {
    // libpq holds a statement's every row at once: a cursor hands them over a few at a time.
    session << "DECLARE vantrel_stretch NO SCROLL CURSOR FOR " + kSelect, soci::use(key),
        soci::use(from), soci::use(to);
    soci::statement fetch(session);
    fetch.alloc();
    fetch.prepare("FETCH FORWARD 1000 FROM vantrel_stretch");
    row.BindTo(fetch);
    fetch.define_and_bind();
    while (fetch.execute(true)) {
      do onRow();
      while (fetch.fetch());
    }
    session << "CLOSE vantrel_stretch";
  } else {
    soci::statement q(session);
    q.alloc();
    q.prepare(kSelect);
    row.BindTo(q);
    q.exchange(soci::use(key));
    q.exchange(soci::use(from));
    q.exchange(soci::use(to));
    q.define_and_bind();
    for (bool got = q.execute(true); got; got = q.fetch()) onRow();
  }
  marksBefore(std::numeric_limits<long long>::max());
}

// Threads that walk the stretches, each on its own connection, in the order they come; the
// caller takes each back in that order. A thread that cannot connect (a server that takes no
// more connections) leaves its share to the others, and when none is left the caller walks
// what remains on its own connection.
class StretchPool {
 public:
  StretchPool(const DatabaseTarget& target, std::string snapshot,
              const std::vector<std::unique_ptr<Stretch>>& stretches, size_t threads)
      : target_(target), snapshot_(std::move(snapshot)), stretches_(stretches), live_(threads) {
    for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  }
  StretchPool(const StretchPool&) = delete;
  StretchPool& operator=(const StretchPool&) = delete;
  ~StretchPool() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    for (std::thread& t : threads_) t.join();
  }
  // Until stretch k is walked (each walk reads a bounded part of the history), by a thread or,
  // when no thread is left, on `own`; its fault.
  void Await(size_t k, soci::session& own) {
    Stretch& st = *stretches_[k];
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return st.done || live_ == 0; });
    if (!st.done) {
      // Every thread is gone and none took it: the stretches before it are walked, so no
      // thread holds this one.
      next_ = std::max(next_, k + 1);
      lock.unlock();
      WalkStretch(own, target_.backend, st);
      return;
    }
    if (st.failed) std::rethrow_exception(st.failed);
  }

 private:
  void Work() {
    soci::session session;
    try {
      OpenSession(session, target_, true);
      if (target_.backend == Backend::kPostgresql) {
        session << "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
        session << "SET TRANSACTION SNAPSHOT '" + snapshot_ + "'";
      }
    } catch (const std::exception&) {
      const std::lock_guard lock(mutex_);
      --live_;
      done_.notify_all();
      return;
    }
    for (;;) {
      Stretch* st = nullptr;
      {
        const std::lock_guard lock(mutex_);
        if (stop_ || next_ >= stretches_.size()) break;
        st = stretches_[next_++].get();
      }
      std::exception_ptr failed;
      try {
        WalkStretch(session, target_.backend, *st);
      } catch (...) {
        failed = std::current_exception();
      }
      {
        const std::lock_guard lock(mutex_);
        st->failed = failed;
        st->done = true;
      }
      done_.notify_all();
    }
    {
      const std::lock_guard lock(mutex_);
      --live_;
    }
    done_.notify_all();
    if (target_.backend == Backend::kPostgresql) {
      try {
        session << "ROLLBACK";
      } catch (const std::exception&) {
        // The connection is gone with the session.
      }
    }
  }
  const DatabaseTarget& target_;
  const std::string snapshot_;
  const std::vector<std::unique_ptr<Stretch>>& stretches_;
  std::mutex mutex_;
  std::condition_variable done_;
  size_t next_ = 0;
  size_t live_;
  bool stop_ = false;
  std::vector<std::thread> threads_;
};

size_t WalkingThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp<size_t>(cores, 1, 8);
}

}  // namespace

namespace {

// The end of a chain over the four tables: its number and hash (each table through its chain
// index; of equal numbers, that of the first table).
void AddChainEnd(Sql& q, const std::string& chain) {
  q << "SELECT chain_seq, chain_hash FROM (";
  int order = 0;
  for (ChainKind k : kKinds) {
    if (order) q << " UNION ALL ";
    q << "SELECT * FROM (SELECT chain_seq, chain_hash, " << std::to_string(order++)
      << " AS kind FROM " << ChainKindTable(k) << " WHERE chain_key = ";
    q.Text(chain) << " AND chain_seq IS NOT NULL ORDER BY chain_seq DESC LIMIT 1) AS t"
                  << std::to_string(order);
  }
  q << ") AS ends ORDER BY chain_seq DESC, kind LIMIT 1";
}

}  // namespace

HistoryStore::Link HistoryStore::NextLink(ChainKind kind, const std::string& chain,
                                          const std::string& content) {
  // Every writer holds the writer's lock of its transaction (SQLite's write lock, on
  // PostgreSQL the history's transaction lock): two programs adding to one chain take turns.
  auto [it, fresh] = heads_->heads.try_emplace(chain);
  ChainHeads::Head& head = it->second;
  if (fresh) {
    Sql q;
    AddChainEnd(q, chain);
    statements_->ForEachRow(q, [&](const soci::row& r) {
      const long long seq = IntAt(r, 0).value_or(0);
      if (seq > head.seq) head = {seq, TextAt(r, 1)};
    });
  }
  Link link{chain, head.seq + 1, head.hash, {}};
  link.hash = LinkHash(kind, chain, link.seq, link.prev, content);
  head = {link.seq, link.hash};
  return link;
}

std::optional<long long> HistoryStore::IdOfEventAndChainEnd(const std::string& eventId,
                                                            const std::string& chain) {
  if (eventId.empty() || heads_->heads.count(chain)) return IdOfEvent(eventId);
  // One round trip for both (the result is new far more often than not).
  Sql q;
  q << "SELECT (SELECT " << kResultId << " FROM results WHERE event_id = ";
  q.Text(eventId) << " AND event_id <> '' LIMIT 1), ends.chain_seq, ends.chain_hash FROM "
                     "(SELECT 1 AS one) AS one LEFT JOIN (";
  AddChainEnd(q, chain);
  q << ") AS ends ON 1 = 1";
  std::optional<long long> found;
  ChainHeads::Head head;
  statements_->ForEachRow(q, [&](const soci::row& r) {
    found = IntAt(r, 0);
    if (const std::optional<long long> seq = IntAt(r, 1); seq && *seq > head.seq)
      head = {*seq, TextAt(r, 2)};
  });
  heads_->heads[chain] = head;
  return found;
}

void HistoryStore::FillChains() {
  // Each table in the order its rows were added, a slice at a time (no statement is kept open
  // while others run).
  constexpr long long kSlice = 1000;
  std::map<long long, std::string> serialOf;  // of results, for the chains of their marks
  auto serialOfResult = [&](long long resultId) -> const std::string& {
    auto [it, fresh] = serialOf.try_emplace(resultId);
    if (fresh) {
      if (const std::optional<HistoryEntry> e = FindRaw(resultId)) it->second = e->serial;
    }
    return it->second;
  };
  struct Row {
    long long id = 0;
    std::string chain, content;
    long long resultId = 0;  // of a mark: its chain is its result's
  };
  for (ChainKind kind : kKinds) {
    for (long long after = 0;;) {
      Sql q;
      q << "SELECT ";
      if (kind == ChainKind::kResult)
        q << "id, replaces, root_id, " << SelectColumns();
      else if (kind == ChainKind::kWithdrawal)
        q << kWithdrawalColumns;
      else if (kind == ChainKind::kAmendment)
        q << kAmendmentColumns;
      else
        q << kCorrectionColumns;
      q << " FROM " << ChainKindTable(kind) << " WHERE id > ";
      q.Int(after) << " ORDER BY id LIMIT ";
      q.Int(kSlice);
      std::vector<Row> rows;
      statements_->ForEachRow(q, [&](const soci::row& r) {
        Row& row = rows.emplace_back();
        row.id = IntAt(r, 0).value_or(0);
        if (kind == ChainKind::kResult) {
          HistoryEntry e;
          ReadEntryInto(e, r, 3);
          row.chain = e.serial;
          row.content = ResultRowContent(e, IntAt(r, 1), IntAt(r, 2));
        } else if (kind == ChainKind::kWithdrawal) {
          const Withdrawal w = WithdrawalOf(r);
          row.resultId = w.resultId;
          row.content = WithdrawalContent(w);
        } else if (kind == ChainKind::kAmendment) {
          const Amendment a = AmendmentOf(r);
          row.resultId = a.resultId;
          row.content = AmendmentContent(a);
        } else {
          const CorrectionRecord c = CorrectionOf(r);
          row.chain = c.serial;
          row.content = CorrectionContent(c);
        }
      });
      for (Row& row : rows) {
        if (row.resultId) row.chain = serialOfResult(row.resultId);
        const Link link = NextLink(kind, row.chain, row.content);
        Sql u;
        u << "UPDATE " << ChainKindTable(kind) << " SET chain_key = ";
        u.Text(link.chain) << ", chain_seq = ";
        u.Int(link.seq) << ", chain_prev = ";
        u.Text(link.prev) << ", chain_hash = ";
        u.Text(link.hash) << " WHERE id = ";
        u.Int(row.id);
        statements_->Execute(u);
      }
      if (rows.size() < static_cast<size_t>(kSlice)) break;
      after = rows.back().id;
    }
  }
}

ChainReport HistoryStore::VerifyChains() { return VerifyChains(VerifyOptions{}); }

ChainReport HistoryStore::VerifyChains(const VerifyOptions& options) {
  ChainReport report;
  Guarded([&] {
    // One snapshot of the whole history, however many rows are added meanwhile (a link added
    // between reading the marks and the results is not taken for one removed).
    const bool pg = target_.backend == Backend::kPostgresql;
    *sql_ << (pg ? "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY" : "BEGIN");
    try {
      WalkChains(report, options);
      *sql_ << "COMMIT";
    } catch (...) {
      try {
        *sql_ << "ROLLBACK";
      } catch (const std::exception&) {
        // The connection is gone: nothing is left open.
      }
      throw;
    }
  });
  return report;
}

void HistoryStore::WalkChains(ChainReport& report, const VerifyOptions& options) {
  // The marks and the correction log are few beside the results: read whole, by chain.
  std::map<std::string, std::vector<Seen>> others;
  std::vector<Seen> unlinked;
  for (ChainKind kind : {ChainKind::kWithdrawal, ChainKind::kAmendment, ChainKind::kCorrection}) {
    const char* columns = kind == ChainKind::kWithdrawal  ? kWithdrawalColumns
                          : kind == ChainKind::kAmendment ? kAmendmentColumns
                                                          : kCorrectionColumns;
    const size_t at = kind == ChainKind::kWithdrawal ? 7 : kind == ChainKind::kAmendment ? 9 : 12;
    Sql q;
    q << "SELECT " << columns << ", " << kLinkColumns << " FROM " << ChainKindTable(kind)
      << " ORDER BY id";
    statements_->ForEachRow(q, [&](const soci::row& r) {
      Seen s;
      s.kind = kind;
      s.row = IntAt(r, 0).value_or(0);
      ReadLink(r, at, s);
      const std::string content =
          kind == ChainKind::kWithdrawal  ? WithdrawalContent(WithdrawalOf(r))
          : kind == ChainKind::kAmendment ? AmendmentContent(AmendmentOf(r))
                                          : CorrectionContent(CorrectionOf(r));
      s.intact = s.linked && LinkHash(kind, s.chain, s.seq, s.prev, content) == s.hash;
      (kind == ChainKind::kWithdrawal  ? report.withdrawals
       : kind == ChainKind::kAmendment ? report.amendments
                                       : report.corrections)++;
      if (s.linked)
        others[s.chain].push_back(std::move(s));
      else
        unlinked.push_back(std::move(s));
    });
  }
  for (auto& [chain, list] : others)
    std::stable_sort(list.begin(), list.end(), [](const Seen& a, const Seen& b) {
      return a.seq != b.seq ? a.seq < b.seq : a.kind < b.kind;
    });

  // The results' chains and the numbers they span, through the chains' index; each chain is
  // cut into stretches of about options.stretchRows numbers.
  const bool pg = target_.backend == Backend::kPostgresql;
  struct Span {
    std::optional<std::string> chain;  // none: rows of no chain
    std::optional<long long> min, max;
    size_t rows = 0;
    size_t firstStretch = 0, stretches = 0;
  };
  std::vector<Span> spans;
  {
    Sql q;
    // An SQLite column takes any value: a number that is not a whole one is no link.
    const char* seq =
        pg ? "chain_seq" : "CASE WHEN typeof(chain_seq) = 'integer' THEN chain_seq END";
    q << "SELECT chain_key, MIN(" << seq << "), MAX(" << seq
      << "), COUNT(*) FROM results GROUP BY chain_key ORDER BY chain_key";
    statements_->ForEachRow(q, [&](const soci::row& r) {
      Span& span = spans.emplace_back();
      if (r.get_indicator(0) != soci::i_null) span.chain = TextAt(r, 0);
      span.min = IntAt(r, 1);
      span.max = IntAt(r, 2);
      span.rows = static_cast<size_t>(IntAt(r, 3).value_or(0));
    });
  }
  const long long stretchRows = static_cast<long long>(std::max<size_t>(options.stretchRows, 1));
  std::vector<std::unique_ptr<Stretch>> stretches;
  for (Span& span : spans) {
    span.firstStretch = stretches.size();
    if (!span.chain || !span.min || !span.max) continue;
    const long long min = *span.min, max = *span.max;
    // Numbers far apart (a number written behind the program's back) make one stretch.
    const unsigned long long width =
        static_cast<unsigned long long>(max) - static_cast<unsigned long long>(min);
    const bool dense = width <= 4 * static_cast<unsigned long long>(span.rows) + 16;
    const long long step = dense ? stretchRows : std::numeric_limits<long long>::max();
    auto it = others.find(*span.chain);
    const std::vector<Seen>* marks = it == others.end() ? nullptr : &it->second;
    auto marksFrom = [&](long long seq) -> size_t {
      if (!marks) return 0;
      return static_cast<size_t>(
          std::lower_bound(marks->begin(), marks->end(), seq,
                           [](const Seen& m, long long v) { return m.seq < v; }) -
          marks->begin());
    };
    for (long long from = min;;) {
      auto st = std::make_unique<Stretch>();
      st->chain = *span.chain;
      st->from = from;
      const bool last =
          static_cast<unsigned long long>(max) - static_cast<unsigned long long>(from) <
          static_cast<unsigned long long>(step);
      st->to = last ? max : from + step - 1;
      st->marks = marks;
      st->marksBegin = stretches.size() == span.firstStretch ? 0 : marksFrom(from);
      st->marksEnd = last ? (marks ? marks->size() : 0) : marksFrom(st->to + 1);
      stretches.push_back(std::move(st));
      if (last) break;
      from += step;
    }
    span.stretches = stretches.size() - span.firstStretch;
  }

  // The stretches are walked on other threads, each on a connection of its own, while this
  // one takes them back in order and joins them into the chains.
  std::string snapshot;
  if (pg && !stretches.empty()) *sql_ << "SELECT pg_export_snapshot()", soci::into(snapshot);
  StretchPool pool(target_, snapshot, stretches,
                   std::min(options.threads ? options.threads : WalkingThreads(),
                            std::max<size_t>(stretches.size(), 1)));
  std::set<std::string> walked;
  for (const Span& span : spans) {
    size_t seen = 0;
    if (span.stretches) {
      walked.insert(*span.chain);
      ChainWalk walk(report.problems);
      for (size_t k = span.firstStretch; k < span.firstStretch + span.stretches; ++k) {
        Stretch& st = *stretches[k];
        pool.Await(k, *sql_);
        seen += st.results;
        unlinked.insert(unlinked.end(), st.unlinked.begin(), st.unlinked.end());
        if (st.first) {
          walk.Step(*st.first);
          report.problems.insert(report.problems.end(), st.problems.begin(), st.problems.end());
          walk.ResumeFrom(*st.walk);
        }
      }
    }
    if (seen < span.rows) {
      // Rows numbered in no stretch: in no chain, or without a number.
      Sql q;
      q << "SELECT id FROM results WHERE ";
      if (span.chain) {
        q << "chain_key = ";
        q.Text(*span.chain) << " AND (chain_seq IS NULL";
        if (span.min && span.max) {
          q << " OR NOT (chain_seq BETWEEN ";
          q.Int(*span.min) << " AND ";
          q.Int(*span.max) << ")";
        }
        q << ")";
      } else {
        q << "chain_key IS NULL";
      }
      q << " ORDER BY id";
      statements_->ForEachRow(q, [&](const soci::row& r) {
        Seen& one = unlinked.emplace_back();
        one.kind = ChainKind::kResult;
        one.row = IntAt(r, 0).value_or(0);
        one.chain = span.chain.value_or("");
        ++seen;
      });
    }
    report.results += seen;
  }
  for (const auto& [chain, list] : others) {
    if (walked.count(chain)) continue;
    walked.insert(chain);
    ChainWalk alone(report.problems);
    for (const Seen& one : list) alone.Step(one);
  }
  for (const Seen& one : unlinked)
    report.problems.push_back({ChainProblem::kUnlinked, one.kind, one.row, one.chain, 0, 0});
  report.chains = walked.size();
}

}  // namespace vantrel::history
