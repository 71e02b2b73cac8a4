#include "history/history_entry.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <random>

#include "base/printf_text.h"
#include "base/text.h"

namespace vantrel::history {
namespace {

std::string_view Trimmed(std::string_view s) { return Trim(s, kAsciiWhiteSpace); }

// Digits only, 1 to maxDigits of them.
std::optional<int> Number(std::string_view s, size_t minDigits, size_t maxDigits) {
  if (s.size() < minDigits || s.size() > maxDigits) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

bool RealDate(int year, int month, int day) {
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int last = kDays[month - 1];
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) last = 29;
  return day <= last;
}

// Splits s at the separators into exactly n pieces.
template <size_t N>
bool SplitInto(std::string_view s, std::string_view separators,
               std::array<std::string_view, N>& out) {
  size_t k = 0;
  while (k < N) {
    const size_t at = s.find_first_of(separators);
    if (k == N - 1) {
      if (at != std::string_view::npos) return false;
      out[k++] = s;
      break;
    }
    if (at == std::string_view::npos) return false;
    out[k++] = s.substr(0, at);
    s.remove_prefix(at + 1);
  }
  return k == N;
}

}  // namespace

CellValue ValueOfCell(std::string_view cell) {
  CellValue value;
  const std::string_view t = Trimmed(cell);
  if (t.empty()) return value;
  double d = 0;
  const char* begin = t.data();
  if (*begin == '+') ++begin;
  const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), d);
  if (ec == std::errc() && end == t.data() + t.size() && std::isfinite(d)) {
    value.number = d;
  } else {
    value.text = std::string(t);
  }
  return value;
}

std::string CellText(const CellValue& value) {
  if (!value.number) return value.text;
  // Shortest of up to 6 decimals that reads back the same at that precision.
  for (int decimals = 0; decimals <= 6; ++decimals) {
    std::string text = PrintfText("%.*f", decimals, *value.number);
    if (std::fabs(std::strtod(text.c_str(), nullptr) - *value.number) <=
        1e-9 * std::max(1.0, std::fabs(*value.number)))
      return text;
  }
  return PrintfText("%.6g", *value.number);
}

std::string_view OriginName(Origin origin) {
  switch (origin) {
    case Origin::kLive:
      return "live";
    case Origin::kStored:
      return "stored";
    case Origin::kImported:
      return "imported";
  }
  return "live";
}

std::optional<Origin> OriginOf(std::string_view name) {
  for (Origin o : {Origin::kLive, Origin::kStored, Origin::kImported})
    if (OriginName(o) == name) return o;
  return std::nullopt;
}

std::string IsoTime(int year, int month, int day, int hour, int minute, int second) {
  return PrintfText("%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
}

std::optional<std::string> ParseShownTime(std::string_view text) {
  text = Trimmed(text);
  // The date and the time of day are parted by a space or, in journal lines, an underscore.
  const size_t gap = text.find_first_of(" _");
  if (gap == std::string_view::npos) return std::nullopt;
  std::array<std::string_view, 3> d;
  if (!SplitInto(text.substr(0, gap), ".", d)) return std::nullopt;
  const std::string_view clock = Trimmed(text.substr(gap + 1));
  std::array<std::string_view, 3> hms;
  std::array<std::string_view, 2> hm;
  std::optional<int> hour, minute, second = 0;
  if (SplitInto(clock, ":", hms)) {
    hour = Number(hms[0], 1, 2);
    minute = Number(hms[1], 2, 2);
    second = Number(hms[2], 2, 2);
  } else if (SplitInto(clock, ":", hm)) {
    hour = Number(hm[0], 1, 2);
    minute = Number(hm[1], 2, 2);
  }
  const auto day = Number(d[0], 1, 2);
  const auto month = Number(d[1], 1, 2);
  auto year = Number(d[2], 2, 4);
  if (!day || !month || !year || !hour || !minute || !second) return std::nullopt;
  if (d[2].size() == 2)
    *year += 2000;  // journal lines keep the year modulo 100
  else if (d[2].size() != 4)
    return std::nullopt;
  if (!RealDate(*year, *month, *day) || *hour > 23 || *minute > 59 || *second > 59)
    return std::nullopt;
  return IsoTime(*year, *month, *day, *hour, *minute, *second);
}

bool IsIsoDate(std::string_view text) {
  std::array<std::string_view, 3> d;
  if (text.size() != 10 || !SplitInto(text, "-", d)) return false;
  const auto year = Number(d[0], 4, 4), month = Number(d[1], 2, 2), day = Number(d[2], 2, 2);
  return year && month && day && RealDate(*year, *month, *day);
}

std::string SerialOf(std::string_view identification) {
  const size_t at = identification.rfind("SN");
  if (at == std::string_view::npos) return {};
  std::string_view rest = identification.substr(at + 2);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == ':' || rest.front() == '#'))
    rest.remove_prefix(1);
  size_t n = 0;
  while (n < rest.size() && std::isalnum(static_cast<unsigned char>(rest[n]))) ++n;
  return std::string(rest.substr(0, n));
}

std::string NewEventId() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::random_device random;  // the system's entropy source
  std::string id;
  for (int i = 0; i < 4; ++i) {
    uint32_t bits = random();
    for (int k = 0; k < 8; ++k, bits >>= 4) id += kHex[bits & 0xF];
  }
  return id;
}

}  // namespace vantrel::history
