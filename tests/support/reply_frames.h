#pragma once
// The tests' one reply-frame builder. Scripted peers send it through PtyPeer::SendFrame, which
// appends the checksum.

#include <cstdint>
#include <string>

#include "base/hex.h"

namespace vantrel::test {

// ":" LL CC and the data, LL counted from the data given as hex text; no checksum.
inline std::string ReplyFrame(uint8_t code, const std::string& dataHex) {
  std::string f = ":";
  AppendHexByte(f, static_cast<uint8_t>(1 + dataHex.size() / 2));
  AppendHexByte(f, code);
  return f + dataHex;
}

}  // namespace vantrel::test
