#pragma once
// Frame codec: ":" LL CC data checksum, every byte as two upper-case hex digits.
// Pure functions without state; positions count characters from 0. The hex digits of the
// bytes are base/hex.h.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/hex.h"

namespace vantrel {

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

}  // namespace vantrel
