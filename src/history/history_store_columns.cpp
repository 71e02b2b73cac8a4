/*
 * Maps a history entry to a row of the results table and back through one ordered table of
 * columns. The insert values, the name lists and the row readers all walk that table and skip the
 * columns that lack the function they need, so names and values stay in step. The helpers before
 * it read a database cell whatever type the driver reports, and work out the columns derived from
 * other fields, such as the fingerprint and the days. A TypedRow is built from the column kinds,
 * bound to a statement, and then read by column number like a generic row.
 */
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <ctime>
#include <exception>
#include <filesystem>
#include <iterator>
#include <stdexcept>

#include "base/text.h"
#include "history/history_store_sql.h"
#include "measure/modes.h"

namespace vantrel::history {
namespace detail {

// Gives a cell as text whatever type the driver reports for it. Null and the types not listed,
// such as dates, come back as an empty string, so a caller can't tell them from a stored empty
// text.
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
      // Goes through CellText, as the fingerprint's values do, so a number has one spelling in
      // both.
      return CellText(CellValue{r.get<double>(i), {}});
    default:
      return {};
  }
}
// Null, an unlisted type and text that doesn't start with a number all give nullopt; callers
// choose their own default with value_or.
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
      // The cast cuts the fraction off: 2.9 becomes 2 and -2.9 becomes -2.
      return static_cast<long long>(r.get<double>(i));
    case soci::dt_string: {
      try {
        // stoll reads the leading number and ignores what follows, so "12 x" gives 12. It throws
        // for text without a number and for one out of range, and both become nullopt.
        return std::stoll(r.get<std::string>(i));
      } catch (const std::exception&) {
        return std::nullopt;
      }
    }
    default:
      return std::nullopt;
  }
}
// Unlike IntAt, number text must be used up to its last character here, or the cell counts as
// missing.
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
      // "1.5" is read to its end and gives 1.5; "1,5" stops at the comma and gives nullopt rather
      // than 1.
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
  // std::tm counts years from 1900 and months from 0, hence the two offsets: 124 and 2 stand for
  // March 2024.
  return IsoTime(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

// Without a mode code the trimmed name stands in, so entries that carry only a name can still be
// compared by mode.
std::string ProductModeOf(const HistoryEntry& e) {
  if (!e.modeCode) return TrimmedSpaces(e.modeName);
  return std::string(ProductModeName(*e.modeCode));
}

// Joins the fields that make two entries count as the same result. A journal line is known by its
// PC time, mode and three figures, any other entry by its result time, mode and all its values;
// place and product end both forms. The text is stored with the row and looked up by equality, so
// a change to the parts or their order stops new entries from matching stored rows.
std::string Fingerprint(const HistoryEntry& e) {
  std::string fp;
  auto add = [&fp](std::string_view part) {
    fp += part;
    // The separator closes each part, so "ab" then "c" can't read the same as "a" then "bc".
    fp += '\x1f';
  };
  if (e.fromJournal) {
    add("journal");
    add(e.pcTime);
    add(ProductModeOf(e));
    // A missing figure still adds an empty part, which keeps the later ones in their places: par1
    // alone differs from par2 alone.
    for (const auto& v : {e.par1, e.par2, e.temp1}) add(v ? CellText(CellValue{v, {}}) : "");
  } else {
    add(e.ResultTime());
    // The code is preferred to the name, so a differently spelled name doesn't change the
    // fingerprint of an entry that has a code.
    add(e.modeCode ? std::to_string(*e.modeCode) : TrimmedSpaces(e.modeName));
    for (const CellValue& v : e.values) add(CellText(v));
  }
  add(e.place);
  add(e.product);
  return fp;
}

namespace {

// Widens to the type Sql::Int takes here and keeps a missing value missing, not 0.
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

}  // namespace

// Finds the day by the PC's clock from the best source there is: the PC time, then the date in the
// import file's name, then the result time. A PC time shorter than ten characters gives an empty
// day and doesn't fall through to the others.
std::string PcDayOf(const HistoryEntry& e) {
  if (!e.pcTime.empty()) return DayOf(e.pcTime);
  const std::string name = std::filesystem::path(e.importFile).filename().string();
  constexpr std::string_view kPrefix = "Octane ";
  // The length test comes first because the substr calls and the looks at d[2] and d[5] need all
  // eight characters of the date.
  if (name.size() >= kPrefix.size() + 8 && name.starts_with(kPrefix)) {
    const std::string d = name.substr(kPrefix.size(), 8);  // dd-mm-yy
    // For "Octane 05-03-24.xls" d is "05-03-24", and the pieces are put together as "2024-03-05".
    std::string iso = "20" + d.substr(6, 2) + "-" + d.substr(3, 2) + "-" + d.substr(0, 2);
    // The dashes and the calendar are both checked, so a name that merely has the prefix falls
    // back to the result time.
    if (d[2] == '-' && d[5] == '-' && IsIsoDate(iso)) return iso;
  }
  return DayOf(e.ResultTime());
}

// Brings an entry to the form the lookups compare: place, product and mode name are matched by
// equality, so stray spaces would make two results of one. A recordedAt already set is kept.
void Normalize(HistoryEntry& entry, const std::string& now) {
  TextsToUtf8(entry);  // a database text column holds UTF-8 only
  entry.place = TrimmedSpaces(entry.place);
  entry.product = TrimmedSpaces(entry.product);
  entry.modeName = TrimmedSpaces(entry.modeName);
  if (entry.recordedAt.empty()) entry.recordedAt = now;
}

namespace {

// One column of the results table: how an entry's value is written into it (INSERT) and
// read back from it (from a row of any query, or into typed values: the chains' walk). The keys
// and the columns derived from other fields are written but never read; the id is read but
// given by the database.
struct Column {
  using Write = void (*)(Sql& q, const HistoryEntry& e);
  using Read = void (*)(HistoryEntry& e, const soci::row& r, size_t i);
  using ReadTyped = void (*)(HistoryEntry& e, const TypedRow& r, size_t i);
  std::string_view prefix;  // "v_" or "s_" before the stem of a value column
  std::string_view name;
  Write write = nullptr;
  Read read = nullptr;
  ReadTyped readTyped = nullptr;
  // Tells SelectColumnKinds what variable a TypedRow needs for this column. It has no effect on a
  // column that is only written.
  ColumnKind kind = ColumnKind::kText;
};

constexpr Column Written(std::string_view name, Column::Write write) {
  return {"", name, write, nullptr, nullptr, ColumnKind::kText};
}
// A column read back: `read` takes either kind of row (a generic lambda).
template <class Read>
constexpr Column Readable(std::string_view prefix, std::string_view name, ColumnKind kind,
                          Column::Write write, Read read) {
  // The one generic lambda is converted to both function pointers, once for soci::Row and once for
  // TypedRow, so the two ways of reading can't drift apart.
  return {prefix, name, write, read, read, kind};
}
template <std::string HistoryEntry::*M>
constexpr Column TextColumn(std::string_view name) {
  return Readable(
      "", name, ColumnKind::kText, [](Sql& q, const HistoryEntry& e) { q.Text(e.*M); },
      [](HistoryEntry& e, const auto& r, size_t i) { e.*M = TextAt(r, i); });
}
template <std::optional<double> HistoryEntry::*M>
constexpr Column RealColumn(std::string_view name) {
  return Readable(
      "", name, ColumnKind::kReal, [](Sql& q, const HistoryEntry& e) { q.Real(e.*M); },
      [](HistoryEntry& e, const auto& r, size_t i) { e.*M = RealAt(r, i); });
}
template <std::optional<int> HistoryEntry::*M>
constexpr Column IntColumn(std::string_view name) {
  return Readable(
      "", name, ColumnKind::kInt, [](Sql& q, const HistoryEntry& e) { q.Int(IntOf(e.*M)); },
      [](HistoryEntry& e, const auto& r, size_t i) {
        // The null is carried over by hand, since a plain cast would need a value and turn a
        // missing number into one.
        const std::optional<long long> v = IntAt(r, i);
        e.*M = v ? std::optional<int>(static_cast<int>(*v)) : std::nullopt;
      });
}
// Value column N: for each value its number (v_<stem>) and then its text (s_<stem>).
template <size_t N>
constexpr Column ValueColumn() {
  // Two columns share one value: N = 4 gives value 2 and its number, N = 5 gives value 2 again and
  // its text.
  constexpr size_t kValue = N / 2;
  if constexpr (N % 2 == 0) {
    return Readable(
        "v_", kValueStems[kValue], ColumnKind::kReal,
        [](Sql& q, const HistoryEntry& e) { q.Real(e.values[kValue].number); },
        [](HistoryEntry& e, const auto& r, size_t i) { e.values[kValue].number = RealAt(r, i); });
  } else {
    return Readable(
        "s_", kValueStems[kValue], ColumnKind::kText,
        [](Sql& q, const HistoryEntry& e) { q.Text(e.values[kValue].text); },
        [](HistoryEntry& e, const auto& r, size_t i) { e.values[kValue].text = TextAt(r, i); });
  }
}

// The columns before the value columns, in the order the statements name them.
constexpr Column kEntryColumns[] = {
    Readable("", kResultId, ColumnKind::kInt, nullptr,
             [](HistoryEntry& e, const auto& r, size_t i) { e.id = IntAt(r, i).value_or(0); }),
    TextColumn<&HistoryEntry::eventId>("event_id"),
    Written("fingerprint", [](Sql& q, const HistoryEntry& e) { q.Text(Fingerprint(e)); }),
    Written("instrument_key", [](Sql& q, const HistoryEntry& e) { q.Text(e.serial); }),
    TextColumn<&HistoryEntry::instrumentId>("instrument_id"),
    TextColumn<&HistoryEntry::serial>("serial"),
    TextColumn<&HistoryEntry::programVersion>("program_version"),
    TextColumn<&HistoryEntry::instrumentTime>("instrument_time"),
    TextColumn<&HistoryEntry::pcTime>("pc_time"),
    Readable(
        "", "shown_time", ColumnKind::kText,
        [](Sql& q, const HistoryEntry& e) {
          q.Text(e.shownTime == TimeSource::kPc ? "pc" : "instrument");
        },
        [](HistoryEntry& e, const auto& r, size_t i) {
          // Anything but "pc", null included, is read as the instrument's time.
          e.shownTime = TextAt(r, i) == "pc" ? TimeSource::kPc : TimeSource::kInstrument;
        }),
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
    Readable(
        "", "correction", ColumnKind::kInt,
        [](Sql& q, const HistoryEntry& e) { q.Int(IntOf(e.correction)); },
        [](HistoryEntry& e, const auto& r, size_t i) {
          const std::optional<long long> c = IntAt(r, i);
          // Keeps three states apart: null is unknown, 0 is off and any other number is on.
          e.correction = c ? std::optional<bool>(*c != 0) : std::nullopt;
        }),
    RealColumn<&HistoryEntry::par1>("par1"),
    RealColumn<&HistoryEntry::par2>("par2"),
    RealColumn<&HistoryEntry::temp1>("temp1"),
    Readable(
        "", "origin", ColumnKind::kText,
        [](Sql& q, const HistoryEntry& e) { q.Text(std::string(OriginName(e.origin))); },
        [](HistoryEntry& e, const auto& r, size_t i) {
          // A name OriginOf doesn't know is read as imported, so such a row still loads.
          e.origin = OriginOf(TextAt(r, i)).value_or(Origin::kImported);
        }),
    TextColumn<&HistoryEntry::importFile>("import_file"),
    IntColumn<&HistoryEntry::importRow>("import_row"),
    Readable(
        "", "from_journal", ColumnKind::kInt,
        [](Sql& q, const HistoryEntry& e) { q.Int(e.fromJournal ? 1 : 0); },
        [](HistoryEntry& e, const auto& r, size_t i) {
          e.fromJournal = IntAt(r, i).value_or(0) != 0;
        }),
    TextColumn<&HistoryEntry::recordedAt>("recorded_at"),
    Readable(
        "", "memory_record", ColumnKind::kInt,
        [](Sql& q, const HistoryEntry& e) { q.Int(e.memoryRecord ? 1 : 0); },
        [](HistoryEntry& e, const auto& r, size_t i) {
          e.memoryRecord = IntAt(r, i).value_or(0) != 0;
        }),
};

// Puts the value columns after the fixed ones at compile time. The size is taken from
// kEntryColumns, so a row added there needs no count changed here.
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
    // Leaves out the columns without a function for the side asked for. The readers and
    // AddEntryColumns make the same test in the same order, which is what pairs the nth name with
    // the nth value.
    if (written ? !c.write : !c.read) continue;
    if (!s.empty()) s += ", ";
    s += c.prefix;
    s += c.name;
  }
  return s;
}

}  // namespace

