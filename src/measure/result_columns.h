#pragma once
// The results row: the 23 columns every result has, in the results list, the daily workbook,
// the text journal and the history, and their names.

#include <array>
#include <string>

namespace vantrel {

inline constexpr int kResultColumnCount = 23;
using ResultRow = std::array<std::string, kResultColumnCount>;

enum ResultColumn : int {
  kWhereColumn,
  kProductColumn,
  kTimeColumn,
  kModeColumn,
  kRon1Column,
  kRon2Column,
  kMon1Column,
  kMon2Column,
  kTempColumn,
  kCetColumn,
  kFreezingColumn,
  kPurityColumn,
  kEpsColumn,
  kSensColumn,
  kKColumn,
  kSelColumn,
  kTColumn,
  kOnColumn,
  kTbdColumn,
  kTypeColumn,
  kAlkColumn,
  kTgaColumn,
  kVbrColumn,
};

// The results list's columns and the workbook's header row.
inline constexpr std::array<const char*, kResultColumnCount> kResultColumns = {{
    "Where", "Product", "Time",    "Mode",    "RON1",    "RON2", "MON1", "MON2",
    "Temp",  "Cet",     "T_Freez", "%/Pur",   "Eps",     "Sens", "K/Kw", "SEL",
    "T",     "ON",      "P/Tbd",   "Typ/AKI", "Alk/Pol", "Tga",  "VBr",
}};
// The value columns follow "Mode".
inline constexpr int kFirstValueColumn = kRon1Column;

}  // namespace vantrel
