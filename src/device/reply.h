#pragma once
// Reply: what one command brought back, already checked to answer its request (its code, or
// that code with bit 7 set, and the echoed parameters where the instrument echoes them).
// Everything above device/ reads replies through this value, never through raw buffers.

#include <string>
#include <string_view>

#include "base/failure.h"
#include "link/reply_routing.h"

namespace vantrel {

inline constexpr int kRefusedBit = 0x80;

struct [[nodiscard]] Reply {
  bool answered = false;  // a frame answered the request
  bool refused = false;   // ... and its code has bit 7 set
  int code = -1;          // the answer's code; -1 when unanswered
  std::string text;       // the routed reply text up to its NUL (row, record, clock digits)
  ReplyBuffer bytes{};    // the reply buffer as routed (decoded bytes for the decoding codes)

  // Answered and not refused.
  bool ok() const { return answered && !refused; }

  static Reply Of(const LinkReply& link);
};

// "no answer", "refused (reply code 0x83)" or "answered".
std::string ReplyOutcomeText(const Reply& reply);
// The reply as a failure: none when it is ok, else kNoAnswer or kRefused with the text above.
Failure FailureOf(const Reply& reply);

}  // namespace vantrel
