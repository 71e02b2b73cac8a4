#pragma once
// Inside the spreadsheet store's own reader: the compound file around a workbook, and the
// little-endian fields of its bytes. Every offset is checked against the bytes it points into.

#include <cstdint>
#include <string>
#include <string_view>

namespace vantrel::sheet {

inline uint16_t U16(std::string_view s, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(s[at]) |
                               static_cast<unsigned char>(s[at + 1]) << 8);
}
inline uint32_t U32(std::string_view s, size_t at) {
  return static_cast<uint32_t>(U16(s, at)) | static_cast<uint32_t>(U16(s, at + 2)) << 16;
}

// The stream named "Workbook" of the compound file `file`: a view of the file where its sectors
// follow each other, else of `owned`. False for anything unexpected (allocation tables,
// directory or chains that do not add up, another layout of streams).
bool FindWorkbookStream(std::string_view file, std::string& owned, std::string_view& stream);

}  // namespace vantrel::sheet
