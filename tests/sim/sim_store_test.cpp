// The instrument's table store and result layouts, without a line.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <sstream>

#include "sim/instrument_model.h"
#include "sim/sim_records.h"
#include "sim/sim_tables.h"

namespace vantrel::sim {
namespace {

// Nominal row counts of the table catalogue (table 22 is filled by results).
constexpr int kNominalRows[kTableCount] = {30, 15, 15, 15, 15, 15, 48, 48, 15, 15,
                                           12, 12, 12, 15, 65, 12, 12, 48, 12, 20,
                                           19, 21, 0,  11, 11, 11, 11, 19, 48, 20};

// k counts bytes, not characters: byte 1 of "0926" is "26", or 38. Reading past the end or a
// non-hex pair throws and fails the test.
int ByteAt(const std::string& hex, size_t k) {
  return std::stoi(hex.substr(2 * k, 2), nullptr, 16);
}

// Puts the four bytes together from the last to the first, since the text is little-endian:
// "0000003F" is 0x3F000000, or 0.5. k is the byte where the single starts.
float FloatAt(const std::string& hex, size_t k) {
  uint32_t bits = 0;
  for (int i = 3; i >= 0; --i)
    bits = bits << 8 | static_cast<uint32_t>(ByteAt(hex, k + static_cast<size_t>(i)));
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

TEST(SimTables, FactoryTablesMatchTheCatalogueAndTheirDirectory) {
  const TableStore store;
  for (int t = 0; t < kTableCount; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(store.RowCount(t), kNominalRows[t]);
    // The directory has a row for each of the 30 tables, itself included, so the optional is
    // dereferenced without a check.
    const std::string dir = *store.Row(0, t);
    EXPECT_EQ(ByteAt(dir, 0), store.RowCount(t)) << "R(t) follows the rows held";
    for (const std::string& row : store.Rows(t)) {
      // 118 characters are 59 bytes, the most that one row write carries.
      EXPECT_LE(row.size(), 118u) << "every row can be written back";
      EXPECT_EQ(row.size() % 2, 0u);
      EXPECT_EQ(row.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    }
  }
  EXPECT_EQ(*store.Row(0, 0), "1E02");
  // Tables run from 0 to 29 and the rows of table 21 from 0 to 20, so both reads are one past the
  // end and come back empty.
  EXPECT_FALSE(store.Row(30, 0));
  EXPECT_FALSE(store.Row(21, 21));
}

TEST(SimTables, InterpretedTablesHoldTheirLayouts) {
  const TableStore store;
  // 19: a single, then a NUL-ended CP1251 name of at most 30 characters.
  int cyrillic = 0;
  for (int r = 0; r < 17; ++r) {
    const std::string row = *store.Row(kNamesTable, r);
    // 34 bytes: four for the single and 30 for the name field, which is why the name is read from
    // byte 4 up to byte 33.
    ASSERT_EQ(row.size(), 68u);
    std::string name;
    for (size_t k = 4; k < 34 && ByteAt(row, k) != 0; ++k)
      name += static_cast<char>(ByteAt(row, k));
    EXPECT_EQ(name, ManufacturerNames()[static_cast<size_t>(r)]);
    EXPECT_FALSE(name.empty());
    // Less than 30 leaves room for the closing NUL inside the field.
    EXPECT_LT(name.size(), 30u);
    // CP1251 keeps its basic Cyrillic letters from 0xC0 up. The cast is needed because a signed
    // char would be negative there and never reach the limit.
    if (static_cast<unsigned char>(name[0]) >= 0xC0) ++cyrillic;
  }
  EXPECT_GE(cyrillic, 3);
  // 20: three singles per mode, the first always 0.
  for (const std::string& row : store.Rows(kCorrectionTable)) {
    ASSERT_EQ(row.size(), 24u);
    EXPECT_EQ(FloatAt(row, 0), 0.0f);
  }
  EXPECT_FLOAT_EQ(FloatAt(*store.Row(kCorrectionTable, 8), 4), 0.5f);
  // 21: every mode enabled.
  for (const std::string& row : store.Rows(kEnableTable)) EXPECT_EQ(row, "01");
}

TEST(SimTables, DirectoryWritesResizeTablesAndCountsStayTrue) {
  TableStore store;
  ASSERT_TRUE(store.Write(0, 21, {5, 1}));
  EXPECT_EQ(store.RowCount(21), 5);
  // Row 5 is just past the five rows left. Write refuses it and does not extend the table; only a
  // directory write does that.
  EXPECT_FALSE(store.Write(21, 5, {1}));
  ASSERT_TRUE(store.Write(0, 21, {21, 1}));
  EXPECT_EQ(store.Rows(21)[20], "00") << "new rows are zero-filled";
  ASSERT_TRUE(store.Write(0, 0, {28, 2}));
  // The write is accepted, yet the count of 28 is not taken over: table 0 cannot be resized
  // through its own entry.
  EXPECT_EQ(*store.Row(0, 0), "1E02") << "the directory keeps its own 30 rows";
  // Unlike Write, Set accepts the row just past the end and appends it. Table 22 starts empty, so
  // this becomes its first row and the directory count goes to 1.
  EXPECT_TRUE(store.Set(22, store.RowCount(22), std::vector<uint8_t>(54, 7)));
  EXPECT_EQ(ByteAt(*store.Row(0, 22), 0), 1);
  EXPECT_FALSE(store.Write(5, 0, std::vector<uint8_t>(60, 0))) << "more than one write can carry";
}

TEST(SimTables, StoredResultsDropTheOldestBeyondCapacity) {
  TableStore store;
  // Five one-byte rows into a capacity of three: 0 and 1 are pushed out, and the count stays at 3.
  for (int i = 0; i < 5; ++i) store.AppendStoredResult({static_cast<uint8_t>(i)}, 3);
  EXPECT_EQ(store.Rows(22), (std::vector<std::string>{"02", "03", "04"}));
  EXPECT_EQ(*store.Row(0, 22), "030F");
}

TEST(SimTables, BackupFileHasTheFormatAndLoadsBack) {
  TableStore store;
  // A value that differs from the factory tables, so the comparison after loading cannot pass
  // merely because both stores started alike.
  ASSERT_TRUE(store.Write(7, 3, {0xAB, 0xCD}));
  std::ostringstream out;
  store.Dump(out);
  const std::string text = out.str();
  std::vector<std::string> lines;
  std::istringstream split(text);
  for (std::string l; std::getline(split, l);) {
    ASSERT_FALSE(l.empty());
    EXPECT_EQ(l.back(), '\r');
    l.pop_back();
    lines.push_back(l);
  }
  ASSERT_GT(lines.size(), 29u);
  EXPECT_EQ(lines[0], "Table0");
  EXPECT_EQ(lines[1], "1E02");
  EXPECT_EQ(lines[29], "Table1") << "28 directory rows";
  EXPECT_EQ(lines.back(), "FINISH  = 28 tables");
  // The header of table 0, its 28 rows and the closing line. Each later table adds its header and
  // its rows, so the empty table 22 still takes one line; with the factory sizes the total is 581.
  size_t expected = 1 + 28 + 1;
  for (int t = 1; t < kBackupTableCount; ++t)
    expected += 1 + static_cast<size_t>(store.RowCount(t));
  EXPECT_EQ(lines.size(), expected);

  // Line feeds only, lower-case hex, no closing line: all read alike.
  std::string lf;
  // Stops before the last line, so the FINISH line is left out.
  for (size_t i = 0; i + 1 < lines.size(); ++i) lf += lines[i] + "\n";
  // Only A to F are changed, so the word "Table" in the headers stays as it is.
  for (char& c : lf)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  TableStore loaded;
  std::istringstream in(lf);
  std::string error;
  ASSERT_TRUE(loaded.Load(in, &error)) << error;
  for (int t = 0; t < kTableCount; ++t) EXPECT_EQ(loaded.Rows(t), store.Rows(t)) << t;
}

TEST(SimTables, BadBackupFilesAreRefusedWithoutChange) {
  const char* bad[] = {
      "Table0\r\n1E02\r\nTable7\r\nXYZ1\r\n",  // not hex
      "1E02\r\n",                              // row before any header
      "Table0\r\n1E0\r\n",                     // odd length
      "Table31\r\n00\r\n",                     // no such table
  };
  for (const char* text : bad) {
    // A fresh store for each text, so one refused file cannot hide what another changed.
    TableStore store;
    std::istringstream in(text);
    std::string error;
    EXPECT_FALSE(store.Load(in, &error)) << text;
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(store.Rows(7), TableStore().Rows(7));
  }
  // A table given with fewer rows: its directory entry follows.
  TableStore store;
  std::istringstream in("Table8\r\n0102\r\n0304\r\nFINISH  = 28 tables\r\n");
  ASSERT_TRUE(store.Load(in, nullptr));
  // Two rows replace the table's 15; rows the file does not give are dropped, not kept.
  EXPECT_EQ(store.RowCount(8), 2);
  EXPECT_EQ(*store.Row(0, 8), "0202");
}

TEST(SimRecords, PackedDateAndRowLayout) {
  const CivilTime t{2024, 3, 4, 11, 11, 5};
  // From the top: six bits of years since 2000, four of month, five of day, five of hour, six of
  // minute and six of second, 32 in all. The year 2024 is stored as 24.
  const uint32_t packed = 24u << 26 | 3u << 22 | 4u << 17 | 11u << 12 | 11u << 6 | 5u;
  EXPECT_EQ(PackDate(t), packed);
  EXPECT_EQ(UnpackDate(packed), t);

  Result r;
  r.num = 9;
  r.mode = 0x26;
  r.temp1 = 21.5f;
  r.par4 = -3.25f;
  r.date = packed;
  const std::string row = ToHex(EncodeStoredRow(r));
  // Number and mode take one byte each, the twelve singles start at byte 2 and the date at byte
  // 50, 54 bytes in all. The last single, par4, is therefore at 2 + 4 * 11 = 46.
  ASSERT_EQ(row.size(), 108u);
  EXPECT_EQ(row.substr(0, 4), "0926");
  EXPECT_EQ(FloatAt(row, 2), 21.5f);
  EXPECT_EQ(FloatAt(row, 46), -3.25f);
  uint32_t date = 0;
  for (int i = 3; i >= 0; --i)
    date = date << 8 | static_cast<uint32_t>(ByteAt(row, 50 + static_cast<size_t>(i)));
  EXPECT_EQ(date, packed);
  // The poll record is the same row without the running number, hence without its first two
  // characters.
  EXPECT_EQ(ToHex(EncodePollRecord(r)), row.substr(2));
}

// Limits are inclusive, so a pair of zeros demands exactly 0.
struct Plausible {
  uint8_t mode;
  float par1Lo, par1Hi, par2Lo, par2Hi;
};

TEST(SimRecords, ResultsArePlausibleForTheirMode) {
  const Plausible cases[] = {
      {0x00, 80, 98, 69, 91}, {0x04, 80, 98, 69, 91}, {0x08, 40, 55, -55, 5},
      {0x09, 40, 55, -55, 5}, {0x0E, 0, 16, 2, 2.5},  {0x0C, 60, 100, 2.1f, 2.4f},
      {0x11, 0, 30, 0, 0},    {0x66, 240, 900, 0, 0}, {0x0F, 0.001f, 0.05f, 20, 60},
  };
  // A fixed seed gives the same draws on each run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  for (const auto& c : cases) {
    for (int i = 0; i < 50; ++i) {
      const Result r = MakeResult(c.mode, CivilTime{2024, 5, 6, 7, 8, 9}, rng);
      SCOPED_TRACE(c.mode);
      EXPECT_EQ(r.mode, c.mode);
      EXPECT_GE(r.par1, c.par1Lo);
      EXPECT_LE(r.par1, c.par1Hi);
      EXPECT_GE(r.par2, c.par2Lo);
      EXPECT_LE(r.par2, c.par2Hi);
      EXPECT_GT(r.temp1, 15.0f);
      EXPECT_LT(r.temp1, 25.0f);
      // The two ranges overlap between 80 and 91, so the limits alone would not show that par2
      // stays below par1.
      if (c.mode <= 4) {
        EXPECT_LT(r.par2, r.par1) << "motor below research octane";
      }
      // In this mode par1 is an index into the names table, so it must be a whole number.
      if (c.mode == 0x0E) {
        EXPECT_EQ(r.par1, static_cast<float>(static_cast<int>(r.par1)));
      }
    }
  }
  // Values given by the caller win over the drawn ones, and a given mode wins over the mode
  // argument: 1 is kept although 8 is passed.
  ResultValues given;
  given.par1 = 92.5f;
  given.mode = 1;
  const Result r = MakeResult(given, 8, CivilTime{}, rng);
  EXPECT_EQ(r.mode, 1);
  EXPECT_EQ(r.par1, 92.5f);
}

TEST(SimModel, StartsWithStoredResultsAndDirectoryCount) {
  SimOptions o;
  o.storedResults = 7;
  const InstrumentModel model(o);
  const auto rows = model.Tables().Rows(kStoredResultsTable);
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(model.Tables().Row(0, 22)->substr(0, 2), "07");
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].size(), 108u);
    // The first byte of a stored row is its running number, which starts at 1, so row 0 holds 1
    // and row 6 holds 7.
    EXPECT_EQ(ByteAt(rows[i], 0), static_cast<int>(i + 1)) << "running numbers, oldest first";
  }
}

}  // namespace
}  // namespace vantrel::sim
