#pragma once
// The verdict on a result against its product's specification.
//
// A result is judged at the precision the page shows it (95.0 stands for every reading the
// page shows as "95.0"). A limit passes when the value lies within it; with a band, a passing
// value closer to the limit than the band is borderline (the result passes but a repeat is
// advised). A value outside a limit fails, band or not: a band never softens a failure.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "quality/product_catalogue.h"
#include "quality/quantities.h"

namespace vantrel::quality {

enum class Outcome { kPass, kBorderline, kFail, kNotJudged };

// "pass", "borderline", "fail", "not judged".
std::string_view OutcomeWord(Outcome o);
// The outcome a word names: the words above, "not-judged" too, without regard to case.
std::optional<Outcome> OutcomeOfWord(std::string_view word);

struct LimitCheck {
  Quantity quantity;
  double value = 0;  // as judged (rounded as shown)
  Limit limit;
  Outcome outcome = Outcome::kPass;
  std::string Text() const;  // "RON 94.9 < 95.0", "RON 95.1 within 0.3 of 95.0", "RON 95.4"
};

// Why a result was not judged, for wording the reason in another language.
enum class NotJudgedWhy {
  kOther,            // only the reason text says (e.g. the catalogue could not be read)
  kNoProduct,        // no product was given
  kNoSpecification,  // the catalogue has no product of that name (subject: the typed name)
  kNoLimits,         // the product has no limits (subject: its name)
  kNoneMeasured,     // the mode measures none of the limited quantities (limited: those)
};

struct Verdict {
  Outcome outcome = Outcome::kNotJudged;
  std::string standard;
  std::vector<LimitCheck> checks;  // the limits the mode's quantities met, in catalogue order
  std::string reason;              // why it was not judged
  NotJudgedWhy why = NotJudgedWhy::kOther;
  std::string subject;            // the product the reason names
  std::vector<Quantity> limited;  // the quantities the product limits, for kNoneMeasured

  // "pass", "fail: RON 94.9 < 95.0 (EN 228)", "borderline: MON 85.1 within 0.3 of 85.0
  // (EN 228)", "not judged: no specification for "X"".
  std::string Text() const;
};

// The limit's text as the protocol prints it: "\u2265 95.0", "\u2264 -15.0", "80.0 \u2013 90.0".
std::string LimitText(const Limit& limit);

// One quantity's value against one limit (value already as judged).
Outcome Judge(double value, const Limit& limit);

// The verdict of a result's quantities for the product: fail when any limit fails, else
// borderline when any is, else pass; not judged when there is no product or none of its
// limited quantities was measured.
Verdict JudgeQuantities(const ProductSpec* product, std::string_view typedProduct,
                        const std::vector<QuantityValue>& values);
// The same for a live result: the catalogue's product for the typed name, the mode's
// quantities.
Verdict JudgeResult(const ProductCatalogue& catalogue, std::string_view typedProduct, int mode,
                    const MeasurementRecord& r);

}  // namespace vantrel::quality
