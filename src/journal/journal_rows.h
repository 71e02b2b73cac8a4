/*
 * Maps a measurement mode to the columns its result fills in a journal row and to the way each
 * value is printed. FormatRow looks the mode up in the table and writes the rule's cells one by
 * one into the row. A mode that no rule lists leaves the row untouched, so a new mode needs an
 * entry here before its values appear.
 */
#pragma once
// The value cells of a results row by mode, in the cell vocabulary of measure/mode_tables.h:
// the journal's table beside the page's ones, each cell naming its column.

#include <array>

#include "journal/result_rows.h"
#include "measure/mode_tables.h"

namespace vantrel {

struct JournalRowRule {
  ModeCodes codes;
  std::array<ModeCell, 3> cells;  // a cell without a column writes nothing
};

namespace mode_cells {
// Codes are written in decimal and in hex: 10 and 0x10 are two modes (10 and 16), as are 11 and
// 0x11. No code stands in two rules; keep it so, or the rule taken would depend on the order of
// the lookup. Each value format must take exactly one double, which is what FormatRow passes. The
// space that ends all of them but the one of mode 0x50 becomes part of the cell: mode 5 with par1
// 1.234 and par2 95.26 gives "1.23 " in kKColumn and "95.3 " in kOnColumn.
inline constexpr JournalRowRule kJournalRowTable[] = {
    {{0, 2, 3, N, N},
     {In(kRon1Column, Value(&R::par1, "%.1lf ")), In(kMon1Column, Value(&R::par2, "%.1lf ")),
      In(kTypeColumn, Aki())}},
    {{1, 4, N, N, N},
     {In(kRon2Column, Value(&R::par1, "%.1lf ")), In(kMon2Column, Value(&R::par2, "%.1lf ")),
      In(kTypeColumn, Aki())}},
    {{5, N, N, N, N},
     {In(kKColumn, Value(&R::par1, "%.2lf ")), In(kOnColumn, Value(&R::par2, "%.1lf "))}},
    {{6, 0x26, 0x46, 0x66, N},
     {In(kTColumn, Value(&R::temp1, "%.0lf ")), In(kTbdColumn, Value(&R::par1, "%.1lf "))}},
    {{7, 11, N, N, N},
     {In(kTColumn, Value(&R::temp2, "%.1f ")), In(kTbdColumn, Value(&R::par1, "%.2e "))}},
    {{8, 9, N, N, N},
     {In(kCetColumn, Value(&R::par1, "%.1lf ")), In(kFreezingColumn, Value(&R::par2, "%.1lf ")),
      In(kTypeColumn, DieselLetter())}},
    {{10, N, N, N, N}, {In(kPurityColumn, Text("S")), In(kKColumn, Value(&R::par1, "%.1lf "))}},
    {{12, 0x2C, 0x4C, N, N},
     {In(kPurityColumn, Value(&R::par1, "%.1lf ")), In(kEpsColumn, Value(&R::par2, "%.4lf "))}},
    {{13, N, N, N, N},
     {In(kTempColumn, Value(&R::temp2, "%.1lf ")), In(kAlkColumn, Value(&R::par1, "%.1lf "))}},
    {{14, N, N, N, N},
     {In(kTempColumn, Value(&R::par1, "%.1lf ")), In(kTypeColumn, Manufacturer())}},
    {{15, N, N, N, N},
     {In(kTgaColumn, Value(&R::par1, "%.4lf ")), In(kVbrColumn, Value(&R::par2, "%.1f "))}},
    {{0x2F, N, N, N, N},
     {In(kTgaColumn, Value(&R::par1, "%.4lf ")), In(kVbrColumn, Value(&R::par2, "%.1lf "))}},
    {{0x10, 0x30, N, N, N},
     {In(kTempColumn, Value(&R::temp1, "%.1lf ")), In(kEpsColumn, Value(&R::par2, "%.4lf "))}},
    {{0x50, N, N, N, N},
     {In(kTempColumn, Value(&R::temp1, "%.1lf ")), In(kTbdColumn, Value(&R::par3, "%.2e"))}},
    {{0x11, 0x31, N, N, N}, {In(kKColumn, Value(&R::par1, "%.2lf "))}},
    {{0x12, N, N, N, N},
     {In(kEpsColumn, Value(&R::par1, "%.4lf ")), In(kTgaColumn, Value(&R::par2, "%.4lf "))}},
    {{0x13, N, N, N, N},
     {In(kTypeColumn, Value(&R::par1, "%.1lf ")), In(kVbrColumn, Value(&R::par2, "%.1f "))}},
    {{0x32, N, N, N, N},
     {In(kTbdColumn, Value(&R::par3, "%.1e ")), In(kAlkColumn, Value(&R::par4, "%.4f "))}},
};
}  // namespace mode_cells
using mode_cells::kJournalRowTable;

}  // namespace vantrel
