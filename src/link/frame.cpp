/*
 * The checksum makes the byte pairs after the colon sum to zero modulo 256: pairs 01 and 04 give
 * 0xFB.
 */
#include "link/frame.h"

namespace vantrel {

// LL counts the code and data bytes, so LL = 1 gives 7 characters: colon, length, code and
// checksum.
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
  // Keeps c - 2 from going negative.
  if (c < 2) return false;
  return ComputeChecksum(text, c - 2) == HexPairValue(text, static_cast<size_t>(c - 2)) % 256;
}

int ReplyCode(std::string_view text) { return HexPairValue(text, 3); }

}  // namespace vantrel
