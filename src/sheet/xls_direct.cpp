// Reading a workbook in-process: the BIFF8 Workbook stream (globals with the sheet list and the
// shared string table, one substream per sheet with its cells), found in its compound file by
// xls_compound_read.cpp. Only records whose meaning for the cells is known are taken: the
// reader declines anything else, and anything that does not add up, and the helper reads the
// file instead. Every offset is checked against the bytes it points into; every loop is
// bounded by the size of what it walks.

#include "sheet/xls_direct.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "base/utf8.h"
#include "sheet/biff_records.h"
#include "sheet/xls_compound_read.h"

namespace vantrel::sheet {
namespace {

constexpr size_t kMaxUniqueStrings = 1048576;  // what the helper's reader accepts at most
// The rectangle a sheet is read into is bounded by the cells the file holds: a damaged or
// hostile sheet claiming a huge extent with few cells goes to the helper.
constexpr size_t kMaxCells = size_t{4} << 20;

using namespace biff;  // the record ids

// Records of the workbook globals that say nothing about the cells: window, protection flags,
// fonts, formats, styles, colours, file-sharing and application records, drawing groups.
bool IgnoredInGlobals(uint16_t id) {
  static constexpr uint16_t kIds[] = {
      0x00E1, 0x00C1, 0x00E2, 0x005C, 0x0161, 0x01C0, 0x013D, 0x009C, 0x01AF, 0x01BC,
      0x003D, 0x0040, 0x008D, 0x0022, 0x000E, 0x01B7, 0x00DA, 0x0031, 0x041E, 0x0293,
      0x0160, 0x008C, 0x01C1, 0x00EB, 0x00FF, 0x0863, 0x0019, 0x0012, 0x0013, 0x0092,
      0x087D, 0x0892, 0x0896, 0x088C, 0x0867, 0x0868, 0x0862, 0x00E9, 0x0088,
  };
  return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
}

// Records of a worksheet that say nothing about its cells' texts: row and column formats and
// indexes, page setup, view, selection, drawings and notes' objects.
bool IgnoredInSheet(uint16_t id) {
  static constexpr uint16_t kIds[] = {
      0x020B, 0x0225, 0x0081, 0x0055, 0x0208, 0x00D7, 0x023E, 0x000C, 0x000D, 0x000F,
      0x0011, 0x0010, 0x005F, 0x0080, 0x002A, 0x002B, 0x0082, 0x0014, 0x0015, 0x0083,
      0x0084, 0x0026, 0x0027, 0x0028, 0x0029, 0x00A1, 0x007D, 0x00EC, 0x005D, 0x01B6,
      0x003C, 0x001D, 0x0867, 0x0868, 0x0041, 0x00A0, 0x0099, 0x00E5, 0x00EF, 0x088B,
      0x0862, 0x0012, 0x0013, 0x0019, 0x00DD, 0x0063, 0x089A, 0x089B, 0x08C8,
  };
  return std::find(std::begin(kIds), std::end(kIds), id) != std::end(kIds);
}

// Appends one character of a workbook string as UTF-8; false for what the helper's reader
// would not give back as it stands (NUL, a lone surrogate).
class TextDecoder {
 public:
  bool Unit(uint16_t u, std::string& out) {
    if (high_ != 0) {
      if (u < 0xDC00 || u > 0xDFFF) return false;
      utf8::Append(out, 0x10000 + ((static_cast<char32_t>(high_) - 0xD800) << 10) + (u - 0xDC00));
      high_ = 0;
      return true;
    }
    if (u == 0 || (u >= 0xDC00 && u <= 0xDFFF)) return false;
    if (u >= 0xD800 && u <= 0xDBFF) {
      high_ = u;
      return true;
    }
    utf8::Append(out, u);
    return true;
  }
  bool Done() const { return high_ == 0; }

 private:
  uint16_t high_ = 0;
};

// The shared string table: its record and the CONTINUE records after it, read across their
// boundaries as the format lays a string out over them.
class StringTableReader {
 public:
  explicit StringTableReader(std::vector<std::string_view> parts) : parts_(std::move(parts)) {}

