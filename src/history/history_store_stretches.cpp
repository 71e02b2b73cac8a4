// The chain's verify walk in stretches: a stretch of one chain read on a connection of its
// own, and the threads that walk them.
#include <algorithm>
#include <limits>
#include <utility>

#include "history/history_chain.h"
#include "history/history_store_walk.h"

namespace vantrel::history::detail {

namespace {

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

}  // namespace

// Merges two sorted sources by chain number: the results the query returns and the already loaded
// marks from marksBegin to marksEnd. All outcomes are left in st, and a stretch with neither
// results nor marks ends with first and walk unset.
void WalkStretch(soci::session& session, Backend backend, Stretch& st) {
  static const std::string kSelect = std::string("SELECT id, replaces, root_id, ") + kLinkColumns +
                                     ", " + SelectColumns() +
                                     " FROM results WHERE chain_key = :p1 AND chain_seq BETWEEN "
                                     ":p2 AND :p3 ORDER BY chain_seq, id";
  TypedRow row(ResultWalkKinds());
  HistoryEntry e;
  Seen s;
  size_t mark = st.marksBegin;
  // The first row is kept instead of stepped, since judging it needs the end of the stretch
  // before. The walk starts as if that row had been accepted, and the caller later steps st.first
  // itself.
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
    // A row without a link has no place in the order, so it goes to the caller's list and never
    // reaches the walk.
    if (!s.linked) {
      st.unlinked.push_back(s);
      return;
    }
    ReadEntryInto(e, row, kEntryAt);
    s.intact = LinkHash(ChainKind::kResult, s.chain, s.seq, s.prev,
                        ResultRowContent(e, row.Int(1), row.Int(2))) == s.hash;
    // The + 1 lets a mark with the same number go before the result. With marks 5 and 7 and a
    // result 7, both marks are fed first, and the result is then reported as out of order because
    // 7 is taken.
    marksBefore(s.seq + 1);
    feed(s);
  };
  // soci::use binds by reference, so these locals have to outlive the statements below.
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
    // Each execute runs one FETCH and the inner loop drains its rows; a FETCH with no rows ends
    // the walk. 2500 rows take four rounds: 1000, 1000, 500 and 0.
    while (fetch.execute(true)) {
      do onRow();
      while (fetch.fetch());
    }
    // The session walks further stretches in the same transaction, and the next DECLARE needs this
    // cursor name free.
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
  // Feeds the marks numbered after the last result, or all of them when the stretch has no
  // results.
  marksBefore(std::numeric_limits<long long>::max());
}

// Both target and stretches are held by reference, so the caller keeps them alive and the vector
// unchanged until the pool is destroyed.
StretchPool::StretchPool(const DatabaseTarget& target, std::string snapshot,
                         const std::vector<std::unique_ptr<Stretch>>& stretches, size_t threads)
    : target_(target), snapshot_(std::move(snapshot)), stretches_(stretches), live_(threads) {
  for (size_t i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
}

StretchPool::~StretchPool() {
  {
    const std::lock_guard lock(mutex_);
    stop_ = true;
  }
  // A thread sees stop_ only between stretches, so the join can last as long as the stretches
  // being walked.
  for (std::thread& t : threads_) t.join();
}

// Called with k rising from 0, because the fallback relies on all earlier stretches being
// finished. The lock is dropped before walking on the caller's connection.
void StretchPool::Await(size_t k, soci::session& own) {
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

void StretchPool::Work() {
  soci::session session;
  try {
    OpenSession(session, target_, true);
    if (target_.backend == Backend::kPostgresql) {
      session << "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY";
      // PostgreSQL accepts this only before the transaction's first query and while the exporting
      // transaction is still open.
      session << "SET TRANSACTION SNAPSHOT '" + snapshot_ + "'";
    }
  } catch (const std::exception&) {
    const std::lock_guard lock(mutex_);
    // The failure to connect is not reported: a lower live_ is what wakes Await and lets the
    // caller take over once it reaches zero.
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
      // An exception must not leave the thread function, so it is stored for Await to rethrow on
      // the caller's thread.
      failed = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex_);
      // Set under the mutex together with done, so a caller that sees done also sees everything
      // the walk wrote.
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

size_t WalkingThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown, which becomes 1 thread; 16 cores
  // give 8.
  return std::clamp<size_t>(cores, 1, 8);
}

}  // namespace vantrel::history::detail
