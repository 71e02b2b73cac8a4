// The seal read from any file given as a protocol: never a crash, and a seal it accepts is
// one that holds together (its digest is that of the results it names, each name and digest
// well formed, within the bounds).
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "history/result_content.h"
#include "report/protocol_seal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel;
  const std::string_view pdf(reinterpret_cast<const char*>(data), size);
  const report::SealReading r = report::ReadSeal(pdf);
  if (r.outcome == report::SealReading::Outcome::kDamaged &&
      (!r.damage.failed() || r.damage.text.empty()))
    std::abort();
  if (r.outcome != report::SealReading::Outcome::kFound) return 0;
  const report::ProtocolSeal& seal = r.seal;
  if (seal.results.empty() || seal.results.size() > report::kMaxSealedResults) std::abort();
  if (report::ResultsDigest(seal.results) != seal.resultsDigest) std::abort();
  for (const report::SealedResult& s : seal.results)
    if (!history::IsResultKey(s.key) || !history::IsSha256Hex(s.digest)) std::abort();
  // What it wrote again reads back the same.
  const report::SealReading again = report::ReadSeal(report::SealXmp(seal, "t"));
  if (again.outcome != report::SealReading::Outcome::kFound || again.seal.results != seal.results ||
      again.seal.protocolNumber != seal.protocolNumber)
    std::abort();
  return 0;
}