  bool Read(std::vector<std::string>& strings) {
    uint32_t total = 0, unique = 0;
    if (!Word32(total) || !Word32(unique)) return false;
    if (unique > kMaxUniqueStrings || unique > Left() / 3 + 1) return false;
    strings.resize(unique);
    for (std::string& text : strings) {
      uint16_t chars = 0;
      uint8_t flags = 0;
      if (!Header(chars, flags)) return false;
      uint16_t runs = 0;
      uint32_t extension = 0;
      if ((flags & 0x08) && !Word16(runs)) return false;
      if ((flags & 0x04) && !Word32(extension)) return false;
      if (!Characters(chars, (flags & 1) != 0, text)) return false;
      if (!Skip(size_t{4} * runs) || !Skip(extension)) return false;
    }
    return true;
  }

 private:
  size_t Left() const {
    size_t left = parts_.empty() ? 0 : parts_[part_].size() - at_;
    for (size_t p = part_ + 1; p < parts_.size(); ++p) left += parts_[p].size();
    return left;
  }
  // Moves to the next part when this one is used up.
  bool Here() {
    while (part_ < parts_.size() && at_ == parts_[part_].size()) {
      if (part_ + 1 == parts_.size()) return false;
      ++part_;
      at_ = 0;
    }
    return part_ < parts_.size();
  }
  bool Byte(uint8_t& b) {
    if (!Here()) return false;
    b = static_cast<uint8_t>(parts_[part_][at_++]);
    return true;
  }
  bool Word16(uint16_t& v) {
    uint8_t lo = 0, hi = 0;
    if (!Byte(lo) || !Byte(hi)) return false;
    v = static_cast<uint16_t>(lo | hi << 8);
    return true;
  }
  bool Word32(uint32_t& v) {
    uint16_t lo = 0, hi = 0;
    if (!Word16(lo) || !Word16(hi)) return false;
    v = static_cast<uint32_t>(lo) | static_cast<uint32_t>(hi) << 16;
    return true;
  }
  bool Skip(size_t n) {
    if (n > Left()) return false;
    while (n > 0) {
      if (!Here()) return false;
      const size_t step = std::min(n, parts_[part_].size() - at_);
      at_ += step;
      n -= step;
    }
    return true;
  }
  // A string's length and flags lie in one record.
  bool Header(uint16_t& chars, uint8_t& flags) {
    if (!Here() || parts_[part_].size() - at_ < 3) return false;
    chars = U16(parts_[part_], at_);
    flags = static_cast<uint8_t>(parts_[part_][at_ + 2]);
    at_ += 3;
    // An empty string is refused by the helper's reader.
    return chars > 0 && (flags & ~0x0D) == 0;
  }
  bool Characters(size_t chars, bool wide, std::string& out) {
    out.clear();
    TextDecoder decoder;
    while (chars > 0) {
      if (at_ == parts_[part_].size()) {
        // A string continued in the next record starts it with a fresh flag byte.
        if (part_ + 1 == parts_.size()) return false;
        ++part_;
        at_ = 0;
        if (parts_[part_].empty()) return false;
        const auto flag = static_cast<uint8_t>(parts_[part_][at_++]);
        if (flag > 1) return false;
        wide = flag == 1;
      }
      const std::string_view part = parts_[part_];
      const size_t unit = wide ? 2 : 1;
      const size_t n = std::min(chars, (part.size() - at_) / unit);
      if (n == 0) return false;  // half a character at the end of a record
      for (size_t i = 0; i < n; ++i) {
        const uint16_t u = wide ? U16(part, at_ + 2 * i)
                                : static_cast<uint16_t>(static_cast<unsigned char>(part[at_ + i]));
        if (!decoder.Unit(u, out)) return false;
      }
      at_ += n * unit;
      chars -= n;
    }
    return decoder.Done();
  }

