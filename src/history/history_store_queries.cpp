#include <algorithm>
#include <cctype>
#include <chrono>
#include <exception>

#include "base/printf_text.h"
#include "base/text.h"
#include "history/history_store_sql.h"

namespace vantrel::history {
using namespace detail;  // NOLINT(google-build-using-namespace)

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
  q << ") AND " << kResultId << " NOT IN (SELECT result_id FROM amendments WHERE field = '"
    << AmendableFieldName(field) << "')";
  if (!now.empty()) {
    q << " OR " << kResultId << " IN (";
    for (size_t k = 0; k < now.size(); ++k) {
      if (k) q << ", ";
      q.Int(now[k]);
    }
    q << ")";
  }
  q << ")";
}

void AddWhere(Sql& q, const HistoryFilter& f, const HistoryStore::Marks& m) {
  q << " WHERE " << kInForce;
  if (f.withdrawn == HistoryFilter::Withdrawn::kLeftOut)
    q << " AND " << kResultId << " NOT IN (" << kWithdrawnNow << ")";
  else if (f.withdrawn == HistoryFilter::Withdrawn::kOnly)
    q << " AND " << kResultId << " IN (" << kWithdrawnNow << ")";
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
    // One pass over the filtered rows gives each group's counts and newest time (no sort of
    // the rows), and the newest row of a group is found through the index on its names and
    // time; then only those rows are read whole, by their ids.
    const char* const match = by == GroupBy::kInstrument ? " AND serial = g.g_a"
                                                         : " AND place = g.g_a AND product = g.g_b";
    // Grouped by the names as recorded; the newest of each shown as amended.
    const Marks marks = ReadMarks();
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
      rows << "SELECT id, " << SelectColumns() << " FROM results WHERE id IN (";
      for (size_t k = 0; k < kChunk && it != groupOf.end(); ++k, ++it) {
        if (k) rows << ", ";
        rows.Int(it->first);
      }
      rows << ")";
      statements_->ForEachRow(rows, [&](const soci::row& r) {
        HistoryEntry e;
        ReadEntryInto(e, r, 1);
        if (auto g = groupOf.find(IntAt(r, 0).value_or(0)); g != groupOf.end())
          out[g->second].latest = std::move(e);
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
  q << "SELECT DISTINCT " << column << " FROM results WHERE " << column << " <> '' AND " << kInForce
    << " ORDER BY " << column;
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
