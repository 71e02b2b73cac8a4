// A protocol's texts kept as JSON and read back whole, and what the reader refuses.
#include "report/kept_protocol.h"

#include <gtest/gtest.h>

#include "history/result_content.h"

namespace vantrel::report {
namespace {

// Builds the protocol both tests start from. The second test edits its JSON by literal text, so
// "2026-0042", the count 3, the borderline outcome, "row-17" and the digest of "2" must stay
// findable here; changing one of them means changing the matching case in the table below.
Protocol Sample() {
  Protocol p;
  p.language = quality::Language::kRussian;
  p.organisationName = "ООО «Топливо-Контроль»";
  p.organisationAddress = "ул. Лесная 12, Тверь";
  p.protocolNumber = "2026-0042";
  p.date = "18.12.2026";
  p.product = "АИ-95";
  p.sampleId = "20261218-003";
  p.place = "АЗС № 7";
  p.sampledAt = "18.12.2026 10:42:05 \u2013 18.12.2026 10:46:00";
  p.operatorName = "И. П. Сидорова";
  // Quotes, a line end, a tab and a backslash all have to be escaped in JSON, so a slip in writing
  // or reading the escapes shows in this field.
  p.note = "Tank 3 <bottom> & \"top\"\n\t\\";
  p.instrumentId = "H:Rivelgon FX-20 SN 04173";
  p.serialNumber = "04173";
  p.programVersion = "Ver. 3.21";
  ProtocolRow row;
  row.quantity = "Октановое число по исследовательскому методу (ИОЧ)";
  row.result = "95.3";
  row.n = 3;
  row.limit = "\u2265 95.0";
  row.standard = "GOST 32513";
  row.outcome = quality::Outcome::kBorderline;
  row.verdict = "близко к норме";
  row.remark = "размах 0.4 больше предела повторяемости 0.3";
  // Two copies of one row, then the second is made to differ in outcome and unit. The first stays
  // borderline with an empty unit, so both a filled and an unfilled unit pass through the JSON.
  p.rows = {row, row};
  p.rows[1].outcome = quality::Outcome::kFail;
  p.rows[1].unit = "\u00B0C";
  p.temperature = "21.4 \u00B0C (среднее, n = 3)";
  p.correction = "не действовала";
  p.conclusion = "Проба не соответствует требованиям GOST 32513 (АИ-95): МОЧ 84.7 < 85.0.";
  p.results = {{"4f1c0d2e9a8b7c6d5e4f3a2b1c0d9e8f", history::Sha256Hex("1")},
               {"row-17", history::Sha256Hex("2")}};
  // Taken from the results just set, so it has to come after them.
  p.resultsDigest = ResultsDigest(p.results);
  p.madeAt = "2026-12-19T06:10:00Z";
  return p;
}

// Comparing the JSON covers what the writer puts out, but a field the writer forgot would be
// absent from both sides and look equal. The direct comparisons of outcomes, counts, remarks,
// results and the rest guard against that.
void ExpectSame(const Protocol& a, const Protocol& b) {
  EXPECT_EQ(a.language, b.language);
  EXPECT_EQ(JsonOfProtocol(a), JsonOfProtocol(b));
  EXPECT_EQ(a.note, b.note);
  // Stops the helper before the loop could index past the shorter list.
  ASSERT_EQ(a.rows.size(), b.rows.size());
  for (size_t i = 0; i < a.rows.size(); ++i) {
    EXPECT_EQ(a.rows[i].outcome, b.rows[i].outcome);
    EXPECT_EQ(a.rows[i].n, b.rows[i].n);
    EXPECT_EQ(a.rows[i].remark, b.rows[i].remark);
  }
  EXPECT_EQ(a.results, b.results);
  EXPECT_EQ(a.madeAt, b.madeAt);
}

TEST(KeptProtocol, EveryTextComesBack) {
  const Protocol p = Sample();
  const std::string json = JsonOfProtocol(p);
  const ProtocolRead back = ProtocolOfJson(json);
  ASSERT_TRUE(back.protocol) << back.failure.text;
  ExpectSame(*back.protocol, p);

  // The PDF here is just a string: the digest and the size are taken from the bytes handed in.
  // "%PDF-1.4 bytes" is 8 + 1 + 5 = 14 characters, the size expected below.
  const history::KeptProtocol k = KeptRecordOf(p, "%PDF-1.4 bytes", "/data/p.pdf", "Ирина");
  EXPECT_EQ(k.number, "2026-0042");
  EXPECT_EQ(k.sampleId, "20261218-003");
  EXPECT_EQ(k.language, "ru");
  EXPECT_EQ(k.madeAt, p.madeAt);
  // Only the keys of the results are kept here, in their order in the protocol; the digests remain
  // in the JSON held by inputs.
  EXPECT_EQ(k.results, (std::vector<std::string>{"4f1c0d2e9a8b7c6d5e4f3a2b1c0d9e8f", "row-17"}));
  EXPECT_EQ(k.pdfSha256, history::Sha256Hex("%PDF-1.4 bytes"));
  EXPECT_EQ(k.pdfSize, 14);
  EXPECT_EQ(k.inputs, json);
}

TEST(KeptProtocol, ARecordThatIsNoProtocolIsRefused) {
  const std::string json = JsonOfProtocol(Sample());
  // Works on a copy and changes the first match only, so "n":3 becomes -3 in the first row alone.
  // A text that is not found fails the test, since the case would otherwise offer the reader an
  // unchanged, valid protocol.
  const auto replaced = [&json](const std::string& from, const std::string& to) {
    std::string out = json;
    const size_t at = out.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) out.replace(at, from.size(), to);
    return out;
  };
  // Deep enough to exhaust the stack of a parser that recurses without a limit; an ordinary
  // failure is expected instead.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  const struct {
    const char* what;
    std::string json;
  } cases[] = {
      {"empty", ""},
      {"not JSON", "{\"format\":1,"},
      {"not an object", "[1]"},
      {"nested without end", deep},
      {"nested in a text field", replaced("\"2026-0042\"", "[[[[[[[[[]]]]]]]]]")},
      {"another format", replaced("\"format\":1", "\"format\":2")},
      {"no language", replaced("\"language\":\"ru\"", "\"language\":\"de\"")},
      {"a field missing", replaced("\"note\":", "\"n0te\":")},
      {"a number for a text", replaced("\"2026-0042\"", "42")},
      {"an outcome of no kind", replaced("\"borderline\"", "\"maybe\"")},
      {"a negative count", replaced("\"n\":3", "\"n\":-3")},
      {"a result that is none", replaced("row-17", "row-017")},
      {"a digest that is none", replaced(history::Sha256Hex("2"), "00")},
  };
  for (const auto& c : cases) {
    const ProtocolRead read = ProtocolOfJson(c.json);
    EXPECT_FALSE(read.protocol) << c.what;
    EXPECT_EQ(read.failure.kind, Failure::Kind::kBadLine) << c.what;
    EXPECT_FALSE(read.failure.text.empty()) << c.what;
  }
  // A bracket in a text is no nesting.
  const ProtocolRead read = ProtocolOfJson(replaced("\"2026-0042\"", "\"[[[[[[[[[[\\\"[[[[[[\""));
  // The escaped quote in the middle matters: a scan that took it for the end of the text would
  // count the brackets after it as nesting.
  EXPECT_TRUE(read.protocol) << read.failure.text;
}

}  // namespace
}  // namespace vantrel::report