  std::vector<std::string_view> parts_;
  size_t part_ = 0;
  size_t at_ = 0;
};

struct SheetEntry {
  std::string name;
  size_t position = 0;
};

struct CellAt {
  uint16_t row;
  uint16_t column;
  uint32_t text;
};

class StreamReader {
 public:
  explicit StreamReader(std::string_view stream) : s_(stream) {}

  bool Read(WorkbookContent& content) {
    if (!Globals()) return false;
    content.exists = true;
    content.sheets.resize(sheets_.size());
    // The sheets follow the globals and each other in the order of the sheet list, as every
    // writer lays them out (the helper's reader walks them in that order); after the last
    // only padding.
    for (size_t k = 0; k < sheets_.size(); ++k) {
      content.sheets[k].name = std::move(sheets_[k].name);
      if (sheets_[k].position != end_ || !Sheet(sheets_[k].position, content.sheets[k])) {
        return false;
      }
    }
    return std::all_of(s_.begin() + static_cast<ptrdiff_t>(end_), s_.end(),
                       [](char c) { return c == 0; });
  }

 private:
  // The record at pos: its id and data; false when it does not fit in the stream.
  bool At(size_t pos, uint16_t& id, std::string_view& data) const {
    if (pos > s_.size() || s_.size() - pos < 4) return false;
    id = U16(s_, pos);
    const size_t len = U16(s_, pos + 2);
    if (s_.size() - pos - 4 < len) return false;
    data = s_.substr(pos + 4, len);
    return true;
  }

  static bool Bof(std::string_view data, uint16_t kind) {
    return data.size() == 16 && U16(data, 0) == 0x0600 && U16(data, 2) == kind;
  }

  bool SheetName(std::string_view data, std::string& name) const {
    if (data.size() < 8) return false;
    const size_t chars = static_cast<uint8_t>(data[6]);
    const auto flags = static_cast<uint8_t>(data[7]);
    if (flags > 1 || chars == 0 || data.size() != 8 + chars * (flags ? 2 : 1)) return false;
    TextDecoder decoder;
    for (size_t i = 0; i < chars; ++i) {
      const uint16_t u = flags ? U16(data, 8 + 2 * i)
                               : static_cast<uint16_t>(static_cast<unsigned char>(data[8 + i]));
      if (!decoder.Unit(u, name)) return false;
    }
    return decoder.Done();
  }

  bool Globals() {
    uint16_t id = 0;
    std::string_view data;
    if (!At(0, id, data) || id != kBof || !Bof(data, 0x0005)) return false;
    size_t pos = 4 + data.size();
    bool haveStrings = false;
    uint16_t previous = kBof;
    std::vector<std::string_view> sstParts;
    for (;;) {
      if (!At(pos, id, data)) return false;
      pos += 4 + data.size();
      if (id == kEof) {
        if (!data.empty()) return false;
        end_ = pos;
        break;
      }
      if (id == kContinue) {
        if (previous == kSst) {
          sstParts.push_back(data);
          continue;
        }
        if (previous != 0x00EB && previous != 0x005C) return false;
        continue;
      }
      previous = id;
      switch (id) {
        case kBof:
          return false;
        case kCodePage:
          if (data.size() != 2) return false;
          codePage_ = U16(data, 0);
          break;
        case kXf:
          ++xfCount_;
          break;
        case kDateMode:  // the date system: 1900 or 1904, nothing else
          if (data.size() != 2 || U16(data, 0) > 1) return false;
          break;
        case kBoundSheet: {
          SheetEntry entry;
          if (!SheetName(data, entry.name)) return false;
          // Visible worksheets only: hidden sheets, charts and macro sheets are the helper's.
          if (data[4] != 0 || data[5] != 0) return false;
          entry.position = U32(data, 0);
          sheets_.push_back(std::move(entry));
          break;
        }
        case kSst:
          if (haveStrings) return false;
          haveStrings = true;
          sstParts.push_back(data);
          break;
        default:
          if (!IgnoredInGlobals(id)) return false;
      }
    }
    if (sheets_.empty()) return false;
    if (codePage_ != 1200) return false;
    if (haveStrings && !StringTableReader(std::move(sstParts)).Read(strings_)) return false;
    return true;
  }

