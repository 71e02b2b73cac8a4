#include "history/history_store.h"

#include <libpq-fe.h>
#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <string_view>
#include <type_traits>
#include <utility>

#include "base/printf_text.h"
#include "base/text.h"
#include "base/utf8.h"
#include "measure/modes.h"

namespace vantrel::history {
namespace {

// Any PostgreSQL writer of the history holds this transaction lock, so that recognising a
// result already there and adding it are one step for every station.
constexpr int64_t kWriterLock = 0x56616e7472656cLL;  // "Vantrel"
constexpr double kJournalTolerance = 0.06;  // journal lines round to 0.1, workbooks to 0.1-0.01
// The results withdrawn now: those whose last withdrawal event is a withdrawal, not its
// taking back.
constexpr char kWithdrawnNow[] =
    "SELECT w.result_id FROM withdrawals w WHERE w.withdrawn = 1 AND w.id = "
    "(SELECT MAX(x.id) FROM withdrawals x WHERE x.result_id = w.result_id)";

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

}  // namespace

// Statements prepared once and run again with new values: recording a result runs the same
// three statements every time, and preparing them costs more than running them.
class HistoryStore::Statements {
 public:
  explicit Statements(soci::session& session) : session_(session) {}

  void Execute(Sql& q) { Run(q, false, nullptr); }
  // Runs a query and calls onRow for each row.
  void ForEachRow(Sql& q, const std::function<void(const soci::row&)>& onRow) {
    const std::function<bool(const soci::row&)> all = [&onRow](const soci::row& r) {
      onRow(r);
      return true;
    };
    Run(q, true, &all);
  }
  // The same, until onRow returns false.
  void ForEachRowUntil(Sql& q, const std::function<bool(const soci::row&)>& onRow) {
    Run(q, true, &onRow);
  }
  // After a failure a statement may be left half-run: prepare everything anew.
  void Clear() { prepared_.clear(); }

 private:
  struct Prepared {
    explicit Prepared(soci::session& s, Params p) : params(std::move(p)), st(s) {}
    Params params;  // the bound values live here; st refers to them
    soci::row row;
    soci::statement st;
  };
  static constexpr size_t kMaxPrepared = 32;

