// The receiver's decisions on arbitrary line input: the scanner over an accumulation fed in
// bursts, the answer rule of a request and the routing of every intact frame. Checks what the
// port relies on: the scan always moves on, a frame it reports is complete and intact, an
// answer has the request's code (or that code with bit 7 set), and routing stays in its buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "link/frame.h"
#include "link/frame_scan.h"
#include "link/reply_routing.h"

namespace {

using namespace vantrel;

// The requests the program sends, one of each layout.
constexpr const char* kRequests[] = {
    ":0104",
    ":020000",
    ":020003",
    ":03031502",
    ":06031502AABBCC",
    ":02051A",
    ":0110",
    ":0102",
    ":0F031401000000000000803F000000C0",
    ":081020141028140509",
};
constexpr size_t kAccumSize = 513;  // as the port's accumulation
constexpr size_t kDiscardLimit = 496;

void Check(bool ok) {
  if (!ok) std::abort();
}

// One scan of the accumulation as the reader does it; true when an answer was taken.
bool Scan(std::string& accum, const AnswerRule& rule) {
  const std::string_view text(accum);
  size_t from = 0;
  size_t consumed = 0;
  for (;;) {
    const ScanResult s = ScanFrame(text, from);
    Check(s.at <= text.size() && s.at >= from);
    if (s.step == ScanStep::kNeedMore) break;
    Check(text[s.at] == ':' && s.length >= 5 && s.at + s.length <= text.size());
    Check(static_cast<int>(s.length) == FrameCharCount(text.substr(s.at)));
    from = s.at + 1;
    if (s.step == ScanStep::kInvalid) {
      Check(!VerifyFrame(text.substr(s.at, s.length), static_cast<int>(s.length)));
      continue;
    }
    const std::string_view frame = text.substr(s.at, s.length);
    Check(VerifyFrame(frame, static_cast<int>(frame.size())));
    ReplyBuffer out;
    out.fill(0xEE);
    const bool routed = RouteReply(frame, out);
    Check(routed == (frame.size() >= 7));
    if (Answers(rule, frame)) {
      Check(routed);
      const int code = ReplyCode(frame);
      Check(code == rule.code || code == (rule.code | 0x80));
      accum.clear();
      return true;
    }
    from = consumed = s.at + s.length;
  }
  accum.erase(0, consumed);
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // First byte: which request waits; then bursts, each a length byte and its characters.
  const AnswerRule rule = AnswerRuleFor(kRequests[data[0] % std::size(kRequests)]);
  Check(rule.code >= 0);
  std::string accum;
  size_t i = 1;
  while (i < size) {
    const size_t burst = std::min<size_t>(data[i] + 1u, size - i - 1);
    ++i;
    if (accum.size() + burst > kAccumSize) accum.clear();
    accum.append(reinterpret_cast<const char*>(data + i), burst);
    i += burst;
    if (accum.size() >= kDiscardLimit) accum.clear();
    if (Scan(accum, rule)) break;
  }
  // Any text as a request: the rule of a malformed one answers nothing.
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const AnswerRule any = AnswerRuleFor(raw);
  if (any.code < 0) Check(!Answers(any, AppendChecksum(":0104")));
  return 0;
}
