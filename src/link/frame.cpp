#include "link/frame.h"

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
  return hi * 16 + lo;
}

int FrameCharCount(std::string_view text) { return 2 * HexPairValue(text, 1) + 5; }

uint8_t ComputeChecksum(std::string_view text, int e) {
  unsigned sum = 0;
  for (int j = 1; j < e; j += 2)
    sum = (sum + static_cast<unsigned>(HexPairValue(text, j)) % 256) % 256;
  return static_cast<uint8_t>((256 - sum) % 256);
}

std::string AppendChecksum(std::string_view request) {
  std::string frame(request);
  const uint8_t sum = ComputeChecksum(request, static_cast<int>(request.size()));
  frame += NibbleToHex(sum >> 4);
  frame += NibbleToHex(sum & 0x0F);
  return frame;
}

bool VerifyFrame(std::string_view text, int c) {
  if (c < 2) return false;
  return ComputeChecksum(text, c - 2) == HexPairValue(text, static_cast<size_t>(c - 2)) % 256;
}

int ReplyCode(std::string_view text) { return HexPairValue(text, 3); }

void AppendHexByte(std::string& out, uint8_t value) {
  out += NibbleToHex(value >> 4);
  out += NibbleToHex(value & 0x0F);
}

}  // namespace vantrel