  void Run(Sql& q, bool rows, const std::function<bool(const soci::row&)>* onRow) {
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

namespace {

std::string TextAt(const soci::row& r, size_t i) {
  if (r.get_indicator(i) == soci::i_null) return {};
  switch (r.get_properties(i).get_data_type()) {
    case soci::dt_string:
      return r.get<std::string>(i);
    case soci::dt_integer:
      return std::to_string(r.get<int>(i));
    case soci::dt_long_long:
      return std::to_string(r.get<long long>(i));
    case soci::dt_unsigned_long_long:
      return std::to_string(r.get<unsigned long long>(i));
    case soci::dt_double:
      return CellText(CellValue{r.get<double>(i), {}});
    default:
      return {};
  }
}
std::optional<long long> IntAt(const soci::row& r, size_t i) {
  if (r.get_indicator(i) == soci::i_null) return std::nullopt;
  switch (r.get_properties(i).get_data_type()) {
    case soci::dt_integer:
      return r.get<int>(i);
    case soci::dt_long_long:
      return r.get<long long>(i);
    case soci::dt_unsigned_long_long:
      return static_cast<long long>(r.get<unsigned long long>(i));
    case soci::dt_double:
      return static_cast<long long>(r.get<double>(i));
    case soci::dt_string: {
      try {
        return std::stoll(r.get<std::string>(i));
      } catch (const std::exception&) {
        return std::nullopt;
      }
    }
    default:
      return std::nullopt;
  }
}
std::optional<double> RealAt(const soci::row& r, size_t i) {
  if (r.get_indicator(i) == soci::i_null) return std::nullopt;
  switch (r.get_properties(i).get_data_type()) {
    case soci::dt_double:
      return r.get<double>(i);
    case soci::dt_integer:
      return r.get<int>(i);
    case soci::dt_long_long:
      return static_cast<double>(r.get<long long>(i));
    case soci::dt_string: {
      // A number as text (never by the locale's decimal sign).
      const std::string text = r.get<std::string>(i);
      double v = 0;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
      if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
      return v;
    }
    default:
      return std::nullopt;
  }
}

std::string NowText() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return IsoTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

std::string ProductModeOf(const HistoryEntry& e) {
  if (!e.modeCode) return TrimmedSpaces(e.modeName);
  return std::string(ProductModeName(*e.modeCode));
}

// What recognises a result read or imported again: where the history cannot tell two rows
// apart by these, they are one result.
std::string Fingerprint(const HistoryEntry& e) {
  std::string fp;
  auto add = [&fp](std::string_view part) {
    fp += part;
    fp += '\x1f';
  };
  if (e.fromJournal) {
    add("journal");
    add(e.pcTime);
    add(ProductModeOf(e));
    for (const auto& v : {e.par1, e.par2, e.temp1}) add(v ? CellText(CellValue{v, {}}) : "");
  } else {
    add(e.ResultTime());
    add(e.modeCode ? std::to_string(*e.modeCode) : TrimmedSpaces(e.modeName));
    for (const CellValue& v : e.values) add(CellText(v));
  }
  add(e.place);
  add(e.product);
  return fp;
}

std::optional<long long> IntOf(const std::optional<int>& v) {
  if (!v) return std::nullopt;
  return *v;
}
std::optional<long long> IntOf(const std::optional<bool>& v) {
  if (!v) return std::nullopt;
  return *v ? 1 : 0;
}

// The day a result belongs to, "YYYY-MM-DD".
std::string DayOf(const std::string& time) { return time.size() >= 10 ? time.substr(0, 10) : ""; }

// The PC's day of a result, the day of the daily files it belongs to: its PC time's, else the
// day in the name of the file it was imported from ("Octane dd-mm-yy.xls"), else its own.
std::string PcDayOf(const HistoryEntry& e) {
  if (!e.pcTime.empty()) return DayOf(e.pcTime);
  const std::string name = std::filesystem::path(e.importFile).filename().string();
  constexpr std::string_view kPrefix = "Octane ";
  if (name.size() >= kPrefix.size() + 8 && name.starts_with(kPrefix)) {
    const std::string d = name.substr(kPrefix.size(), 8);  // dd-mm-yy
    std::string iso = "20" + d.substr(6, 2) + "-" + d.substr(3, 2) + "-" + d.substr(0, 2);
    if (d[2] == '-' && d[5] == '-' && IsIsoDate(iso)) return iso;
  }
  return DayOf(e.ResultTime());
}

bool Near(const std::optional<double>& a, const std::optional<double>& b) {
  return !a || !b || std::fabs(*a - *b) <= kJournalTolerance;
}

// One column of the results table: how an entry's value is written into it (INSERT and
// UPDATE) and read back from it (every query). The keys and the columns derived from other
// fields are written but never read; the id is read but given by the database.
struct Column {
  using Write = void (*)(Sql& q, const HistoryEntry& e);
  using Read = void (*)(HistoryEntry& e, const soci::row& r, size_t i);
  std::string_view prefix;  // "v_" or "s_" before the stem of a value column
  std::string_view name;
  Write write = nullptr;
  Read read = nullptr;
};

constexpr Column Written(std::string_view name, Column::Write write) {
  return {"", name, write, nullptr};
}
template <std::string HistoryEntry::*M>
constexpr Column TextColumn(std::string_view name) {
  return {"", name, [](Sql& q, const HistoryEntry& e) { q.Text(e.*M); },
          [](HistoryEntry& e, const soci::row& r, size_t i) { e.*M = TextAt(r, i); }};
}
template <std::optional<double> HistoryEntry::*M>
constexpr Column RealColumn(std::string_view name) {
  return {"", name, [](Sql& q, const HistoryEntry& e) { q.Real(e.*M); },
          [](HistoryEntry& e, const soci::row& r, size_t i) { e.*M = RealAt(r, i); }};
}
template <std::optional<int> HistoryEntry::*M>
constexpr Column IntColumn(std::string_view name) {
  return {"", name, [](Sql& q, const HistoryEntry& e) { q.Int(IntOf(e.*M)); },
          [](HistoryEntry& e, const soci::row& r, size_t i) {
            const std::optional<long long> v = IntAt(r, i);
            e.*M = v ? std::optional<int>(static_cast<int>(*v)) : std::nullopt;
          }};
}
// Value column N: for each value its number (v_<stem>) and then its text (s_<stem>).
template <size_t N>
constexpr Column ValueColumn() {
  constexpr size_t kValue = N / 2;
  if constexpr (N % 2 == 0) {
    return {"v_", kValueStems[kValue],
            [](Sql& q, const HistoryEntry& e) { q.Real(e.values[kValue].number); },
            [](HistoryEntry& e, const soci::row& r, size_t i) {
              e.values[kValue].number = RealAt(r, i);
            }};
  } else {
    return {"s_", kValueStems[kValue],
            [](Sql& q, const HistoryEntry& e) { q.Text(e.values[kValue].text); },
            [](HistoryEntry& e, const soci::row& r, size_t i) {
              e.values[kValue].text = TextAt(r, i);
            }};
  }
}

// The columns before the value columns, in the order the statements name them.
constexpr Column kEntryColumns[] = {
    {"", "id", nullptr,
     [](HistoryEntry& e, const soci::row& r, size_t i) { e.id = IntAt(r, i).value_or(0); }},
    TextColumn<&HistoryEntry::eventId>("event_id"),
    Written("fingerprint", [](Sql& q, const HistoryEntry& e) { q.Text(Fingerprint(e)); }),
    Written("instrument_key", [](Sql& q, const HistoryEntry& e) { q.Text(e.serial); }),
    TextColumn<&HistoryEntry::instrumentId>("instrument_id"),
    TextColumn<&HistoryEntry::serial>("serial"),
    TextColumn<&HistoryEntry::programVersion>("program_version"),
    TextColumn<&HistoryEntry::instrumentTime>("instrument_time"),
    TextColumn<&HistoryEntry::pcTime>("pc_time"),
    {"", "shown_time",
     [](Sql& q, const HistoryEntry& e) {
       q.Text(e.shownTime == TimeSource::kPc ? "pc" : "instrument");
     },
     [](HistoryEntry& e, const soci::row& r, size_t i) {
       e.shownTime = TextAt(r, i) == "pc" ? TimeSource::kPc : TimeSource::kInstrument;
     }},
    Written("result_time", [](Sql& q, const HistoryEntry& e) { q.Text(e.ResultTime()); }),
    Written("result_day", [](Sql& q, const HistoryEntry& e) { q.Text(DayOf(e.ResultTime())); }),
    Written("pc_day", [](Sql& q, const HistoryEntry& e) { q.Text(PcDayOf(e)); }),
    IntColumn<&HistoryEntry::utcOffset>("utc_offset"),
    Written("result_utc", [](Sql& q, const HistoryEntry& e) { q.Text(SortTimeOf(e)); }),
    IntColumn<&HistoryEntry::modeCode>("mode_code"),
    TextColumn<&HistoryEntry::modeName>("mode_name"),
    Written("product_mode", [](Sql& q, const HistoryEntry& e) { q.Text(ProductModeOf(e)); }),
    TextColumn<&HistoryEntry::place>("place"),
    TextColumn<&HistoryEntry::product>("product"),
    Written("product_key", [](Sql& q, const HistoryEntry& e) { q.Text(utf8::NameKey(e.product)); }),
    TextColumn<&HistoryEntry::sampleId>("sample_id"),
    TextColumn<&HistoryEntry::operatorName>("operator_name"),
    TextColumn<&HistoryEntry::note>("note"),
    RealColumn<&HistoryEntry::temperature>("temperature"),
    {"", "correction", [](Sql& q, const HistoryEntry& e) { q.Int(IntOf(e.correction)); },
     [](HistoryEntry& e, const soci::row& r, size_t i) {
       const std::optional<long long> c = IntAt(r, i);
       e.correction = c ? std::optional<bool>(*c != 0) : std::nullopt;
     }},
    RealColumn<&HistoryEntry::par1>("par1"),
    RealColumn<&HistoryEntry::par2>("par2"),
    RealColumn<&HistoryEntry::temp1>("temp1"),
    {"", "origin", [](Sql& q, const HistoryEntry& e) { q.Text(std::string(OriginName(e.origin))); },
     [](HistoryEntry& e, const soci::row& r, size_t i) {
       e.origin = OriginOf(TextAt(r, i)).value_or(Origin::kImported);
     }},
    TextColumn<&HistoryEntry::importFile>("import_file"),
    IntColumn<&HistoryEntry::importRow>("import_row"),
    {"", "from_journal", [](Sql& q, const HistoryEntry& e) { q.Int(e.fromJournal ? 1 : 0); },
     [](HistoryEntry& e, const soci::row& r, size_t i) {
       e.fromJournal = IntAt(r, i).value_or(0) != 0;
     }},
    TextColumn<&HistoryEntry::recordedAt>("recorded_at"),
    {"", "memory_record", [](Sql& q, const HistoryEntry& e) { q.Int(e.memoryRecord ? 1 : 0); },
     [](HistoryEntry& e, const soci::row& r, size_t i) {
       e.memoryRecord = IntAt(r, i).value_or(0) != 0;
     }},
};

template <size_t... N>
constexpr auto WithValueColumns(std::index_sequence<N...>) {
  std::array<Column, std::size(kEntryColumns) + sizeof...(N)> all{};
  std::copy(std::begin(kEntryColumns), std::end(kEntryColumns), all.begin());
  const std::array<Column, sizeof...(N)> values = {ValueColumn<N>()...};
  std::copy(values.begin(), values.end(), all.begin() + std::size(kEntryColumns));
  return all;
}

// The results table as the store writes and reads an entry, one row per column. A new column
// is one row here and a schema step in SchemaStep.
constexpr auto kColumns = WithValueColumns(std::make_index_sequence<2 * kValueCount>());

// The names of the columns read (or written), joined by ", ".
std::string ColumnNames(bool written) {
  std::string s;
  for (const Column& c : kColumns) {
    if (written ? !c.write : !c.read) continue;
    if (!s.empty()) s += ", ";
    s += c.prefix;
    s += c.name;
  }
  return s;
}
// The columns every query reads (ReadEntry follows their order) and those INSERT and UPDATE
// write (AddEntryColumns follows theirs).
const std::string& SelectColumns() {
  static const std::string kNames = ColumnNames(false);
  return kNames;
}
const std::string& EntryColumnNames() {
  static const std::string kNames = ColumnNames(true);
  return kNames;
}

// Every field of e from the row (e may hold the previous row: its texts keep their room).
void ReadEntryInto(HistoryEntry& e, const soci::row& r) {
  size_t i = 0;
  for (const Column& c : kColumns)
    if (c.read) c.read(e, r, i++);
}

// fingerprint: the entry's, when the caller has it already (it costs more than the rest).
void AddEntryColumns(Sql& q, const HistoryEntry& e, const std::string* fingerprint = nullptr) {
  bool first = true;
  for (const Column& c : kColumns) {
    if (!c.write) continue;
    if (!first) q << ", ";
    first = false;
    if (fingerprint && c.name == "fingerprint")
      q.Text(*fingerprint);
    else
      c.write(q, e);
  }
}

// Schema steps, one per version: step k brings version k-1 to k.
std::vector<std::string> SchemaStep(int version, Backend backend) {
  const bool pg = backend == Backend::kPostgresql;
  const std::string real = pg ? "DOUBLE PRECISION" : "REAL";
  const std::string id = pg ? "id BIGSERIAL PRIMARY KEY" : "id INTEGER PRIMARY KEY AUTOINCREMENT";
  if (version == 1) {
    std::string t = "CREATE TABLE results (" + id +
                    ", fingerprint TEXT NOT NULL, instrument_key TEXT NOT NULL DEFAULT '', "
                    "instrument_id TEXT NOT NULL DEFAULT '', serial TEXT NOT NULL DEFAULT '', "
                    "program_version TEXT NOT NULL DEFAULT '', "
                    "instrument_time TEXT NOT NULL DEFAULT '', pc_time TEXT NOT NULL DEFAULT '', "
                    "shown_time TEXT NOT NULL DEFAULT 'instrument', "
                    "result_time TEXT NOT NULL DEFAULT '', result_day TEXT NOT NULL DEFAULT '', "
                    "mode_code INTEGER, mode_name TEXT NOT NULL DEFAULT '', "
                    "product_mode TEXT NOT NULL DEFAULT '', place TEXT NOT NULL DEFAULT '', "
                    "product TEXT NOT NULL DEFAULT '', sample_id TEXT NOT NULL DEFAULT '', "
                    "operator_name TEXT NOT NULL DEFAULT '', note TEXT NOT NULL DEFAULT '', "
                    "temperature " +
                    real + ", correction INTEGER, par1 " + real + ", par2 " + real + ", temp1 " +
                    real +
                    ", origin TEXT NOT NULL DEFAULT 'live', import_file TEXT NOT NULL DEFAULT '', "
                    "import_row INTEGER, from_journal INTEGER NOT NULL DEFAULT 0, "
                    "journal_linked INTEGER NOT NULL DEFAULT 0, "
                    "journal_fp TEXT NOT NULL DEFAULT '', "
                    "recorded_at TEXT NOT NULL DEFAULT ''";
    for (const char* stem : kValueStems) {
      t += std::string(", v_") + stem + " " + real;
      t += std::string(", s_") + stem + " TEXT NOT NULL DEFAULT ''";
    }
    t += ")";
    return {
        t,
        "CREATE UNIQUE INDEX results_same ON results (fingerprint, instrument_key)",
        "CREATE INDEX results_time ON results (result_time)",
        "CREATE INDEX results_product_time ON results (product, result_time)",
        "CREATE INDEX results_day ON results (result_day, product_mode)",
        "CREATE INDEX results_journal ON results (journal_fp) WHERE journal_fp <> ''",
    };
  }
  if (version == 2) {
    return {
        "CREATE TABLE correction_log (" + id +
            ", log_time TEXT NOT NULL, instrument_id TEXT NOT NULL DEFAULT '', "
            "serial TEXT NOT NULL DEFAULT '', mode_code INTEGER NOT NULL, "
            "mode_name TEXT NOT NULL DEFAULT '', action TEXT NOT NULL, before_first " +
            real + ", before_second " + real + ", after_first " + real +
            " NOT NULL, after_second " + real +
            " NOT NULL, operator_name TEXT NOT NULL DEFAULT '')",
        "CREATE INDEX correction_log_time ON correction_log (log_time)",
    };
  }
  if (version == 3) {
    // Every result an event: equal values no longer make one row. The PC's day groups the
    // rows of one day's files; a deleted result keeps its row, marked.
    return {
        "DROP INDEX results_same",
        "CREATE INDEX results_fingerprint ON results (fingerprint)",
        "ALTER TABLE results ADD COLUMN event_id TEXT NOT NULL DEFAULT ''",
        "ALTER TABLE results ADD COLUMN pc_day TEXT NOT NULL DEFAULT ''",
        "ALTER TABLE results ADD COLUMN memory_record INTEGER NOT NULL DEFAULT 0",
        "ALTER TABLE results ADD COLUMN deleted_at TEXT NOT NULL DEFAULT ''",
        "ALTER TABLE results ADD COLUMN deleted_by TEXT NOT NULL DEFAULT ''",
        std::string("UPDATE results SET pc_day = CASE WHEN pc_time <> '' THEN ") +
            "substr(pc_time, 1, 10) ELSE result_day END",
        "CREATE UNIQUE INDEX results_event ON results (event_id) WHERE event_id <> ''",
        "CREATE INDEX results_pc_day ON results (pc_day, product_mode)",
    };
  }
  if (version == 4) {
    // The station's offset from UTC, the UTC time the results are ordered by, and the
    // product's name folded for matching; an index for every filter the listings offer.
    return {
        "ALTER TABLE results ADD COLUMN utc_offset INTEGER",
        "ALTER TABLE results ADD COLUMN result_utc TEXT NOT NULL DEFAULT ''",
        "ALTER TABLE results ADD COLUMN product_key TEXT NOT NULL DEFAULT ''",
        "CREATE INDEX results_utc ON results (result_utc, id)",
        "CREATE INDEX results_product_key_time ON results (product_key, result_time)",
        "CREATE INDEX results_place_time ON results (place, result_time)",
        "CREATE INDEX results_mode_time ON results (mode_code, result_time)",
        "CREATE INDEX results_serial_time ON results (serial, result_time)",
    };
  }
  if (version == 5) {
    // Withdrawals and amendments: events beside the results, inserted and never changed. A
    // result marked deleted by the earlier schema keeps its mark as a withdrawal (the mark's
    // columns stay, no longer written).
    const std::string event = id + ", result_id BIGINT NOT NULL REFERENCES results (id), ";
    const std::string stamp =
        "at_time TEXT NOT NULL, by_name TEXT NOT NULL DEFAULT '', "
        "reason TEXT NOT NULL DEFAULT '', recorded_at TEXT NOT NULL DEFAULT ''";
    return {
        "CREATE TABLE withdrawals (" + event + "withdrawn INTEGER NOT NULL, " + stamp + ")",
        "CREATE INDEX withdrawals_result ON withdrawals (result_id, id)",
        "CREATE TABLE amendments (" + event +
            "field TEXT NOT NULL, old_value TEXT NOT NULL, new_value TEXT NOT NULL, " + stamp + ")",
        "CREATE INDEX amendments_result ON amendments (result_id, id)",
        "CREATE INDEX amendments_field ON amendments (field, result_id)",
        std::string("INSERT INTO withdrawals (result_id, withdrawn, at_time, by_name, reason, "
                    "recorded_at) SELECT id, 1, deleted_at, deleted_by, '', deleted_at FROM "
                    "results WHERE deleted_at <> '' ORDER BY id"),
    };
  }
  return {};
}

// The name of this machine's time zone ("Europe/Moscow"): TZ, else the zone file
// /etc/localtime links to; "" when neither names one.
std::string LocalZoneName() {
  if (const char* tz = std::getenv("TZ"); tz && *tz) {
    std::string_view name(tz);
    if (name.front() == ':') name.remove_prefix(1);
    if (!name.empty() && name.front() != '/') return std::string(name);
  }
  std::error_code ec;
  const std::string link = std::filesystem::read_symlink("/etc/localtime", ec).string();
  const size_t at = link.find("zoneinfo/");
  if (ec || at == std::string::npos) return {};
  return link.substr(at + 9);
}

// SOCI reads its connection string as libpq keywords: a URI is parsed by libpq itself and
// handed over as keywords, each value quoted.
std::string KeywordConnection(const std::string& connection) {
  if (connection.find("://") == std::string::npos) return connection;
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(connection.c_str(), &error);
  if (!options) {
    const std::string why = HidePassword(error ? error : "not a connection string");
    PQfreemem(error);
    throw HistoryError("history database postgresql " + HidePassword(connection) + ": " + why);
  }
  std::string out;
  for (PQconninfoOption* o = options; o->keyword; ++o) {
    if (!o->val || !*o->val) continue;
    if (!out.empty()) out += ' ';
    out += o->keyword;
    out += "='";
    for (const char* c = o->val; *c; ++c) {
      if (*c == '\\' || *c == '\'') out += '\\';
      out += *c;
    }
    out += '\'';
  }
  PQconninfoFree(options);
  return out;
}

}  // namespace

HistoryStore::HistoryStore(const DatabaseTarget& target) : target_(target) {
  if (!target.ok()) throw HistoryError("history database: " + target.error);
  try {
    sql_ = std::make_unique<soci::session>();
    if (target.backend == Backend::kSqlite) {
      std::error_code ec;
      const std::filesystem::path path(target.location);
      if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
      if (ec)
        throw HistoryError("cannot create the folder of " + target.location + ": " + ec.message());
      // SQLite follows links and opens anything: a planted link (to /dev/zero, to another
      // user's file) or a special file is refused before it opens the path, and so are its
      // journal files beside it.
      for (const char* suffix : {"", "-journal", "-wal", "-shm"}) {
        const std::string file = target.location + suffix;
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0) {
          if (errno == ENOENT) continue;
          throw HistoryError("history database " + file + ": " + std::strerror(errno));
        }
        if (S_ISLNK(st.st_mode))
          throw HistoryError("history database " + file +
                             " is a symbolic link; the history is kept only in a regular file");
        if (!S_ISREG(st.st_mode))
          throw HistoryError("history database " + file + " is not a regular file");
      }
      // The path goes whole as the database name (quoted, so spaces in it are kept).
      std::string quoted = "\"";
      for (char c : target.location) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
      }
      sql_->open(soci::sqlite3, "db=" + quoted + "\" timeout=10");
      *sql_ << "PRAGMA busy_timeout = 10000";
      std::string mode;
      *sql_ << "PRAGMA journal_mode = WAL", soci::into(mode);
      *sql_ << "PRAGMA synchronous = FULL";  // a recorded result survives a power cut
      *sql_ << "PRAGMA foreign_keys = ON";
      // Room for the pages of a large import, so that they are written once, not spilled.
      *sql_ << "PRAGMA cache_size = -65536";
    } else {
      sql_->open(soci::postgresql, KeywordConnection(target.location));
      *sql_ << "SET client_min_messages TO WARNING";
    }
    statements_ = std::make_unique<Statements>(*sql_);
    Migrate();
  } catch (const HistoryError&) {
    throw;
  } catch (const std::exception& e) {
    // The driver's message may quote the connection string: hide its password.
    throw HistoryError("history database " + target.Display() + ": " + HidePassword(e.what()));
  }
}

HistoryStore::~HistoryStore() = default;

void HistoryStore::Begin() {
  if (target_.backend == Backend::kSqlite) {
    // Take the write lock at once: two writers never both read and then both insert.
    *sql_ << "BEGIN IMMEDIATE";
  } else {
    *sql_ << "BEGIN";
    *sql_ << "SELECT pg_advisory_xact_lock(" << kWriterLock << ")";
  }
}
void HistoryStore::Commit() { *sql_ << "COMMIT"; }
void HistoryStore::Rollback() {
  try {
    *sql_ << "ROLLBACK";
  } catch (const std::exception&) {
    // Nothing was open (or the connection is gone): nothing to undo.
  }
}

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

int HistoryStore::schemaVersion() {
  int version = 0;
  soci::indicator ind = soci::i_null;
  *sql_ << "SELECT MAX(version) FROM schema_version", soci::into(version, ind);
  return ind == soci::i_ok ? version : 0;
}

void HistoryStore::Migrate() {
  *sql_ << "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL, "
           "applied_at TEXT NOT NULL)";
  Begin();
  try {
    const int from = schemaVersion();
    if (from > kSchemaVersion) {
      throw HistoryError("history database " + target_.Display() + " is of schema version " +
                         std::to_string(from) + ", newer than this program knows (" +
                         std::to_string(kSchemaVersion) + ")");
    }
    for (int v = from + 1; v <= kSchemaVersion; ++v) {
      for (const std::string& statement : SchemaStep(v, target_.backend)) *sql_ << statement;
      if (v == 4) FillSortAndMatchColumns();
      Sql q;
      q << "INSERT INTO schema_version (version, applied_at) VALUES (";
      q.Int(v) << ", ";
      q.Text(NowText()) << ")";
      statements_->Execute(q);
    }
    Commit();
  } catch (...) {
    Rollback();
    throw;
  }
}

void HistoryStore::FillSortAndMatchColumns() {
  // The folded product of the rows already there, one product at a time (through the index
  // on the product, which then goes).
  std::vector<std::string> products;
  {
    Sql q;
    q << "SELECT DISTINCT product FROM results";
    statements_->ForEachRow(q, [&](const soci::row& r) { products.push_back(TextAt(r, 0)); });
  }
  for (const std::string& product : products) {
    Sql u;
    u << "UPDATE results SET product_key = ";
    u.Text(utf8::NameKey(product)) << " WHERE product = ";
    u.Text(product);
    statements_->Execute(u);
  }
  *sql_ << "DROP INDEX IF EXISTS results_product_time";
  // The rows already there were recorded without their zone: their times are taken as this
  // machine's local times, as the day's files are.
  if (target_.backend == Backend::kSqlite) {
    *sql_ << "UPDATE results SET result_utc = COALESCE(datetime(result_time, 'utc'), result_time) "
             "WHERE result_time <> ''";
    return;
  }
  const std::string zone = LocalZoneName();
  int known = 0;
  if (!zone.empty()) {
    Sql q;
    q << "SELECT COUNT(*) FROM pg_timezone_names WHERE name = ";
    q.Text(zone);
    statements_->ForEachRow(
        q, [&](const soci::row& r) { known = static_cast<int>(IntAt(r, 0).value_or(0)); });
  }
  Sql u;
  u << "UPDATE results SET result_utc = to_char((result_time::timestamp AT TIME ZONE ";
  if (known > 0) {
    u.Text(zone);
  } else {
    // No zone name to give the server: the offset of now.
    u << "make_interval(secs => ";
    u.Int(LocalOffsetAt(NowText()).value_or(0)) << ")";
  }
  u << ") AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS') WHERE result_time ~ "
       "'^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}$'";
  statements_->Execute(u);
  *sql_ << "UPDATE results SET result_utc = result_time WHERE result_utc = ''";
}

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
  size_t present = 0;
  const size_t added =
      InTransaction([&] { return RecordReading(entries, &present, stop, handled); });
  if (duplicates) *duplicates = present;
  return added;
}

