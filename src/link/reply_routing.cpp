/*
 * Decides which intact frames answer a request and turns them into the buffer a caller gets.
 * AnswerRuleFor digests a request into a rule, Answers tests frames against it, and RouteReply
 * copies or decodes a frame by its table row. Nothing here verifies the checksum, so that must
 * happen first.
 */
#include "link/reply_routing.h"

#include <algorithm>

#include "link/frame.h"

namespace vantrel {

namespace {
constexpr size_t kMinRoutedChars = 7;  // colon, LL, code and checksum
}  // namespace

bool RouteReply(std::string_view f, std::span<uint8_t, kReplySize> out) {
  if (f.size() < kMinRoutedChars || f[0] != ':') return false;
  const RouteRow& row = RouteFor(ReplyCode(f), f.size());
  std::fill(out.begin(), out.end(), uint8_t{0});
  const size_t from = static_cast<size_t>(row.from);
  if (row.take == RouteTake::kText) {
    const size_t count = std::min<size_t>(static_cast<size_t>(row.count), kReplySize);
    for (size_t k = 0; k < count && from + k < f.size(); ++k)
      out[k] = static_cast<uint8_t>(f[from + k]);
    long nul = row.nulAt;
    // The checksum starts at size - 2 and the copy at 9, hence size - 11: a 15-character frame
    // gets its NUL at index 4, over the first checksum character.
    if (nul == kNulAtRowEnd) nul = f.size() >= 11 ? static_cast<long>(f.size()) - 11 : 0;
    if (nul >= 0 && static_cast<size_t>(nul) < kReplySize) out[static_cast<size_t>(nul)] = 0;
    return true;
  }
  size_t k = 0;
  // j + 2 < size stops before the checksum pair, and k + 1 keeps a place for the closing NUL.
  for (size_t j = from; j + 2 < f.size() && k + 1 < kReplySize; j += 2)
    out[k++] = static_cast<uint8_t>(HexPairValue(f, j) & 0xFF);
  out[k] = 0;
  return true;
}

AnswerRule AnswerRuleFor(std::string_view request) {
  AnswerRule rule;
  if (request.size() < 5 || request[0] != ':') return rule;
  const int length = HexPairValue(request, 1);
  const int code = HexPairValue(request, 3);
  // The code stays -1 here, and Answers turns down every frame for such a rule.
  if (length > 0xFF || code > 0xFF) return rule;
  rule.code = code;
  for (const RecordRule& record : kRecordRules)
    if (record.code == code && length >= record.minLength && length <= record.maxLength)
      rule.recordBytes = record.dataBytes;
  for (const EchoRule& echo : kEchoRules) {
    if (echo.code != code || length < echo.minLength || length > echo.maxLength) continue;
    rule.echoBytes = echo.bytes;
    rule.echoRequired = echo.required;
    for (int k = 0; k < echo.bytes; ++k)
      rule.echo[static_cast<size_t>(k)] = HexPairValue(request, 5 + 2 * static_cast<size_t>(k));
    break;
  }
  return rule;
}

bool Answers(const AnswerRule& rule, std::string_view f) {
  if (rule.code < 0 || f.size() < kMinRoutedChars || f[0] != ':') return false;
  const int code = ReplyCode(f);
  // Code 0x04 is refused with 0x84. A request code that already has bit 7 set equals its own
  // refusal code, so its reply counts as a plain answer.
  const bool refused = code == (rule.code | 0x80) && code != rule.code;
  if (code != rule.code && !refused) return false;
  // An echo is compared only when the answer carries all of it; a required echo must be there
  // unless the answer is a refusal (which may come without data).
  const int carried = static_cast<int>((f.size() - kMinRoutedChars) / 2);
  // A record of the wrong size answers nothing (a refusal carries no record).
  if (!refused && rule.recordBytes > 0 && carried != rule.recordBytes) return false;
  if (carried < rule.echoBytes) return refused || !rule.echoRequired;
  for (int k = 0; k < rule.echoBytes; ++k)
    if (HexPairValue(f, 5 + 2 * static_cast<size_t>(k)) != rule.echo[static_cast<size_t>(k)])
      return false;
  return true;
}

}  // namespace vantrel
