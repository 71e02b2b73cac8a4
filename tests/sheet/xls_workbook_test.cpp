/*
 * Checks that workbooks built from rows of text come back unchanged, and that the stream bytes
 * themselves keep the structure the format asks for. Source wraps rows as a SheetSource; these go
 * through BuildWorkbookStream, WriteWorkbook or a WorkbookComposer and are compared with what
 * ReadWorkbook and a second reader, reached through XlrdMismatch, give back. Other tests go around
 * the writer: they assemble records by hand, or damage finished bytes, and look at what the reader
 * makes of them. The last ones run ReplaceFileAtomically on success and on failure. Tests that
 * touch the disk work in a TempDir of their own.
 */
#include "sheet/xls_workbook.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <memory>

#include "sheet_test_support.h"

namespace vantrel {
namespace {

using test::ExpectedSheet;
using test::FileSizeLimit;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;
using Rows = std::vector<std::vector<std::string>>;

// A sheet source over (a copy of) ragged rows.
SheetSource Source(const std::string& name, const Rows& rows) {
  // Both copies live on the heap and are held by the getRow closure, so the views it hands out
  // stay valid after the caller's temporaries, such as {{"x"}}, are gone. The closure never reads
  // names; the capture only keeps that string alive.
  auto names = std::make_shared<std::string>(name);
  auto copy = std::make_shared<Rows>(rows);
  SheetSource s;
  s.name = *names;
  s.rowCount = rows.size();
  s.getRow = [names, copy](size_t r, std::vector<std::string_view>& cells) {
    // Replaces whatever the caller's vector held with views into the shared copy. A row keeps its
    // own length, so an empty row gives no cells; r is not checked and must be below rowCount.
    cells.assign((*copy)[r].begin(), (*copy)[r].end());
  };
  return s;
}

// The rectangle a reader gives for ragged rows: every row as wide as the widest.
// The stream of sheets the writer must accept.
std::string StreamOf(std::span<const SheetSource> sheets) {
  std::string stream;
  // StreamOf returns a value, and gtest's ASSERT macros work only in functions returning void, so
  // a failure is recorded with EXPECT and the caller still gets the stream as it stands.
  const Failure f = BuildWorkbookStream(sheets, stream);
  EXPECT_FALSE(f.failed()) << f.text;
  return stream;
}

// Finds the widest row first, then fills the others up with empty strings: {{}, {"", "B4"}}
// becomes two rows of two empty-or-filled cells. Expected rows must pass through this before they
// are compared with RowsOf.
Rows Padded(Rows rows) {
  size_t width = 0;
  for (const auto& r : rows) width = std::max(width, r.size());
  for (auto& r : rows) r.resize(width);
  return rows;
}

// Each row gets s.columns cells, empty ones included, so the result is a full rectangle and equals
// ragged input only after Padded. A sheet without rows gives an empty Rows.
Rows RowsOf(const SheetCells& s) {
  Rows rows(s.RowCount());
  for (size_t r = 0; r < rows.size(); ++r) {
    for (size_t c = 0; c < s.columns; ++c) rows[r].push_back(s.Cell(r, c));
  }
  return rows;
}

// n counts pieces, not bytes: Repeat("Ж", 255) is 255 characters in 510 bytes of UTF-8.
std::string Repeat(const std::string& piece, size_t n) {
  std::string s;
  for (size_t i = 0; i < n; ++i) s += piece;
  return s;
}

// Texts that stress the encodings: Latin-1, UTF-16 (Cyrillic, CJK, characters above U+FFFF),
// the store's own quoting characters, and full-length cells.
const std::vector<std::string>& TrickyTexts() {
  // Built once and returned by reference. The last text is 255 characters but 510 UTF-16 units, so
  // it passes only while the cell limit is counted in characters.
  static const std::vector<std::string> kTexts = {
      "Бензин АИ-95",   "say \"hi\"",     "a,b;c.d?e",      "O'Brien's",  "café crème",
      "漢字テキスト",   "fuel 😀 ok",      "tab\there",      "line\nfeed", " ",
      "0123",           "=1+2",           "\",;.?\"",       "ÿ",          "Ā",
      Repeat("x", 255), Repeat("Ж", 255), Repeat("😀", 255),
  };
  return kTexts;
}

TEST(XlsWorkbook, TextsSurviveWriteAndReadBackByBothReaders) {
  TempDir dir;
  const std::string path = dir.File("tricky.xls");
  Rows main = {{"Name", "Value", "Note"}};
  for (size_t i = 0; i < TrickyTexts().size(); ++i) {
    // Two rows out of three end in an empty text, which must come back as an empty cell and not
    // shorten or shift the row.
    main.push_back({"t" + std::to_string(i), TrickyTexts()[i], i % 3 ? "" : "third"});
  }
  // Enough different texts, narrow and wide, for the string table to run over many
  // CONTINUE records, with strings and surrogate pairs meeting the record boundaries.
  Rows many;
  // The prefix grows from 0 to 6 letters and starts over, so text lengths keep shifting against
  // the record boundaries. Row 8 is "p8", "pЮ8😀", "8", "", "last"; its third and last columns
  // repeat a few texts over many rows.
  for (size_t i = 0; i < 3000; ++i) {
    const std::string prefix = Repeat("p", i % 7);
    many.push_back({prefix + std::to_string(i), prefix + "Ю" + std::to_string(i) + "😀",
                    std::to_string(i % 10), "", "last"});
  }
  const SheetSource sources[] = {Source("Octane_sheet", main), Source("Лист 2", many),
                                 Source("Empty", {})};
  WriteWorkbook(path, sources);

  const WorkbookContent read = ReadWorkbook(path);
  ASSERT_TRUE(read.exists);
  ASSERT_EQ(read.sheets.size(), 3u);
  EXPECT_EQ(read.sheets[0].name, "Octane_sheet");
  EXPECT_EQ(RowsOf(read.sheets[0]), Padded(main));
  EXPECT_EQ(read.sheets[1].name, "Лист 2");
  EXPECT_EQ(RowsOf(read.sheets[1]), Padded(many));
  EXPECT_EQ(read.sheets[2].name, "Empty");
  EXPECT_EQ(read.sheets[2].RowCount(), 0u);

  EXPECT_EQ(test::XlrdMismatch(path, {{"Octane_sheet", main}, {"Лист 2", many}, {"Empty", {}}}),
            "");
}

TEST(XlsWorkbook, UsedRangeNeedNotStartAtA1) {
  TempDir dir;
  const std::string path = dir.File("offset.xls");
  // The filled cells span only B3 to C4, yet the rows read back must still count from A1: four
  // rows of three cells, the first two entirely empty.
  const Rows rows = {{}, {}, {"", "", "C3"}, {"", "B4"}};
  const SheetSource source = Source("Sheet1", rows);
  WriteWorkbook(path, {&source, 1});
  const WorkbookContent read = ReadWorkbook(path);
  ASSERT_EQ(read.sheets.size(), 1u);
  EXPECT_EQ(RowsOf(read.sheets[0]), Padded(rows));
}

// --- The layout of the stream, where readers are lenient but Excel is not. ---

struct Record {
  uint16_t id;
  size_t pos;  // of the record header
  // A view into the stream, not a copy, so the stream must outlive its records.
  std::string_view data;
};

// Reads little-endian. The casts to unsigned char matter where char is signed: the bytes FC 00
// would otherwise give 0xFFFC instead of 0x00FC, as the low byte would be sign-extended over the
// high one. There is no bounds check; at + 1 must lie inside d.
uint16_t Get16(std::string_view d, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(d[at]) |
                               static_cast<unsigned char>(d[at + 1]) << 8);
}
// The upper half is widened to an unsigned 32-bit value before the shift, since a half of 0x8000
// or more would not fit in a signed int once shifted.
uint32_t Get32(std::string_view d, size_t at) {
  return Get16(d, at) | static_cast<uint32_t>(Get16(d, at + 2)) << 16;
}

// Records up to the EOF that ends the last sheet (padding follows it).
std::vector<Record> Records(std::string_view stream, size_t sheets) {
  std::vector<Record> out;
  size_t pos = 0, eofs = 0;
  // The workbook globals end with an EOF record of their own, hence one more than the number of
  // sheets. At least four bytes must remain for a record header.
  while (pos + 4 <= stream.size() && eofs < sheets + 1) {
    const uint16_t id = Get16(stream, pos), len = Get16(stream, pos + 2);
    EXPECT_LE(len, 8224u) << "record " << id << " at " << pos;
    EXPECT_LE(pos + 4 + len, stream.size());
    // If the length runs past the stream, the check above reports it, substr cuts the view short,
    // and the advanced pos ends the loop.
    out.push_back({id, pos, stream.substr(pos + 4, len)});
    if (id == 0x000A) ++eofs;
    pos += 4 + len;
  }
  return out;
}

TEST(XlsWorkbook, StreamLayoutMatchesTheFormat) {
  Rows rows;
  for (size_t i = 0; i < 2100; ++i) {
    rows.push_back({"k" + std::to_string(i), "Значение " + std::to_string(i * 7), "",
                    "😀" + std::to_string(i)});
  }
  rows[40].clear();                                    // an empty row inside a block
  for (size_t i = 100; i < 140; ++i) rows[i].clear();  // a whole empty block
  const SheetSource sources[] = {Source("A", rows), Source("B", {{"x"}})};
  const std::string stream = StreamOf(sources);
  const std::vector<Record> recs = Records(stream, 2);
  // Looks records up by the stream offset of their header, so a file pointer is good only if it
  // lands exactly where a record begins. The pointers stay valid because recs is not changed
  // afterwards.
  std::map<size_t, const Record*> at;
  for (const Record& r : recs) at[r.pos] = &r;

  // Sheet list: each BOUNDSHEET points at a worksheet BOF.
  std::vector<size_t> sheetPos;
  for (const Record& r : recs) {
    // A BOUNDSHEET record begins with the absolute stream position of its sheet.
    if (r.id == 0x0085) sheetPos.push_back(Get32(r.data, 0));
  }
  ASSERT_EQ(sheetPos.size(), 2u);
  for (size_t p : sheetPos) {
    ASSERT_TRUE(at.count(p));
    EXPECT_EQ(at[p]->id, 0x0809);
    // The second word of a BOF is the kind of substream: 0x0010 is a worksheet, while the globals
    // carry 5.
    EXPECT_EQ(Get16(at[p]->data, 2), 0x0010);
  }

  // String table: parse the strings across CONTINUE records; the EXTSST buckets point at them.
  std::vector<size_t> stringPos;
  uint32_t total = 0, unique = 0;
  {
    size_t i = 0;
    while (recs[i].id != 0x00FC) ++i;
    // The table starts with two counts: the references made by cells, which are compared with the
    // cells found at the end of this test, and the different strings stored, which drive the
    // parsing below.
    total = Get32(recs[i].data, 0);
    unique = Get32(recs[i].data, 4);
    size_t off = 8;
    size_t rec = i;
    // Steps into the next record when the current one is used up, and that record has to be a
    // CONTINUE. It is called before a string header and before the rest of a split string, the two
    // places where a boundary may fall.
    auto need = [&] {
      if (off == recs[rec].data.size()) {
        ++rec;
        EXPECT_EQ(recs[rec].id, 0x003C);
        off = 0;
      }
    };
    for (uint32_t s = 0; s < unique; ++s) {
      need();
      // The three bytes are the 16-bit length in units and the flag byte; they must stand together
      // in one record.
      ASSERT_LE(off + 3, recs[rec].data.size()) << "string header split";
      // An absolute stream position: record start, its 4-byte header, then the offset in the data.
      // The bucket check below compares against these.
      stringPos.push_back(recs[rec].pos + 4 + off);
      size_t units = Get16(recs[rec].data, off);
      // Bit 0 of the flags tells whether a unit takes two bytes or one.
      bool wide = recs[rec].data[off + 2] & 1;
      off += 3;
      bool first = true;
      while (units > 0) {
        if (!first) {
          need();
          wide = recs[rec].data[off] & 1;  // a continued string's fresh flag byte
          ++off;
          // A rest that begins with a low surrogate means that its high half was left in the
          // previous record. One-byte units cannot be surrogates, so 0 stands in for them.
          const uint16_t next = wide ? Get16(recs[rec].data, off) : 0;
          EXPECT_FALSE(next >= 0xDC00 && next <= 0xDFFF) << "surrogate pair split";
        }
        first = false;
        const size_t unit = wide ? 2 : 1;
        // Takes as many whole units as the record still holds. For two-byte units the division
        // drops an odd last byte, and the check below then fails because off stops short of the
        // record's end.
        const size_t n = std::min(units, (recs[rec].data.size() - off) / unit);
        ASSERT_GT(n, 0u);
        off += n * unit;
        units -= n;
        if (units > 0) {
          EXPECT_EQ(off, recs[rec].data.size());
        }
      }
    }
    ASSERT_EQ(off, recs[rec].data.size()) << "string table ends at its last record";
    EXPECT_GT(rec, i + 2) << "the table should need several CONTINUE records";
    ASSERT_EQ(recs[rec + 1].id, 0x00FF);
    const std::string_view ext = recs[rec + 1].data;
    const size_t bucket = Get16(ext, 0);
    // A bucket covers at least 8 strings and grows so that at most 128 buckets are needed. The
    // roughly 6,178 different texts here give (6178 + 127) / 128 = 49 strings a bucket, and so 127
    // buckets.
    EXPECT_EQ(bucket, std::max<size_t>(8, (unique + 127) / 128));
    ASSERT_EQ((ext.size() - 2) / 8, (unique + bucket - 1) / bucket);
    for (size_t b = 0; b * bucket < unique; ++b) {
      // ib is the absolute position of the bucket's first string and cb its distance from the
      // start of its record, header included. The table's first string comes after 4 header bytes
      // and 8 bytes of counts, so its cb is 12.
      const size_t ib = Get32(ext, 2 + 8 * b), cb = Get16(ext, 6 + 8 * b);
      EXPECT_EQ(ib, stringPos[b * bucket]) << b;
      // The record holding the string starts cb bytes before it.
      EXPECT_TRUE(at.count(ib - cb)) << b;
    }
  }

  // Cell tables: exact DIMENSIONS, INDEX pointing at DBCELLs, DBCELLs at ROWs and first cells.
  uint32_t cells = 0;
  for (size_t s = 0; s < 2; ++s) {
    size_t i = 0;
    while (recs[i].pos != sheetPos[s]) ++i;
    const Record& index = recs[i + 1];
    ASSERT_EQ(index.id, 0x020B);
    // Rows count from zero and rwMac is one past the last used row, so sheet A has 0 and 2100.
    const uint32_t rwMic = Get32(index.data, 4), rwMac = Get32(index.data, 8);
    ASSERT_TRUE(at.count(Get32(index.data, 12)));
    EXPECT_EQ(at[Get32(index.data, 12)]->id, 0x0055);
    // Sixteen fixed bytes come first, then one 4-byte position for each block of 32 rows.
    const size_t blocks = (index.data.size() - 16) / 4;
    // For sheet A this is 2099 / 32 + 1 = 66 blocks, for the single row of sheet B 0 / 32 + 1 = 1.
    // The test for 0 keeps the unsigned subtraction from wrapping round when there are no rows.
    EXPECT_EQ(blocks, rwMac == 0 ? 0 : (rwMac - rwMic - 1) / 32 + 1);
    size_t maxRow = 0, maxCol = 0, minRow = SIZE_MAX, minCol = SIZE_MAX;
    // Gathers the bounding box from the cells really present (0x00FD, a reference into the string
    // table) instead of trusting the limits that the sheet states about itself.
    for (size_t k = i; recs[k].id != 0x000A; ++k) {
      if (recs[k].id == 0x00FD) {
        ++cells;
        minRow = std::min<size_t>(minRow, Get16(recs[k].data, 0));
        maxRow = std::max<size_t>(maxRow, Get16(recs[k].data, 0));
        minCol = std::min<size_t>(minCol, Get16(recs[k].data, 2));
        maxCol = std::max<size_t>(maxCol, Get16(recs[k].data, 2));
        // The cell holds an index into the string table, so it must stay below the number of
        // strings stored.
        EXPECT_LT(Get32(recs[k].data, 6), unique);
      }
    }
    // A second pass, because the box has to be complete before DIMENSIONS can be compared with it.
    // The upper limits there are one past the last used row and column: sheet A fills columns 0, 1
    // and 3, so it must say 4.
    for (size_t k = i; recs[k].id != 0x000A; ++k) {
      if (recs[k].id != 0x0200) continue;
      EXPECT_EQ(Get32(recs[k].data, 0), minRow);
      EXPECT_EQ(Get32(recs[k].data, 4), maxRow + 1);
      EXPECT_EQ(Get16(recs[k].data, 8), minCol);
      EXPECT_EQ(Get16(recs[k].data, 10), maxCol + 1);
    }
    EXPECT_EQ(rwMic, minRow);
    EXPECT_EQ(rwMac, maxRow + 1);
    for (size_t b = 0; b < blocks; ++b) {
      const size_t pos = Get32(index.data, 16 + 4 * b);
      ASSERT_TRUE(at.count(pos));
      const Record& db = *at[pos];
      ASSERT_EQ(db.id, 0x00D7);
      // A DBCELL holds a 4-byte distance and then one 16-bit offset for each ROW record of its
      // block.
      const size_t rowsInBlock = (db.data.size() - 4) / 2;
      if (rowsInBlock == 0) {
        EXPECT_EQ(Get32(db.data, 0), 0u);
        continue;
      }
      // The distance counts backwards from the DBCELL itself to the first ROW record of the block.
      const size_t firstRow = pos - Get32(db.data, 0);
      ASSERT_TRUE(at.count(firstRow));
      EXPECT_EQ(at[firstRow]->id, 0x0208);
      // A ROW record takes 20 bytes, 4 of header and 16 of data. The first offset counts from the
      // end of the first ROW record, the later ones from the first cell of the row before.
      size_t cell = firstRow + 20 + Get16(db.data, 4);
      for (size_t k = 0;; ++k) {
        ASSERT_TRUE(at.count(cell));
        EXPECT_EQ(at[cell]->id, 0x00FD);
        // The k-th ROW record of the block names the row of this first cell.
        EXPECT_EQ(Get16(at[firstRow + 20 * k]->data, 0), Get16(at[cell]->data, 0));
        // Leaves before the step, as the last row has no following offset and the read would go
        // past the record's data.
        if (k + 1 == rowsInBlock) break;
        cell += Get16(db.data, 6 + 2 * k);
      }
    }
  }
  // Counted over both sheets: a text used by several cells adds to the total once for each of
  // them, but only once to unique.
  EXPECT_EQ(total, cells);
}

TEST(XlsWorkbook, SmallWorkbookIsPaddedToAFullStream) {
  TempDir dir;
  const std::string path = dir.File("small.xls");
  const Rows rows = {{"only"}};
  const SheetSource source = Source("S", rows);
  const std::string stream = StreamOf({&source, 1});
  // A compound file normally keeps streams shorter than 4096 bytes in its mini stream, so a stream
  // padded to this size is stored in ordinary sectors.
  EXPECT_EQ(stream.size(), 4096u);
  WriteWorkbook(path, {&source, 1});
  const WorkbookContent read = ReadWorkbook(path);
  ASSERT_EQ(read.sheets.size(), 1u);
  EXPECT_EQ(RowsOf(read.sheets[0]), rows);
  EXPECT_EQ(test::XlrdMismatch(path, {{"S", rows}}), "");
}

// The writer reserves the whole stream at once: a buffer that had to grow would have twice the
// room it needs (and its content copied and faulted in again).
TEST(XlsWorkbook, TheStreamFitsInWhatTheWriterReserved) {
  // Three shapes that pull a size estimate in different ways: few texts repeated over many cells,
  // long texts in two-byte form, and 20,000 texts that occur once each.
  Rows results, wide, unique;
  for (size_t r = 0; r < 3000; ++r) {
    results.push_back({"Lab 2", "АИ-95", "03.02.2024 14:" + std::to_string(r % 60), "91.3 ",
                       std::to_string(r % 120) + ".5 "});
  }
  for (size_t r = 0; r < 300; ++r) wide.push_back(TrickyTexts());
  for (size_t r = 0; r < 20000; ++r) unique.push_back({"text " + std::to_string(r)});
  const std::vector<std::pair<const char*, std::vector<SheetSource>>> cases = {
      {"one cell", {Source("S", {{"only"}})}},
      {"results", {Source("Octane_sheet", results), Source("CSpreadSheetBackup", results)}},
      {"long and wide texts", {Source("Texts", wide)}},
      {"many different texts", {Source("Unique", unique)}},
  };
  for (const auto& [what, sources] : cases) {
    const std::string stream = StreamOf(sources);
    // The one-cell stream is padded to 4096 bytes, so its capacity has to stay below 6144.
    EXPECT_LT(static_cast<double>(stream.capacity()), 1.5 * static_cast<double>(stream.size()))
        << what;
  }
}

// A composer collects only the rows appended since its last build, and its stream reads, by
// both readers, as a fresh one does; a sheet changed before its unchanged rows, a sheet added,
// or a failed build make it collect everything again.
TEST(XlsWorkbook, AComposerReusesOnlyWhatIsUnchanged) {
  TempDir dir;
  const std::string path = dir.File("composed.xls");
  Rows own = {{"Where", "Product", "Time"}}, other = {{"kept", "as", "read"}};
  auto row = [](size_t n) {
    return std::vector<std::string>{"Lab " + std::to_string(n % 3), "АИ-95 😀",
                                    "14:" + std::to_string(n)};
  };
  for (size_t n = 0; n < 40; ++n) own.push_back(row(n));
  WorkbookComposer composer;
  // How many leading rows of own are the same as at the last successful build. check reads it and
  // then moves it on, so a step that changes an earlier row must lower it first.
  size_t unchanged = 0;
  // Builds, writes and reads back, comparing with own and other as they are at the time of the
  // call; both must be updated before it runs. A failed ASSERT leaves only this lambda, and
  // unchanged then keeps its old value.
  auto check = [&](const char* what, std::vector<SheetSource> sources,
                   const std::vector<size_t>* sameAs = nullptr) {
    SCOPED_TRACE(what);
    sources[0].unchangedRows = unchanged;
    sources[0].sameAs = sameAs;
    // The further sheets claim that all their rows are unchanged, even at the first build, when
    // nothing has been collected yet. The composer must not take that claim as proof that it has
    // the rows.
    for (size_t i = 1; i < sources.size(); ++i) sources[i].unchangedRows = SIZE_MAX;
    std::string stream;
    const Failure built = composer.Build(sources, stream);
    ASSERT_FALSE(built.failed()) << built.text;
    ReplaceFileAtomically(path, WrapInCompoundFile(stream));
    const WorkbookContent read = ReadWorkbook(path);
    ASSERT_EQ(read.sheets.size(), sources.size());
    EXPECT_EQ(RowsOf(read.sheets[0]), Padded(own));
    std::vector<ExpectedSheet> expected = {{"Octane_sheet", own}};
    if (sources.size() > 1) expected.push_back({"Other", other});
    EXPECT_EQ(test::XlrdMismatch(path, expected), "");
    // 41 after the first build (a heading and 40 rows) and 76 after the second, so rows appended
    // later lie beyond the count.
    unchanged = own.size();
  };
  check("first build", {Source("Octane_sheet", own), Source("Other", other)});
  for (size_t n = 40; n < 75; ++n) own.push_back(row(n));  // into a new row block
  check("rows appended", {Source("Octane_sheet", own), Source("Other", other)});
  own[5] = {"changed", "", "before the unchanged rows"};
  // Row 5 counts from zero, so only rows 0 to 4 are still promised to be as they were.
  unchanged = 5;
  check("a row changed", {Source("Octane_sheet", own), Source("Other", other)});
  {
    // Rows taken out, one put in and one changed, the others said to be the rows they were.
    const Rows before = own;
    // Entry r names the row of the previous build that now stands at r, or kNewRow if its content
    // is new. With old row 3 gone, same[3] is 4. The vector must keep step with own, and it has to
    // outlive the Build call that gets its address.
    std::vector<size_t> same;
    own.clear();
    for (size_t r = 0; r < before.size(); ++r) {
      if (r == 3 || r == 33 || r == 64) continue;
      if (r == 30) {
        own.push_back({"put in", "", "before row 30"});
        same.push_back(SheetSource::kNewRow);
      }
      own.push_back(r == 50 ? std::vector<std::string>{"changed", "row", "50"} : before[r]);
      same.push_back(r == 50 ? SheetSource::kNewRow : r);
    }
    check("rows taken out", {Source("Octane_sheet", own), Source("Other", other)}, &same);
    own.pop_back();
    same.assign(own.size(), 0);
    // Only the end was cut off, so the 73 rows left map to themselves.
    for (size_t r = 0; r < own.size(); ++r) same[r] = r;
    check("the last row taken out", {Source("Octane_sheet", own), Source("Other", other)}, &same);
    // One taken out in the third block of 32 rows: the two before it are written as they were
    // encoded, the third anew.
    own.erase(own.begin() + 70);
    same.erase(same.begin() + 70);
    // The rows behind the gap moved up by one: row 70 is now what row 71 was.
    for (size_t r = 70; r < same.size(); ++r) same[r] = r + 1;
    check("a row of the third block taken out",
          {Source("Octane_sheet", own), Source("Other", other)}, &same);
  }
  own.push_back({"new text \xF0\x9F\x98\x80 only here"});
  check("the other sheet gone", {Source("Octane_sheet", own)});
  // Built outside check because it must fail. The promise about the earlier rows is still true;
  // only the added row holds a byte that cannot occur in UTF-8.
  Rows bad = own;
  bad.push_back({"\xFF not text"});
  std::vector<SheetSource> failing = {Source("Octane_sheet", bad)};
  failing[0].unchangedRows = unchanged;
  std::string stream;
  EXPECT_NE(composer.Build(failing, stream).text.find("is not valid UTF-8 text"),
            std::string::npos);
  // unchanged was not lowered after the failure and still says 73, so the composer itself has to
  // know that what it kept can no longer be relied on.
  own.push_back({"after a failed build"});
  check("after a failed build", {Source("Octane_sheet", own)});
}

TEST(XlsWorkbook, LimitsAreClearErrors) {
  const Rows wide = {std::vector<std::string>(257, "c")};
  const Rows longCell = {{std::string(256, 'a')}};
  // C3 opens a two-byte sequence and needs a byte from 80 to BF next; 28 is not one.
  const Rows badUtf8 = {{"ok", "\xC3\x28"}};
  const Rows one = {{"x"}};
  struct Case {
    const char* what;
    std::vector<SheetSource> sheets;
    const char* message;
  };
  SheetSource tooManyRows;
  tooManyRows.name = "S";
  tooManyRows.rowCount = kXlsMaxRows + 1;
  // Delivers nothing, so the error can only come from rowCount.
  tooManyRows.getRow = [](size_t, std::vector<std::string_view>&) {};
  SheetSource keptLong = Source("S", {{std::string(2049, 'k')}});
  // Raises the limit of 255 for this sheet, but not without bound: the message expected below
  // still stops at 2048.
  keptLong.maxCellChars = 100000;
  // Each message is searched for as a part of the whole text. The last case shows that sheet names
  // are compared without regard to case and that the later of the two is reported.
  const Case cases[] = {
      {"rows", {tooManyRows}, "65537 rows; a sheet holds at most 65536"},
      {"columns", {Source("S", wide)}, "257 values; a sheet holds at most 256 columns"},
      {"cell", {Source("S", longCell)}, "cell A1 has 256 characters; a cell holds at most 255"},
      {"kept cell", {keptLong}, "cell A1 has 2049 characters; a cell holds at most 2048"},
      {"utf-8", {Source("S", badUtf8)}, "sheet \"S\", cell B1 is not valid UTF-8 text"},
      {"empty name", {Source("", one)}, "must have 1 to 31 characters"},
      {"long name", {Source(std::string(32, 'n'), one)}, "must have 1 to 31 characters"},
      {"slash", {Source("a/b", one)}, "may not contain"},
      {"apostrophe", {Source("'a", one)}, "may not contain"},
      {"twice", {Source("Data", one), Source("DATA", one)}, "two sheets are named \"DATA\""},
  };
  for (const Case& c : cases) {
    std::string stream;
    const Failure f = BuildWorkbookStream(c.sheets, stream);
    EXPECT_EQ(f.kind, Failure::Kind::kFile) << c.what;
    // rfind with position 0 finds a match only at the very start, so this checks the beginning of
    // the text.
    EXPECT_EQ(f.text.rfind("Cannot write the workbook: ", 0), 0u) << c.what << ": " << f.text;
    EXPECT_NE(f.text.find(c.message), std::string::npos) << c.what << ": " << f.text;
  }
  // At the limits themselves all is well.
  const Rows full = {std::vector<std::string>(256, std::string(255, 'z'))};
  EXPECT_FALSE(StreamOf(std::vector<SheetSource>{Source(std::string(31, 'n'), full)}).empty());
}

// --- Cells a spreadsheet program writes: numbers, dates, times and booleans. ---

std::string Rec(uint16_t id, const std::string& data) {
  // Puts a record together: id and data length, both 16 bits and low byte first, then the data.
  std::string r;
  r += static_cast<char>(id & 0xFF);
  r += static_cast<char>(id >> 8);
  r += static_cast<char>(data.size() & 0xFF);
  r += static_cast<char>(data.size() >> 8);
  return r + data;
}
std::string W(std::initializer_list<uint16_t> words) {
  std::string s;
  for (uint16_t w : words) {
    s += static_cast<char>(w & 0xFF);
    s += static_cast<char>(w >> 8);
  }
  return s;
}
std::string Dbl(double v) {
  std::string s(8, '\0');
  std::memcpy(s.data(), &v, 8);  // the machine is little-endian, as the format
  return s;
}

// A workbook as Excel would save one sheet of number cells with date and time formats.
std::string NumberWorkbookStream() {
  // The globals open with a BOF of type 5. The 0 in record 0x0022 selects the 1900 date system, on
  // which the day numbers below depend.
  std::string g = Rec(0x0809, W({0x0600, 5, 0x0DBB, 0x07CC, 0, 0, 6, 0})) + Rec(0x0042, W({1200})) +
                  Rec(0x0022, W({0}));
  for (int i = 0; i < 5; ++i) {
    // The length and flag bytes need the explicit size of 2, as a plain literal would end at its
    // zero byte.
    g += Rec(0x0031, W({200, 0, 0x7FFF, 400, 0, 0, 0}) + std::string("\x05\x00", 2) + "Arial");
  }
  auto xf = [](uint16_t font, uint16_t format, uint16_t type) {
    return Rec(0x00E0, W({font, format, type, 0x0020, 0xF400, 0, 0, 0, 0, 0x20C0}));
  };
  // These take the format indexes 0 to 14, so the four added next get 15 to 18, the numbers that
  // the cells refer to.
  for (int i = 0; i < 15; ++i) g += xf(0, 0, 0xFFF5);
  g += xf(0, 0, 0x0001);   // 15: General
  g += xf(0, 14, 0x0001);  // 16: m/d/yyyy
  g += xf(0, 22, 0x0001);  // 17: m/d/yyyy h:mm
  g += xf(0, 21, 0x0001);  // 18: h:mm:ss
  g += Rec(0x0293, W({0x8000, 0xFF00}));
  // Remembers where the sheet's position belongs, past the 4-byte record header. It is known only
  // once the globals are complete, so zeros are written first and overwritten below.
  const size_t boundSheet = g.size() + 4;
  g += Rec(0x0085, W({0, 0, 0}) + std::string("\x06\x00", 2) + "Values");
  g += Rec(0x000A, "");
  const uint32_t sheetPos = static_cast<uint32_t>(g.size());
  std::memcpy(&g[boundSheet], &sheetPos, 4);

  std::string s = Rec(0x0809, W({0x0600, 0x10, 0x0DBB, 0x07CC, 0, 0, 6, 0}));
  s += Rec(0x0200, W({0, 0, 1, 0, 0, 10, 0}));
  auto number = [](uint16_t col, uint16_t xfIndex, double v) {
    return Rec(0x0203, W({0, col, xfIndex}) + Dbl(v));
  };
  s += number(0, 15, 1.5);
  // In an RK value bit 1 marks an integer held in the upper 30 bits: 42 is stored as 170, and 170
  // >> 2 is 42 again.
  s += Rec(0x027E, W({0, 1, 15}) + W({(42 << 2) | 2, 0}));  // RK integer 42
  // The sum is 0.30000000000000004 as a double, but has to be shown as 0.3.
  s += number(2, 15, 0.1 + 0.2);
  // The first byte is the value and the second tells its kind: 0 for a boolean, 1 for an error
  // code, as in the #DIV/0! cell below.
  s += Rec(0x0205, W({0, 3, 15}) + std::string("\x01\x00", 2));  // TRUE
  s += number(4, 15, -1e20);
  // Columns 8 and 9 are written before 5 to 7, so the expected row comes out only if cells are
  // placed by their column number and not by their order.
  s += Rec(0x0205, W({0, 8, 15}) + std::string("\x00\x00", 2));  // FALSE
  s += Rec(0x0205, W({0, 9, 15}) + std::string("\x07\x01", 2));  // #DIV/0!
  s += number(5, 16, 45325);                                     // 2024-02-03
  s += number(6, 17, 45325.5);                                   // 2024-02-03 12:00
  // A part of a day: 0.75 of 24 hours is 18:00.
  s += number(7, 18, 0.75);                                      // 18:00
  s += Rec(0x023E, W({0x06B6, 0, 0, 0x40, 0, 0, 0, 0, 0}));
  s += Rec(0x000A, "");
  std::string stream = g + s;
  stream.resize(std::max<size_t>(stream.size(), 4096), '\0');
  return stream;
}

TEST(XlsWorkbook, NumbersDatesAndBooleansReadAsTheTextShown) {
  TempDir dir;
  const std::string path = dir.File("numbers.xls");
  WriteBytes(path, WrapInCompoundFile(NumberWorkbookStream()));
  const WorkbookContent read = ReadWorkbook(path);
  ASSERT_EQ(read.sheets.size(), 1u);
  const Rows expected = {{"1.5", "42", "0.3", "TRUE", "-1E+20", "2024-02-03", "2024-02-03 12:00:00",
                          "18:00:00", "FALSE", "#DIV/0!"}};
  EXPECT_EQ(RowsOf(read.sheets[0]), expected);
}

// --- Files that must never be taken for a missing workbook. ---

TEST(XlsWorkbook, MissingFileIsNoError) {
  TempDir dir;
  EXPECT_FALSE(ReadWorkbook(dir.File("none.xls")).exists);
  WriteBytes(dir.File("plain"), "x");
  // Here the parent is a regular file, so the system reports "not a directory" rather than "no
  // such file"; both must count as a missing workbook.
  EXPECT_FALSE(ReadWorkbook(dir.File("plain/none.xls")).exists);
}

TEST(XlsWorkbook, UnreadableFilesAreRefusedWithTheirName) {
  TempDir dir;
  const Rows rows = {{"a", "b"}, {"c", "d"}};
  const SheetSource source = Source("S", rows);
  const std::string good = WrapInCompoundFile(StreamOf({&source, 1}));
  std::string noWorkbook;
  {
    // A compound file whose stream is not a workbook.
    noWorkbook = WrapInCompoundFile(std::string(5000, 'z'));
  }
  // A sheet whose DIMENSIONS record claims a million rows (BIFF8 holds 65,536).
  std::string tooTall = good;
  {
    // The record header as it stands in the file: id 0x0200 and length 14, low bytes first. The
    // size is given because the first byte is zero.
    const std::string dimensions("\x00\x02\x0E\x00", 4);
    const size_t at = tooTall.find(dimensions);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) {
      const uint32_t rowsPlusOne = 1000000;
      // Eight bytes on: 4 of record header and 4 for the first row, which leads to the field for
      // one past the last row.
      std::memcpy(&tooTall[at + 8], &rowsPlusOne, 4);
    }
  }
  const struct {
    const char* what;
    std::string bytes;
    const char* cause;
  } cases[] = {
      {"too tall", tooTall, "it is damaged (sheet \"S\" would hold 1000000 rows and 2 columns"},
      {"truncated", good.substr(0, good.size() / 2), "it is damaged"},
      {"header only", good.substr(0, 512), "it is damaged"},
      {"text", "Where;Product;Time\nLab;АИ-95;12:00\n", "it is not an Excel 97-2003 workbook"},
      {"empty", "", "it is empty"},
      {"not a workbook stream", noWorkbook, "it holds no worksheet"},
  };
  for (const auto& c : cases) {
    const std::string path = dir.File(std::string(c.what) + ".xls");
    WriteBytes(path, c.bytes);
    try {
      ReadWorkbook(path);
      ADD_FAILURE() << c.what << ": read without error";
    } catch (const SpreadSheetError& e) {
      EXPECT_NE(
          std::string(e.what()).find("Cannot read the workbook file " + path + ": " + c.cause),
          std::string::npos)
          << e.what();
    }
    // A refused file must stay byte for byte as it was, so that the user can still rescue it.
    EXPECT_EQ(ReadBytes(path), c.bytes) << c.what;
  }
  ::mkdir(dir.File("folder.xls").c_str(), 0755);
  // The path exists but is a folder, which must be an error and not pass for a missing workbook.
  EXPECT_THROW(ReadWorkbook(dir.File("folder.xls")), SpreadSheetError);
}

