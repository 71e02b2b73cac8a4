/*
 * Converts calendar times and measurement results to the bytes the simulated instrument sends, and
 * makes up plausible results to send. MakeResult draws the fields for a mode and takes its time
 * through PackDate; the Encode functions then lay the fields out with AppendFloat and AppendU32.
 * All randomness comes from the caller's generator and no state is kept here between calls, so the
 * same arguments and generator state give the same result.
 */
#include "sim/sim_records.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <ctime>

#include "link/frame.h"

namespace vantrel::sim {

namespace chr = std::chrono;

int64_t ToCivilSeconds(const CivilTime& t) {
  const chr::year_month_day ymd{chr::year(t.year), chr::month(static_cast<unsigned>(t.month)),
                                chr::day(static_cast<unsigned>(t.day))};
  const int64_t days = chr::sys_days(ymd).time_since_epoch().count();
  return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// Inverse of ToCivilSeconds, also for times before 1970.
CivilTime FromCivilSeconds(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division truncates toward zero, so a negative remainder borrows a day: -1 gives day 0, rest
  // -1, which becomes day -1, rest 86399, that is 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const chr::year_month_day ymd{chr::sys_days(chr::days(days))};
  CivilTime t;
  t.year = static_cast<int>(ymd.year());
  t.month = static_cast<int>(static_cast<unsigned>(ymd.month()));
  t.day = static_cast<int>(static_cast<unsigned>(ymd.day()));
  t.hour = static_cast<int>(rest / 3600);
  t.minute = static_cast<int>(rest / 60 % 60);
  t.second = static_cast<int>(rest % 60);
  return t;
}

CivilTime HostLocalTime() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return {tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

bool IsValidCivilTime(const CivilTime& t) {
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.hour < 0 || t.hour > 23 || t.minute < 0 ||
      t.minute > 59 || t.second < 0 || t.second > 59)
    return false;
  const chr::year_month_day ymd{chr::year(t.year), chr::month(static_cast<unsigned>(t.month)),
                                chr::day(static_cast<unsigned>(t.day))};
  // ok() knows month lengths and leap years: 29 February passes in 2012 and fails in 2014.
  return ymd.ok();
}

uint32_t PackDate(const CivilTime& t) {
  // The mask keeps an out-of-range value from spilling into its neighbours. The year therefore
  // wraps after 2063: 2064 packs as 2000.
  const auto field = [](int v, int bits) { return static_cast<uint32_t>(v) & ((1u << bits) - 1); };
  // 2014-03-12 10:42:00 packs as 14, 3, 12, 10, 42, 0, giving 0x38D8AA80. With the year on top,
  // later times within 2000-2063 are larger numbers.
  return field(t.year - 2000, 6) << 26 | field(t.month, 4) << 22 | field(t.day, 5) << 17 |
         field(t.hour, 5) << 12 | field(t.minute, 6) << 6 | field(t.second, 6);
}

// Does no range check: a word of 0 unpacks to month 0, day 0, which IsValidCivilTime rejects.
CivilTime UnpackDate(uint32_t p) {
  return {static_cast<int>(p >> 26) + 2000, static_cast<int>(p >> 22 & 0x0F),
          static_cast<int>(p >> 17 & 0x1F), static_cast<int>(p >> 12 & 0x1F),
          static_cast<int>(p >> 6 & 0x3F),  static_cast<int>(p & 0x3F)};
}

void AppendU32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void AppendFloat(std::vector<uint8_t>& out, float v) {
  uint32_t bits;
  // Takes the bit pattern, not the converted value; AppendU32 then fixes the byte order whatever
  // the host's is. 1.0 goes out as 00 00 80 3F.
  std::memcpy(&bits, &v, sizeof bits);
  AppendU32(out, bits);
}

std::vector<uint8_t> EncodePollRecord(const Result& r) {
  std::vector<uint8_t> out;
  out.reserve(kPollRecordBytes);
  out.push_back(r.mode);
  // The order of this list is the record's layout. Size: 1 mode byte + 12 * 4 + 4 for the date =
  // 53.
  for (float v : {r.temp1, r.freq, r.par1, r.par2, r.dpar0, r.dpar1, r.dpar2, r.temp2, r.kmost,
                  r.kdif, r.par3, r.par4})
    AppendFloat(out, v);
  AppendU32(out, r.date);
  return out;
}

std::vector<uint8_t> EncodeStoredRow(const Result& r) {
  // The braces make a vector holding the one byte num; parentheses would make num zero bytes.
  std::vector<uint8_t> out{r.num};
  const std::vector<uint8_t> record = EncodePollRecord(r);
  out.insert(out.end(), record.begin(), record.end());
  return out;
}

std::string ToHex(const std::vector<uint8_t>& bytes) { return HexText(bytes); }

// Empty text is valid and gives an empty vector; callers tell it from a failure by the optional.
std::optional<std::vector<uint8_t>> FromHex(std::string_view text) {
  if (text.size() % 2 != 0) return std::nullopt;
  const auto nibble = [](char c) -> int {
    // Lower case is folded first, so HexToNibble is handed a-f as A-F.
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    const uint8_t v = HexToNibble(c);
    return v == kInvalidNibble ? -1 : v;
  };
  std::vector<uint8_t> bytes;
  bytes.reserve(text.size() / 2);
  for (size_t i = 0; i < text.size(); i += 2) {
    const int hi = nibble(text[i]);
    const int lo = nibble(text[i + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
  return bytes;
}

namespace {

// Values as the instrument shows them: rounded to a fixed number of decimals.
float Uniform(std::mt19937_64& rng, double lo, double hi, int decimals) {
  // With one decimal, 21.47 is scaled to 214.7, rounded to 215 and returned as 21.5. Rounding can
  // reach hi itself.
  const double v = std::uniform_real_distribution<double>(lo, hi)(rng);
  const double scale = std::pow(10.0, decimals);
  return static_cast<float>(std::round(v * scale) / scale);
}

// Draws the exponent evenly, so each decade is equally likely: 9 to 12 spans 1e9 to 1e12. The
// value is not rounded.
float LogUniform(std::mt19937_64& rng, double loExp, double hiExp) {
  return static_cast<float>(
      std::pow(10.0, std::uniform_real_distribution<double>(loExp, hiExp)(rng)));
}

}  // namespace

// Fields a mode does not set stay 0, and num is left for the caller. The order of the draws
// matters: adding or moving one changes the later values produced from the same seed.
Result MakeResult(uint8_t mode, const CivilTime& when, std::mt19937_64& rng) {
  Result r;
  r.mode = mode;
  r.date = PackDate(when);
  // Room temperature sample, sensor a little warmer; the generator sits near 11 kHz.
  r.temp1 = Uniform(rng, 17.0, 24.0, 1);
  r.temp2 = r.temp1 + Uniform(rng, 0.1, 0.8, 1);
  r.freq = Uniform(rng, 10800.0, 11600.0, 1);
  r.dpar0 = Uniform(rng, -0.05, 0.05, 4);
  r.dpar1 = Uniform(rng, -0.05, 0.05, 4);
  r.dpar2 = Uniform(rng, -0.05, 0.05, 4);
  r.kmost = Uniform(rng, 0.98, 1.02, 4);
  r.kdif = Uniform(rng, 0.001, 0.02, 4);
  // Only the low five bits choose the values, while r.mode keeps the full code: 0x25 is handled as
  // mode 5.
  switch (mode & 0x1F) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:  // research and motor octane number
      r.par1 = Uniform(rng, 80.0, 98.0, 1);
      // Drawn as a distance below par1, so the second number is always the lower one.
      r.par2 = r.par1 - Uniform(rng, 7.0, 11.0, 1);
      break;
    case 5:  // additive share and the octane it adds
      r.par1 = Uniform(rng, 0.5, 3.0, 2);
      r.par2 = Uniform(rng, 1.0, 6.0, 1);
      break;
    case 6:  // breakdown time, minutes
      r.par1 = Uniform(rng, 240.0, 900.0, 1);
      break;
    case 7:
    case 11:  // resistivity
      r.par1 = LogUniform(rng, 9.0, 12.0);
      break;
    case 8:
    case 9:  // cetane number and freezing point
      r.par1 = Uniform(rng, 40.0, 55.0, 1);
      r.par2 = Uniform(rng, -55.0, 5.0, 1);
      break;
    case 10:  // kerosene share, %
      r.par1 = Uniform(rng, 0.0, 40.0, 1);
      break;
    case 12:  // clarity %, permittivity
      r.par1 = Uniform(rng, 60.0, 100.0, 1);
      r.par2 = Uniform(rng, 2.1, 2.4, 4);
      break;
    case 13:  // base number
      r.par1 = Uniform(rng, 5.0, 12.0, 1);
      break;
    case 14:  // index into the manufacturer names
      // Both ends are included, giving 0 to 16, the valid indexes of the 17 entries in
      // ManufacturerNames. Sent as a single like the other parameters.
      r.par1 = static_cast<float>(std::uniform_int_distribution<int>(0, 16)(rng));
      r.par2 = Uniform(rng, 2.1, 2.4, 4);
      break;
    case 15:  // loss tangent, breakdown voltage kV
      r.par1 = Uniform(rng, 0.001, 0.05, 4);
      r.par2 = Uniform(rng, 20.0, 60.0, 0);
      break;
    case 16:  // permittivity, resistivity
      r.par2 = Uniform(rng, 2.0, 2.5, 4);
      r.par3 = LogUniform(rng, 9.0, 12.0);
      break;
    case 17:  // water cut, %
      r.par1 = Uniform(rng, 0.0, 30.0, 1);
      break;
    case 18:  // permittivity, loss tangent; resistivity and polarity for the second sensor
      r.par1 = Uniform(rng, 2.0, 2.2, 4);
      r.par2 = Uniform(rng, 0.0001, 0.01, 4);
      r.par3 = LogUniform(rng, 9.0, 11.0);
      r.par4 = Uniform(rng, 0.0, 1.0, 4);
      break;
    default:  // raw measure
      r.par2 = Uniform(rng, 100.0, 1000.0, 1);
      r.par3 = Uniform(rng, 0.0, 1.0, 4);
      r.par4 = Uniform(rng, 1.0, 100.0, 1);
      break;
  }
  return r;
}

// Draws a complete result first, so for a given mode the same number of random values is used
// whichever fields are given. Fields derived from another, such as temp2 from temp1, are not
// recomputed; a caller who needs a matching pair gives both.
Result MakeResult(const ResultValues& given, uint8_t selectedMode, const CivilTime& when,
                  std::mt19937_64& rng) {
  Result r = MakeResult(given.mode.value_or(selectedMode), when, rng);
  const auto over = [](float& field, const std::optional<float>& v) {
    // Tests for presence, not value, so a given 0 does replace the drawn number.
    if (v) field = *v;
  };
  over(r.temp1, given.temp1);
  over(r.freq, given.freq);
  over(r.par1, given.par1);
  over(r.par2, given.par2);
  over(r.dpar0, given.dpar0);
  over(r.dpar1, given.dpar1);
  over(r.dpar2, given.dpar2);
  over(r.temp2, given.temp2);
  over(r.kmost, given.kmost);
  over(r.kdif, given.kdif);
  over(r.par3, given.par3);
  over(r.par4, given.par4);
  // Already a packed word and copied unchecked, so a test can also send an impossible date.
  if (given.date) r.date = *given.date;
  return r;
}

}  // namespace vantrel::sim
