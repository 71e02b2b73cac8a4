#pragma once
// Hex text as the instrument speaks it: every byte as two upper-case digits. The one home of
// the digit conversions and of turning bytes into hex text and back.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vantrel {

inline constexpr uint8_t kInvalidNibble = 255;

// '0'-'9' -> 0-9, 'A'-'F' -> 10-15, anything else (lower case included) -> 255.
uint8_t HexToNibble(char c);
// 0-15 -> '0'-'9','A'-'F'; any other value -> the character with code 255.
char NibbleToHex(uint8_t value);
// HexToNibble(text[p]) * 16 + HexToNibble(text[p + 1]) as a whole integer (up to 4335).
// A position past the end of the text reads as an invalid digit.
int HexPairValue(std::string_view text, size_t p);

// Byte k of a hex text that starts at position s.
inline uint8_t HexByteAt(std::string_view text, size_t s, size_t k) {
  return static_cast<uint8_t>(HexPairValue(text, s + 2 * k) & 0xFF);
}
// Appends one byte as two upper-case hex digits.
void AppendHexByte(std::string& out, uint8_t value);

// Appends every byte (or every character of a text, as its byte) in order.
void AppendHex(std::string& out, std::span<const uint8_t> bytes);
void AppendHex(std::string& out, std::string_view bytes);
// Appends a 32-bit value as four bytes, least significant first.
void AppendHexLe32(std::string& out, uint32_t value);
std::string HexText(std::span<const uint8_t> bytes);
std::string HexText(std::string_view bytes);
// Fills out with the bytes of the hex text that starts at position s (HexByteAt of each).
void DecodeHex(std::string_view text, size_t s, std::span<uint8_t> out);
// Decodes the text's leading whole pairs of hex digits into out, stopping at the first pair
// that is not one (or at the end of either); the bytes decoded. The rest of out is untouched.
size_t DecodeHexPrefix(std::string_view text, std::span<uint8_t> out);

}  // namespace vantrel
