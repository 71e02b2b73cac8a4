// The workbook reader helper's answer: written by the helper, checked and decoded by the
// program; and what both sides check before FreeXL sees a file.

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "sheet/xls_parse.h"

namespace vantrel::sheet {
namespace {

constexpr std::string_view kMagic = "VXL1";
constexpr std::string_view kEnd = "END.";

// Buffers the answer and hands it to the stream in large pieces: a sheet of 60,000 rows is
// 2.8 million small fields.
class Writer {
 public:
  explicit Writer(std::FILE* out) : out_(out) { buf_.reserve(kPiece + 16); }
  ~Writer() { Flush(); }
  void Bytes(std::string_view b) {
    // Flushing first keeps the order: a piece too large for the buffer goes straight out, after
    // all that was buffered before it.
    if (buf_.size() + b.size() > kPiece) Flush();
    if (b.size() > kPiece) {
      Put(b);
    } else {
      buf_.append(b);
    }
  }
  // Four bytes, low byte first, whatever the machine: 60000 (0xEA60) becomes 60 EA 00 00. Only the
  // low 32 bits are kept, so sizes and counts must fit in them.
  void Number(size_t n) {
    const uint32_t v = static_cast<uint32_t>(n);
    const char le[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16),
                        static_cast<char>(v >> 24)};
    Bytes({le, 4});
  }
  // The length goes first, so text may hold any byte, and an empty text still takes four bytes.
  void Text(std::string_view t) {
    Number(t.size());
    Bytes(t);
  }
  // Call this last to learn the outcome; the destructor flushes too, but a failure there is lost.
  bool Done() {
    Flush();
    return ok_;
  }

 private:
  static constexpr size_t kPiece = 1 << 20;
  void Put(std::string_view b) {
    // After one short write nothing more is sent, and ok_ stays false.
    if (ok_ && !b.empty()) ok_ = std::fwrite(b.data(), 1, b.size(), out_) == b.size();
  }
  void Flush() {
    Put(buf_);
    buf_.clear();
  }
  std::FILE* out_;
  std::string buf_;
  bool ok_ = true;
};

class Reader {
 public:
  explicit Reader(std::string_view in) : in_(in) {}
  bool Bytes(size_t n, std::string_view& b) {
    // at_ never passes the end, so the subtraction cannot wrap, whereas at_ + n could for a huge
    // n. The view given points into the input and copies nothing.
    if (n > in_.size() - at_) return false;
    b = in_.substr(at_, n);
    at_ += n;
    return true;
  }
  bool Expect(std::string_view want) {
    std::string_view got;
    return Bytes(want.size(), got) && got == want;
  }
  bool Number(size_t& n) {
    std::string_view b;
    if (!Bytes(4, b)) return false;
    const auto* u = reinterpret_cast<const unsigned char*>(b.data());
    n = static_cast<size_t>(u[0]) | static_cast<size_t>(u[1]) << 8 |
        static_cast<size_t>(u[2]) << 16 | static_cast<size_t>(u[3]) << 24;
    return true;
  }
  bool Text(std::string& t) {
    size_t n = 0;
    std::string_view b;
    if (!Number(n) || !Bytes(n, b)) return false;
    t.assign(b);
    return true;
  }
  size_t Left() const { return in_.size() - at_; }

 private:
  std::string_view in_;
  size_t at_ = 0;
};

bool DecodeSheets(Reader& in, WorkbookContent& content) {
  size_t count = 0;
  // Every sheet takes at least 12 bytes: a claim of more sheets is damage, not a reason to
  // allocate.
  if (!in.Number(count) || count > in.Left() / 12) return false;
  content.sheets.resize(count);
  for (SheetCells& sheet : content.sheets) {
    size_t columns = 0, rows = 0;
    if (!in.Text(sheet.name) || !in.Number(columns) || !in.Number(rows)) return false;
    // Checked before the multiplication, so the product stays within the sheet limits. Rows
    // without columns would carry no cells to bear them out.
    if (columns > kXlsMaxColumns || rows > kXlsMaxRows || (columns == 0 && rows != 0)) {
      return false;
    }
    const size_t cells = rows * columns;
    // Each cell has at least its four-byte length, so 2 rows of 3 columns need 24 bytes left
    // before six strings are allocated.
    if (cells > in.Left() / 4) return false;
    sheet.columns = columns;
    sheet.cells.resize(cells);
    for (std::string& cell : sheet.cells) {
      if (!in.Text(cell)) return false;
    }
  }
  return true;
}

}  // namespace

