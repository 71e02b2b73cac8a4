/*
 * Keeps the instrument's numbered tables in memory as rows of hex text, starts them with computed
 * factory values, and saves or restores them as a text backup. Table 0 is a directory whose row t
 * begins with the row count of table t, so the operations that change tables end in SyncDirectory.
 * The link runs both ways: storing a directory row through Store also resizes the table it
 * describes. Load parses the complete input before it changes a table.
 */
#include "sim/sim_tables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/printf_text.h"
#include "link/frame.h"
#include "sim/sim_records.h"

namespace vantrel::sim {

namespace {

// Together with the 4-byte single this makes the 34-byte rows of tables 19 and 29.
constexpr size_t kNameFieldBytes = 30;

// One entry for each of the 20 rows of table 29. FactoryRow indexes it without a check, so the two
// sizes must change together.
const std::array<std::string, 20>& ProductNames() {
  static const std::array<std::string, 20> names = {
      "\xC0\xC8\x2D\x38\x30",  // AI-80 in Cyrillic
      "\xC0\xC8\x2D\x39\x32",
      "\xC0\xC8\x2D\x39\x35",
      "\xC0\xC8\x2D\x39\x38",
      "\xC4\xD2\x20\xEB\xE5\xF2\xED\xE5\xE5",                      // summer diesel
      "\xC4\xD2\x20\xE7\xE8\xEC\xED\xE5\xE5",                      // winter diesel
      "\xC4\xD2\x20\xE0\xF0\xEA\xF2\xE8\xF7\xE5\xF1\xEA\xEE\xE5",  // arctic diesel
      "\xD2\xD1\x2D\x31",                                          // jet fuel
      "\xCC\x2D\x31\x30\xC3\x32\xEA",                              // motor oil
      "\xD2\xC0\xC4\x2D\x31\x37\xE8",                              // gear oil
      "Euro-95",
      "Super-98",
      "Diesel EN590",
      "SAE 10W-40",
      "SAE 5W-30",
      "ATF Dexron III",
      "",
      "",
      "",
      "",
  };
  return names;
}

// 4-byte single, then a NUL-padded 30-byte name.
std::vector<uint8_t> NameRow(float value, const std::string& name) {
  std::vector<uint8_t> row;
  AppendFloat(row, value);
  // Always writes 30 bytes: a longer name is cut, and one of exactly 30 bytes has no terminating
  // NUL.
  for (size_t i = 0; i < kNameFieldBytes; ++i)
    row.push_back(i < name.size() ? static_cast<uint8_t>(name[i]) : 0);
  return row;
}

// Each value takes 4 bytes, so the number of values passed must match the table's rowBytes in
// kShapes: three values for 12, four for 16.
std::vector<uint8_t> Floats(std::initializer_list<double> values) {
  std::vector<uint8_t> row;
  for (double v : values) AppendFloat(row, static_cast<float>(v));
  return row;
}

double Round(double v, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return std::round(v * scale) / scale;
}

// The first two fields become the two bytes of the table's directory row, so each must fit in a
// byte.
struct Shape {
  int rows;
  // Counts fields, not bytes: a name is one value, so a single plus a name is 2.
  int values;
  // Length of a factory row, and of the zero rows that Resize adds.
  size_t rowBytes;
};

// Nominal row counts; values per row and row length of the instrument's own layouts.
constexpr std::array<Shape, kTableCount> kShapes = {{
    {30, 2, 2},  // 0 directory
    {15, 3, 12},
    {15, 3, 12},
    {15, 3, 12},
    {15, 3, 12},
    {15, 3, 12},  // 1-5 temperature
    {48, 4, 16},
    {48, 4, 16},  // 6-7 octane, cetane
    {15, 2, 8},
    {15, 2, 8},  // 8-9 dope, kerosene
    {12, 4, 16},
    {12, 4, 16},
    {12, 4, 16},  // 10-12 oil 1
    {15, 4, 16},  // 13 oil 2_1
    {65, 2, 8},   // 14 R coefficients
    {12, 4, 16},
    {12, 4, 16},               // 15-16
    {48, 4, 16},               // 17 oil 3
    {12, 2, 8},                // 18 correction eps
    {20, 2, 34},               // 19 manufacturer names
    {19, 3, 12},               // 20 correction
    {21, 1, 1},                // 21 enable flags
    {0, 15, kStoredRowBytes},  // 22 stored results
    {11, 2, 8},
    {11, 2, 8},
    {11, 2, 8},
    {11, 2, 8},   // 23-26 epsilon
    {19, 3, 12},  // 27 parameters correction
    {48, 4, 16},  // 28 oil parameters
    {20, 2, 34},  // 29 product names
}};

// Computes row r of table t from formulas, so each start gives the same contents. r must be below
// the table's row count in kShapes, because some cases index fixed arrays with it.
std::vector<uint8_t> FactoryRow(int t, int r) {
  switch (t) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: {
      // Permittivity against temperature, -20 to +50 degrees in steps of 5.
      const double temp = -20.0 + 5.0 * r;
      // Value at 20 degrees, which is row 8; the row's own value falls by 0.0011 per degree. Table
      // 1, row 0: eps20 is 1.95, the temperature -20, so 1.95 + 0.044 = 1.994.
      const double eps20 = t <= 3 ? 1.93 + 0.02 * t : 2.08 + 0.015 * (t - 3);
      return Floats({temp, Round(eps20 - 0.0011 * (temp - 20.0), 5), Round(0.0002 * (r + t), 5)});
    }
    case 6:
    case 7:
    case 10:
    case 11:
    case 12:
    case 13:
    case 15:
    case 16:
    case 17:
    case 28: {
      // Counts from 1. t enters every column but the second, so tables sharing this case differ.
      // Table 6, row 0 gives 1.078, 0.496, 0.000143 and 0.0657.
      const double x = r + 1.0;
      return Floats({Round(1.0 + 0.013 * t * x, 4), Round(0.5 - 0.004 * x, 4),
                     Round(1e-3 * x * x / (t + 1), 6), Round(0.1 * std::sin(x + t), 5)});
    }
    case 8:
    case 9:
      return Floats({1.0 * r, Round(0.45 * r + 0.01 * t, 3)});
    case 14:
      return Floats({Round(1.0 + 0.0125 * r, 4), Round(0.37 * std::cos(0.1 * r), 5)});
    case 18:
      return Floats({-20.0 + 6.0 * r, Round(0.001 * (r - 6), 4)});
    case kNamesTable: {
      const auto& names = ManufacturerNames();
      // There are 17 names for 20 rows; rows 17 to 19 get value 0 and an all-NUL name.
      return r < static_cast<int>(names.size())
                 ? NameRow(static_cast<float>(Round(2.15 + 0.01 * r, 3)),
                           names[static_cast<size_t>(r)])
                 : NameRow(0.0f, "");
    }
    case kCorrectionTable: {
      // Corrections set at the factory for some of the octane and cetane modes.
      static constexpr double first[19] = {0.3, -0.2, 0.0, 0.1, 0.0, 0, 0, 0, 0.5, -0.4};
      static constexpr double second[19] = {-0.1, 0.2, 0.0, 0.0, 0.2, 0, 0, 0, -1.0, 0.8};
      return Floats({0.0, first[r], second[r]});
    }
    case kEnableTable:
      return {1};
    case 23:
    case 24:
    case 25:
    case 26: {
      // Runs from -10 to +40 degrees; row 6 is 20 degrees, where the second value is the base 1.95
      // + 0.03 * (t - 23).
      const double temp = -10.0 + 5.0 * r;
      return Floats({temp, Round(1.95 + 0.03 * (t - 23) - 0.0012 * (temp - 20.0), 5)});
    }
    case 27:
      return Floats({Round(1.0 + 0.001 * r, 4), Round(0.05 * (r % 5), 3), 0.0});
    case 29:
      return NameRow(static_cast<float>(r), ProductNames()[static_cast<size_t>(r)]);
    // The constructor does not get here: it builds the directory itself, and table 22 starts with
    // no rows.
    default:
      return {};
  }
}

}  // namespace

