// The instruments' chains: the next link of a row, the links of the rows an earlier schema
// kept, and the walk that verifies every chain.
#include <algorithm>
#include <limits>
#include <map>
#include <set>

#include "history/history_chain.h"
#include "history/history_store_sql.h"

namespace vantrel::history {
using namespace detail;  // NOLINT(google-build-using-namespace)

namespace {

// The class of the PostgreSQL transaction locks, one a chain, that writers of a chain hold.
constexpr int kChainLockClass = 0x56746368;  // "Vtch"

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

 private:
  void Report(ChainProblem::What what, const Seen& s, long long missing = 0) {
    problems_.push_back({what, s.kind, s.row, s.chain, s.seq, missing});
  }
  std::vector<ChainProblem>& problems_;
  long long next_ = 1;
  std::string last_;
};

}  // namespace

HistoryStore::Link HistoryStore::NextLink(ChainKind kind, const std::string& chain,
                                          const std::string& content) {
  if (target_.backend == Backend::kPostgresql && heads_->locked.insert(chain).second) {
    // The chain's own lock: two programs adding to one instrument's chain take turns.
    Sql lock;
    lock << "SELECT 1 FROM (SELECT pg_advisory_xact_lock(" << std::to_string(kChainLockClass)
         << ", hashtext(";
    lock.Text("vantrel-chain:" + chain) << "))) AS locked";
    statements_->ForEachRow(lock, [](const soci::row&) {});
  }
  auto [it, fresh] = heads_->heads.try_emplace(chain);
  ChainHeads::Head& head = it->second;
  if (fresh) {
    for (ChainKind k : kKinds) {
      Sql q;
      q << "SELECT chain_seq, chain_hash FROM " << ChainKindTable(k) << " WHERE chain_key = ";
      q.Text(chain) << " AND chain_seq IS NOT NULL ORDER BY chain_seq DESC LIMIT 1";
      statements_->ForEachRow(q, [&](const soci::row& r) {
        const long long seq = IntAt(r, 0).value_or(0);
        if (seq > head.seq) head = {seq, TextAt(r, 1)};
      });
    }
  }
  Link link{chain, head.seq + 1, head.hash, {}};
  link.hash = LinkHash(kind, chain, link.seq, link.prev, content);
  head = {link.seq, link.hash};
  return link;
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

ChainReport HistoryStore::VerifyChains() {
  ChainReport report;
  Guarded([&] {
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

    // The results stream by chain and number; each chain's other rows are merged in.
    std::set<std::string> walked;
    std::optional<ChainWalk> walk;
    std::string current;
    const std::vector<Seen>* mine = nullptr;
    size_t next = 0;
    auto othersBefore = [&](long long seq) {
      while (mine && next < mine->size() && (*mine)[next].seq < seq) walk->Step((*mine)[next++]);
    };
    auto finish = [&] {
      if (walk) othersBefore(std::numeric_limits<long long>::max());
      walk.reset();
    };
    auto start = [&](const std::string& chain) {
      finish();
      current = chain;
      walked.insert(chain);
      walk.emplace(report.problems);
      auto it = others.find(chain);
      mine = it == others.end() ? nullptr : &it->second;
      next = 0;
    };
    Sql q;
    q << "SELECT id, replaces, root_id, " << kLinkColumns << ", " << SelectColumns()
      << " FROM results ORDER BY chain_key, chain_seq, id";
    Seen s;
    HistoryEntry e;
    statements_->ForEachRowUntil(q, [&](const soci::row& r) {
      ++report.results;
      s.kind = ChainKind::kResult;
      s.row = IntAt(r, 0).value_or(0);
      ReadLink(r, 3, s);
      if (!s.linked) {
        unlinked.push_back(s);
        return true;
      }
      ReadEntryInto(e, r, 7);
      s.intact = LinkHash(ChainKind::kResult, s.chain, s.seq, s.prev,
                          ResultRowContent(e, IntAt(r, 1), IntAt(r, 2))) == s.hash;
      if (!walk || s.chain != current) start(s.chain);
      othersBefore(s.seq + 1);
      walk->Step(s);
      return true;
    });
    finish();
    for (const auto& [chain, list] : others) {
      if (walked.count(chain)) continue;
      walked.insert(chain);
      ChainWalk alone(report.problems);
      for (const Seen& one : list) alone.Step(one);
    }
    for (const Seen& one : unlinked)
      report.problems.push_back({ChainProblem::kUnlinked, one.kind, one.row, one.chain, 0, 0});
    report.chains = walked.size();
  });
  return report;
}

}  // namespace vantrel::history
