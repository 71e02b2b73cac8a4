#pragma once
// The instrument's table store: tables 0-29 of rows of bytes, kept as upper-case hex text.
// Table 0 is the directory; its row t holds R(t), the row count of table t, and V(t), the
// values in a row. The store keeps every R(t) equal to the rows table t really holds.

#include <array>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace vantrel::sim {

inline constexpr int kTableCount = 30;        // tables 0-29
inline constexpr int kBackupTableCount = 28;  // a backup file holds tables 0-27
inline constexpr int kDirectoryTable = 0;
inline constexpr int kNamesTable = 19;
inline constexpr int kCorrectionTable = 20;
inline constexpr int kEnableTable = 21;
inline constexpr int kStoredResultsTable = 22;
inline constexpr size_t kMaxRowBytes = 59;     // what one row write can carry
inline constexpr size_t kMaxStoredBytes = 64;  // what a row can hold (and a row read return)
inline constexpr int kMaxRows = 255;           // R(t) is one byte

// The 17 oil manufacturer names of table 19, as CP1251 bytes.
const std::array<std::string, 17>& ManufacturerNames();

class TableStore {
 public:
  // The factory contents: every table with its nominal row count (table 22 empty; the
  // instrument fills it with results).
  TableStore();

  static bool ValidTable(int table) { return table >= 0 && table < kTableCount; }
  int RowCount(int table) const;
  // The row as hex text; nullopt for an unknown table or a row beyond its count.
  std::optional<std::string> Row(int table, int row) const;
  std::vector<std::string> Rows(int table) const;

  // A row write as it comes over the line: only rows the table holds. A write to directory
  // row t (t >= 1) sets table t to R(t) rows (new rows zero-filled, surplus dropped) and
  // keeps V(t); R(0) always stays the directory's own 30 rows. False when refused.
  bool Write(int table, int row, const std::vector<uint8_t>& bytes);
  // As Write, but row == RowCount(table) appends a row (tests build tables this way), and a
  // row may hold up to kMaxStoredBytes: more than a write over the line can carry.
  bool Set(int table, int row, const std::vector<uint8_t>& bytes);

  // Appends a stored result to table 22, dropping the oldest beyond capacity rows.
  void AppendStoredResult(const std::vector<uint8_t>& row, size_t capacity);

  // Table backup file: "Table%d" header lines, rows as upper-case hex, the directory's rows
  // 0-27 and tables 1-27, "FINISH  = 28 tables" at the end; CRLF line ends.
  void Dump(std::ostream& out) const;
  // Reads such a file (LF or CRLF; lower-case hex accepted): every table that has a header
  // in it takes the rows under that header; the directory's R(t) then follow the tables.
  // The store is unchanged when the file is not well formed; error says why.
  bool Load(std::istream& in, std::string* error);

 private:
  bool Store(int table, int row, const std::vector<uint8_t>& bytes, size_t maxBytes);
  void Resize(int table, int rows);
  void SyncDirectory();

  std::array<std::vector<std::string>, kTableCount> tables_;
  std::array<size_t, kTableCount> rowBytes_{};  // length of a zero-filled new row
};

}  // namespace vantrel::sim