namespace {

void Normalize(HistoryEntry& entry, const std::string& now = NowText()) {
  TextsToUtf8(entry);  // a database text column holds UTF-8 only
  entry.place = TrimmedSpaces(entry.place);
  entry.product = TrimmedSpaces(entry.product);
  entry.modeName = TrimmedSpaces(entry.modeName);
  if (entry.recordedAt.empty()) entry.recordedAt = now;
}

}  // namespace

// The rows of one day's files that a journal line may be: the same PC day, product mode,
// place and product; split into journal-only rows (which a workbook row completes) and the
// rest. Loaded once a reading; rows matched or added during it are not offered again.
struct HistoryStore::JournalCandidates {
  struct Row {
    long long id;
    std::optional<double> par2, temp1;
  };
  using Rows = std::multimap<double, Row>;  // by par1 (NaN-free: rows without par1 are left out)
  Rows journalOnly;
  Rows others;
};

HistoryStore::JournalCandidates& HistoryStore::CandidatesOf(const HistoryEntry& e,
                                                            CandidateCache& cache) {
  const std::string key =
      PcDayOf(e) + '\x1f' + ProductModeOf(e) + '\x1f' + e.place + '\x1f' + e.product;
  auto [it, fresh] = cache.try_emplace(key);
  if (!fresh) return it->second;
  Sql q;
  q << "SELECT id, par1, par2, temp1, from_journal FROM results WHERE pc_day = ";
  q.Text(PcDayOf(e)) << " AND product_mode = ";
  q.Text(ProductModeOf(e)) << " AND place = ";
  q.Text(e.place) << " AND product = ";
  q.Text(e.product) << " ORDER BY id";
  JournalCandidates& c = it->second;
  statements_->ForEachRow(q, [&](const soci::row& r) {
    const auto par1 = RealAt(r, 1);
    if (!par1) return;
    const JournalCandidates::Row row{IntAt(r, 0).value_or(0), RealAt(r, 2), RealAt(r, 3)};
    (IntAt(r, 4).value_or(0) ? c.journalOnly : c.others).emplace(*par1, row);
  });
  return c;
}

