/*
 * Turns a sample's statistics and verdict into the parts of a protocol: the rows of the results
 * table, the conclusion sentence, the seal and the time stamp. The functions share no state and
 * leave their input untouched. SealOfProtocol copies the fields as they stand, so it belongs after
 * the number, time, results and digest are set.
 */
#include "report/protocol.h"

#include <ctime>

#include "base/printf_text.h"
#include "report/protocol_texts.h"

namespace vantrel::report {

using namespace vantrel::quality;

std::vector<ProtocolRow> MakeProtocolRows(const SampleStats& stats, const ProductSpec* product,
                                          Language language) {
  std::vector<ProtocolRow> rows;
  for (const QuantityStats& s : stats.quantities) {
    ProtocolRow row;
    row.quantity = std::string(QuantityName(s.quantity, language)) + " (" +
                   std::string(QuantityShortName(s.quantity, language)) + ")";
    row.unit = InfoOf(s.quantity).unit;
    row.result = FormatQuantity(s.quantity, s.mean);
    row.n = s.n;
    // Without a product, or without a limit for this quantity, the row keeps kNotJudged, the
    // quantity's own unit and an empty limit and standard.
    const Limit* limit = product ? product->LimitOf(s.quantity) : nullptr;
    if (limit) {
      row.limit = LimitText(*limit);
      row.unit = limit->unit;
      row.standard = product->standard;
      // The mean is judged as rounded for print, so that the verdict agrees with the number beside
      // it: where one decimal is shown, 94.96 is judged as 95.0.
      row.outcome = Judge(RoundedAsShown(s.quantity, s.mean), *limit);
    }
    row.verdict = std::string(OutcomeText(row.outcome, language));
    if (s.repeatabilityExceeded && s.repeatability)
      row.remark = Filled(
          ProtocolText::kRangeAbove, language,
          {FormatQuantity(s.quantity, s.range()), FormatQuantity(s.quantity, *s.repeatability)});
    rows.push_back(row);
  }
  return rows;
}

namespace {

// The checks with this outcome, "MON 84.7 < 85.0, RON 94.9 < 95.0".
std::string ChecksWith(const Verdict& verdict, Outcome outcome, Language language) {
  std::string out;
  for (const LimitCheck& c : verdict.checks)
    if (c.outcome == outcome) out += (out.empty() ? "" : ", ") + CheckText(c, language);
  return out;
}

}  // namespace

std::string ConclusionText(const Verdict& verdict, const std::string& product, Language language) {
  const std::string against =
      verdict.standard.empty()
          ? Filled(ProtocolText::kSpecificationOf, language,
                   {language == Language::kRussian ? "\u00AB" + product + "\u00BB" : product})
          : verdict.standard + " (" + product + ")";
  // kNotJudged leaves the switch for the last return, which gives the reason and does not use the
  // product's text.
  switch (verdict.outcome) {
    case Outcome::kPass:
      return Filled(ProtocolText::kMeets, language, {against});
    case Outcome::kBorderline:
      return Filled(ProtocolText::kMeetsClose, language,
                    {against, ChecksWith(verdict, Outcome::kBorderline, language)});
    case Outcome::kFail:
      return Filled(ProtocolText::kFails, language,
                    {against, ChecksWith(verdict, Outcome::kFail, language)});
    case Outcome::kNotJudged:
      break;
  }
  return Filled(ProtocolText::kNotJudged, language, {NotJudgedText(verdict, language)});
}

ProtocolSeal SealOfProtocol(const Protocol& protocol) {
  return {protocol.protocolNumber, protocol.madeAt, protocol.results, protocol.resultsDigest};
}

std::string MadeAtNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  // UTC, as the closing Z says. The text has 20 characters, the length SetCreationDate requires
  // before it dates the PDF.
  gmtime_r(&t, &tm);
  return PrintfText("%04d-%02d-%02dT%02d:%02d:%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                    tm.tm_hour, tm.tm_min, tm.tm_sec);
}

}  // namespace vantrel::report
