#include "transfer/backup_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sstream>

#include "base/atomic_file.h"
#include "base/hex.h"
#include "base/printf_text.h"
#include "tables/catalogue.h"

namespace vantrel {

namespace {

// The digits of a row text: upper case only, as the instrument writes them.
bool IsUpperHex(char c) { return HexToNibble(c) != kInvalidNibble; }

// One line of the file without its line end. Only the first kKept characters are kept: a
// longer line is refused anyway, and a damaged file must not make us hold it whole.
struct Line {
  std::string text;
  size_t length = 0;   // of the whole line
  bool ended = false;  // by a line feed; false for a last line cut off by the file's end
  bool Whole() const { return text.size() == length; }
};

class LineReader {
 public:
  static constexpr size_t kKept = kMaxRowReadChars + 2;

  explicit LineReader(std::istream& in) : buffer_(in.rdbuf()) {}

  bool Next(Line& line) {
    line.text.clear();
    line.length = 0;
    line.ended = false;
    if (!buffer_) return false;
    bool any = false;
    int last = 0;
    for (;;) {
      const int c = buffer_->sbumpc();
      if (c == std::char_traits<char>::eof()) {
        if (!any) return false;
        break;
      }
      any = true;
      if (c == '\n') {
        line.ended = true;
        break;
      }
      if (line.text.size() < kKept) line.text.push_back(static_cast<char>(c));
      ++line.length;
      last = c;
    }
    if (last == '\r') {  // CR LF, or a CR left before the end of the file
      if (line.Whole()) line.text.pop_back();
      --line.length;
    }
    ++number_;
    return true;
  }
  int number() const { return number_; }

 private:
  std::streambuf* buffer_;
  int number_ = 0;
};

class PlanReader {
 public:
  explicit PlanReader(std::istream& in) : reader_(in) {}
  // Why the last Take returned false.
  const TransferFailure& failure() const { return failure_; }

  // The next row line, for row r of table t, checked.
  bool Take(int t, int r, BackupRow& out) {
    Line line;
    // Headers passed over before row 0 of table t may name the empty tables before it and
    // must end with t; between the rows of a table none may name another table. A header
    // that disagrees means the rows would land in the wrong table.
    int wrongLine = 0, lastNamed = -1, lastLine = 0;
    std::string wrongText, lastText;
    for (;;) {
      if (!reader_.Next(line)) {
        const int n = reader_.number() + 1;
        return Damaged(
            PrintfText("line %d: the file ends where row %d of table %d is expected", n, r, t), t,
            r, n);
      }
      if (!IsHeaderLine(line.text)) break;
      const int named = line.Whole() ? HeaderTable(line.text) : -1;
      if (named < 0) continue;
      headersUsed_ = true;
      const bool fits = r == 0 ? named > previousTable_ && named <= t : named == t;
      if (!fits && wrongLine == 0) {
        wrongLine = reader_.number();
        wrongText = line.text;
      }
      lastNamed = named;
      lastLine = reader_.number();
      lastText = line.text;
    }
    if (wrongLine == 0 && lastNamed >= 0 && lastNamed != t) {
      wrongLine = lastLine;
      wrongText = lastText;
    }
    if (wrongLine != 0)
      return Damaged(PrintfText("line %d: header \"%s\" where row %d of table %d is expected",
                                wrongLine, wrongText.c_str(), r, t),
                     t, r, wrongLine);
    const int n = reader_.number();
    if (lastNamed < 0 && r == 0 && t > 0 && headersUsed_)
      return Damaged(PrintfText("line %d: table %d has more rows than its directory row gives", n,
                                previousTable_),
                     previousTable_, -1, n);
    const RowTextProblem problem = Problem(line);
    if (problem != RowTextProblem::kNone)
      return Damaged(
          PrintfText("line %d: row %d of table %d %s", n, r, t, RowTextProblemText(problem)), t, r,
          n);
    // A row line without its line end is where a copy or a write was cut off: the row may be
    // cut too, and the rows after it are missing.
    if (!line.ended)
      return Damaged(PrintfText("line %d: the file ends inside row %d of table %d", n, r, t), t, r,
                     n);
    out = {t, r, n, line.text};
    previousTable_ = t;
    return true;
  }

 private:
  bool Damaged(std::string text, int table, int row, int line) {
    failure_ = {TransferFailure::Kind::kBadLine, table, row, line, std::move(text), {}};
    return false;
  }

  // Anything a row read can return is a row; what a row write cannot carry is for the
  // restore to skip and name, not a damage of the file.
  static RowTextProblem Problem(const Line& line) {
    if (line.length > kMaxRowReadChars) return RowTextProblem::kTooLongToRead;
    for (char c : line.text)
      if (!IsUpperHex(c)) return RowTextProblem::kNotHex;
    return RowTextProblem::kNone;
  }