std::optional<long long> HistoryStore::TakeTwin(JournalCandidates& c, const HistoryEntry& e,
                                                bool anyRow) {
  if (!e.par1) return std::nullopt;
  for (JournalCandidates::Rows* rows : {&c.journalOnly, anyRow ? &c.others : nullptr}) {
    if (!rows) continue;
    auto it = rows->lower_bound(*e.par1 - kJournalTolerance);
    for (; it != rows->end() && it->first <= *e.par1 + kJournalTolerance; ++it) {
      if (Near(e.par2, it->second.par2) && Near(e.temp1, it->second.temp1)) {
        const long long id = it->second.id;
        rows->erase(it);
        return id;
      }
    }
  }
  return std::nullopt;
}

std::optional<long long> HistoryStore::IdOfEvent(const std::string& eventId) {
  if (eventId.empty()) return std::nullopt;
  Sql q;
  q << "SELECT id FROM results WHERE event_id = ";
  q.Text(eventId);
  std::optional<long long> found;
  statements_->ForEachRow(q, [&](const soci::row& r) { found = IntAt(r, 0); });
  return found;
}

void HistoryStore::Insert(HistoryEntry& entry, const std::string* fingerprint) {
  Sql q;
  q << "INSERT INTO results (" << EntryColumnNames() << ") VALUES (";
  AddEntryColumns(q, entry, fingerprint);
  q << ") RETURNING id";
  statements_->ForEachRow(q, [&](const soci::row& r) { entry.id = IntAt(r, 0).value_or(0); });
  // Tells the servers that watch the history (the web view) at commit; SQLite's watchers see
  // the file's data version change instead.
  if (target_.backend == Backend::kPostgresql) *sql_ << "NOTIFY " << kResultsChannel;
}

