// The instruments' chains: the next link of a row, its chain's end, and the links of the rows
// an earlier schema kept.
#include <map>

#include "history/history_chain.h"
#include "history/history_store_sql.h"

namespace vantrel::history {
using namespace detail;  // NOLINT(google-build-using-namespace)

namespace {

constexpr ChainKind kKinds[] = {ChainKind::kResult, ChainKind::kWithdrawal, ChainKind::kAmendment,
                                ChainKind::kCorrection};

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

}  // namespace vantrel::history