  bool Sheet(size_t position, SheetCells& sheet) {
    uint16_t id = 0;
    std::string_view data;
    if (!At(position, id, data) || id != kBof || !Bof(data, 0x0010)) return false;
    size_t pos = position + 4 + data.size();
    bool dimensions = false;
    size_t rows = 0, columns = 0;
    cells_.clear();
    auto inside = [&](std::string_view d) {
      return dimensions && U16(d, 0) < rows && U16(d, 2) < columns;
    };
    for (;;) {
      if (!At(pos, id, data)) return false;
      pos += 4 + data.size();
      if (id == kEof) {
        if (!data.empty()) return false;
        end_ = pos;
        break;
      }
      switch (id) {
        case kDimensions:
          if (dimensions || data.size() != 14 || U32(data, 0) != 0 || U16(data, 8) != 0) {
            return false;
          }
          dimensions = true;
          rows = U32(data, 4);
          columns = U16(data, 10);
          if (rows > kXlsMaxRows || columns > kXlsMaxColumns) return false;
          if (rows == 0 || columns == 0) rows = columns = 0;
          break;
        case kLabelSst: {
          if (data.size() != 10 || !inside(data) || U16(data, 4) >= xfCount_) return false;
          const uint32_t text = U32(data, 6);
          if (text >= strings_.size()) return false;
          cells_.push_back({U16(data, 0), U16(data, 2), text});
          break;
        }
        case kBlank:
          if (data.size() != 6 || !inside(data) || U16(data, 4) >= xfCount_) return false;
          break;
        case kMulBlank: {
          if (data.size() < 8 || data.size() % 2 != 0 || !inside(data)) return false;
          const size_t last = U16(data, data.size() - 2);
          if (last < U16(data, 2) || last >= columns ||
              data.size() != 6 + 2 * (last - U16(data, 2) + 1))
            return false;
          break;
        }
        case kRow:
          if (data.size() != 16) return false;
          break;
        default:
          if (!IgnoredInSheet(id)) return false;
      }
    }
    // A sheet of some extent without a single cell is left to the helper, which refuses some.
    if (!dimensions || (rows > 0 && cells_.empty())) return false;
    const size_t area = rows * columns;
    if (area > kMaxCells || area > 16 * cells_.size() + 4096) return false;
    sheet.columns = columns;
    // Cells in row order (as every writer lays them out) are made in place, one pass.
    sheet.cells.clear();
    sheet.cells.reserve(area);
    size_t next = 0;
    bool ordered = true;
    for (const CellAt& c : cells_) {
      const size_t at = size_t{c.row} * columns + c.column;
      if (at < next) {
        ordered = false;
        break;
      }
      sheet.cells.resize(at);
      sheet.cells.push_back(strings_[c.text]);
      next = at + 1;
    }
    if (ordered) {
      sheet.cells.resize(area);
      return true;
    }
    sheet.cells.assign(area, std::string());
    std::vector<bool> taken(area, false);
    for (const CellAt& c : cells_) {
      const size_t at = size_t{c.row} * columns + c.column;
      if (taken[at]) return false;
      taken[at] = true;
      sheet.cells[at] = strings_[c.text];
    }
    return true;
  }

  std::string_view s_;
  size_t end_ = 0;  // where the last substream read ends
  uint16_t codePage_ = 0;
  size_t xfCount_ = 0;
  std::vector<SheetEntry> sheets_;
  std::vector<std::string> strings_;
  std::vector<CellAt> cells_;
};

}  // namespace

bool ReadKnownWorkbook(std::string_view file, WorkbookContent& content) {
  if (file.size() > kDirectReadMaxBytes) return false;
  try {
    std::string owned;
    std::string_view stream;
    if (!FindWorkbookStream(file, owned, stream)) return false;
    content = WorkbookContent();
    return StreamReader(stream).Read(content);
  } catch (const std::bad_alloc&) {
    return false;  // the helper reads it, under its own limits
  }
}

}  // namespace vantrel::sheet