// The row of a file (or a journal line) that stood for this result takes its fuller record,
// keeping where it was imported from and, when the entry does not know it, the PC time.
void HistoryStore::Complete(long long id, HistoryEntry& entry) {
  Sql pc;
  pc << "SELECT pc_time, import_file, import_row FROM results WHERE id = ";
  pc.Int(id);
  statements_->ForEachRow(pc, [&](const soci::row& r) {
    if (entry.pcTime.empty()) entry.pcTime = TextAt(r, 0);
    if (entry.importFile.empty()) {
      entry.importFile = TextAt(r, 1);
      if (auto row = IntAt(r, 2)) entry.importRow = static_cast<int>(*row);
    }
  });
  entry.id = id;
  Sql u;
  u << "UPDATE results SET (" << EntryColumnNames() << ") = (";
  AddEntryColumns(u, entry);
  u << ") WHERE id = ";
  u.Int(id);
  statements_->Execute(u);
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
  if (auto id = IdOfEvent(entry.eventId)) {
    entry.id = *id;
    return RecordOutcome::kDuplicate;
  }
  if (late) {
    // It waited: meanwhile its workbook row or journal line may have been imported.
    Sql q;
    q << "SELECT id FROM results WHERE fingerprint = ";
    q.Text(Fingerprint(entry)) << " AND event_id = '' AND origin = 'imported' ORDER BY id LIMIT 1";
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

// One reading of a source (a daily file, the instrument's stored results) matched against the
// history as a multiset: n equal rows read where the history holds m of them add n - m. A
// workbook row is recognised by its time, mode, place, product and values; a journal line by
// its PC day, product mode, place, product and main values, against any row of that day.
size_t HistoryStore::RecordReading(std::vector<HistoryEntry>& entries, size_t* present,
                                   const std::function<bool()>& stop, size_t* handled) {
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
  CandidateCache cache;
  // The rows a journal line may be are read before this reading adds any: a line is never
  // taken for a row of the same file.
  for (size_t i : lines) CandidatesOf(entries[i], cache);
  size_t done = entries.size() - lines.size();
  for (const auto& [key, group] : rows) done -= group.size();
  for (auto& [key, group] : rows) {
    if (stopping()) break;
    done += group.size();
    const HistoryEntry& first = entries[group.front()];
    const std::string fingerprint = key.substr(0, key.rfind('\x1e'));
    Sql q;
    q << "SELECT id FROM results WHERE fingerprint = ";
    q.Text(fingerprint) << " AND (instrument_key = ";
    q.Text(first.serial) << " OR instrument_key = '' OR ";
    q.Text(first.serial) << " = '') ORDER BY id";
    std::vector<long long> there;
    statements_->ForEachRow(q,
                            [&](const soci::row& r) { there.push_back(IntAt(r, 0).value_or(0)); });
    // A record of the instrument's memory is one record however often it was read.
    if (first.memoryRecord && there.size() > 1) there.resize(1);
    size_t k = 0;
    for (size_t i : group) {
      HistoryEntry& e = entries[i];
      if (k < there.size() || (first.memoryRecord && !there.empty())) {
        e.id = there[std::min(k++, there.size() - 1)];
        ++same;
      } else if (auto twin = TakeTwin(CandidatesOf(e, cache), e, false)) {
        // The journal's line of this result was recorded first: the row completes it.
        Complete(*twin, e);
        ++same;
      } else {
        Insert(e, &fingerprint);
        ++added;
        if (e.memoryRecord) there.push_back(e.id);
      }
    }
  }
  for (size_t i : lines) {
    if (stopping()) break;
    ++done;
    HistoryEntry& e = entries[i];
    if (auto twin = TakeTwin(CandidatesOf(e, cache), e, true)) {
      // The line tells the PC time of a row that did not know it.
      e.id = *twin;
      Sql u;
      u << "UPDATE results SET pc_time = ";
      u.Text(e.pcTime) << " WHERE pc_time = '' AND id = ";
      u.Int(*twin);
      statements_->Execute(u);
      ++same;
    } else {
      Insert(e);
      ++added;
    }
  }
  if (present) *present = same;
  if (handled) *handled = done;
  return added;
}

// What is kept beside the results: the withdrawal in force of each withdrawn result and the
// amendments of each amended one, read whole (they are few beside the results) once a listing.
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

namespace {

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
constexpr char kWithdrawalColumns[] =
    "id, result_id, withdrawn, at_time, by_name, reason, recorded_at";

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
constexpr char kAmendmentColumns[] =
    "id, result_id, field, old_value, new_value, at_time, by_name, reason, recorded_at";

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
    if (one.withdrawn)
      m.withdrawn[one.resultId] = std::move(one);
    else
      m.withdrawn.erase(one.resultId);
  });
  Sql a;
  a << "SELECT " << kAmendmentColumns << " FROM amendments ORDER BY id";
  statements_->ForEachRow(a, [&](const soci::row& r) {
    Amendment one = AmendmentOf(r);
    m.fieldAmended[static_cast<size_t>(one.field)] = true;
    m.amended[one.resultId].push_back(std::move(one));
  });
  return m;
}

