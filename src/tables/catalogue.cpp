/*
 * Turns hexadecimal row text into bytes and reads little-endian integers, floats and directory
 * entries out of rows.
 */
#include "tables/catalogue.h"

#include <cstring>

#include "base/hex.h"

namespace vantrel {

std::vector<uint8_t> DecodeRowText(std::string_view rowText, size_t byteCount) {
  std::vector<uint8_t> bytes(byteCount, 0);
  DecodeHex(rowText, 0, bytes);
  return bytes;
}

uint32_t ReadU32(const std::vector<uint8_t>& b, size_t o) {
  // A number cut off by the row's end reads as 0, so ReadSingle gives 0.0 there.
  if (o + 4 > b.size()) return 0;
  return static_cast<uint32_t>(b[o]) | static_cast<uint32_t>(b[o + 1]) << 8 |
         static_cast<uint32_t>(b[o + 2]) << 16 | static_cast<uint32_t>(b[o + 3]) << 24;
}

float ReadSingle(const std::vector<uint8_t>& b, size_t o) {
  const uint32_t bits = ReadU32(b, o);
  float f;
  // Copies the bit pattern unconverted: bytes 00 00 80 3F become 0x3F800000, which is 1.0.
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

uint32_t SingleBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

DirectoryEntry DecodeDirectoryRow(std::string_view rowText) {
  // "1E02" gives 30 rows and 2 values.
  return {HexByteAt(rowText, 0, 0), HexByteAt(rowText, 0, 1)};
}

}  // namespace vantrel
