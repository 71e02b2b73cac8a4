#pragma once
// The instrument's tables as the program knows them: numbers, names, nominal row counts,
// and the layouts of the tables whose rows the program interprets.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

struct TableInfo {
  int number;
  const char* name;
  int nominalRows;
};

inline constexpr std::array<TableInfo, 30> kTableCatalogue = {{
    {0, "TABLE_ZERO", 30},
    {1, "Table0 AI-80(T\u00B0)", 15},
    {2, "Table1 AI-92(T\u00B0)", 15},
    {3, "Table2 AI-96(T\u00B0)", 15},
    {4, "Table4 Diesel-Summer(T\u00B0)", 15},
    {5, "Table3 Diesel-Winter(T\u00B0)", 15},
    {6, "Param. OCTANE", 48},
    {7, "Param. CETANE", 48},
    {8, "Gasoline dope", 15},
    {9, "% Kerosene in Summer DT", 15},
    {10, "Param. OIL1_1", 12},
    {11, "Param of OIL 1_2", 12},
    {12, "Param of OIL 1_3", 12},
    {13, "Param. OIL2_1", 15},
    {14, "R coefficients", 65},
    {15, "Param of OIL2_2", 12},
    {16, "Param of OILS", 12},
    {17, "Param. OIL3", 48},
    {18, "Correction EPS", 12},
    {19, "19 Name's Table", 20},
    {20, "Correction", 19},
    {21, "Enable Table", 21},
    {22, "Storing results", 20},
    {23, "Epsilon for A80", 11},
    {24, "Epsilon for A92", 11},
    {25, "Epsilon for A95", 11},
    {26, "Epsilon for A98", 11},
    {27, "Parameters correction", 19},
    {28, "Oil parameters 1", 48},
    {29, "Names' Table", 20},
}};

inline constexpr int kDirectoryTable = 0;
inline constexpr int kManufacturerTable = 19;
inline constexpr int kCorrectionTable = 20;
inline constexpr int kEnableTable = 21;
inline constexpr int kStoredResultsTable = 22;
inline constexpr int kBackupTableCount = 28;  // tables 0-27 travel in the table backup
inline constexpr int kMaxRowTextChars = 118;  // a row write carries at most 59 bytes
inline constexpr int kMaxRowReadChars = 128;  // a row read returns at most 64 bytes

// Interpreted row layouts (byte offsets within a row).
inline constexpr int kManufacturerNameOffset = 4;  // table 19: a single, then the name
inline constexpr int kManufacturerNameMax = 30;
inline constexpr int kManufacturerRowBytes = 34;
inline constexpr int kCorrectionRowBytes = 12;    // table 20: three singles
inline constexpr int kStoredResultRowBytes = 54;  // table 22

inline constexpr int NominalRows(int table) {
  return table >= 0 && table < static_cast<int>(kTableCatalogue.size())
             ? kTableCatalogue[table].nominalRows
             : 0;
}

// Row text helpers: two upper-case hex digits per byte; numbers least significant byte first.
std::vector<uint8_t> DecodeRowText(std::string_view rowText, size_t byteCount);
uint32_t ReadU32(const std::vector<uint8_t>& bytes, size_t offset);
float ReadSingle(const std::vector<uint8_t>& bytes, size_t offset);
uint32_t SingleBits(float value);
// Directory row: R(t) and V(t).
struct DirectoryEntry {
  int rows;
  int values;
};
DirectoryEntry DecodeDirectoryRow(std::string_view rowText);

}  // namespace vantrel