const std::string& SelectColumns() {
  // Built on the first call and then kept; the column table is constexpr, so the text can't change
  // while the program runs.
  static const std::string kNames = ColumnNames(false);
  return kNames;
}
const std::string& EntryColumnNames() {
  static const std::string kNames = ColumnNames(true);
  return kNames;
}

// Every field of e from the row (e may hold the previous row: its texts keep their room).
void ReadEntryInto(HistoryEntry& e, const soci::row& r, size_t first) {
  // The position moves on only for a column that is read, as only those are in SelectColumns. A
  // query may put its own columns in front and pass their number: FillChains selects three and
  // passes 3.
  size_t i = first;
  for (const Column& c : kColumns)
    if (c.read) c.read(e, r, i++);
}

// Walks the same columns as the generic form, since Readable sets both functions together. The row
// must have been built with kinds in this order, or Slot throws.
void ReadEntryInto(HistoryEntry& e, const TypedRow& r, size_t first) {
  size_t i = first;
  for (const Column& c : kColumns)
    if (c.readTyped) c.readTyped(e, r, i++);
}

// The kinds stand in the order of SelectColumns, so a TypedRow made from them fits that select
// list.
const std::vector<ColumnKind>& SelectColumnKinds() {
  static const std::vector<ColumnKind> kKinds = [] {
    std::vector<ColumnKind> kinds;
    for (const Column& c : kColumns)
      if (c.read) kinds.push_back(c.kind);
    return kinds;
  }();
  return kKinds;
}

