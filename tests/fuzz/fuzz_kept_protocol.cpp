// A kept protocol's record as the history hands it back, whatever it holds: never a crash, and
// a protocol it accepts is written again as the same text it reads back.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "report/kept_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel::report;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ProtocolRead read = ProtocolOfJson(text);
  const std::optional<Protocol>& p = read.protocol;
  if (!p) {
    if (!read.failure.failed() || read.failure.text.empty()) std::abort();
    return 0;
  }
  if (p->rows.size() > kMaxKeptRows || p->results.size() > kMaxSealedResults) std::abort();
  const std::string again = JsonOfProtocol(*p);
  const std::optional<Protocol> back = ProtocolOfJson(again).protocol;
  if (!back || JsonOfProtocol(*back) != again) std::abort();
  return 0;
}
