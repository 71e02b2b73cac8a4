// The BIFF8 Workbook stream: workbook globals (fonts, cell formats, sheet list, shared string
// table), then one substream per sheet with its cells as LABELSST records in row blocks.
//
// Only what readers need is written, the way Excel itself lays it out: INDEX, ROW and DBCELL
// records make the cell table look like Excel's own; every text is in the shared string table.

#include <algorithm>
#include <array>
#include <cstring>

#include "sheet/biff_cells.h"
#include "sheet/biff_records.h"

namespace vantrel::biff {
namespace {

using utf8::Inspect;
using Utf8Info = utf8::Info;

constexpr size_t kMaxRecordData = 8224;
constexpr size_t kMinStreamSize = 4096;  // below this a stream would go to the mini-stream
constexpr uint16_t kCellXf = 15;         // the default cell format, after the 15 style formats

inline void Store16(char* p, uint16_t v) {
  p[0] = static_cast<char>(v & 0xFF);
  p[1] = static_cast<char>(v >> 8);
}

// Little-endian byte sink; positions are stream offsets.
class Out {
 public:
  std::string bytes;

  size_t Pos() const { return bytes.size(); }
  void U8(uint8_t v) { bytes.push_back(static_cast<char>(v)); }
  void U16(uint16_t v) {
    const char b[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    bytes.append(b, 2);
  }
  void U32(uint32_t v) {
    U16(static_cast<uint16_t>(v & 0xFFFF));
    U16(static_cast<uint16_t>(v >> 16));
  }
  void Raw(std::string_view b) { bytes.append(b); }
  void Patch32(size_t pos, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes[pos + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
  }
  // Record header with its length patched by End.
  size_t Begin(uint16_t id) {
    const size_t at = Pos();
    U16(id);
    U16(0);
    return at;
  }
  void End(size_t at) {
    const size_t len = Pos() - at - 4;
    bytes[at + 2] = static_cast<char>(len & 0xFF);
    bytes[at + 3] = static_cast<char>(len >> 8);
  }
  void Record(uint16_t id, std::initializer_list<uint16_t> words) {
    U16(id);
    U16(static_cast<uint16_t>(2 * words.size()));
    for (uint16_t w : words) U16(w);
  }
};

// XLUnicodeString characters: Latin-1 when every character allows it, else UTF-16LE.
void AppendCharacters(std::string& out, std::string_view text, const Utf8Info& info) {
  if (info.latin1 && info.characters == text.size()) {
    out.append(text);  // ASCII
  } else if (info.latin1) {
    utf8::AppendLatin1(out, text);
  } else {
    utf8::AppendUtf16Le(out, text);
  }
}

void WriteGlobalsHead(Out& out) {
  out.Record(kBof, {0x0600, 0x0005, 0x0DBB, 0x07CC, 0, 0, 6, 0});
  out.Record(kCodePage, {1200});  // UTF-16
  out.Record(kWindow1, {0x0000, 0x0000, 0x4000, 0x2000, 0x0038, 0, 0, 1, 0x0258});
  out.Record(kDateMode, {0});  // 1900 date system
  // Five fonts (Excel never uses index 4, so five records give indices 0-3 and 5).
  for (int i = 0; i < 5; ++i) {
    const size_t at = out.Begin(kFont);
    out.U16(200);     // 10 points
    out.U16(0);       // no italic, strike-out, ...
    out.U16(0x7FFF);  // automatic colour
    out.U16(400);     // normal weight
    out.U16(0);       // no super/subscript
    out.U8(0);        // no underline
    out.U8(0);        // family
    out.U8(0);        // character set
    out.U8(0);
    out.U8(5);  // "Arial", compressed
    out.U8(0);
    out.Raw("Arial");
    out.End(at);
  }
  // 15 style formats and the default cell format (15), as Excel writes them.
  constexpr std::array<uint16_t, 15> kStyleFonts = {0, 1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (size_t i = 0; i <= kCellXf; ++i) {
    const bool style = i < kCellXf;
    const size_t at = out.Begin(kXf);
    out.U16(style ? kStyleFonts[i] : 0);
    out.U16(0);                        // General number format
    out.U16(style ? 0xFFF5 : 0x0001);  // locked; a style without parent, or a cell of style 0
    out.U8(0x20);                      // bottom aligned
    out.U8(0);
    out.U8(0);
    out.U8(style && i > 0 ? 0xF4 : 0x00);  // attributes a style leaves to its cells
    out.U32(0);                            // no borders
    out.U32(0);
    out.U16(0x20C0);  // pattern colours: system foreground and background
    out.End(at);
  }
  out.Record(kStyle, {0x8000, 0xFF00});  // built-in "Normal" on XF 0
}

// Writes SST (+ CONTINUE) and EXTSST.
void WriteStringTable(Out& out, const StringTable& table, size_t cellCount) {
  const auto& strings = table.Strings();
  const size_t bucket = std::max<size_t>(8, (strings.size() + 127) / 128);
  struct Bucket {
    size_t streamPos;
    size_t offsetInRecord;
  };
  std::vector<Bucket> buckets;
  buckets.reserve(strings.size() / bucket + 1);

  size_t record = out.Begin(kSst);
  out.U32(static_cast<uint32_t>(cellCount));
  out.U32(static_cast<uint32_t>(strings.size()));
  size_t used = 8;
  auto nextRecord = [&] {
    out.End(record);
    record = out.Begin(kContinue);
    used = 0;
  };
  std::string chars;
  for (size_t i = 0; i < strings.size(); ++i) {
    const UniqueString& s = strings[i];
    const bool wide = !s.info.latin1;
    const size_t unit = wide ? 2 : 1;
    chars.clear();
    AppendCharacters(chars, s.text, s.info);
    auto isHighSurrogate = [&](size_t byteOffset) {
      const auto hi = static_cast<unsigned char>(chars[byteOffset + 1]);
      return wide && hi >= 0xD8 && hi <= 0xDB;
    };
    // The length and flag bytes and the first character stay together.
    const size_t firstChar = isHighSurrogate(0) ? 4 : unit;
    if (used + 3 + firstChar > kMaxRecordData) nextRecord();
    if (i % bucket == 0) buckets.push_back({out.Pos(), out.Pos() - record});
    out.U16(static_cast<uint16_t>(wide ? s.info.utf16Units : s.info.characters));
    out.U8(wide ? 1 : 0);
    used += 3;
    size_t done = 0;
    while (done < chars.size()) {
      size_t n = std::min(kMaxRecordData - used, chars.size() - done) / unit * unit;
      // Never split a surrogate pair across records.
      if (n > 0 && done + n < chars.size() && isHighSurrogate(done + n - 2)) n -= 2;
      if (n == 0) {
        nextRecord();
        out.U8(wide ? 1 : 0);  // a continued string starts its record with a fresh flag byte
        used = 1;
        continue;
      }
      out.Raw(std::string_view(chars).substr(done, n));
      done += n;
      used += n;
    }
  }
  out.End(record);

  const size_t at = out.Begin(kExtSst);
  out.U16(static_cast<uint16_t>(bucket));
  for (const Bucket& b : buckets) {
    out.U32(static_cast<uint32_t>(b.streamPos));
    out.U16(static_cast<uint16_t>(b.offsetInRecord));
    out.U16(0);
  }
  out.End(at);
}

// Block b of the sheet's rows (ROW records, cells, DBCELL) at the end of `out`; returns the
// position of its DBCELL. Offsets inside a block are relative, so its bytes stand anywhere.
size_t WriteBlock(Out& out, const CollectedSheet& sheet, size_t b) {
  std::array<size_t, kRowsPerBlock> firstCellPos{};
  std::array<size_t, kRowsPerBlock> blockRows{};
  const size_t from = sheet.firstRow + b * kRowsPerBlock;
  const size_t to = std::min(from + kRowsPerBlock, sheet.endRow);
  size_t count = 0;
  for (size_t r = from; r < to; ++r) {
    if (sheet.rowStart[r + 1] > sheet.rowStart[r]) blockRows[count++] = r;
  }
  const size_t firstRowPos = out.Pos();
  for (size_t k = 0; k < count; ++k) {
    const size_t r = blockRows[k];
    const size_t at = out.Begin(kRow);
    out.U16(static_cast<uint16_t>(r));
    out.U16(sheet.cells[sheet.rowStart[r]].column);
    out.U16(static_cast<uint16_t>(sheet.cells[sheet.rowStart[r + 1] - 1].column + 1));
    out.U16(0x00FF);  // default height
    out.U16(0);
    out.U16(0);
    out.U32(0x000F0100);
    out.End(at);
  }
  for (size_t k = 0; k < count; ++k) {
    const size_t r = blockRows[k];
    firstCellPos[k] = out.Pos();
    for (size_t i = sheet.rowStart[r]; i < sheet.rowStart[r + 1]; ++i) {
      const CellRef& cell = sheet.cells[i];
      char rec[14];
      Store16(rec, kLabelSst);
      Store16(rec + 2, 10);
      Store16(rec + 4, static_cast<uint16_t>(r));
      Store16(rec + 6, cell.column);
      Store16(rec + 8, kCellXf);
      Store16(rec + 10, static_cast<uint16_t>(cell.sst & 0xFFFF));
      Store16(rec + 12, static_cast<uint16_t>(cell.sst >> 16));
      out.bytes.append(rec, sizeof rec);
    }
  }
  const size_t dbCell = out.Begin(kDbCell);
  out.U32(count == 0 ? 0 : static_cast<uint32_t>(dbCell - firstRowPos));
  for (size_t k = 0; k < count; ++k) {
    const size_t base = k == 0 ? firstRowPos + 20 : firstCellPos[k - 1];
    out.U16(static_cast<uint16_t>(firstCellPos[k] - base));
  }
  out.End(dbCell);
  return dbCell;
}

void WriteSheet(Out& out, CollectedSheet& sheet, bool active) {
  out.Record(kBof, {0x0600, 0x0010, 0x0DBB, 0x07CC, 0, 0, 6, 0});

  const size_t rows = sheet.endRow - sheet.firstRow;
  const size_t blocks = rows == 0 ? 0 : (rows - 1) / kRowsPerBlock + 1;
  const size_t index = out.Begin(kIndex);
  out.U32(0);
  out.U32(static_cast<uint32_t>(sheet.firstRow));
  out.U32(static_cast<uint32_t>(sheet.endRow));
  const size_t defColWidthField = out.Pos();
  out.U32(0);
  const size_t dbCellFields = out.Pos();
  for (size_t b = 0; b < blocks; ++b) out.U32(0);
  out.End(index);

  out.Record(kDefaultRowHeight, {0x0000, 0x00FF});
  out.Record(kWsBool, {0x04C1});
  out.Patch32(defColWidthField, static_cast<uint32_t>(out.Pos()));
  out.Record(kDefColWidth, {8});

  const size_t dims = out.Begin(kDimensions);
  out.U32(static_cast<uint32_t>(sheet.firstRow));
  out.U32(static_cast<uint32_t>(sheet.endRow));
  out.U16(static_cast<uint16_t>(sheet.firstColumn));
  out.U16(static_cast<uint16_t>(sheet.endColumn));
  out.U16(0);
  out.End(dims);

  // The blocks kept from the last write as they are, the others encoded anew (and kept).
  if (sheet.blocksFirstRow != sheet.firstRow) sheet.keptBlocks = 0;
  const size_t kept = std::min(sheet.keptBlocks, blocks);
  Out encoded;
  encoded.bytes = std::move(sheet.blockBytes);
  encoded.bytes.resize(kept == 0 ? 0 : sheet.blockEnd[kept - 1]);
  sheet.blockEnd.resize(kept);
  sheet.dbCellAt.resize(kept);
  for (size_t b = kept; b < blocks; ++b) {
    sheet.dbCellAt.push_back(WriteBlock(encoded, sheet, b));
    sheet.blockEnd.push_back(encoded.Pos());
  }
  sheet.blockBytes = std::move(encoded.bytes);
  sheet.blocksFirstRow = sheet.firstRow;
  sheet.keptBlocks = blocks;
  const size_t blocksAt = out.Pos();
  out.Raw(sheet.blockBytes);
  for (size_t b = 0; b < blocks; ++b)
    out.Patch32(dbCellFields + 4 * b, static_cast<uint32_t>(blocksAt + sheet.dbCellAt[b]));

  // Display the grid, headers and zeros; the active sheet is the selected one.
  out.Record(kWindow2,
             {static_cast<uint16_t>(active ? 0x06B6 : 0x00B6), 0, 0, 0x40, 0, 0, 0, 0, 0});
  out.Record(kEof, {});
}

// What the stream will take, to the byte or a little more: reserved at once, the buffer is
// never moved (a moved buffer of a large sheet is copied and faulted in again).
size_t StreamSize(std::span<const SheetSource> sheets, const std::vector<CollectedSheet>& collected,
                  const StringTable& table) {
  size_t size = 2048;  // globals: BOF, code page, window, date mode, fonts, formats, style, EOF
  for (const SheetSource& sheet : sheets) size += 12 + 2 * sheet.name.size();  // BOUNDSHEET
  size_t strings = 0;
  for (const UniqueString& s : table.Strings()) {
    // Length and flag; the characters; a flag byte again where a string goes on in CONTINUE.
    strings += 3 + (s.info.latin1 ? s.info.characters : 2 * s.info.utf16Units);
  }
  const size_t records = strings / (kMaxRecordData - 8) + 1;
  size += 12 + strings + records * 8;  // SST, CONTINUE
  size +=
      8 + 8 * (table.Strings().size() / std::max<size_t>(8, (table.Strings().size() + 127) / 128) +
               1);  // EXTSST
  for (const CollectedSheet& sheet : collected) {
    const size_t rows = sheet.endRow - sheet.firstRow;
    const size_t blocks = rows == 0 ? 0 : (rows - 1) / kRowsPerBlock + 1;
    // BOF, INDEX, DEFAULTROWHEIGHT, WSBOOL, DEFCOLWIDTH, DIMENSIONS, WINDOW2, EOF; a ROW a row,
    // a DBCELL a block, a LABELSST a cell.
    size +=
        160 + 4 * blocks + 20 * rows + (8 + 2 * kRowsPerBlock) * blocks + 14 * sheet.cells.size();
  }
  return std::max(size, kMinStreamSize);
}

}  // namespace

// The stream of the sheets, their cells collected.
Failure WriteStream(std::span<const SheetSource> sheets, std::vector<CollectedSheet>& collected,
                    const StringTable& table, std::string& stream) {
  size_t cellCount = 0;
  for (const CollectedSheet& sheet : collected) cellCount += sheet.cells.size();
  if (table.Strings().size() > kMaxUniqueStrings) {
    return CannotWrite("the sheets hold " + std::to_string(table.Strings().size()) +
                       " different texts; a workbook holds at most " +
                       std::to_string(kMaxUniqueStrings));
  }

  Out out;
  out.bytes.reserve(StreamSize(sheets, collected, table));
  WriteGlobalsHead(out);
  std::vector<size_t> sheetPosFields;
  for (const SheetSource& sheet : sheets) {
    const Utf8Info info = Inspect(sheet.name);
    const size_t at = out.Begin(kBoundSheet);
    sheetPosFields.push_back(out.Pos());
    out.U32(0);  // stream position of the sheet's BOF, patched below
    out.U8(0);   // visible
    out.U8(0);   // worksheet
    out.U8(static_cast<uint8_t>(info.latin1 ? info.characters : info.utf16Units));
    out.U8(info.latin1 ? 0 : 1);
    AppendCharacters(out.bytes, sheet.name, info);
    out.End(at);
  }
  WriteStringTable(out, table, cellCount);
  out.Record(kEof, {});

  for (size_t i = 0; i < collected.size(); ++i) {
    out.Patch32(sheetPosFields[i], static_cast<uint32_t>(out.Pos()));
    WriteSheet(out, collected[i], i == 0);
  }
  // Small streams would land in the compound file's mini-stream; keep this one a regular one.
  if (out.bytes.size() < kMinStreamSize) out.bytes.resize(kMinStreamSize, '\0');
  stream = std::move(out.bytes);
  return {};
}

}  // namespace vantrel::biff
