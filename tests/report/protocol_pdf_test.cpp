// The PDF protocol read back with pdftotext: values, limits, verdicts and Cyrillic names.
#include "report/protocol_pdf.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cctype>
#include <cstdlib>
#include <set>

#include "pdf_text.h"
#include "report/protocol_texts.h"
#include "run_process.h"
#include "sample_protocol.h"
#include "test_files.h"

namespace vantrel::report {
namespace {

// One application object serves the whole suite, because Qt allows only one at a time and needs it
// for fonts and text layout. Each test still gets a scratch folder of its own, as gtest builds a
// new fixture object per test.
class ProtocolPdf : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Lets the tests run without a display, while a platform chosen by the caller stays in force.
    // It must be set before the application is constructed, which is when Qt picks its platform
    // plugin.
    if (!std::getenv("QT_QPA_PLATFORM")) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Static because QGuiApplication keeps a reference to argc and uses argv for as long as it
    // lives, which is longer than this function runs.
    static int argc = 1;
    static char name[] = "protocol_pdf_test";
    static char* argv[] = {name, nullptr};
    app_ = new QGuiApplication(argc, argv);
  }
  static void TearDownTestSuite() {
    delete app_;
    app_ = nullptr;
  }
  // The page text, laid out as on the page.
  static std::string TextOf(const std::string& pdf) {
    // The last argument "-" sends the text to standard output. With -layout the cells of one table
    // row come out on one line, which the row checks rely on.
    const auto r = vantrel::test::RunProcess({"/usr/bin/pdftotext", "-layout", pdf, "-"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  }
  // The text in reading order with every run of blanks and line ends as one space, so a
  // phrase wrapped in its table cell is found whole.
  static std::string FlowOf(const std::string& pdf) {
    // Starts as a failure, so a helper that returned without setting it would not pass for
    // success.
    int status = -1;
    std::string flow = vantrel::test::FlowedPdfText(pdf, &status);
    EXPECT_EQ(status, 0) << pdf;
    return flow;
  }
  static QGuiApplication* app_;
  // Declared before dir_ because members are initialised in order of declaration and dir_ asks
  // scratch_ for its path.
  vantrel::test::TempDir scratch_;
  const std::string dir_ = scratch_.Path();
};
QGuiApplication* ProtocolPdf::app_ = nullptr;

TEST_F(ProtocolPdf, HoldsValuesLimitsVerdictsAndCyrillicNames) {
  const Protocol p = test::SampleProtocol();
  const std::string path = dir_ + "/protocol.pdf";
  const Failure written = WriteProtocolPdf(p, path);
  ASSERT_FALSE(written.failed()) << written.text;

  const auto info = vantrel::test::RunProcess({"/usr/bin/pdfinfo", path});
  // The line end after the 1 keeps a count such as 12 from matching. The size is A4 in points: 210
  // mm / 25.4 * 72 = 595.3 and 297 mm / 25.4 * 72 = 841.9, rounded to 595 x 842.
  EXPECT_NE(info.out.find("Pages:           1\n"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("595 x 842 pts (A4)"), std::string::npos) << info.out;

  // Two readings of one file: the flow finds phrases that wrap inside a cell, the layout text
  // tells which row a verdict stands in.
  const std::string flow = FlowOf(path);
  const std::string text = TextOf(path);
  for (const char* expected :
       {"\u041E\u041E\u041E \u00AB\u0422\u043E\u043F\u043B\u0438\u0432\u043E-\u041A\u043E"
        "\u043D\u0442\u0440\u043E\u043B\u044C\u00BB",
        "\u0443\u043B. \u041B\u0435\u0441\u043D\u0430\u044F 12, \u0422\u0432\u0435\u0440\u044C",
        "Protocol of analysis No. 2026-0042",
        "Date: 18.12.2026",
        "\u0410\u0418-95",
        "20261218-003",
        "\u0410\u0417\u0421 \u2116 7",
        "18.12.2026 10:42:05",
        "\u0418. \u041F. \u0421\u0438\u0434\u043E\u0440\u043E\u0432\u0430",
        "Tank 3 <bottom> & top",  // escaped for the page, printed as typed
        "Identification",
        "Vantrel analyser OKA-2",
        "00417",
        "4.12",
        "Research octane number (RON)",
        "95.3 (n = 3)",
        "\u2265 95.0",
        "Motor octane number (MON)",
        "84.7 (n = 3)",
        "\u2265 85.0",
        "Anti-knock index (AKI)",
        "90.0 (n = 3)",
        "GOST 32513",
        "range 0.4 above repeatability 0.3",
        "21.4 \u00B0C",
        "none in force",
        "does not meet the requirements of GOST 32513 (\u0410\u0418-95): MON 84.7 < 85.0.",
        "Analysed by:",
        "Approved by:",
        "page 1 of 1"}) {
    EXPECT_NE(flow.find(expected), std::string::npos) << "missing: " << expected << "\n" << flow;
  }
  // The verdict of each row stands in its row.
  auto line = [&](const std::string& start) {
    // Gives the rest of the line from the caption on. On the last line, without a line end, the
    // length runs past the text and substr cuts it there. A missing caption gives an empty string,
    // in which the verdict is not found, so the check fails.
    const size_t at = text.find(start);
    return at == std::string::npos ? std::string() : text.substr(at, text.find('\n', at) - at);
  };
  EXPECT_NE(line("Research octane number").find("pass"), std::string::npos);
  EXPECT_NE(line("Motor octane number").find("fail"), std::string::npos);
  EXPECT_NE(line("Anti-knock index").find("not judged"), std::string::npos);
}

// The Latin words of a text, lower case, of two letters or more.
std::set<std::string> LatinWords(std::string_view text) {
  std::set<std::string> words;
  std::string word;
  // Runs one step past the end and reads a blank there, so a word that ends the text is stored
  // too.
  for (size_t i = 0; i <= text.size(); ++i) {
    const char c = i < text.size() ? text[i] : ' ';
    // The casts are needed because isalpha and tolower are undefined for negative values, which
    // the bytes of UTF-8 Cyrillic can be where char is signed. Such bytes are no letters in the
    // "C" locale and so separate words: "АЗС Tank 3" gives only "tank".
    if (std::isalpha(static_cast<unsigned char>(c))) {
      word += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      continue;
    }
    if (word.size() >= 2) words.insert(word);
    word.clear();
  }
  return words;
}

// Gathers the words of the program's English texts and looks for each Latin word of the Russian
// page among them. A word left untranslated is found even where no expected phrase covers it.
TEST_F(ProtocolPdf, ARussianProtocolHasNoEnglishWordOfItsOwn) {
  // The operator's texts in Russian too, so that every Latin word left is the protocol's.
  Protocol p = test::SampleProtocol(Language::kRussian);
  p.organisationAddress = "\u0443\u043B. \u041B\u0435\u0441\u043D\u0430\u044F 12";
  p.note = "\u0420\u0435\u0437\u0435\u0440\u0432\u0443\u0430\u0440 3 <\u0434\u043D\u043E>";
  p.instrumentId = "\u041E\u041A\u0410-2";
  const std::string path = dir_ + "/ru.pdf";
  ASSERT_FALSE(WriteProtocolPdf(p, path).failed());
  const std::string flow = FlowOf(path);

  // Every word of the English texts: headings, captions, quantities, verdicts, sentences.
  std::set<std::string> english;
  auto take = [&english](std::string_view text) {
    for (const std::string& w : LatinWords(text)) english.insert(w);
  };
  // The page is expected to show "GOST 32513" in Russian as well, so the test can hold only while
  // none of the texts gathered here contains the word GOST.
  for (std::string_view t : EnglishTexts()) take(t);
  for (const quality::QuantityInfo& q : quality::kQuantities) take(q.name), take(q.key);
  for (quality::Outcome o : {quality::Outcome::kPass, quality::Outcome::kBorderline,
                             quality::Outcome::kFail, quality::Outcome::kNotJudged})
    take(quality::OutcomeWord(o));
  english.erase("n");  // "n = 3", the count's sign in both languages
  for (const std::string& w : LatinWords(flow))
    EXPECT_FALSE(english.count(w)) << "English word \"" << w << "\" in\n" << flow;

  for (const char* expected :
       {"\u041F\u0440\u043E\u0442\u043E\u043A\u043E\u043B \u0438\u0441\u043F\u044B"
        "\u0442\u0430\u043D\u0438\u0439 \u2116 2026-0042",  // Протокол испытаний № 2026-0042
        "Октановое число по исследовательскому методу (ИОЧ)",
        "Октановое число по моторному методу (МОЧ)", "95.3 (n = 3)", "\u2265 95.0",
        "размах 0.4 больше предела повторяемости 0.3", "Поправка прибора: не действовала",
        "Проба не соответствует требованиям GOST 32513 (АИ-95): МОЧ 84.7 < 85.0.",
        "Резервуар 3 <дно>", "Испытания провёл:", "страница 1 из 1"})
    EXPECT_NE(flow.find(expected), std::string::npos) << "missing: " << expected << "\n" << flow;
  // Each row's verdict stands between its result and the next row.
  const auto between = [&flow](const char* from, const char* to) {
    // Cuts the flow from the first match of one text up to the first match of the other. If either
    // is missing or they stand in the wrong order the result is empty, which fails the searches
    // that expect a verdict.
    const size_t a = flow.find(from), b = flow.find(to);
    return a == std::string::npos || b == std::string::npos || b < a ? std::string()
                                                                     : flow.substr(a, b - a);
  };
  const std::string ron = between("95.3 (n = 3)", "84.7 (n = 3)");
  // The Russian for "meets" is also the tail of "does not meet", so finding it proves nothing
  // alone. The next check rules out the negated form; this one rules out an empty cut, which the
  // next would accept.
  EXPECT_NE(ron.find("соответствует"), std::string::npos) << flow;
  EXPECT_EQ(ron.find("не соответствует"), std::string::npos) << flow;
  EXPECT_NE(between("84.7 (n = 3)", "90.0 (n = 3)").find("не соответствует"), std::string::npos)
      << flow;
  // The last row has no row after it, so the temperature caption closes the cut.
  EXPECT_NE(between("90.0 (n = 3)", "Температура").find("не оценено"), std::string::npos) << flow;
}

TEST_F(ProtocolPdf, ManyRowsRunOntoNumberedPages) {
  Protocol p = test::SampleProtocol();
  // A copy, because inserting a vector's own range into itself is not allowed: growth would
  // invalidate the iterators being read.
  const std::vector<ProtocolRow> rows = p.rows;
  // Thirty more copies make 31 times the rows of the sample, too many for one page.
  for (int i = 0; i < 30; ++i) p.rows.insert(p.rows.end(), rows.begin(), rows.end());
  const std::string path = dir_ + "/long.pdf";
  const Failure written = WriteProtocolPdf(p, path);
  ASSERT_FALSE(written.failed()) << written.text;
  const std::string text = TextOf(path);
  const size_t at = text.find("page 1 of ");
  ASSERT_NE(at, std::string::npos) << text;
  // "page 1 of " is 10 characters long, so the total starts at that offset; atoi stops at the
  // first character that is no digit.
  const int pages = std::atoi(text.c_str() + at + 10);
  EXPECT_GT(pages, 1);
  // The total is read from the first page and then required on each later one, so pages that
  // disagree about it fail.
  for (int i = 2; i <= pages; ++i)
    EXPECT_NE(text.find("page " + std::to_string(i) + " of " + std::to_string(pages)),
              std::string::npos);
  EXPECT_NE(text.find("Approved by:"), std::string::npos);
}

// The parent folder does not exist, so the file cannot be created. The message has to name that
// folder, so the operator can see which path was wrong.
TEST_F(ProtocolPdf, AFolderThatCannotBeWrittenIsAnErrorAndNoFile) {
  const Failure written = WriteProtocolPdf(test::SampleProtocol(), dir_ + "/missing/p.pdf");
  EXPECT_EQ(written.kind, Failure::Kind::kFile);
  EXPECT_NE(written.text.find(dir_ + "/missing"), std::string::npos) << written.text;
}

// The protocol goes only into a new file or over a regular one: a device node, a FIFO or a link
// at the path stays exactly what it was (run as root, a device would otherwise become a PDF).
TEST_F(ProtocolPdf, OnlyANewOrRegularFileIsWritten) {
  // The target of the link below. Its bytes show whether a write went through the link.
  const std::string victim = dir_ + "/victim.txt";
  vantrel::test::WriteBytes(victim, "keep");
  const std::string fifo = dir_ + "/fifo.pdf", link = dir_ + "/link.pdf", null = dir_ + "/null.pdf";
  // Opening a FIFO for writing normally blocks until a reader comes, and there is none here. A
  // test that hangs at this path points to the path being opened before its type was checked.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(::symlink(victim.c_str(), link.c_str()), 0);
  ASSERT_EQ(::symlink("/dev/null", null.c_str()), 0);
  // Four refusals: a FIFO, a link to a regular file, a link to a device, and the device itself.
  // The message must begin with the path and go on to say what it is.
  for (const std::string& path : {fifo, link, null, std::string("/dev/null")}) {
    const Failure written = WriteProtocolPdf(test::SampleProtocol(), path);
    EXPECT_EQ(written.kind, Failure::Kind::kFile) << path;
    EXPECT_TRUE(written.text.starts_with(path + " is ")) << written.text;
  }
  struct stat st {};
  // lstat looks at the path itself. With stat, the link below would be reported as the regular
  // file it points to and the check for a link would fail.
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(vantrel::test::ReadBytes(victim), "keep");
  ASSERT_EQ(::stat("/dev/null", &st), 0);
  EXPECT_TRUE(S_ISCHR(st.st_mode));

  const std::string plain = dir_ + "/plain.pdf";
  // The other side of the rule: an existing regular file is replaced, and its old content must not
  // remain at the start.
  vantrel::test::WriteBytes(plain, "old");
  EXPECT_FALSE(WriteProtocolPdf(test::SampleProtocol(), plain).failed());
  EXPECT_TRUE(vantrel::test::ReadBytes(plain).starts_with("%PDF"));
}

}  // namespace
}  // namespace vantrel::report