// The base is initialised before the member, so why is still whole when the message is built and
// is moved only afterwards.
UnreadableWorkbook::UnreadableWorkbook(const std::string& path, std::string why)
    : SpreadSheetError("Cannot read the workbook file " + path + ": " + why),
      cause(std::move(why)) {}

// False means only that there is no file yet; anything present but unusable throws with its cause,
// and true promises no more than a regular file with the right first eight bytes.
bool CheckWorkbookFile(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    // No file (nor a folder that could hold one): the caller starts a new workbook.
    if (errno == ENOENT || errno == ENOTDIR) return false;
    throw UnreadableWorkbook(path, std::strerror(errno));
  }
  if (!S_ISREG(st.st_mode)) throw UnreadableWorkbook(path, "it is not a regular file");

  // Name the plainest causes before the reader reports a generic read error for them.
  if (st.st_size == 0) throw UnreadableWorkbook(path, "it is empty");
  static constexpr unsigned char kOle2Signature[8] = {0xD0, 0xCF, 0x11, 0xE0,
                                                      0xA1, 0xB1, 0x1A, 0xE1};
  unsigned char head[8] = {};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw UnreadableWorkbook(path, std::strerror(errno));
  const size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  // A file shorter than the signature is refused here as well.
  if (got < sizeof head || std::memcmp(head, kOle2Signature, sizeof head) != 0) {
    throw UnreadableWorkbook(path,
                             "it is not an Excel 97-2003 workbook (no compound-file signature)");
  }
  return true;
}

// The layout is the magic, one letter for the kind, what that kind carries, and the end mark.
// DecodeAnswer reads the same order, so the two must change together.
bool WriteAnswer(std::FILE* out, const WorkbookContent& content) {
  Writer w(out);
  w.Bytes(kMagic);
  if (!content.exists) {
    w.Bytes("N");
  } else {
    w.Bytes("W");
    w.Number(content.sheets.size());
    for (const SheetCells& sheet : content.sheets) {
      w.Text(sheet.name);
      w.Number(sheet.columns);
      w.Number(sheet.RowCount());
      for (const std::string& cell : sheet.cells) w.Text(cell);
    }
  }
  w.Bytes(kEnd);
  return w.Done();
}

// The cause must not be empty, since DecodeAnswer takes an "E" answer without one as damaged.
bool WriteFailureAnswer(std::FILE* out, std::string_view cause) {
  Writer w(out);
  w.Bytes(kMagic);
  w.Bytes("E");
  w.Text(cause);
  w.Bytes(kEnd);
  return w.Done();
}

// True means the answer arrived whole, not that the workbook could be read: an "E" answer also
// gives true, with readable left unset by this function and the cause filled in.
bool DecodeAnswer(std::string_view bytes, ReaderAnswer& answer) {
  answer = ReaderAnswer();
  Reader in(bytes);
  std::string_view kind;
  if (!in.Expect(kMagic) || !in.Bytes(1, kind)) return false;
  bool ok = false;
  if (kind == "N") {
    answer.readable = true;
    ok = true;
  } else if (kind == "W") {
    answer.readable = true;
    answer.content.exists = true;
    ok = DecodeSheets(in, answer.content);
  } else if (kind == "E") {
    ok = in.Text(answer.cause) && !answer.cause.empty();
  }
  // The end mark must come exactly at the end, so an answer cut short or with bytes after it is
  // refused. The reset drops sheets already decoded, so the caller never sees half a workbook.
  if (!ok || !in.Expect(kEnd) || in.Left() != 0) {
    answer = ReaderAnswer();
    return false;
  }
  return true;
}

}  // namespace vantrel::sheet