// --- Atomic replacement. ---

TEST(XlsWorkbook, ReplacementKeepsPermissionsAndLeavesNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.File("book.xls");
  WriteBytes(path, "old");
  ::chmod(path.c_str(), 0640);
  ReplaceFileAtomically(path, "new bytes");
  EXPECT_EQ(ReadBytes(path), "new bytes");
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The new content must carry the mode of the file it replaces, not the default mode of a new
  // file.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"book.xls"});
}

TEST(XlsWorkbook, FailedWriteLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir.File("book.xls");
  const std::string old = "the previous workbook";
  WriteBytes(path, old);
  // Four times the limit set below, so the write is sure to break off.
  const std::string big(256 * 1024, 'b');

  // A full disk in the middle of the write: the file size limit stops it part-way.
  {
    // Declared outside the inner block so that the text can be checked after the limit object is
    // gone.
    std::string message;
    {
      FileSizeLimit small(64 * 1024);
      ASSERT_TRUE(small.Active());
      try {
        ReplaceFileAtomically(path, big);
      } catch (const SpreadSheetError& e) {
        message = e.what();
      }
    }
    EXPECT_NE(message.find("Cannot write the workbook file " + path + ": writing failed"),
              std::string::npos)
        << message;
  }
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"book.xls"});

  // A folder that cannot take a new file. Permissions do not stop root, so for root the
  // folder is a regular file instead.
  if (::geteuid() != 0) {
    // Without write permission on the folder no new file can be made in it, although book.xls
    // itself stays readable.
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0555), 0);
    EXPECT_THROW(ReplaceFileAtomically(path, big), SpreadSheetError);
    ::chmod(dir.Path().c_str(), 0755);
    EXPECT_EQ(ReadBytes(path), old);
  }
  // A path below a regular file fails for every user, root included.
  WriteBytes(dir.File("plain"), "");
  try {
    ReplaceFileAtomically(dir.File("plain/book.xls"), big);
    ADD_FAILURE() << "written below a regular file";
  } catch (const SpreadSheetError& e) {
    EXPECT_NE(std::string(e.what()).find("plain/book.xls: cannot create a file in"),
              std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace vantrel
