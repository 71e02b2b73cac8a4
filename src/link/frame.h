#pragma once
// Frame codec: ":" LL CC data checksum, every byte as two upper-case hex digits.
// Pure functions without state; positions count characters from 0.

#include <cstdint>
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
// 2 * HexPairValue(text, 1) + 5.
int FrameCharCount(std::string_view text);
// Two's complement of the sum of the pairs at 1, 3, 5, ... below e.
uint8_t ComputeChecksum(std::string_view text, int e);
// Request of odd length n -> frame of length n + 2 (checksum appended).
std::string AppendChecksum(std::string_view request);
// True when the pair at c - 2 matches the checksum over the first c - 2 characters.
bool VerifyFrame(std::string_view text, int c);
// HexPairValue(text, 3).
int ReplyCode(std::string_view text);

// Byte k of a hex text that starts at position s.
inline uint8_t HexByteAt(std::string_view text, size_t s, size_t k) {
  return static_cast<uint8_t>(HexPairValue(text, s + 2 * k) & 0xFF);
}
// Appends one byte as two upper-case hex digits.
void AppendHexByte(std::string& out, uint8_t value);

}  // namespace vantrel
