#pragma once
// The tests' one reply-frame builder, and the hex of a single as replies and table rows carry
// it. Scripted peers send a frame through PtyPeer::SendFrame, which appends the checksum.

#include <cstdint>
#include <cstdio>
#include <cstring>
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

// A single (IEEE 754 float) as the instrument sends it: its four bytes, least significant
// first, as hex text. Spelt out here rather than taken from base/hex, so that the program's
// own encoding is checked against it.
inline std::string SingleHex(float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  char hex[9];
  std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X", bits & 0xFF, (bits >> 8) & 0xFF,
                (bits >> 16) & 0xFF, bits >> 24);
  return hex;
}

}  // namespace vantrel::test
