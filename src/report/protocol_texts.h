#pragma once
// The protocol's own texts (headings, captions, footer, the sentences it composes) in the
// languages the program speaks. The texts an operator typed or the instrument reported are
// printed as they are.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "quality/wording.h"

namespace vantrel::report {

using quality::Language;

enum class ProtocolText {
  kTitle,          // "Protocol of analysis No. %1"
  kDocumentTitle,  // "Protocol of analysis %1", the PDF's title
  kDate,           // "Date: %1"
  kSampleHeading,
  kProduct,
  kSample,
  kPlace,
  kMeasuredAt,
  kOperator,
  kNote,
  kInstrumentHeading,
  kIdentification,
  kSerialNumber,
  kProgramVersion,
  kResultsHeading,
  kQuantityColumn,
  kUnitColumn,
  kResultColumn,
  kLimitColumn,
  kStandardColumn,
  kVerdictColumn,
  kNoRows,
  kTemperature,
  kCorrection,
  kConclusionHeading,
  kAnalysedBy,
  kApprovedBy,
  kNameAndSignature,
  kFooter,          // "Protocol No. %1 — page %2 of %3"
  kMeanOf,          // " (mean of %1)"
  kRangeAbove,      // "range %1 above repeatability %2"
  kCorrectionOn,    // "a non-zero correction was in force (%1 of %2 results)"
  kCorrectionNone,  // "none in force"
  kCorrectionUnknown,
  kCorrectionSome,   // "none in force (%1 of %2 results known)"
  kMeets,            // "The sample meets the requirements of %1 in the quantities measured."
  kMeetsClose,       // "... of %1 with values close to a limit (%2); a repeat is advised."
  kFails,            // "The sample does not meet the requirements of %1: %2."
  kNotJudged,        // "Not judged: %1."
  kSpecificationOf,  // "the specification of %1"
  kResultKeys,       // "Results in the history: %1"
  kResultsDigest,    // "Digest of the results (SHA-256): %1"
};

// The text in the language, with %1, %2, %3 as they stand.
std::string_view TextOf(ProtocolText text, Language language);
// The text with %1.. replaced by the arguments in one pass (an argument holding "%2" stays).
std::string Filled(ProtocolText text, Language language, std::initializer_list<std::string> args);

// Every English text of the table, for the tests that look for English left in a page.
std::vector<std::string_view> EnglishTexts();

}  // namespace vantrel::report
