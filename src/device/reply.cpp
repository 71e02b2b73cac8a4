/*
 * Converts a link reply into the checked value the device layer works with, and describes its
 * outcome as text or as a Failure.
 */
#include "device/reply.h"

#include <cstring>

#include "base/printf_text.h"

namespace vantrel {

Reply Reply::Of(const LinkReply& link) {
  Reply r;
  r.answered = link.answered;
  if (!link.answered) return r;
  r.code = link.code;
  // Code 0x84 has the bit set and counts as refused, 0x04 does not.
  r.refused = (link.code & kRefusedBit) != 0;
  r.bytes = link.buffer;
  const char* text = reinterpret_cast<const char*>(r.bytes.data());
  // The limit ends the text when the buffer holds no NUL.
  r.text.assign(text, strnlen(text, kReplySize));
  return r;
}

std::string ReplyOutcomeText(const Reply& reply) {
  if (!reply.answered) return "no answer";
  if (reply.refused) return PrintfText("refused (reply code 0x%02X)", reply.code & 0xFF);
  return "answered";
}

Failure FailureOf(const Reply& reply) {
  Failure failure;
  if (reply.ok()) return failure;
  failure.kind = reply.answered ? Failure::Kind::kRefused : Failure::Kind::kNoAnswer;
  failure.text = ReplyOutcomeText(reply);
  return failure;
}

}  // namespace vantrel
