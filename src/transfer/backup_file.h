#pragma once
// The table backup file: its lines, and the check that a file can be written back whole.
//
//   Table0            header of the directory
//   1E02 ...          directory rows 0-27, one row text a line
//   Table1 ... Table27, each followed by the R(t) row texts of its table
//   FINISH  = 28 tables
//
// Every line ends with CR LF. Reading takes LF or CR LF, passes over header lines and
// stops after the last row the file's own directory calls for. A row the instrument refused
// to read is kept as an empty line.

#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "transfer/transfer_failure.h"

namespace vantrel {

inline constexpr char kBackupFileName[] = "backup_tbl.hex";
inline constexpr char kBackupLineEnd[] = "\r\n";
// A full backup (28 tables of 255 rows of 128 characters) is under 1 MB; anything much larger
// is no table backup, and reading it whole is not worth the memory.
inline constexpr long long kMaxBackupFileBytes = 4LL * 1024 * 1024;

std::string TableHeaderLine(int table);  // "Table%d"
std::string ClosingLine(int tables);     // "FINISH  = %d tables"
// A line that begins with "Table" is a header line.
bool IsHeaderLine(std::string_view line);
// The table a header names when it is exactly "Table" and a decimal number, else -1.
int HeaderTable(std::string_view line);

// R(t) of a directory row: its first byte; -1 when the text does not begin with two
// upper-case hexadecimal digits.
int RowCountOf(std::string_view rowText);

// What keeps a row text from being written into the instrument (kEmpty, kTooLong, kOdd) or
// from being a row at all (kNotHex, kTooLongToRead). An empty row cannot be written: a write
// without row bytes is the row read request.
enum class RowTextProblem { kNone, kEmpty, kTooLong, kOdd, kNotHex, kTooLongToRead };
RowTextProblem CheckRowText(std::string_view rowText);
const char* RowTextProblemText(RowTextProblem problem);  // "is empty", ...

struct BackupRow {
  int table = 0;
  int row = 0;
  int line = 0;  // line of the file, from 1
  std::string text;
};

// The rows a backup file writes, in the order they are written. The instrument's tables as
// read by a backup are held the same way (line: where the row goes in the file).
struct BackupPlan {
  std::vector<BackupRow> directory;  // rows 0-27 of table 0
  std::vector<BackupRow> rows;       // rows 0 to R(t) - 1 of tables 1-27
  int total = 0;                     // R(0) + ... + R(27)
  int directoryRows = 0;             // R(0): where the progress stands after the directory

  // R(t) as the plan's directory gives it (-1 when its row gives none).
  int RowCount(int table) const;
  // The rows of table t (the directory: its 28 rows), in order.
  std::vector<const BackupRow*> TableRows(int table) const;
};

// Takes the row lines the file's directory calls for and checks every one: each must be a
// row a row read can return (at most 128 upper-case hexadecimal characters; empty and odd
// lengths too) and end with its line end. A damaged file (a cut one included) is a kBadLine
// failure naming the line; what follows the last row is not read. A directory row too
// short for a row count gives an empty table. Comparing, the dry run and a restore all take
// a file by this one check; the rows of it a restore cannot send are UnsendableRows.
TransferFailure ReadBackupPlan(std::istream& in, BackupPlan& plan);
// The same from a file, which must be a regular file of at most kMaxBackupFileBytes (a
// device, a FIFO or a huge file is refused before anything is read from it).
TransferFailure LoadBackupPlan(const std::string& path, BackupPlan& plan);

// The backup file of a plan: header lines, every row text as it stands, the closing line,
// CR LF line ends.
std::string FormatBackupFile(const BackupPlan& plan);

// A row of a plan that a restore cannot write back, and why (kEmpty, kTooLong or kOdd).
struct UnsendableRow {
  int table = 0;
  int row = 0;
  RowTextProblem problem = RowTextProblem::kNone;
};
std::vector<UnsendableRow> UnsendableRows(const BackupPlan& plan);

}  // namespace vantrel
