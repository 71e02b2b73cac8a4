#pragma once
// The protocol of analysis as plain data: what one sample's PDF protocol shows. It knows
// nothing of where the results are stored; MakeProtocolRows fills the table from a sample's
// statistics and verdict.

#include <string>
#include <vector>

#include "quality/product_catalogue.h"
#include "quality/sample_stats.h"
#include "quality/verdict.h"
#include "quality/wording.h"
#include "report/protocol_seal.h"

namespace vantrel::report {

struct ProtocolRow {
  std::string quantity;  // "Research octane number (RON)"
  std::string unit;
  std::string result;  // the mean as shown, "95.3"
  int n = 0;           // results behind it
  std::string limit;   // "≥ 95.0", empty without a limit
  std::string standard;
  quality::Outcome outcome = quality::Outcome::kNotJudged;
  std::string verdict;  // the outcome's word in the protocol's language: "pass", "fail", ...
  std::string remark;   // e.g. "range 0.4 above repeatability 0.3"
};

struct Protocol {
  quality::Language language = quality::Language::kEnglish;  // of the protocol's own texts
  std::string organisationName;
  std::string organisationAddress;
  std::string protocolNumber;
  std::string date;  // of the protocol, as printed

  std::string product;
  std::string sampleId;
  std::string place;
  std::string sampledAt;  // time of the (first) result
  std::string operatorName;
  std::string note;

  std::string instrumentId;
  std::string serialNumber;
  std::string programVersion;

  std::vector<ProtocolRow> rows;
  std::string temperature;  // "21.4 °C", the mean sample temperature
  std::string correction;   // "none in force" or what was in force
  std::string conclusion;   // "The sample meets the requirements of GOST 32513 ..."

  // The results it was made of as the history names them, with the digest of each and of all
  // (printed shortened under the table, whole in the PDF's metadata); empty for a protocol not
  // made from the history.
  std::vector<SealedResult> results;
  std::string resultsDigest;
  // When it was made, UTC "YYYY-MM-DDTHH:MM:SSZ": the PDF's creation date (now when empty),
  // so that the same protocol made again is the same file.
  std::string madeAt;
};

// The seal of a protocol: its number, when it was made and its results.
ProtocolSeal SealOfProtocol(const Protocol& protocol);
// Now as a protocol's madeAt.
std::string MadeAtNow();

// One row per measured quantity: the mean rounded as shown with n, the product's limit and
// standard, and the verdict of that quantity's mean.
// Quantity names, verdict words and remarks are in the language.
std::vector<ProtocolRow> MakeProtocolRows(const quality::SampleStats& stats,
                                          const quality::ProductSpec* product,
                                          quality::Language language = quality::Language::kEnglish);

// The overall conclusion sentence for the sample's verdict, in the language.
std::string ConclusionText(const quality::Verdict& verdict, const std::string& product,
                           quality::Language language = quality::Language::kEnglish);

}  // namespace vantrel::report