// The position is the index that MakeResult draws for mode 14 and also the row in the names table.
// A change in the number of names must be matched by the range drawn there.
const std::array<std::string, 17>& ManufacturerNames() {
  static const std::array<std::string, 17> names = {
      "Norvel Lubricants",
      "\xC2\xEE\xEB\xE3\xE0\xED\xE5\xF4\xF2\xFC",  // Volganeft
      "Astrolube",
      "\xD3\xF0\xE0\xEB\xEE\xE9\xEB",  // Uraloil
      "Kestrel Oil",
      "\xD1\xE8\xE1\xEC\xE0\xF1\xEB\xEE",  // Sibmaslo
      "Veltmar",
      "\xCA\xE0\xEC\xE0\x2D\xCE\xE9\xEB",  // Kama-Oil
      "Duraflex",
      "\xCF\xE5\xF2\xF0\xEE\xEB\x2D\xDE\xE3",  // Petrol-Yug
      "Polaris Lub",
      "\xD1\xE5\xE2\xE5\xF0\xED\xFB\xE9\x20\xF1\xEC\xE0\xE7\xEE\xF7\xED\xFB\xE9",  // Northern lube
      "Mareva",
      "Tessin Oel",
      "Brightwater",
      "Orbis Petroleum",
      "Halvard & Sons",
  };
  return names;
}

