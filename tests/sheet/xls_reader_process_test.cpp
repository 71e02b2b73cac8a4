// Reading through the reader helper: workbooks that crash, over-read or exhaust FreeXL are
// refused as unreadable, and whatever the helper does (crash, hang, babble) never reaches the
// program.
#include "sheet/xls_reader_process.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>

#include "sheet/c_spread_sheet.h"
#include "sheet/xls_parse.h"
#include "sheet_test_support.h"

namespace vantrel {
namespace {

using namespace std::chrono_literals;
using test::ReadBytes;
using test::TempDir;
using test::WriteBytes;

std::string Prefix(const std::string& path) {
  return "Cannot read the workbook file " + path + ": ";
}

// The error the store gives for the file, or "" when it opens.
std::string OpenError(const std::string& path) {
  try {
    CSpreadSheet sheet(path, "Octane_sheet", false);
    return "";
  } catch (const SpreadSheetError& e) {
    return e.what();
  }
}

TEST(XlsReaderProcess, WorkbooksThatBreakFreeXlAreRefusedAndKept) {
  TempDir dir;
  const struct {
    const char* file;
    bool readable;  // FreeXL reads it, leaking or not
  } cases[] = {
      {VANTREL_FUZZ_KNOWN "/freexl_open_segv.xls", false},
      {VANTREL_FUZZ_KNOWN "/freexl_iconv_overread.xls", false},
      {VANTREL_FUZZ_KNOWN "/freexl_open_leak.xls", false},
      {VANTREL_FREEXL_FIXTURES "/freexl-dirent-name-length.xls", false},
      {VANTREL_FREEXL_FIXTURES "/freexl-row-length.xls", false},
      {VANTREL_FREEXL_FIXTURES "/freexl-row-type.xls", true},
      {VANTREL_FREEXL_FIXTURES "/intact.xls", true},
  };
  for (const auto& c : cases) {
    const std::string path = dir.File(std::filesystem::path(c.file).filename().string());
    const std::string bytes = ReadBytes(c.file);
    WriteBytes(path, bytes);
    const std::string error = OpenError(path);
    if (c.readable) {
      EXPECT_EQ(error, "") << c.file;
    } else {
      EXPECT_TRUE(error.starts_with(Prefix(path))) << c.file << ": " << error;
      EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
    EXPECT_EQ(ReadBytes(path), bytes) << c.file;
  }
}

TEST(XlsReaderProcess, TheHelperReadsWhatTheInProcessReaderReads) {
  const std::string path = VANTREL_FREEXL_FIXTURES "/intact.xls";
  const WorkbookContent direct = sheet::ParseWorkbook(path);
  const WorkbookContent isolated = ReadWorkbook(path);
  ASSERT_EQ(isolated.sheets.size(), direct.sheets.size());
  for (size_t s = 0; s < direct.sheets.size(); ++s) {
    EXPECT_EQ(isolated.sheets[s].name, direct.sheets[s].name);
    EXPECT_EQ(isolated.sheets[s].columns, direct.sheets[s].columns);
    EXPECT_EQ(isolated.sheets[s].cells, direct.sheets[s].cells);
  }
  EXPECT_EQ(direct.sheets.at(0).RowCount(), 51u);
}

// Stand-ins for the helper, each misbehaving in one way; the file itself is intact.
TEST(XlsReaderProcess, AHelperThatFailsMakesTheFileUnreadable) {
  TempDir dir;
  const std::string path = dir.File("book.xls");
  WriteBytes(path, ReadBytes(VANTREL_FREEXL_FIXTURES "/intact.xls"));
  const struct {
    const char* what;
    const char* script;  // the helper's body; "" for no helper at all
    const char* cause;
  } cases[] = {
      {"hang", "exec sleep 60", "it is damaged (the reader did not finish within 1 seconds)"},
      {"crash", "kill -SEGV $$", "it is damaged (the reader stopped on it with signal 11"},
      {"exit", "printf 'VXL1NEND.'; exit 3",
       "it is damaged (the reader failed on it with exit status 3)"},
      {"cut short", "printf 'VXL1W\\001\\000'",
       "it is damaged (the reader's answer is incomplete)"},
      {"garbage", "head -c 100000 /dev/zero", "it is damaged (the reader's answer is incomplete)"},
      {"silent", "exit 0", "it is damaged (the reader's answer is incomplete)"},
      {"its cause", "printf 'VXL1E\\004\\000\\000\\000whyEND.'", nullptr},
      {"its cause", "printf 'VXL1E\\003\\000\\000\\000whyEND.'", "why"},
      {"missing", "", "the workbook reader "},
  };
  for (const auto& c : cases) {
    std::string helper = dir.File(std::string("helper-") + c.what);
    if (*c.script) {
      WriteBytes(helper, std::string("#!/bin/sh\n") + c.script + "\n");
      ::chmod(helper.c_str(), 0755);
    } else {
      helper = dir.File("no-such-helper");
    }
    const auto start = std::chrono::steady_clock::now();
    std::string error;
    // Only the hanging helper meets the limit; the others have all the time a busy machine
    // needs to start a shell.
    const auto limit = std::string(c.what) == "hang" ? 1000ms : 60000ms;
    try {
      sheet::ReadWorkbookIsolated(path, helper, limit);
    } catch (const SpreadSheetError& e) {
      error = e.what();
    }
    const std::string want = Prefix(path) + (c.cause ? c.cause : "it is damaged (the reader's");
    EXPECT_TRUE(error.starts_with(want)) << c.what << ": " << error;
    // Generous: only a hang past the limit fails here.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 50s) << c.what;
  }
  EXPECT_EQ(ReadBytes(path), ReadBytes(VANTREL_FREEXL_FIXTURES "/intact.xls"));
}

// A helper that never stops writing is cut off at the answer's limit, long before its time
// limit: the program does not take in whatever it is sent.
TEST(XlsReaderProcess, AnAnswerPastItsLimitIsRefused) {
  TempDir dir;
  const std::string path = dir.File("book.xls");
  WriteBytes(path, ReadBytes(VANTREL_FREEXL_FIXTURES "/intact.xls"));
  const std::string helper = dir.File("helper-flood");
  WriteBytes(helper, "#!/bin/sh\nexec cat /dev/zero\n");
  ::chmod(helper.c_str(), 0755);
  std::string error;
  try {
    sheet::ReadWorkbookIsolated(path, helper, 600s, size_t{1} << 20);
  } catch (const SpreadSheetError& e) {
    error = e.what();
  }
  EXPECT_EQ(error, Prefix(path) + "it is damaged (the reader's answer is longer than 1 MB)");
  EXPECT_GE(sheet::ReaderAnswerLimit(21'000'000), size_t{64} << 20);
}

TEST(XlsReaderProcess, AnswersAreDecodedOnlyWhenComplete) {
  WorkbookContent content;
  content.exists = true;
  content.sheets.push_back(
      {"Octane_sheet", 2, {"Where", "", "Бензин АИ-95", std::string(3, '\0')}});
  content.sheets.push_back({"Empty", 0, {}});
  std::string bytes;
  {
    char* buf = nullptr;
    size_t size = 0;
    std::FILE* f = ::open_memstream(&buf, &size);
    ASSERT_TRUE(sheet::WriteAnswer(f, content));
    std::fclose(f);
    bytes.assign(buf, size);
    std::free(buf);
  }
  sheet::ReaderAnswer answer;
  ASSERT_TRUE(sheet::DecodeAnswer(bytes, answer));
  ASSERT_TRUE(answer.readable);
  ASSERT_EQ(answer.content.sheets.size(), 2u);
  EXPECT_EQ(answer.content.sheets[0].cells, content.sheets[0].cells);
  EXPECT_EQ(answer.content.sheets[0].columns, 2u);
  EXPECT_EQ(answer.content.sheets[1].name, "Empty");
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    EXPECT_FALSE(sheet::DecodeAnswer(bytes.substr(0, cut), answer)) << cut;
  }
  EXPECT_FALSE(sheet::DecodeAnswer(bytes + "x", answer));
  // A sheet claiming 65,536 rows of 256 columns in a few bytes is refused, not allocated.
  std::string huge = "VXL1W";
  huge += std::string("\x01\x00\x00\x00\x00\x00\x00\x00", 8);
  huge += std::string("\x00\x01\x00\x00\x00\x00\x01\x00", 8);
  EXPECT_FALSE(sheet::DecodeAnswer(huge + "END.", answer));
}

}  // namespace
}  // namespace vantrel
