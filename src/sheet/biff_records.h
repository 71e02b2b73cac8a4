#pragma once
// The ids of the BIFF8 records the workbook writer writes and the direct reader reads: one list
// for both, so what is written is what is read.

#include <cstdint>

namespace vantrel::biff {

enum RecordId : uint16_t {
  kBof = 0x0809,
  kEof = 0x000A,
  kCodePage = 0x0042,
  kWindow1 = 0x003D,
  kDateMode = 0x0022,
  kFont = 0x0031,
  kXf = 0x00E0,
  kStyle = 0x0293,
  kBoundSheet = 0x0085,
  kSst = 0x00FC,
  kContinue = 0x003C,
  kExtSst = 0x00FF,
  kIndex = 0x020B,
  kDefaultRowHeight = 0x0225,
  kWsBool = 0x0081,
  kDefColWidth = 0x0055,
  kDimensions = 0x0200,
  kRow = 0x0208,
  kLabelSst = 0x00FD,
  kBlank = 0x0201,
  kMulBlank = 0x00BE,
  kDbCell = 0x00D7,
  kWindow2 = 0x023E,
};

}  // namespace vantrel::biff
