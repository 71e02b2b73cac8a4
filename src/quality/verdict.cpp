/*
 * Judges measured values against a product's limits and words the outcome. JudgeResult looks the
 * product up and collects the mode's quantities; JudgeQuantities rounds each value, has Judge
 * compare it with its limit and combines the checks. The Text methods later build their wording
 * from the stored checks, so a verdict needs neither the catalogue nor the product once made.
 */
#include "quality/verdict.h"

#include <cstdio>

namespace vantrel::quality {
namespace {

std::string Number(Quantity q, double v) { return FormatQuantity(q, v); }

// A tiny margin so that 95.0 read back from "%.1f" counts as 95.0 against a limit of 95.0.
constexpr double kSame = 1e-9;

}  // namespace

std::string_view OutcomeWord(Outcome o) {
  switch (o) {
    case Outcome::kPass:
      return "pass";
    case Outcome::kBorderline:
      return "borderline";
    case Outcome::kFail:
      return "fail";
    case Outcome::kNotJudged:
      return "not judged";
  }
  return "not judged";
}

// Reads the words of OutcomeWord back, whatever their case, with '-' or '_' standing for the
// blank: "Not_Judged" becomes "not judged".
std::optional<Outcome> OutcomeOfWord(std::string_view word) {
  std::string w = FoldForMatch(word);
  for (char& c : w)
    if (c == '-' || c == '_') c = ' ';
  for (Outcome o : {Outcome::kPass, Outcome::kBorderline, Outcome::kFail, Outcome::kNotJudged})
    if (w == OutcomeWord(o)) return o;
  return std::nullopt;
}

std::string LimitText(const Limit& l) {
  const std::string unit = l.unit.empty() ? "" : " " + l.unit;
  if (l.min && l.max)
    return Number(l.quantity, *l.min) + " \u2013 " + Number(l.quantity, *l.max) + unit;
  if (l.min) return "\u2265 " + Number(l.quantity, *l.min) + unit;
  if (l.max) return "\u2264 " + Number(l.quantity, *l.max) + unit;
  return "";
}

// The limits themselves pass, and failing is tested before the band. With min 95.0 and band 0.5,
// 94.9 fails, 95.0 to 95.4 are borderline and 95.5 passes.
Outcome Judge(double value, const Limit& l) {
  if (l.min && value < *l.min - kSame) return Outcome::kFail;
  if (l.max && value > *l.max + kSame) return Outcome::kFail;
  if (l.band > 0) {
    if (l.min && value < *l.min + l.band - kSame) return Outcome::kBorderline;
    if (l.max && value > *l.max - l.band + kSame) return Outcome::kBorderline;
  }
  return Outcome::kPass;
}

std::string LimitCheck::Text() const {
  const char* key = InfoOf(quantity).key;
  const std::string v = Number(quantity, value);
  switch (outcome) {
    case Outcome::kFail:
      // A failed value below the minimum broke that bound; otherwise only the maximum can be the
      // broken one.
      if (limit.min && value < *limit.min)
        return std::string(key) + " " + v + " < " + Number(quantity, *limit.min);
      return std::string(key) + " " + v + " > " + Number(quantity, limit.max.value_or(0));
    case Outcome::kBorderline: {
      // With both bounds set, the nearer one is named: for 95 to 99, the value 95.3 is 0.3 from
      // the minimum and 3.7 from the maximum. A tie names the maximum.
      const bool nearMin = limit.min && (!limit.max || value - *limit.min < *limit.max - value);
      return std::string(key) + " " + v + " within " + Number(quantity, limit.band) + " of " +
             Number(quantity, nearMin ? *limit.min : *limit.max);
    }
    default:
      return std::string(key) + " " + v;
  }
}

std::string Verdict::Text() const {
  if (outcome == Outcome::kNotJudged) return "not judged: " + reason;
  std::string out(OutcomeWord(outcome));
  if (outcome == Outcome::kPass) return out;
  std::string which;
  // Lists only the checks that share the overall outcome, so a failed sample does not mention its
  // borderline quantities: "fail: RON 94.8 < 95.0 (EN 228)".
  for (const LimitCheck& c : checks)
    if (c.outcome == outcome) which += (which.empty() ? "" : ", ") + c.Text();
  out += ": " + which;
  if (!standard.empty()) out += " (" + standard + ")";
  return out;
}

Verdict JudgeQuantities(const ProductSpec* product, std::string_view typedProduct,
                        const std::vector<QuantityValue>& values) {
  Verdict v;
  // A null product is a normal case; the typed text then decides whether none was given or none
  // was found. The outcome is not set here, so it keeps Verdict's initial value.
  if (!product) {
    const bool none = typedProduct.empty() || FoldForMatch(typedProduct).empty();
    v.why = none ? NotJudgedWhy::kNoProduct : NotJudgedWhy::kNoSpecification;
    v.subject = none ? std::string() : std::string(typedProduct);
    v.reason = none ? "no product given" : "no specification for \"" + v.subject + "\"";
    return v;
  }
  v.standard = product->standard;
  bool anyBorderline = false, anyFail = false;
  for (const Limit& l : product->limits) {
    for (const QuantityValue& q : values) {
      if (q.quantity != l.quantity) continue;
      LimitCheck c;
      c.quantity = q.quantity;
      // Rounded before judging, so 94.96 counts as 95.0 and meets a minimum of 95.0, as a reader
      // of the printed value expects.
      c.value = RoundedAsShown(q.quantity, q.value);
      c.limit = l;
      c.outcome = Judge(c.value, l);
      anyFail |= c.outcome == Outcome::kFail;
      anyBorderline |= c.outcome == Outcome::kBorderline;
      v.checks.push_back(c);
    }
  }
  // Either the product has no limits or none of them met a measured value; the reason names the
  // limited quantities in the second case.
  if (v.checks.empty()) {
    std::string limited;
    for (const Limit& l : product->limits) {
      limited += std::string(limited.empty() ? "" : ", ") + InfoOf(l.quantity).key;
      v.limited.push_back(l.quantity);
    }
    v.why = limited.empty() ? NotJudgedWhy::kNoLimits : NotJudgedWhy::kNoneMeasured;
    v.subject = product->name;
    v.reason = limited.empty() ? "\"" + product->name + "\" has no limits"
                               : "the mode measures none of " + limited;
    return v;
  }
  // The worst check decides: one failure outweighs any number of passes and borderlines. Limits
  // without a measured value do not count.
  v.outcome = anyFail ? Outcome::kFail : anyBorderline ? Outcome::kBorderline : Outcome::kPass;
  return v;
}

Verdict JudgeResult(const ProductCatalogue& catalogue, std::string_view typedProduct, int mode,
                    const MeasurementRecord& r) {
  return JudgeQuantities(catalogue.Find(typedProduct), typedProduct, QuantitiesOf(mode, r));
}

}  // namespace vantrel::quality
