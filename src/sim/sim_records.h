#pragma once
// What the instrument measures and how it lays a result out: the poll record, the stored
// result row, the packed date, and plausible values for each measuring mode. Written from the
// instrument's side, independent of the program's decoders.

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vantrel::sim {

// A calendar date and time without a time zone (the instrument's clock knows none).
struct CivilTime {
  int year = 2000;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool operator==(const CivilTime&) const = default;
};

// Seconds since 1970-01-01 00:00:00 of the same calendar, and back.
int64_t ToCivilSeconds(const CivilTime& t);
CivilTime FromCivilSeconds(int64_t seconds);
// The host's local time now.
CivilTime HostLocalTime();
// True for a real date (month 1-12, day within its month, 00:00:00-23:59:59).
bool IsValidCivilTime(const CivilTime& t);

// Date and time packed into 32 bits: year-2000 (6 bits), month (4), day (5), hour (5),
// minute (6), second (6), from the most significant bit down.
uint32_t PackDate(const CivilTime& t);
CivilTime UnpackDate(uint32_t packed);

// One result as the instrument produces it.
struct Result {
  uint8_t num = 0;   // running number, carried only in the stored row
  uint8_t mode = 0;  // mode code in which it was taken
  float temp1 = 0, freq = 0, par1 = 0, par2 = 0, dpar0 = 0, dpar1 = 0, dpar2 = 0, temp2 = 0,
        kmost = 0, kdif = 0, par3 = 0, par4 = 0;
  uint32_t date = 0;  // PackDate of the instrument clock
};

// Field values a test wants in a result; the others are made up for the mode.
struct ResultValues {
  std::optional<uint8_t> mode;
  std::optional<float> temp1, freq, par1, par2, dpar0, dpar1, dpar2, temp2, kmost, kdif, par3, par4;
  std::optional<uint32_t> date;
};

inline constexpr size_t kPollRecordBytes = 53;
inline constexpr size_t kStoredRowBytes = 54;

// mode, twelve singles, date: 53 bytes, numbers least significant byte first.
std::vector<uint8_t> EncodePollRecord(const Result& r);
// num followed by the poll record: 54 bytes.
std::vector<uint8_t> EncodeStoredRow(const Result& r);

// A result with plausible values for the mode (base mode = code & 0x1F), taken at `when`.
Result MakeResult(uint8_t mode, const CivilTime& when, std::mt19937_64& rng);
// MakeResult, then the given values laid over it (mode first, so the rest fits that mode).
Result MakeResult(const ResultValues& given, uint8_t selectedMode, const CivilTime& when,
                  std::mt19937_64& rng);

// Bytes <-> upper-case hex text. FromHex accepts upper and lower case, rejects odd lengths
// and other characters.
std::string ToHex(const std::vector<uint8_t>& bytes);
std::optional<std::vector<uint8_t>> FromHex(std::string_view text);
// Appends v least significant byte first.
void AppendFloat(std::vector<uint8_t>& out, float v);
void AppendU32(std::vector<uint8_t>& out, uint32_t v);

}  // namespace vantrel::sim