// Each kind has its own vector, and slot_ holds a column's place within the vector of its kind:
// text, int, text gives slots 0, 0, 1. Every indicator starts as null, so a row reads as empty
// before the first fetch.
TypedRow::TypedRow(const std::vector<ColumnKind>& kinds)
    : kinds_(kinds), inds_(kinds.size(), soci::i_null) {
  size_t texts = 0, ints = 0, reals = 0;
  for (ColumnKind k : kinds_)
    slot_.push_back(k == ColumnKind::kText ? texts++ : k == ColumnKind::kInt ? ints++ : reals++);
  // The vectors get their full size here, before BindTo hands out references to their elements;
  // growing them later would leave the statement writing to freed memory.
  texts_.resize(texts);
  ints_.resize(ints);
  reals_.resize(reals);
}

// Binds in column order, as the select list must match it position by position. The statement
// keeps references to these members, so this object must outlive its fetches and stay where it is.
void TypedRow::BindTo(soci::statement& st) {
  for (size_t c = 0; c < kinds_.size(); ++c) {
    switch (kinds_[c]) {
      case ColumnKind::kText:
        st.exchange(soci::into(texts_[slot_[c]], inds_[c]));
        break;
      case ColumnKind::kInt:
        st.exchange(soci::into(ints_[slot_[c]], inds_[c]));
        break;
      case ColumnKind::kReal:
        st.exchange(soci::into(reals_[slot_[c]], inds_[c]));
        break;
    }
  }
}