TableStore::TableStore() {
  for (int t = 0; t < kTableCount; ++t) {
    rowBytes_[static_cast<size_t>(t)] = kShapes[static_cast<size_t>(t)].rowBytes;
    auto& rows = tables_[static_cast<size_t>(t)];
    for (int r = 0; r < kShapes[static_cast<size_t>(t)].rows; ++r) {
      // Row r of the directory describes table r, so r indexes kShapes here. Table 6 has 48 rows
      // of 4 values, written as "3004".
      if (t == kDirectoryTable)
        rows.push_back(ToHex({static_cast<uint8_t>(kShapes[static_cast<size_t>(r)].rows),
                              static_cast<uint8_t>(kShapes[static_cast<size_t>(r)].values)}));
      else
        rows.push_back(ToHex(FactoryRow(t, r)));
    }
  }
  SyncDirectory();
}

// An unknown table counts as empty.
int TableStore::RowCount(int table) const {
  return ValidTable(table) ? static_cast<int>(tables_[static_cast<size_t>(table)].size()) : 0;
}

std::optional<std::string> TableStore::Row(int table, int row) const {
  if (!ValidTable(table) || row < 0 || row >= RowCount(table)) return std::nullopt;
  return tables_[static_cast<size_t>(table)][static_cast<size_t>(row)];
}

std::vector<std::string> TableStore::Rows(int table) const {
  return ValidTable(table) ? tables_[static_cast<size_t>(table)] : std::vector<std::string>{};
}

// Cuts rows from the end or adds zero rows of the factory length; the remaining rows keep their
// contents. Checks nothing itself, so callers pass a valid table and a count of 0 to 255.
void TableStore::Resize(int table, int rows) {
  auto& list = tables_[static_cast<size_t>(table)];
  list.resize(static_cast<size_t>(rows),
              ToHex(std::vector<uint8_t>(rowBytes_[static_cast<size_t>(table)], 0)));
}

// Replaces existing rows only, under the kMaxRowBytes limit; Set has its own limit and can also
// append.
bool TableStore::Write(int table, int row, const std::vector<uint8_t>& bytes) {
  return Store(table, row, bytes, kMaxRowBytes);
}

// A refused call changes nothing. The row length is checked against maxBytes only, not against the
// table's usual length.
bool TableStore::Store(int table, int row, const std::vector<uint8_t>& bytes, size_t maxBytes) {
  if (!ValidTable(table) || row < 0 || row >= RowCount(table) || bytes.size() > maxBytes)
    return false;
  tables_[static_cast<size_t>(table)][static_cast<size_t>(row)] = ToHex(bytes);
  // Writing 0A 04 to directory row 6 cuts table 6 from 48 rows to 10. Row 0 is excluded because it
  // describes the directory itself, whose size is fixed; SyncDirectory then puts the real count
  // back there.
  if (table == kDirectoryTable && row > 0 && row < kTableCount && !bytes.empty())
    Resize(row, bytes[0]);
  SyncDirectory();
  return true;
}

bool TableStore::Set(int table, int row, const std::vector<uint8_t>& bytes) {
  // Only the row directly after the last can be appended, so no gaps arise. The directory never
  // grows, and kMaxRows keeps the count within the directory's one byte.
  const bool append = ValidTable(table) && table != kDirectoryTable && row == RowCount(table) &&
                      row < kMaxRows && bytes.size() <= kMaxStoredBytes;
  if (!append) return Store(table, row, bytes, kMaxStoredBytes);
  tables_[static_cast<size_t>(table)].push_back(ToHex(bytes));
  SyncDirectory();
  return true;
}