  LineReader reader_;
  TransferFailure failure_;
  bool headersUsed_ = false;
  int previousTable_ = -1;
};

}  // namespace

std::string TableHeaderLine(int table) { return PrintfText("Table%d", table); }

std::string ClosingLine(int tables) { return PrintfText("FINISH  = %d tables", tables); }

bool IsHeaderLine(std::string_view line) { return line.starts_with("Table"); }

int HeaderTable(std::string_view line) {
  if (!IsHeaderLine(line)) return -1;
  const std::string_view digits = line.substr(5);
  if (digits.empty() || digits.size() > 3) return -1;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

int RowCountOf(std::string_view rowText) {
  if (rowText.size() < 2 || !IsUpperHex(rowText[0]) || !IsUpperHex(rowText[1])) return -1;
  return HexByteAt(rowText, 0, 0);
}

RowTextProblem CheckRowText(std::string_view rowText) {
  if (rowText.empty()) return RowTextProblem::kEmpty;
  if (rowText.size() > static_cast<size_t>(kMaxRowTextChars)) return RowTextProblem::kTooLong;
  if (rowText.size() % 2 != 0) return RowTextProblem::kOdd;
  for (char c : rowText)
    if (!IsUpperHex(c)) return RowTextProblem::kNotHex;
  return RowTextProblem::kNone;
}

const char* RowTextProblemText(RowTextProblem problem) {
  switch (problem) {
    case RowTextProblem::kNone:
      return "is fine";
    case RowTextProblem::kEmpty:
      return "is empty";
    case RowTextProblem::kTooLong:
      return "is longer than 118 characters";
    case RowTextProblem::kTooLongToRead:
      return "is longer than 128 characters";
    case RowTextProblem::kOdd:
      return "has an odd number of characters";
    case RowTextProblem::kNotHex:
      return "is not upper-case hexadecimal";
  }
  return "";
}

int BackupPlan::RowCount(int table) const {
  if (table < 0 || table >= static_cast<int>(directory.size())) return -1;
  return RowCountOf(directory[static_cast<size_t>(table)].text);
}

std::vector<const BackupRow*> BackupPlan::TableRows(int table) const {
  std::vector<const BackupRow*> out;
  if (table == kDirectoryTable) {
    for (const BackupRow& r : directory) out.push_back(&r);
    return out;
  }
  // Rows are in table order: find the first of the table, then take while it lasts.
  auto it = std::lower_bound(rows.begin(), rows.end(), table,
                             [](const BackupRow& r, int t) { return r.table < t; });
  for (; it != rows.end() && it->table == table; ++it) out.push_back(&*it);
  return out;
}

TransferFailure ReadBackupPlan(std::istream& in, BackupPlan& plan) {
  plan = {};
  PlanReader reader(in);
  int counts[kBackupTableCount] = {};
  plan.directory.resize(kBackupTableCount);
  for (int i = 0; i < kBackupTableCount; ++i) {
    BackupRow& row = plan.directory[static_cast<size_t>(i)];
    if (!reader.Take(kDirectoryTable, i, row)) return reader.failure();
    // Rows are hexadecimal here, so only an empty or one-digit row gives no count: a row the
    // instrument refused to read, which describes an empty table, as a backup reads it.
    counts[i] = std::max(RowCountOf(row.text), 0);
    plan.total += counts[i];
  }
  plan.directoryRows = counts[0];
  plan.rows.reserve(static_cast<size_t>(plan.total - counts[0]));
  for (int t = 1; t < kBackupTableCount; ++t) {
    for (int r = 0; r < counts[t]; ++r) {
      BackupRow row;
      if (!reader.Take(t, r, row)) return reader.failure();
      plan.rows.push_back(std::move(row));
    }
  }
  return {};
}

TransferFailure LoadBackupPlan(const std::string& path, BackupPlan& plan) {
  using Kind = TransferFailure::Kind;
  // Never a FIFO or a device that would block or never end; never past the bound.
  FileRead read = ReadRegularFile(path, static_cast<size_t>(kMaxBackupFileBytes));
  switch (read.outcome) {
    case FileRead::Outcome::kRead:
      break;
    case FileRead::Outcome::kFolder:
    case FileRead::Outcome::kNotRegular:
      return TransferFailure::Of(Kind::kFile, path + " is not a regular file");
    case FileRead::Outcome::kTooLarge:
      return TransferFailure::Of(
          Kind::kFile, PrintfText("%s is larger than %lld MB: no table backup", path.c_str(),
                                  kMaxBackupFileBytes / (1024 * 1024)));
    default:
      return TransferFailure::Of(
          Kind::kFile, "cannot open " + path + ": " + std::strerror(read.error ? read.error : EIO));
  }
  std::istringstream in(std::move(read.content));
  return ReadBackupPlan(in, plan);
}

std::string FormatBackupFile(const BackupPlan& plan) {
  std::string out;
  auto line = [&out](const std::string& text) {
    out += text;
    out += kBackupLineEnd;
  };
  line(TableHeaderLine(kDirectoryTable));
  for (const BackupRow& r : plan.directory) line(r.text);
  size_t next = 0;
  for (int t = 1; t < kBackupTableCount; ++t) {
    line(TableHeaderLine(t));
    for (; next < plan.rows.size() && plan.rows[next].table == t; ++next)
      line(plan.rows[next].text);
  }
  line(ClosingLine(kBackupTableCount));
  return out;
}

std::vector<UnsendableRow> UnsendableRows(const BackupPlan& plan) {
  std::vector<UnsendableRow> out;
  for (const auto* part : {&plan.directory, &plan.rows})
    for (const BackupRow& r : *part) {
      const RowTextProblem problem = CheckRowText(r.text);
      if (problem != RowTextProblem::kNone) out.push_back({r.table, r.row, problem});
    }
  return out;
}

}  // namespace vantrel
