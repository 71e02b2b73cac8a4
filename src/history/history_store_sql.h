#pragma once
// What the parts of HistoryStore share (history_store*.cpp only): statements with bound
// values, the results table's columns, the fingerprint that recognises a result read again,
// and the writing transaction.

#include <soci/soci.h>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/utf8.h"
#include "history/history_store.h"

namespace vantrel::history {
namespace detail {

// The results withdrawn now: those whose last withdrawal event is a withdrawal, not its
// taking back.
inline constexpr char kWithdrawnNow[] =
    "SELECT w.result_id FROM withdrawals w WHERE w.withdrawn = 1 AND w.id = "
    "(SELECT MAX(x.id) FROM withdrawals x WHERE x.result_id = w.result_id)";

// A result's rows: the one it was first recorded in, and each row that replaced the one before
// it with a fuller record (root_id: that first row, replaces: the row before). The result goes
// by the id of its first row; its newest row is the one in force.
inline constexpr char kResultId[] = "COALESCE(root_id, id)";
// The rows in force: those no other row replaced. Asked of each row through the index on
// `replaces` (a list of every replaced row, made again by each statement, cost an import of a
// day read again time growing with the square of its rows). The table is `results` unnamed.
inline constexpr char kInForce[] =
    "NOT EXISTS (SELECT 1 FROM results AS later WHERE later.replaces = results.id)";

// Outside values for one statement, kept at stable addresses until it has run.
class Params {
 public:
  void Text(std::string v) {
    texts_.push_back(std::move(v));
    uses_.push_back([p = &texts_.back()](soci::statement& st) { st.exchange(soci::use(*p)); });
  }
  void Real(std::optional<double> v) {
    reals_.push_back(v.value_or(0));
    inds_.push_back(v ? soci::i_ok : soci::i_null);
    uses_.push_back([p = &reals_.back(), i = &inds_.back()](soci::statement& st) {
      st.exchange(soci::use(*p, *i));
    });
  }
  void Int(std::optional<long long> v) {
    ints_.push_back(v.value_or(0));
    inds_.push_back(v ? soci::i_ok : soci::i_null);
    uses_.push_back([p = &ints_.back(), i = &inds_.back()](soci::statement& st) {
      st.exchange(soci::use(*p, *i));
    });
  }
  void BindTo(soci::statement& st) const {
    for (const auto& use : uses_) use(st);
  }
  // The values of another set made by the same statement text (same kinds in the same order).
  void AssignFrom(const Params& other) {
    std::copy(other.texts_.begin(), other.texts_.end(), texts_.begin());
    std::copy(other.reals_.begin(), other.reals_.end(), reals_.begin());
    std::copy(other.ints_.begin(), other.ints_.end(), ints_.begin());
    std::copy(other.inds_.begin(), other.inds_.end(), inds_.begin());
  }

 private:
  std::deque<std::string> texts_;
  std::deque<double> reals_;
  std::deque<long long> ints_;
  std::deque<soci::indicator> inds_;
  std::vector<std::function<void(soci::statement&)>> uses_;
};

// Placeholders :p1, :p2, ... in the order the parameters are added.
class Sql {
 public:
  Sql& operator<<(std::string_view text) {
    text_ += text;
    return *this;
  }
  Sql& Text(std::string v) {
    Mark();
    params_.Text(std::move(v));
    return *this;
  }
  Sql& Real(std::optional<double> v) {
    Mark();
    params_.Real(v);
    return *this;
  }
  Sql& Int(std::optional<long long> v) {
    Mark();
    params_.Int(v);
    return *this;
  }
  const std::string& text() const { return text_; }
  const Params& params() const { return params_; }
  // The values move with their addresses (deque elements stay where they are).
  Params TakeParams() { return std::move(params_); }

 private:
  void Mark() { text_ += ":p" + std::to_string(++count_); }
  std::string text_;
  Params params_;
  int count_ = 0;
};

// The columns of a row's link, in the order AddLink writes them.
inline constexpr char kLinkColumns[] = "chain_key, chain_seq, chain_prev, chain_hash";
inline void AddLink(Sql& q, const HistoryStore::Link& link) {
  q.Text(link.chain) << ", ";
  q.Int(link.seq) << ", ";
  q.Text(link.prev) << ", ";
  q.Text(link.hash);
}

// A column of a row as a text, a whole number or a number (null: empty, nothing).
std::string TextAt(const soci::row& r, size_t i);
std::optional<long long> IntAt(const soci::row& r, size_t i);
std::optional<double> RealAt(const soci::row& r, size_t i);

// What a column is read as.
enum class ColumnKind { kText, kInt, kReal };

// One row of a query read into a value of its kind for each column (SOCI's typed into): no
// row object, no conversions, and the texts keep their room from one row to the next.
class TypedRow {
 public:
  explicit TypedRow(const std::vector<ColumnKind>& kinds);
  TypedRow(const TypedRow&) = delete;
  TypedRow& operator=(const TypedRow&) = delete;
  // Each column's value, in order.
  void BindTo(soci::statement& st);

