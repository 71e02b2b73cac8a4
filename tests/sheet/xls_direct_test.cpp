// The in-process workbook reader against the reader helper (FreeXL) and xlrd: whatever it reads,
// it reads exactly as they do; whatever it declines goes to the helper; the files that break
// FreeXL are never read in-process.
#include "sheet/xls_direct.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "sheet/c_spread_sheet.h"
#include "sheet/xls_parse.h"
#include "sheet/xls_reader_process.h"
#include "sheet_test_support.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

// The helper's reading of the file: the sheets, or the message.
struct HelperView {
  bool readable = false;
  std::string message;
  WorkbookContent content;
};

HelperView ThroughHelper(const std::string& path) {
  HelperView view;
  try {
    view.content = sheet::ReadWorkbookIsolated(path, sheet::ReaderHelperPath(), 120s);
    view.readable = true;
  } catch (const SpreadSheetError& e) {
    view.message = e.what();
  }
  return view;
}

// Compares what the in-process reader made of the file with the helper's reading (and xlrd's);
// "" when they agree or the file was declined.
std::string Disagreement(const std::string& path, bool* accepted = nullptr, bool withXlrd = true) {
  WorkbookContent direct;
  const bool read = sheet::ReadKnownWorkbook(ReadBytes(path), direct);
  if (accepted) *accepted = read;
  if (!read) return "";
  const HelperView helper = ThroughHelper(path);
  if (!helper.readable) return "read in-process, the helper refuses it: " + helper.message;
  if (direct.sheets.size() != helper.content.sheets.size()) return "another number of sheets";
  std::vector<test::ExpectedSheet> expected;
  for (size_t s = 0; s < direct.sheets.size(); ++s) {
    const SheetCells& a = direct.sheets[s];
    const SheetCells& b = helper.content.sheets[s];
    if (a.name != b.name) return "sheet " + std::to_string(s) + " named " + a.name;
    if (a.columns != b.columns || a.cells.size() != b.cells.size())
      return "sheet " + a.name + " of another size";
    for (size_t i = 0; i < a.cells.size(); ++i)
      if (a.cells[i] != b.cells[i]) return "sheet " + a.name + " cell " + std::to_string(i);
    auto& sheet = expected.emplace_back();
    sheet.name = a.name;
    for (size_t r = 0; r < a.RowCount(); ++r)
      sheet.rows.emplace_back(a.cells.begin() + r * a.columns,
                              a.cells.begin() + (r + 1) * a.columns);
  }
  return withXlrd ? test::XlrdMismatch(path, expected) : "";
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".xls") files.push_back(e.path().string());
  return files;
}

// Workbooks as the store writes them, and the texts that test the string table's layout.
std::vector<std::vector<std::vector<std::string>>> WrittenSheets() {
  std::vector<std::vector<std::string>> many = {test::ResultColumns()};
  for (size_t n = 0; n < 3000; ++n) many.push_back(test::ResultRow(n));
  const std::string longText(255, 'x');
  return {
      {{"A"}},
      {{"Where", "Product"}, {"Lab 2", ""}, {"", "АИ-95"}},
      {{"Name", "Text"},
       {"Latin-1", "café, 20 °C, ±0.5"},
       {"beyond", "😀 smile, 𝄞 clef"},
       {"long", longText},
       {"cyr", std::string(200, 'a') + "Ж" + std::string(54, 'b')}},
      many,
  };
}

TEST(XlsDirectRead, ReadsWhatTheHelperAndXlrdReadOrDeclines) {
  TempDir dir;
  std::vector<std::string> files = FilesIn(VANTREL_SHEET_FIXTURES);
  for (const char* folder : {VANTREL_FREEXL_FIXTURES, VANTREL_FUZZ_KNOWN, VANTREL_FUZZ_CORPUS,
                             VANTREL_FUZZ_DIRECT_CORPUS}) {
    for (const std::string& f : FilesIn(folder)) files.push_back(f);
  }
  size_t n = 0;
  std::vector<std::string> written;
  for (const auto& rows : WrittenSheets()) {
    const std::string path = dir.File("written" + std::to_string(n++) + ".xls");
    {
      CSpreadSheet sheet(path, "Octane_sheet", true);
      sheet.BeginBatch();
      ASSERT_TRUE(sheet.StoreHeaders(rows[0], false)) << sheet.LastErrorText();
      for (size_t r = 1; r < rows.size(); ++r) ASSERT_TRUE(sheet.StoreRow(rows[r]));
      ASSERT_TRUE(sheet.WriteSheet()) << sheet.LastErrorText();
    }
    {
      // The second store makes the backup sheet and appends a row.
      CSpreadSheet sheet(path, "Octane_sheet", true);
      sheet.BeginBatch();
      ASSERT_TRUE(sheet.StoreRow(rows.back()));
      ASSERT_TRUE(sheet.WriteSheet()) << sheet.LastErrorText();
    }
    written.push_back(path);
    files.push_back(path);
  }
  for (const std::string& f : files) {
    bool accepted = false;
    EXPECT_EQ(Disagreement(f, &accepted), "") << f;
    if (std::find(written.begin(), written.end(), f) != written.end() ||
        f.ends_with("intact.xls") || f.ends_with("daily_written.xls")) {
      EXPECT_TRUE(accepted) << f << " is one the store writes: it is read in-process";
    }
    if (f.starts_with(VANTREL_FUZZ_KNOWN) || f.ends_with("freexl-row-length.xls") ||
        f.ends_with("freexl-dirent-name-length.xls")) {
      EXPECT_FALSE(accepted) << f << " breaks FreeXL: the helper reads it";
    }
  }
}

// Damaged copies of a workbook the store wrote (bytes changed all over it, cuts): each one is
// declined, or read exactly as the helper and xlrd read it.
TEST(XlsDirectRead, DamagedCopiesAreDeclinedOrReadAsTheHelperReadsThem) {
  TempDir dir;
  const std::string intact = ReadBytes(VANTREL_FREEXL_FIXTURES "/intact.xls");
  ASSERT_FALSE(intact.empty());
  const std::string path = dir.File("damaged.xls");
  size_t declined = 0, read = 0;
  for (size_t at = 0; at < intact.size(); at += 29) {
    for (const unsigned char change : {0x01, 0x80, 0xFF}) {
      std::string bytes = intact;
      bytes[at] = static_cast<char>(static_cast<unsigned char>(bytes[at]) ^ change);
      WriteBytes(path, bytes);
      bool accepted = false;
      // xlrd on every fifth file read: it takes a process start each.
      EXPECT_EQ(Disagreement(path, &accepted, read % 5 == 0), "")
          << "byte " << at << " ^ " << int{change};
      (accepted ? read : declined)++;
    }
  }
  for (size_t cut = 512; cut < intact.size(); cut += 512) {
    WriteBytes(path, intact.substr(0, cut));
    EXPECT_EQ(Disagreement(path), "") << "cut at " << cut;
  }
  EXPECT_GT(declined, 0u);
  EXPECT_GT(read, 0u);
}

}  // namespace
}  // namespace vantrel