std::optional<HistoryEntry> HistoryStore::FindRaw(int64_t resultId) {
  std::optional<HistoryEntry> found;
  Sql q;
  q << "SELECT " << SelectColumns() << " FROM results WHERE id = ";
  q.Int(resultId);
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

std::optional<int64_t> HistoryStore::IdOfKey(const std::string& key) {
  std::string_view digits = key;
  if (digits.starts_with("row-")) digits.remove_prefix(4);
  if (!digits.empty() && digits.size() <= 18 &&
      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    const int64_t id = std::stoll(std::string(digits));
    return Guarded([&]() -> std::optional<int64_t> {
      if (FindRaw(id)) return id;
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
  return InTransaction([&] {
    if (!FindRaw(resultId))
      throw HistoryError("the history holds no result " + std::to_string(resultId));
    Sql q;
    q << "SELECT withdrawn FROM withdrawals WHERE result_id = ";
    q.Int(resultId) << " ORDER BY id DESC LIMIT 1";
    bool now = false;
    statements_->ForEachRow(q, [&](const soci::row& r) { now = IntAt(r, 0).value_or(0) != 0; });
    if (withdrawn && now)
      throw HistoryError("result " + std::to_string(resultId) + " is withdrawn already");
    if (!withdrawn && !now)
      throw HistoryError("result " + std::to_string(resultId) + " is not withdrawn");
    Sql i;
    i << "INSERT INTO withdrawals (result_id, withdrawn, at_time, by_name, reason, recorded_at) "
         "VALUES (";
    i.Int(resultId) << ", ";
    i.Int(withdrawn ? 1 : 0) << ", ";
    i.Text(w.when) << ", ";
    i.Text(w.who) << ", ";
    i.Text(w.why) << ", ";
    i.Text(w.recordedAt) << ") RETURNING id";
    statements_->ForEachRow(i, [&](const soci::row& r) { w.id = IntAt(r, 0).value_or(0); });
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
      value = to;
      Sql i;
      i << "INSERT INTO amendments (result_id, field, old_value, new_value, at_time, by_name, "
           "reason, recorded_at) VALUES (";
      i.Int(resultId) << ", ";
      i.Text(std::string(AmendableFieldName(field))) << ", ";
      i.Text(one.from) << ", ";
      i.Text(one.to) << ", ";
      i.Text(one.when) << ", ";
      i.Text(one.who) << ", ";
      i.Text(one.why) << ", ";
      i.Text(one.recordedAt) << ") RETURNING id";
      statements_->ForEachRow(i, [&](const soci::row& r) { one.id = IntAt(r, 0).value_or(0); });
      made.push_back(std::move(one));
    }
    if (made.empty())
      throw HistoryError("the amendment changes nothing of result " + std::to_string(resultId));
    if (target_.backend == Backend::kPostgresql) *sql_ << "NOTIFY " << kResultsChannel;
    return made;
  });
}

std::optional<int64_t> HistoryStore::WithdrawLike(const HistoryEntry& like, const std::string& when,
                                                  const std::string& who, const std::string& why) {
  HistoryEntry e = like;
  Normalize(e);
  std::optional<long long> row = Guarded([&] {
    Sql q;
    q << "SELECT id FROM results WHERE fingerprint = ";
    q.Text(Fingerprint(e)) << " AND (instrument_key = ";
    q.Text(e.serial) << " OR instrument_key = '' OR ";
    q.Text(e.serial) << " = '') AND id NOT IN (" << kWithdrawnNow << ") ORDER BY id DESC LIMIT 1";
    std::optional<long long> found;
    statements_->ForEachRow(q, [&](const soci::row& r) { found = IntAt(r, 0); });
    return found;
  });
  if (!row) return std::nullopt;
  Withdraw(*row, when, who, why);
  return *row;
}

size_t HistoryStore::MarkDeleted(const HistoryEntry& like, const std::string& when,
                                 const std::string& by) {
  return WithdrawLike(like, when, by, "") ? 1 : 0;
}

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

namespace {

// The ISO day `days` away from an ISO day.
std::string DayAway(const std::string& day, int days) {
  using namespace std::chrono;
  const auto number = [&day](size_t at, size_t n) { return std::stoi(day.substr(at, n)); };
  const sys_days d = year_month_day{year{number(0, 4)}, month{static_cast<unsigned>(number(5, 2))},
                                    std::chrono::day{static_cast<unsigned>(number(8, 2))}};
  const year_month_day r{d + std::chrono::days{days}};
  return PrintfText("%04d-%02u-%02u", static_cast<int>(r.year()), static_cast<unsigned>(r.month()),
                    static_cast<unsigned>(r.day()));
}

std::string LikePattern(std::string_view text) {
  std::string p = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') p += '\\';
    p += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return p + "%";
}

// A condition on a column an amendment may change: the rows of results whose field was never
// amended by the condition in SQL (through the column's index), amended ones by the value
// they have now (`matches`).
void FieldCondition(Sql& q, const HistoryStore::Marks& m, AmendableField field,
                    const std::function<void(Sql&)>& condition,
                    const std::function<bool(const std::string&)>& matches) {
  if (!m.fieldAmended[static_cast<size_t>(field)]) {
    condition(q);
    return;
  }
  std::vector<long long> now;
  for (const auto& [id, list] : m.amended)
    if (const std::string* value = HistoryStore::Marks::CurrentOf(list, field);
        value && matches(*value))
      now.push_back(id);
  q << "((";
  condition(q);
  q << ") AND id NOT IN (SELECT result_id FROM amendments WHERE field = '"
    << AmendableFieldName(field) << "')";
  if (!now.empty()) {
    q << " OR id IN (";
    for (size_t k = 0; k < now.size(); ++k) {
      if (k) q << ", ";
      q.Int(now[k]);
    }
    q << ")";
  }
  q << ")";
}

void AddWhere(Sql& q, const HistoryFilter& f, const HistoryStore::Marks& m) {
  q << " WHERE 1 = 1";
  if (f.withdrawn == HistoryFilter::Withdrawn::kLeftOut)
    q << " AND id NOT IN (" << kWithdrawnNow << ")";
  else if (f.withdrawn == HistoryFilter::Withdrawn::kOnly)
    q << " AND id IN (" << kWithdrawnNow << ")";
  // The days are the stations' own; the UTC order's column is bounded too, a day wider (no
  // station is a day away from UTC), so the indexes that give the UTC order serve the dates.
  if (!f.from.empty()) {
    q << " AND result_time >= ";
    q.Text(f.from + " 00:00:00");
    if (IsIsoDate(f.from)) {
      q << " AND result_utc >= ";
      q.Text(DayAway(f.from, -1) + " 00:00:00");
    }
  }
  if (!f.to.empty()) {
    q << " AND result_time <= ";
    q.Text(f.to + " 23:59:59");
    if (IsIsoDate(f.to)) {
      q << " AND result_utc <= ";
      q.Text(DayAway(f.to, 1) + " 23:59:59");
    }
  }
  if (!f.place.empty()) {
    const std::string place = TrimmedSpaces(f.place);
    q << " AND ";
    FieldCondition(
        q, m, AmendableField::kPlace,
        [&](Sql& c) {
          c << "place = ";
          c.Text(place);
        },
        [&](const std::string& value) { return value == place; });
  }
  if (!f.product.empty()) {
    // The typed name and the other names of the product, without regard to case.
    std::vector<std::string> keys = {utf8::NameKey(f.product)};
    for (const std::string& alias : f.productAliases)
      if (std::string key = utf8::NameKey(alias);
          !key.empty() && std::find(keys.begin(), keys.end(), key) == keys.end())
        keys.push_back(std::move(key));
    q << " AND ";
    FieldCondition(
        q, m, AmendableField::kProduct,
        [&](Sql& c) {
          c << "product_key IN (";
          for (size_t k = 0; k < keys.size(); ++k) {
            if (k) c << ", ";
            c.Text(keys[k]);
          }
          c << ")";
        },
        [&](const std::string& value) {
          return std::find(keys.begin(), keys.end(), utf8::NameKey(value)) != keys.end();
        });
  }
  if (f.mode) {
    q << " AND mode_code = ";
    q.Int(*f.mode);
  }
  if (!f.serial.empty()) {
    q << " AND serial = ";
    q.Text(f.serial);
  }
  if (!f.text.empty()) {
    const std::string p = LikePattern(f.text);
    std::string needle;
    for (char c : f.text) needle += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto holds = [&needle](const std::string& value) {
      std::string v;
      for (char c : value) v += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return v.find(needle) != std::string::npos;
    };
    static constexpr std::pair<const char*, std::optional<AmendableField>> kColumnsSearched[] = {
        {"place", AmendableField::kPlace},
        {"product", AmendableField::kProduct},
        {"mode_name", std::nullopt},
        {"sample_id", AmendableField::kSample},
        {"operator_name", AmendableField::kOperator},
        {"note", AmendableField::kNote},
    };
    q << " AND (";
    bool first = true;
    for (const auto& [column, field] : kColumnsSearched) {
      if (!first) q << " OR ";
      first = false;
      auto like = [&p, column = column](Sql& c) {
        c << "LOWER(" << column << ") LIKE ";
        c.Text(p) << " ESCAPE '\\'";
      };
      if (field)
        FieldCondition(q, m, *field, like, holds);
      else
        like(q);
    }
    q << ")";
  }
}

// The listing's statement: oldest first by UTC; with a limit the newest `limit` of them, still
// oldest first (the server picks them, the rows come in order).
Sql ListingStatement(const HistoryFilter& filter, const HistoryStore::Marks& marks) {
  Sql q;
  q << "SELECT " << SelectColumns();
  if (filter.limit) {
    q << " FROM (SELECT * FROM results";
    AddWhere(q, filter, marks);
    q << " ORDER BY result_utc DESC, id DESC LIMIT ";
    q.Int(static_cast<long long>(filter.limit));
    q << ") AS newest";
  } else {
    q << " FROM results";
    AddWhere(q, filter, marks);
  }
  q << " ORDER BY result_utc, id";
  return q;
}

}  // namespace

void HistoryStore::ForEach(const HistoryFilter& filter,
                           const std::function<bool(const HistoryEntry&)>& visit) {
  std::exception_ptr visitFault;  // what visit threw goes on as it is
  Guarded([&] {
    const Marks marks = ReadMarks();
    Sql q = ListingStatement(filter, marks);
    HistoryEntry e;  // each row read into it in turn
    statements_->ForEachRowUntil(q, [&](const soci::row& r) {
      ReadEntryInto(e, r);
      marks.ApplyTo(e);
      try {
        return visit(e);
      } catch (...) {
        visitFault = std::current_exception();
        return false;
      }
    });
  });
  if (visitFault) std::rethrow_exception(visitFault);
}

std::vector<HistoryEntry> HistoryStore::Query(const HistoryFilter& filter) {
  std::vector<HistoryEntry> out;
  if (filter.limit) out.reserve(std::min<size_t>(filter.limit, 4096));
  Guarded([&] {
    const Marks marks = ReadMarks();
    Sql q = ListingStatement(filter, marks);
    // Each row read straight into its place in the vector (no copy of a scratch entry).
    statements_->ForEachRow(q, [&](const soci::row& r) {
      out.emplace_back();
      ReadEntryInto(out.back(), r);
      marks.ApplyTo(out.back());
    });
  });
  return out;
}

std::string HistoryStore::ListingText(const HistoryFilter& filter) {
  return Guarded([&] { return ListingStatement(filter, ReadMarks()).text(); });
}

std::vector<std::string> HistoryStore::ListingPlan(const HistoryFilter& filter) {
  std::vector<std::string> plan;
  Guarded([&] {
    Sql q = ListingStatement(filter, ReadMarks());
    Sql explain;
    const bool pg = target_.backend == Backend::kPostgresql;
    explain << (pg ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") << q.text();
    // The same values bound again.
    Params values = q.TakeParams();
    soci::statement st(*sql_);
    st.alloc();
    st.prepare(explain.text());
    soci::row row;
    st.exchange(soci::into(row));
    values.BindTo(st);
    st.define_and_bind();
    if (!st.execute(true)) return;
    do {
      plan.push_back(TextAt(row, pg ? 0 : row.size() - 1));
    } while (st.fetch());
  });
  return plan;
}

std::vector<HistoryEntry> HistoryStore::QueryPage(const HistoryFilter& filter,
                                                  const ResultPage& page) {
  // Only these names ever become part of the statement.
  static constexpr std::pair<ResultOrder, const char*> kOrderColumns[] = {
      {ResultOrder::kTime, "result_utc"},   {ResultOrder::kPlace, "place"},
      {ResultOrder::kProduct, "product"},   {ResultOrder::kMode, "mode_name"},
      {ResultOrder::kInstrument, "serial"}, {ResultOrder::kSample, "sample_id"},
  };
  const char* column = "result_utc";
  for (const auto& [order, name] : kOrderColumns)
    if (order == page.order) column = name;
  const char* dir = page.descending ? " DESC" : "";
  std::vector<HistoryEntry> out;
  out.reserve(std::min<size_t>(page.count, 1000));
  Guarded([&] {
    const Marks marks = ReadMarks();
    Sql q;
    q << "SELECT " << SelectColumns() << " FROM results";
    HistoryFilter f = filter;
    f.limit = 0;
    AddWhere(q, f, marks);
    q << " ORDER BY " << column << dir;
    if (page.order != ResultOrder::kTime) q << ", result_utc" << dir;
    q << ", id" << dir << " LIMIT ";
    q.Int(static_cast<long long>(page.count)) << " OFFSET ";
    q.Int(static_cast<long long>(page.offset));
    statements_->ForEachRow(q, [&](const soci::row& r) {
      out.emplace_back();
      ReadEntryInto(out.back(), r);
      marks.ApplyTo(out.back());
    });
  });
  return out;
}

std::vector<ResultGroup> HistoryStore::Groups(const HistoryFilter& filter, GroupBy by,
                                              const std::string& since) {
  // Only these names ever become part of the statement.
  const char* keys = by == GroupBy::kInstrument ? "serial" : "place, product";
  HistoryFilter f = filter;
  f.limit = 0;
  std::vector<ResultGroup> out;
  Guarded([&] {
    // Grouped by the names as recorded; the newest of each shown as amended.
    const Marks marks = ReadMarks();
    // One pass over the filtered rows gives each group's counts and newest time (no sort of
    // the rows), and the newest row of a group is found through the index on its names and
    // time; then only those rows are read whole, by their ids.
    const char* const match = by == GroupBy::kInstrument ? " AND serial = g.g_a"
                                                         : " AND place = g.g_a AND product = g.g_b";
    Sql q;
    q << "SELECT g.g_n, g.g_since, (SELECT MAX(id) FROM results";
    AddWhere(q, f, marks);
    q << match << " AND result_time = g.g_newest) FROM (SELECT "
      << (by == GroupBy::kInstrument ? "serial AS g_a, '' AS g_b" : "place AS g_a, product AS g_b")
      << ", COUNT(*) AS g_n, SUM(CASE WHEN result_time >= ";
    q.Text(since) << " THEN 1 ELSE 0 END) AS g_since, MAX(result_time) AS g_newest FROM results";
    AddWhere(q, f, marks);
    q << " GROUP BY " << keys << ") AS g ORDER BY g.g_a, g.g_b";
    std::map<long long, size_t> groupOf;  // the newest row's id: its group
    statements_->ForEachRow(q, [&](const soci::row& r) {
      ResultGroup& g = out.emplace_back();
      g.count = static_cast<size_t>(IntAt(r, 0).value_or(0));
      g.since = static_cast<size_t>(IntAt(r, 1).value_or(0));
      if (const std::optional<long long> id = IntAt(r, 2)) groupOf[*id] = out.size() - 1;
    });
    constexpr size_t kChunk = 500;
    for (auto it = groupOf.begin(); it != groupOf.end();) {
      Sql rows;
      rows << "SELECT " << SelectColumns() << " FROM results WHERE id IN (";
      for (size_t k = 0; k < kChunk && it != groupOf.end(); ++k, ++it) {
        if (k) rows << ", ";
        rows.Int(it->first);
      }
      rows << ")";
      statements_->ForEachRow(rows, [&](const soci::row& r) {
        HistoryEntry e;
        ReadEntryInto(e, r);
        if (auto g = groupOf.find(e.id); g != groupOf.end()) out[g->second].latest = std::move(e);
      });
    }
    for (ResultGroup& g : out) marks.ApplyTo(g.latest);
  });
  return out;
}

size_t HistoryStore::Count(const HistoryFilter& filter) {
  size_t n = 0;
  Guarded([&] {
    const Marks marks = ReadMarks();
    Sql q;
    q << "SELECT COUNT(*) FROM results";
    AddWhere(q, filter, marks);
    statements_->ForEachRow(
        q, [&](const soci::row& r) { n = static_cast<size_t>(IntAt(r, 0).value_or(0)); });
  });
  if (filter.limit) n = std::min(n, filter.limit);
  return n;
}

std::vector<std::string> HistoryStore::Distinct(const std::string& column) {
  // Only these names ever become part of the statement.
  static const char* const kAllowed[] = {"place", "product", "serial", "mode_name"};
  if (std::find(std::begin(kAllowed), std::end(kAllowed), column) == std::end(kAllowed))
    throw HistoryError("no such history column: " + column);
  std::vector<std::string> out;
  Sql q;
  q << "SELECT DISTINCT " << column << " FROM results WHERE " << column << " <> '' ORDER BY "
    << column;
  Guarded([&] {
    statements_->ForEachRow(q, [&](const soci::row& r) { out.push_back(TextAt(r, 0)); });
    // The names amendments gave.
    const std::optional<AmendableField> field = AmendableFieldOf(column);
    if (!field) return;
    const size_t recorded = out.size();
    for (const auto& [id, list] : ReadMarks().amended)
      if (const std::string* value = Marks::CurrentOf(list, *field);
          value && !value->empty() && std::find(out.begin(), out.end(), *value) == out.end())
        out.push_back(*value);
    if (out.size() > recorded) std::sort(out.begin(), out.end());
  });
  return out;
}

}  // namespace vantrel::history

namespace vantrel::history {

void HistoryStore::AppendCorrection(CorrectionRecord& c) {
  InTransaction([&] {
    Sql q;
    q << "INSERT INTO correction_log (log_time, instrument_id, serial, mode_code, mode_name, "
         "action, before_first, before_second, after_first, after_second, operator_name) "
         "VALUES (";
    q.Text(c.time) << ", ";
    q.Text(c.instrumentId) << ", ";
    q.Text(c.serial) << ", ";
    q.Int(c.modeCode) << ", ";
    q.Text(c.modeName) << ", ";
    q.Text(c.action) << ", ";
    q.Real(c.beforeFirst) << ", ";
    q.Real(c.beforeSecond) << ", ";
    q.Real(c.afterFirst) << ", ";
    q.Real(c.afterSecond) << ", ";
    q.Text(c.operatorName) << ") RETURNING id";
    statements_->ForEachRow(q, [&](const soci::row& r) { c.id = IntAt(r, 0).value_or(0); });
  });
}

std::vector<CorrectionRecord> HistoryStore::Corrections(const HistoryFilter& filter) {
  std::vector<CorrectionRecord> out;
  Guarded([&] {
    Sql q;
    q << "SELECT id, log_time, instrument_id, serial, mode_code, mode_name, action, "
         "before_first, before_second, after_first, after_second, operator_name "
         "FROM correction_log WHERE 1 = 1";
    if (!filter.from.empty()) {
      q << " AND log_time >= ";
      q.Text(filter.from);
    }
    if (!filter.to.empty()) {
      q << " AND log_time < ";
      q.Text(filter.to + "~");  // every time of the last day sorts below "YYYY-MM-DD~"
    }
    if (!filter.serial.empty()) {
      q << " AND serial = ";
      q.Text(filter.serial);
    }
    q << " ORDER BY log_time, id";
    statements_->ForEachRow(q, [&](const soci::row& r) {
      CorrectionRecord c;
      c.id = IntAt(r, 0).value_or(0);
      c.time = TextAt(r, 1);
      c.instrumentId = TextAt(r, 2);
      c.serial = TextAt(r, 3);
      c.modeCode = static_cast<int>(IntAt(r, 4).value_or(0));
      c.modeName = TextAt(r, 5);
      c.action = TextAt(r, 6);
      c.beforeFirst = RealAt(r, 7);
      c.beforeSecond = RealAt(r, 8);
      c.afterFirst = RealAt(r, 9).value_or(0);
      c.afterSecond = RealAt(r, 10).value_or(0);
      c.operatorName = TextAt(r, 11);
      out.push_back(c);
    });
  });
  return out;
}

std::optional<HistoryEntry> HistoryStore::ResultOfKey(const std::string& key) {
  std::optional<HistoryEntry> found;
  const bool row = key.rfind("row-", 0) == 0;
  if (key.empty() || (row && key.size() > 22)) return found;
  long long id = 0;
  if (row) {
    for (size_t i = 4; i < key.size(); ++i) {
      if (key[i] < '0' || key[i] > '9') return found;
      id = id * 10 + (key[i] - '0');
    }
    if (key.size() == 4) return found;
  }
  Guarded([&] {
    Sql q;
    q << "SELECT " << SelectColumns() << " FROM results WHERE ";
    if (row)
      q << "id = ", q.Int(id);
    else
      q << "event_id = ", q.Text(key);
    statements_->ForEachRow(q, [&](const soci::row& r) {
      found.emplace();
      ReadEntryInto(*found, r);
    });
    // As the listings show it: amended, and withdrawn or not.
    if (found) ReadMarks().ApplyTo(*found);
  });
  return found;
}

}  // namespace vantrel::history

namespace vantrel::history {

std::string SociPostgresConnection(const std::string& connection) {
  return KeywordConnection(connection);
}

}  // namespace vantrel::history