  bool Null(size_t column) const { return inds_[column] == soci::i_null; }
  // The column's value (it must be of that kind); a null text is empty.
  const std::string& Text(size_t column) const;
  std::optional<long long> Int(size_t column) const;
  std::optional<double> Real(size_t column) const;

 private:
  size_t Slot(size_t column, ColumnKind kind) const;
  std::vector<ColumnKind> kinds_;
  std::vector<size_t> slot_;  // each column's place among the values of its kind
  std::vector<std::string> texts_;
  std::vector<long long> ints_;
  std::vector<double> reals_;
  std::vector<soci::indicator> inds_;
};
inline const std::string& TextAt(const TypedRow& r, size_t i) { return r.Text(i); }
inline std::optional<long long> IntAt(const TypedRow& r, size_t i) { return r.Int(i); }
inline std::optional<double> RealAt(const TypedRow& r, size_t i) { return r.Real(i); }

// PC local time now, "YYYY-MM-DD HH:MM:SS".
std::string NowText();

// The product mode a result belongs to (its mode's family), by code, else by name.
std::string ProductModeOf(const HistoryEntry& e);
// What recognises a result read or imported again: where the history cannot tell two rows
// apart by these, they are one result.
std::string Fingerprint(const HistoryEntry& e);
// The PC's day of a result, the day of the daily files it belongs to: its PC time's, else the
// day in the name of the file it was imported from ("Octane dd-mm-yy.xls"), else its own.
std::string PcDayOf(const HistoryEntry& e);
// Texts as UTF-8, names without surrounding blanks, the time it was recorded (now when empty).
void Normalize(HistoryEntry& entry, const std::string& now = NowText());

// The columns every query reads (ReadEntryInto follows their order) and those INSERT
// writes (AddEntryColumns follows theirs).
const std::string& SelectColumns();
const std::string& EntryColumnNames();
// Every field of e from the row, from its column `first` on (e may hold the previous row: its
// texts keep their room). Its id is the result's (kResultId).
void ReadEntryInto(HistoryEntry& e, const soci::row& r, size_t first = 0);
void ReadEntryInto(HistoryEntry& e, const TypedRow& r, size_t first = 0);
// What each of SelectColumns is read as.
const std::vector<ColumnKind>& SelectColumnKinds();
// fingerprint: the entry's, when the caller has it already (it costs more than the rest).
void AddEntryColumns(Sql& q, const HistoryEntry& e, const std::string* fingerprint = nullptr);

// The marks and the correction log's entries as their rows hold them (these columns, in order).
inline constexpr char kWithdrawalColumns[] =
    "id, result_id, withdrawn, at_time, by_name, reason, recorded_at";
inline constexpr char kAmendmentColumns[] =
    "id, result_id, field, old_value, new_value, at_time, by_name, reason, recorded_at";
inline constexpr char kCorrectionColumns[] =
    "id, log_time, instrument_id, serial, mode_code, mode_name, action, before_first, "
    "before_second, after_first, after_second, operator_name";
Withdrawal WithdrawalOf(const soci::row& r);
Amendment AmendmentOf(const soci::row& r);
CorrectionRecord CorrectionOf(const soci::row& r);

// Opens a connection to the database (an SQLite file only when it is a regular file, not a
// link), with the busy wait every connection of the history has; a reader's SQLite connection
// is read-only and makes nothing. Throws.
void OpenSession(soci::session& session, const DatabaseTarget& target, bool reader);

// Schema steps, one per version: step k brings version k-1 to k.
std::vector<std::string> SchemaStep(int version, Backend backend);

}  // namespace detail

// Statements prepared once and run again with new values: recording a result runs the same
// three statements every time, and preparing them costs more than running them.
class HistoryStore::Statements {
 public:
  explicit Statements(soci::session& session) : session_(session) {}