// The newest result is last, the oldest first.
void TableStore::AppendStoredResult(const std::vector<uint8_t>& row, size_t capacity) {
  auto& list = tables_[kStoredResultsTable];
  list.push_back(ToHex(row));
  // At least 1, so the row just added survives; at most kMaxRows, so its count fits in a byte. The
  // loop below drops several rows if the capacity was lowered since the last call.
  capacity = std::min<size_t>(std::max<size_t>(capacity, 1), kMaxRows);
  while (list.size() > capacity) list.erase(list.begin());
  SyncDirectory();
}

// Rewrites just the first byte of each directory row; the value count after it stays. With 10 rows
// in table 6, "3004" becomes "0A04".
void TableStore::SyncDirectory() {
  auto& dir = tables_[kDirectoryTable];
  for (int t = 0; t < kTableCount && t < static_cast<int>(dir.size()); ++t) {
    std::string& text = dir[static_cast<size_t>(t)];
    // A row stored without bytes has no count to replace, so it is rebuilt with a value count of
    // 0.
    if (text.size() < 2) text = "0000";
    std::string count;
    AppendHexByte(count, static_cast<uint8_t>(RowCount(t)));
    text.replace(0, 2, count);
  }
}

void TableStore::Dump(std::ostream& out) const {
  const auto line = [&out](const std::string& text) { out << text << "\r\n"; };
  for (int t = 0; t < kBackupTableCount; ++t) {
    line(PrintfText("Table%d", t));
    const auto& rows = tables_[static_cast<size_t>(t)];
    // The directory always goes out as 28 rows, the others as R(t) rows.
    const size_t count =
        t == kDirectoryTable ? static_cast<size_t>(kBackupTableCount) : rows.size();
    for (size_t r = 0; r < count && r < rows.size(); ++r) line(rows[r]);
  }
  // Load stops at a line beginning with FINISH, so that word must stay first.
  line(PrintfText("FINISH  = %d tables", kBackupTableCount));
}

// A table whose header is missing from the input keeps its rows; a header without rows empties its
// table. The FINISH line is optional, and text after it is ignored. error may be null.
bool TableStore::Load(std::istream& in, std::string* error) {
  const auto fail = [error](int lineNo, const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  std::array<std::optional<std::vector<std::string>>, kTableCount> loaded;
  int current = -1;
  int lineNo = 0;
  std::string text;
  while (std::getline(in, text)) {
    ++lineNo;
    // getline removes only the line feed of the CR LF that Dump writes.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.rfind("FINISH", 0) == 0) break;
    if (text.rfind("Table", 0) == 0) {
      int t = -1;
      char rest = 0;
      // %c catches trailing text: "Table6" converts one item and passes, "Table6x" converts two
      // and is refused, as is a header without a number.
      if (std::sscanf(text.c_str() + 5, "%d%c", &t, &rest) != 1 || !ValidTable(t))
        return fail(lineNo, "bad table header \"" + text + "\"");
      current = t;
      // A repeated header starts its table afresh, so the last copy in the input wins.
      loaded[static_cast<size_t>(t)].emplace();
      continue;
    }
    if (current < 0) return fail(lineNo, "row before the first table header");
    // An empty line counts as a row without bytes, which is also how Dump writes such a row.
    const auto bytes = FromHex(text);
    if (!bytes) return fail(lineNo, "row is not hexadecimal text");
    if (bytes->size() > kMaxStoredBytes) return fail(lineNo, "row longer than 64 bytes");
    auto& rows = *loaded[static_cast<size_t>(current)];
    if (static_cast<int>(rows.size()) >= kMaxRows) return fail(lineNo, "more than 255 rows");
    // Encoding the bytes again stores lower-case input in the same form as other rows.
    rows.push_back(ToHex(*bytes));
  }
  // Reached only when all the lines were accepted, so a failed load leaves the store as it was.
  for (int t = 0; t < kTableCount; ++t) {
    auto& rows = loaded[static_cast<size_t>(t)];
    if (!rows) continue;
    if (t == kDirectoryTable) {
      // The file holds the directory's first 28 rows; the rest stay.
      auto& dir = tables_[kDirectoryTable];
      // Overwrites in place so the directory keeps its length; surplus rows in the input are
      // dropped.
      for (size_t r = 0; r < rows->size() && r < dir.size(); ++r) dir[r] = (*rows)[r];
    } else {
      tables_[static_cast<size_t>(t)] = std::move(*rows);
    }
  }
  // Must follow the loop: the counts read from the input's directory give way to the real ones.
  // Unlike Store, loading a directory row does not resize a table.
  SyncDirectory();
  return true;
}

}  // namespace vantrel::sim
