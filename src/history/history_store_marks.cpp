/*
 * Records withdrawals and amendments of results as added rows and reads them back; the writers
 * here leave the results table as it is. What holds now comes from replaying those rows in id
 * order: ReadMarks does it for all results, FindRaw gives an entry without them and Find with
 * them. The writers check their texts first, then in one transaction find the result, read its
 * present state, link the new row into its chain and insert it.
 */
#include <algorithm>

#include "base/text.h"
#include "history/history_chain.h"
#include "history/history_store_sql.h"

namespace vantrel::history {
using namespace detail;  // NOLINT(google-build-using-namespace)

namespace detail {

// Columns are read by position, so the order must stay that of kWithdrawalColumns. A row without a
// withdrawn value counts as one taken back.
Withdrawal WithdrawalOf(const soci::row& r) {
  Withdrawal w;
  w.id = IntAt(r, 0).value_or(0);
  w.resultId = IntAt(r, 1).value_or(0);
  w.withdrawn = IntAt(r, 2).value_or(0) != 0;
  w.when = TextAt(r, 3);
  w.who = TextAt(r, 4);
  w.why = TextAt(r, 5);
  w.recordedAt = TextAt(r, 6);
  return w;
}

Amendment AmendmentOf(const soci::row& r) {
  Amendment a;
  a.id = IntAt(r, 0).value_or(0);
  a.resultId = IntAt(r, 1).value_or(0);
  a.field = AmendableFieldOf(TextAt(r, 2)).value_or(AmendableField::kNote);
  a.from = TextAt(r, 3);
  a.to = TextAt(r, 4);
  a.when = TextAt(r, 5);
  a.who = TextAt(r, 6);
  a.why = TextAt(r, 7);
  a.recordedAt = TextAt(r, 8);
  return a;
}

}  // namespace detail

namespace {

// A text an operator gave (a name, a reason, a new value): UTF-8, surrounding blanks dropped.
std::string OperatorText(const std::string& text, std::string_view what) {
  if (!utf8::IsValid(text)) throw HistoryError(std::string(what) + " is not UTF-8 text");
  return TrimmedSpaces(text);
}

// When a withdrawal or an amendment was made: "YYYY-MM-DD HH:MM:SS", now when empty.
std::string EventTime(const std::string& when) {
  if (when.empty()) return NowText();
  if (!LocalOffsetAt(when))
    throw HistoryError("not a time YYYY-MM-DD HH:MM:SS: " + utf8::ReplaceControls(when));
  return when;
}

}  // namespace

HistoryStore::Marks HistoryStore::ReadMarks() {
  Marks m;
  Sql w;
  w << "SELECT " << kWithdrawalColumns << " FROM withdrawals ORDER BY id";
  statements_->ForEachRow(w, [&](const soci::row& r) {
    Withdrawal one = WithdrawalOf(r);
    // The latest row decides: after withdrawn, taken back, withdrawn the map holds the third row;
    // after only the first two it holds nothing for that result.
    if (one.withdrawn)
      m.withdrawn[one.resultId] = std::move(one);
    else
      m.withdrawn.erase(one.resultId);
  });
  Sql a;
  a << "SELECT " << kAmendmentColumns << " FROM amendments ORDER BY id";
  statements_->ForEachRow(a, [&](const soci::row& r) {
    Amendment one = AmendmentOf(r);
    // Tells FieldCondition that the column alone no longer answers for all results. It stays set
    // even when a later amendment restores the old value.
    m.fieldAmended[static_cast<size_t>(one.field)] = true;
    m.amended[one.resultId].push_back(std::move(one));
  });
  return m;
}

// RowOf gives the row in force for the id, then that row is read whole, without marks. There is no
// guard or transaction in here, so callers wrap it in Guarded or InTransaction.
std::optional<HistoryEntry> HistoryStore::FindRaw(int64_t resultId) {
  std::optional<HistoryEntry> found;
  const std::optional<RowInForce> in = RowOf(resultId);
  if (!in) return found;
  Sql q;
  q << "SELECT " << SelectColumns() << " FROM results WHERE id = ";
  q.Int(in->row);
  statements_->ForEachRow(q, [&](const soci::row& r) {
    found.emplace();
    ReadEntryInto(*found, r);
  });
  return found;
}

std::optional<HistoryEntry> HistoryStore::Find(int64_t resultId) {
  return Guarded([&] {
    std::optional<HistoryEntry> e = FindRaw(resultId);
    if (e) ReadMarks().ApplyTo(*e);
    return e;
  });
}

// Takes "row-123" or "123" as a number and other keys of 32 characters as an event's. A number
// comes back as the id of the entry found, which may differ from the number asked for.
std::optional<int64_t> HistoryStore::IdOfKey(const std::string& key) {
  std::string_view digits = key;
  if (digits.starts_with("row-")) digits.remove_prefix(4);
  // Eighteen nines still fit in int64_t, so stoll cannot overflow. A longer run of digits goes on
  // to the event test, where only 32 characters pass.
  if (!digits.empty() && digits.size() <= 18 &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int64_t id = std::stoll(std::string(digits));
    return Guarded([&]() -> std::optional<int64_t> {
      if (const std::optional<HistoryEntry> e = FindRaw(id)) return e->id;
      return std::nullopt;
    });
  }
  if (key.size() != 32) return std::nullopt;
  return Guarded([&]() -> std::optional<int64_t> {
    if (auto id = IdOfEvent(key)) return *id;
    return std::nullopt;
  });
}

Withdrawal HistoryStore::AddWithdrawal(int64_t resultId, bool withdrawn, const std::string& when,
                                       const std::string& who, const std::string& why) {
  Withdrawal w;
  w.resultId = resultId;
  w.withdrawn = withdrawn;
  w.when = EventTime(when);
  w.who = OperatorText(who, "the name");
  w.why = OperatorText(why, "the reason");
  w.recordedAt = NowText();
  // Reading the state, taking the chain link and inserting belong in one transaction: the new row
  // is only right for the state it was checked against.
  return InTransaction([&] {
    const std::optional<HistoryEntry> e = FindRaw(resultId);
    if (!e) throw HistoryError("the history holds no result " + std::to_string(resultId));
    resultId = e->id;  // the result's, whichever row of it was named
    w.resultId = resultId;
    Sql q;
    q << "SELECT withdrawn FROM withdrawals WHERE result_id = ";
    q.Int(resultId) << " ORDER BY id DESC LIMIT 1";
    bool now = false;
    // A result with no rows yet leaves now false, so the first row written for it here can only be
    // a withdrawal.
    statements_->ForEachRow(q, [&](const soci::row& r) { now = IntAt(r, 0).value_or(0) != 0; });
    if (withdrawn && now)
      throw HistoryError("result " + std::to_string(resultId) + " is withdrawn already");
    if (!withdrawn && !now)
      throw HistoryError("result " + std::to_string(resultId) + " is not withdrawn");
    // Needs w.resultId already set to the result's own id, since the link is made from the content
    // of w. The row's id is not known until the insert returns it.
    const Link link = NextLink(ChainKind::kWithdrawal, e->serial, WithdrawalContent(w));
    Sql i;
    i << "INSERT INTO withdrawals (result_id, withdrawn, at_time, by_name, reason, recorded_at, "
      << kLinkColumns << ") VALUES (";
    i.Int(resultId) << ", ";
    i.Int(withdrawn ? 1 : 0) << ", ";
    i.Text(w.when) << ", ";
    i.Text(w.who) << ", ";
    i.Text(w.why) << ", ";
    i.Text(w.recordedAt) << ", ";
    AddLink(i, link);
    i << ") RETURNING id";
    statements_->ForEachRow(i, [&](const soci::row& r) { w.id = IntAt(r, 0).value_or(0); });
    // PostgreSQL delivers a notification sent inside a transaction only once it commits, so
    // listeners that then query find the row.
    if (target_.backend == Backend::kPostgresql) *sql_ << "NOTIFY " << kResultsChannel;
    return w;
  });
}

Withdrawal HistoryStore::Withdraw(int64_t resultId, const std::string& when, const std::string& who,
                                  const std::string& why) {
  return AddWithdrawal(resultId, true, when, who, why);
}

Withdrawal HistoryStore::TakeBackWithdrawal(int64_t resultId, const std::string& when,
                                            const std::string& who, const std::string& why) {
  return AddWithdrawal(resultId, false, when, who, why);
}

std::vector<Amendment> HistoryStore::Amend(int64_t resultId,
                                           const std::vector<FieldChange>& changes,
                                           const std::string& when, const std::string& who,
                                           const std::string& why) {
  Amendment stamp;
  stamp.resultId = resultId;
  stamp.when = EventTime(when);
  stamp.who = OperatorText(who, "the name");
  stamp.why = OperatorText(why, "the reason");
  stamp.recordedAt = NowText();
  // Tested after trimming, so a reason of blanks is refused too. A withdrawal may go without one,
  // as MarkDeleted's does.
  if (stamp.why.empty()) throw HistoryError("an amendment needs its reason");
  std::vector<std::pair<AmendableField, std::string>> wanted;
  wanted.reserve(changes.size());
  for (const FieldChange& c : changes)
    wanted.emplace_back(c.field,
                        OperatorText(c.to, "the new " + std::string(AmendableFieldName(c.field))));
  return InTransaction([&] {
    // The values now, read inside the writer's transaction: an amendment made by another
    // program a moment before is the one this one replaces.
    std::optional<HistoryEntry> e = FindRaw(resultId);
    if (!e) throw HistoryError("the history holds no result " + std::to_string(resultId));
    resultId = e->id;  // the result's, whichever row of it was named
    stamp.resultId = resultId;
    Sql a;
    a << "SELECT " << kAmendmentColumns << " FROM amendments WHERE result_id = ";
    a.Int(resultId) << " ORDER BY id";
    statements_->ForEachRow(a, [&](const soci::row& r) {
      const Amendment one = AmendmentOf(r);
      FieldOf(*e, one.field) = one.to;
    });
    std::vector<Amendment> made;
    for (const auto& [field, to] : wanted) {
      std::string& value = FieldOf(*e, field);
      if (value == to) continue;
      Amendment one = stamp;
      one.field = field;
      one.from = value;
      one.to = to;
      // Kept up to date for a field named twice: with the note at a, changes to b and then c make
      // two rows, a to b and b to c.
      value = to;
      // Taken anew for each row, after the row before it was inserted, so that the rows of one
      // call can follow each other in the chain.
      const Link link = NextLink(ChainKind::kAmendment, e->serial, AmendmentContent(one));
      Sql i;
      i << "INSERT INTO amendments (result_id, field, old_value, new_value, at_time, by_name, "
           "reason, recorded_at, "
        << kLinkColumns << ") VALUES (";
      i.Int(resultId) << ", ";
      i.Text(std::string(AmendableFieldName(field))) << ", ";
      i.Text(one.from) << ", ";
      i.Text(one.to) << ", ";
      i.Text(one.when) << ", ";
      i.Text(one.who) << ", ";
      i.Text(one.why) << ", ";
      i.Text(one.recordedAt) << ", ";
      AddLink(i, link);
      i << ") RETURNING id";
      statements_->ForEachRow(i, [&](const soci::row& r) { one.id = IntAt(r, 0).value_or(0); });
      made.push_back(std::move(one));
    }
    if (made.empty())
      throw HistoryError("the amendment changes nothing of result " + std::to_string(resultId));
    if (target_.backend == Backend::kPostgresql) *sql_ << "NOTIFY " << kResultsChannel;
    return made;
  });
}

// Of several equal results the one with the highest row id is taken. Withdrawn ones are left out,
// so calling again withdraws the next; none when nothing matches.
std::optional<int64_t> HistoryStore::WithdrawLike(const HistoryEntry& like, const std::string& when,
                                                  const std::string& who, const std::string& why) {
  HistoryEntry e = like;
  Normalize(e);
  std::optional<long long> row = Guarded([&] {
    Sql q;
    q << "SELECT " << kResultId << " FROM results WHERE fingerprint = ";
    // The serial only counts against a row when both sides have one. The parentheses keep these
    // ORs from loosening the other conditions, since AND binds tighter.
    q.Text(Fingerprint(e)) << " AND (instrument_key = ";
    q.Text(e.serial) << " OR instrument_key = '' OR ";
    q.Text(e.serial) << " = '') AND " << kInForce << " AND " << kResultId << " NOT IN ("
                     << kWithdrawnNow << ") ORDER BY id DESC LIMIT 1";
    std::optional<long long> found;
    statements_->ForEachRow(q, [&](const soci::row& r) { found = IntAt(r, 0); });
    return found;
  });
  if (!row) return std::nullopt;
  // Runs after the search has ended, in its own transaction. If the result was withdrawn in
  // between, AddWithdrawal throws instead of adding a second row.
  Withdraw(*row, when, who, why);
  return *row;
}

size_t HistoryStore::MarkDeleted(const HistoryEntry& like, const std::string& when,
                                 const std::string& by) {
  return WithdrawLike(like, when, by, "") ? 1 : 0;
}

// A resultId of 0 lists the rows of all results, oldest first. Other ids are compared with the
// stored result_id as given, with no lookup through RowOf.
std::vector<Withdrawal> HistoryStore::Withdrawals(int64_t resultId) {
  std::vector<Withdrawal> out;
  Guarded([&] {
    Sql q;
    q << "SELECT " << kWithdrawalColumns << " FROM withdrawals";
    if (resultId) {
      q << " WHERE result_id = ";
      q.Int(resultId);
    }
    q << " ORDER BY id";
    statements_->ForEachRow(q, [&](const soci::row& r) { out.push_back(WithdrawalOf(r)); });
  });
  return out;
}

std::vector<Amendment> HistoryStore::Amendments(int64_t resultId) {
  std::vector<Amendment> out;
  Guarded([&] {
    Sql q;
    q << "SELECT " << kAmendmentColumns << " FROM amendments";
    if (resultId) {
      q << " WHERE result_id = ";
      q.Int(resultId);
    }
    q << " ORDER BY id";
    statements_->ForEachRow(q, [&](const soci::row& r) { out.push_back(AmendmentOf(r)); });
  });
  return out;
}

}  // namespace vantrel::history