  void Execute(detail::Sql& q) { Run(q, false, nullptr); }
  // Runs a query and calls onRow for each row.
  void ForEachRow(detail::Sql& q, const std::function<void(const soci::row&)>& onRow) {
    const std::function<bool(const soci::row&)> all = [&onRow](const soci::row& r) {
      onRow(r);
      return true;
    };
    Run(q, true, &all);
  }
  // The same, until onRow returns false.
  void ForEachRowUntil(detail::Sql& q, const std::function<bool(const soci::row&)>& onRow) {
    Run(q, true, &onRow);
  }
  // After a failure a statement may be left half-run: prepare everything anew.
  void Clear() { prepared_.clear(); }

 private:
  struct Prepared {
    explicit Prepared(soci::session& s, detail::Params p) : params(std::move(p)), st(s) {}
    detail::Params params;  // the bound values live here; st refers to them
    soci::row row;
    soci::statement st;
  };
  static constexpr size_t kMaxPrepared = 32;

  void Run(detail::Sql& q, bool rows, const std::function<bool(const soci::row&)>* onRow) {
    auto it = prepared_.find(q.text());
    if (it == prepared_.end()) {
      if (prepared_.size() >= kMaxPrepared) prepared_.clear();
      auto p = std::make_unique<Prepared>(session_, q.TakeParams());
      p->st.alloc();
      p->st.prepare(q.text());
      if (rows) p->st.exchange(soci::into(p->row));
      p->params.BindTo(p->st);
      p->st.define_and_bind();
      it = prepared_.emplace(q.text(), std::move(p)).first;
    } else {
      it->second->params.AssignFrom(q.params());
    }
    Prepared& p = *it->second;
    try {
      if (!p.st.execute(true) || !rows) return;
      do {
        if (!(*onRow)(p.row)) {
          // Stopped halfway: the statement starts afresh next time.
          prepared_.erase(q.text());
          return;
        }
      } while (p.st.fetch());
    } catch (...) {
      prepared_.erase(q.text());
      throw;
    }
  }

  soci::session& session_;
  std::map<std::string, std::unique_ptr<Prepared>> prepared_;
};

// What is kept beside the results: the withdrawal in force of each withdrawn result and the
// amendments of each amended one, read whole (they are few beside the results) once a listing.
// The end of each chain this connection has seen or made, valid while no other connection
// has written (SQLite: while the file's data version is the one seen when they were read; on
// PostgreSQL for one transaction).
struct HistoryStore::ChainHeads {
  struct Head {
    long long seq = 0;
    std::string hash;
  };
  std::map<std::string, Head> heads;
  std::optional<long long> dataVersion;
  void Clear() {
    heads.clear();
    dataVersion.reset();
  }
};

struct HistoryStore::Marks {
  std::map<long long, Withdrawal> withdrawn;
  std::map<long long, std::vector<Amendment>> amended;
  std::array<bool, kAmendableFields.size()> fieldAmended{};

  // The value a field of an amended result has now; nothing when that field was never amended.
  static const std::string* CurrentOf(const std::vector<Amendment>& list, AmendableField field) {
    const std::string* value = nullptr;
    for (const Amendment& a : list)
      if (a.field == field) value = &a.to;
    return value;
  }
  void ApplyTo(HistoryEntry& e) const {
    e.withdrawnAt.clear();
    e.withdrawnBy.clear();
    e.withdrawnWhy.clear();
    e.amendments.clear();
    if (auto w = withdrawn.find(e.id); w != withdrawn.end()) {
      e.withdrawnAt = w->second.when;
      e.withdrawnBy = w->second.who;
      e.withdrawnWhy = w->second.why;
    }
    if (auto a = amended.find(e.id); a != amended.end()) {
      e.amendments = a->second;
      for (const Amendment& change : a->second) FieldOf(e, change.field) = change.to;
    }
  }
};

template <class Body>
auto HistoryStore::Guarded(Body body) {
  try {
    return body();
  } catch (const HistoryError&) {
    throw;
  } catch (const std::exception& e) {
    throw HistoryError("history database " + target_.Display() + ": " + HidePassword(e.what()));
  }
}

template <class Body>
auto HistoryStore::InTransaction(Body body) {
  return Guarded([&] {
    Begin();
    try {
      if constexpr (std::is_void_v<decltype(body())>) {
        body();
        Commit();
      } else {
        auto result = body();
        Commit();
        return result;
      }
    } catch (...) {
      Rollback();
      throw;
    }
  });
}

}  // namespace vantrel::history
