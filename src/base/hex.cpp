/*
 * Converts between bytes and upper-case hex pairs. The appending functions add to the caller's
 * string, and HexText starts a new one. Decoding comes in two kinds: DecodeHex fills its whole
 * output whatever the text holds, while DecodeHexPrefix stops at the first bad pair and returns
 * the bytes it got.
 */
#include "base/hex.h"

namespace vantrel {

uint8_t HexToNibble(char c) {
  if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
  return kInvalidNibble;
}

char NibbleToHex(uint8_t value) {
  if (value < 10) return static_cast<char>('0' + value);
  if (value < 16) return static_cast<char>('A' + value - 10);
  return static_cast<char>(0xFF);
}

int HexPairValue(std::string_view text, size_t p) {
  const uint8_t hi = p < text.size() ? HexToNibble(text[p]) : kInvalidNibble;
  const uint8_t lo = p + 1 < text.size() ? HexToNibble(text[p + 1]) : kInvalidNibble;
  // A bad high digit gives at least 255 * 16 = 4080, but a bad low digit after 0 gives 255, the
  // same as "FF".
  return hi * 16 + lo;
}

void AppendHexByte(std::string& out, uint8_t value) {
  out += NibbleToHex(value >> 4);
  out += NibbleToHex(value & 0x0F);
}

void AppendHex(std::string& out, std::span<const uint8_t> bytes) {
  out.reserve(out.size() + 2 * bytes.size());
  for (uint8_t b : bytes) AppendHexByte(out, b);
}

void AppendHex(std::string& out, std::string_view bytes) {
  out.reserve(out.size() + 2 * bytes.size());
  for (char c : bytes) AppendHexByte(out, static_cast<uint8_t>(c));
}

void AppendHexLe32(std::string& out, uint32_t value) {
  // 0x12345678 becomes "78563412".
  for (int k = 0; k < 4; ++k) AppendHexByte(out, static_cast<uint8_t>(value >> (8 * k)));
}

std::string HexText(std::span<const uint8_t> bytes) {
  std::string out;
  AppendHex(out, bytes);
  return out;
}

std::string HexText(std::string_view bytes) {
  std::string out;
  AppendHex(out, bytes);
  return out;
}

void DecodeHex(std::string_view text, size_t s, std::span<uint8_t> out) {
  // Bytes wholly past the end of the text come out as 0xEF, the low byte of 4335.
  for (size_t k = 0; k < out.size(); ++k) out[k] = HexByteAt(text, s, k);
}

size_t DecodeHexPrefix(std::string_view text, std::span<uint8_t> out) {
  size_t k = 0;
  // An odd last digit is left undecoded: "0A1" gives one byte.
  for (; k < out.size() && 2 * k + 1 < text.size(); ++k) {
    const uint8_t high = HexToNibble(text[2 * k]);
    const uint8_t low = HexToNibble(text[2 * k + 1]);
    if (high > 15 || low > 15) break;  // not two hex digits ("0a" would read as 0xFF otherwise)
    out[k] = static_cast<uint8_t>(high << 4 | low);
  }
  return k;
}

}  // namespace vantrel