// A wrong column number or kind is a programming error and throws; without the test the slot would
// point into another kind's vector.
size_t TypedRow::Slot(size_t column, ColumnKind kind) const {
  if (column >= kinds_.size() || kinds_[column] != kind)
    throw std::logic_error("a typed column read as another kind");
  return slot_[column];
}

const std::string& TypedRow::Text(size_t column) const {
  static const std::string kEmpty;
  const std::string& v = texts_[Slot(column, ColumnKind::kText)];
  // A fetch of null may leave the previous row's text in the variable, so the indicator decides
  // and not the text.
  return Null(column) ? kEmpty : v;
}
std::optional<long long> TypedRow::Int(size_t column) const {
  const long long v = ints_[Slot(column, ColumnKind::kInt)];
  if (Null(column)) return std::nullopt;
  return v;
}
std::optional<double> TypedRow::Real(size_t column) const {
  const double v = reals_[Slot(column, ColumnKind::kReal)];
  if (Null(column)) return std::nullopt;
  return v;
}

// fingerprint: the entry's, when the caller has it already (it costs more than the rest).
void AddEntryColumns(Sql& q, const HistoryEntry& e, const std::string* fingerprint) {
  // Writes only the values, separated by commas; the caller supplies the brackets and takes the
  // names from EntryColumnNames, which has the same order.
  bool first = true;
  for (const Column& c : kColumns) {
    if (!c.write) continue;
    if (!first) q << ", ";
    first = false;
    // The given text is written as it stands, so it must be the fingerprint of this very entry in
    // its final form.
    if (fingerprint && c.name == "fingerprint")
      q.Text(*fingerprint);
    else
      c.write(q, e);
  }
}

}  // namespace detail

}  // namespace vantrel::history
