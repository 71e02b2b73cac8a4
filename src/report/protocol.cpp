#include "report/protocol.h"

namespace vantrel::report {

using namespace vantrel::quality;

std::vector<ProtocolRow> MakeProtocolRows(const SampleStats& stats, const ProductSpec* product) {
  std::vector<ProtocolRow> rows;
  for (const QuantityStats& s : stats.quantities) {
    const QuantityInfo& info = InfoOf(s.quantity);
    ProtocolRow row;
    row.quantity = std::string(info.name) + " (" + info.key + ")";
    row.unit = info.unit;
    row.result = FormatQuantity(s.quantity, s.mean);
    row.n = s.n;
    const Limit* limit = product ? product->LimitOf(s.quantity) : nullptr;
    if (limit) {
      row.limit = LimitText(*limit);
      row.unit = limit->unit;
      row.standard = product->standard;
      row.verdict = std::string(OutcomeWord(Judge(RoundedAsShown(s.quantity, s.mean), *limit)));
    } else {
      row.verdict = std::string(OutcomeWord(Outcome::kNotJudged));
    }
    if (s.repeatabilityExceeded && s.repeatability)
      row.remark = "range " + FormatQuantity(s.quantity, s.range()) + " above repeatability " +
                   FormatQuantity(s.quantity, *s.repeatability);
    rows.push_back(row);
  }
  return rows;
}

namespace {

// The checks with this outcome, "MON 84.7 < 85.0, RON 94.9 < 95.0".
std::string ChecksWith(const Verdict& verdict, Outcome outcome) {
  std::string out;
  for (const LimitCheck& c : verdict.checks)
    if (c.outcome == outcome) out += (out.empty() ? "" : ", ") + c.Text();
  return out;
}

}  // namespace

std::string ConclusionText(const Verdict& verdict, const std::string& product) {
  const std::string against = verdict.standard.empty() ? "the specification of " + product
                                                       : verdict.standard + " (" + product + ")";
  switch (verdict.outcome) {
    case Outcome::kPass:
      return "The sample meets the requirements of " + against + " in the quantities measured.";
    case Outcome::kBorderline:
      return "The sample meets the requirements of " + against + " with values close to a limit (" +
             ChecksWith(verdict, Outcome::kBorderline) + "); a repeat is advised.";
    case Outcome::kFail:
      return "The sample does not meet the requirements of " + against + ": " +
             ChecksWith(verdict, Outcome::kFail) + ".";
    case Outcome::kNotJudged:
      break;
  }
  return "Not judged: " + verdict.reason + ".";
}

}  // namespace vantrel::report
