// The chain's verify walk: every chain over one snapshot, the results in stretches joined in
// order, the marks and the correction log beside them.
#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "history/history_chain.h"
#include "history/history_store_walk.h"

namespace vantrel::history {
using namespace detail;  // NOLINT(google-build-using-namespace)

namespace {

// Reads a row's link from its four columns at `at`; intact is decided by the caller.
void ReadLink(const soci::row& r, size_t at, Seen& s) {
  s.chain = TextAt(r, at);
  const std::optional<long long> seq = IntAt(r, at + 1);
  s.seq = seq.value_or(0);
  s.prev = TextAt(r, at + 2);
  s.hash = TextAt(r, at + 3);
  s.linked = seq.has_value() && !s.hash.empty() && r.get_indicator(at) != soci::i_null;
}

}  // namespace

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
