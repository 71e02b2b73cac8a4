/*
 * Converts the parts of a history entry between the forms they are read, kept, sorted and shown
 * in: cell texts and numbers, shown times and ISO texts, local time and UTC, enum values and their
 * names. Times pass between functions as 19-character local text, which ParseLocal checks before
 * any arithmetic. SortTimeOf joins these steps: it takes the entry's shown time, finds an offset
 * and moves the time to UTC. The state shared between calls is one thread-local map of day
 * offsets, which lives as long as the outermost LocalZoneCache on that thread.
 */
#include "history/history_entry.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <random>
#include <utility>

#include "base/printf_text.h"
#include "base/text.h"
#include "base/utf8.h"
#include "device/text_codec.h"
#include "measure/mode_tables.h"

namespace vantrel::history {
namespace {

// Digits only, 1 to maxDigits of them.
std::optional<int> Number(std::string_view s, size_t minDigits, size_t maxDigits) {
  // Signs and blanks fail as well as a wrong length. Callers ask for at most 4 digits, so v can't
  // pass 9999.
  if (s.size() < minDigits || s.size() > maxDigits) return std::nullopt;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + (c - '0');
  }
  return v;
}

// The month is tested before it indexes kDays. 29 February holds for 2024 and 2000 but not for
// 1900, a century year not divisible by 400.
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
  const std::string_view t = TrimWhiteSpace(cell);
  if (t.empty()) return value;
  double d = 0;
  const char* begin = t.data();
  // from_chars takes a minus sign but no plus, so the plus is stepped over here.
  if (*begin == '+') ++begin;
  const auto [end, ec] = std::from_chars(begin, t.data() + t.size(), d);
  // The number must use up the whole text: "12.5" becomes a number, while "12,5" and "5W" stay
  // text. "inf" and "nan" do parse, but isfinite keeps them as text too.
  if (ec == std::errc() && end == t.data() + t.size() && std::isfinite(d)) {
    value.number = d;
  } else {
    value.text = std::string(t);
  }
  return value;
}

std::string CellText(const CellValue& value) {
  if (!value.number) return value.text;
  // Shortest of up to 6 decimals that reads back the same at that precision; the decimal
  // point is a point whatever the locale.
  char text[64];
  // 93.25 fails to read back at 0 and 1 decimals and is returned as "93.25" at 2. The tolerance is
  // relative above 1 and absolute below it.
  for (int decimals = 0; decimals <= 6; ++decimals) {
    const auto [end, ec] =
        std::to_chars(text, text + sizeof text, *value.number, std::chars_format::fixed, decimals);
    if (ec != std::errc()) break;
    double back = 0;
    std::from_chars(text, end, back);
    if (std::fabs(back - *value.number) <= 1e-9 * std::max(1.0, std::fabs(*value.number)))
      return std::string(text, end);
  }
  // Reached when 6 decimals don't suffice (a third gives "0.333333") or when the fixed form
  // overflows the buffer, as 1e100 does; the general form then gives 6 significant digits.
  const auto [end, ec] =
      std::to_chars(text, text + sizeof text, *value.number, std::chars_format::general, 6);
  return ec == std::errc() ? std::string(text, end) : std::string();
}

std::string ShownCellText(const CellValue& value, std::optional<int> mode, int column) {
  // The mode's format applies to a number only; a text cell, an unknown mode or a column without a
  // format falls back to CellText.
  const char* format = value.number && mode ? ColumnFormat(*mode, column) : nullptr;
  if (!format) return CellText(value);
  return std::string(Trim(PrintfText(format, *value.number)));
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

// Compares against OriginName itself, so the two directions agree. The match is exact, case
// included.
std::optional<Origin> OriginOf(std::string_view name) {
  for (Origin o : {Origin::kLive, Origin::kStored, Origin::kImported})
    if (OriginName(o) == name) return o;
  return std::nullopt;
}

std::string_view AmendableFieldName(AmendableField field) {
  switch (field) {
    case AmendableField::kPlace:
      return "place";
    case AmendableField::kProduct:
      return "product";
    case AmendableField::kSample:
      return "sample";
    case AmendableField::kOperator:
      return "operator";
    case AmendableField::kNote:
      return "note";
  }
  return "place";
}

std::optional<AmendableField> AmendableFieldOf(std::string_view name) {
  for (AmendableField f : kAmendableFields)
    if (AmendableFieldName(f) == name) return f;
  return std::nullopt;
}

const std::string& FieldOf(const HistoryEntry& entry, AmendableField field) {
  switch (field) {
    case AmendableField::kPlace:
      return entry.place;
    case AmendableField::kProduct:
      return entry.product;
    case AmendableField::kSample:
      return entry.sampleId;
    case AmendableField::kOperator:
      return entry.operatorName;
    case AmendableField::kNote:
      return entry.note;
  }
  return entry.place;
}

std::string& FieldOf(HistoryEntry& entry, AmendableField field) {
  // The cast is allowed because the entry passed in is itself not const; the field mapping is thus
  // written once, in the const overload.
  return const_cast<std::string&>(FieldOf(std::as_const(entry), field));
}

HistoryEntry AsRecorded(const HistoryEntry& entry) {
  HistoryEntry e = entry;
  // The amendments run oldest first: going back from the newest, the oldest one's old value
  // is written last.
  for (auto it = entry.amendments.rbegin(); it != entry.amendments.rend(); ++it)
    FieldOf(e, it->field) = it->from;
  e.amendments.clear();
  e.withdrawnAt.clear();
  e.withdrawnBy.clear();
  e.withdrawnWhy.clear();
  return e;
}

std::string IsoTime(int year, int month, int day, int hour, int minute, int second) {
  return PrintfText("%04d-%02d-%02d %02d:%02d:%02d", year, month, day, hour, minute, second);
}

std::optional<std::string> ParseShownTime(std::string_view text) {
  text = TrimWhiteSpace(text);
  // The date and the time of day are parted by a space or, in journal lines, an underscore.
  const size_t gap = text.find_first_of(" _");
  // A date alone is no shown time. "5.3.24_7:05" parts here and ends as "2024-03-05 07:05:00".
  if (gap == std::string_view::npos) return std::nullopt;
  std::array<std::string_view, 3> d;
  if (!SplitInto(text.substr(0, gap), ".", d)) return std::nullopt;
  const std::string_view clock = TrimWhiteSpace(text.substr(gap + 1));
  std::array<std::string_view, 3> hms;
  std::array<std::string_view, 2> hm;
  // The seconds start at 0 for the form without them; hour and minute start empty, so a clock that
  // fits neither form is refused below.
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
  // Number lets three digits through here; the size test below refuses them.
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
  // The length is tested as well as the pieces, so nothing may stand before or after the date.
  if (text.size() != 10 || !SplitInto(text, "-", d)) return false;
  const auto year = Number(d[0], 4, 4), month = Number(d[1], 2, 2), day = Number(d[2], 2, 2);
  return year && month && day && RealDate(*year, *month, *day);
}

namespace {

// "YYYY-MM-DD HH:MM:SS" into a broken-down time (no zone); false for any other text.
bool ParseLocal(std::string_view t, std::tm& tm) {
  // The length test comes first, so the positions read after it exist. tm is written only once
  // every part has passed.
  if (t.size() != 19 || t[4] != '-' || t[7] != '-' || t[10] != ' ' || t[13] != ':' || t[16] != ':')
    return false;
  const auto year = Number(t.substr(0, 4), 4, 4), month = Number(t.substr(5, 2), 2, 2),
             day = Number(t.substr(8, 2), 2, 2), hour = Number(t.substr(11, 2), 2, 2),
             minute = Number(t.substr(14, 2), 2, 2), second = Number(t.substr(17, 2), 2, 2);
  if (!year || !month || !day || !hour || !minute || !second) return false;
  if (!RealDate(*year, *month, *day) || *hour > 23 || *minute > 59 || *second > 59) return false;
  tm = std::tm{};
  tm.tm_year = *year - 1900;
  tm.tm_mon = *month - 1;
  tm.tm_mday = *day;
  tm.tm_hour = *hour;
  tm.tm_min = *minute;
  tm.tm_sec = *second;
  return true;
}

// Offsets beyond a day are no zone's.
constexpr int kMaxOffset = 18 * 3600;

}  // namespace

// Keyed by "YYYY-MM-DD". std::less<> lets a string_view be looked up without building a string.
struct LocalZoneCache::Days {
  std::map<std::string, std::optional<int>, std::less<>> offsets;  // none: the offset changes
};

namespace {

// Points into the outermost living cache of this thread and owns nothing; null means no caching.
thread_local LocalZoneCache::Days* zoneDays = nullptr;

// Takes its own copy because mktime rewrites the fields it is given, tm_gmtoff among them, which
// is then read as seconds east of UTC.
std::optional<int> AskZone(std::tm tm) {
  tm.tm_isdst = -1;  // the zone's own rule for that day
  if (std::mktime(&tm) == static_cast<std::time_t>(-1) && tm.tm_year < 70) return std::nullopt;
  return static_cast<int>(tm.tm_gmtoff);
}

}  // namespace

// outer_ takes the pointer before the body sets it, so a nested cache sees the one already in use,
// leaves it in place and its own map stays empty.
LocalZoneCache::LocalZoneCache() : days_(std::make_unique<Days>()), outer_(zoneDays) {
  if (!outer_) zoneDays = days_.get();
}

// Only the outermost cache clears the pointer, before its map is freed. Caches must therefore end
// on the thread that made them, inner ones first.
LocalZoneCache::~LocalZoneCache() {
  if (!outer_) zoneDays = nullptr;
}

std::optional<int> LocalOffsetAt(std::string_view localTime) {
  std::tm tm{};
  if (!ParseLocal(localTime, tm)) return std::nullopt;
  if (!zoneDays) return AskZone(tm);
  const std::string_view day = localTime.substr(0, 10);
  auto it = zoneDays->offsets.find(day);
  // A day that starts at +01:00 and ends at +02:00 is stored with no offset; the entry still
  // spares asking for both ends again, and the return below asks for the exact time.
  if (it == zoneDays->offsets.end()) {
    std::tm first = tm, last = tm;
    first.tm_hour = first.tm_min = first.tm_sec = 0;
    last.tm_hour = 23;
    last.tm_min = last.tm_sec = 59;
    const std::optional<int> start = AskZone(first), end = AskZone(last);
    it = zoneDays->offsets.emplace(std::string(day), start == end ? start : std::nullopt).first;
  }
  return it->second ? it->second : AskZone(tm);
}

std::string UtcTimeOf(std::string_view localTime, int offset) {
  std::tm tm{};
  if (!ParseLocal(localTime, tm)) return {};
  // timegm reads the fields as if they were UTC, so the offset east is subtracted: "2026-12-19
  // 01:30:00" at 10800 becomes "2026-12-18 22:30:00".
  const std::time_t utc = timegm(&tm) - offset;
  std::tm out{};
  if (!gmtime_r(&utc, &out)) return {};
  return IsoTime(out.tm_year + 1900, out.tm_mon + 1, out.tm_mday, out.tm_hour, out.tm_min,
                 out.tm_sec);
}

std::string SortTimeOf(const HistoryEntry& entry) {
  const std::string& t = entry.ResultTime();
  if (t.empty()) return {};
  // Tests whether an offset is present, not its value, so a station at 0 keeps its own offset.
  const std::optional<int> offset = entry.utcOffset ? entry.utcOffset : LocalOffsetAt(t);
  std::string utc = offset ? UtcTimeOf(t, *offset) : std::string();
  // A time that can't be moved to UTC sorts by its text as it stands.
  return utc.empty() ? t : utc;
}

std::string IsoWithOffset(const std::string& localTime, std::optional<int> offset) {
  std::tm tm{};
  if (!ParseLocal(localTime, tm)) return localTime;
  std::string iso = localTime;
  iso[10] = 'T';
  // An offset outside 18 hours either way is left off, and the time is written as if the offset
  // were unknown.
  if (offset && *offset >= -kMaxOffset && *offset <= kMaxOffset) {
    // The sign is written apart from the size: -12600 gives 210 minutes and so "-03:30".
    const int minutes = std::abs(*offset) / 60;
    iso += PrintfText("%c%02d:%02d", *offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
  }
  return iso;
}

std::optional<LocalTime> ParseIsoTime(std::string_view text) {
  if (text.size() < 19) return std::nullopt;
  std::string local(text.substr(0, 19));
  // ParseLocal wants a space at this place; any other character than "T" is left for it to refuse.
  if (local[10] == 'T') local[10] = ' ';
  std::tm tm{};
  if (!ParseLocal(local, tm)) return std::nullopt;
  LocalTime out{local, std::nullopt};
  const std::string_view zone = text.substr(19);
  if (zone.empty()) return out;
  if (zone == "Z") {
    out.offset = 0;
    return out;
  }
  // Only the six-character form passes: "+0300" and fractions of a second are refused.
  if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') return std::nullopt;
  const auto hours = Number(zone.substr(1, 2), 2, 2), minutes = Number(zone.substr(4, 2), 2, 2);
  if (!hours || !minutes || *minutes > 59) return std::nullopt;
  const int offset = (*hours * 60 + *minutes) * 60;
  // The bound is tested on the size, before the sign: "+18:00" is taken, "-18:01" is not.
  if (offset > kMaxOffset) return std::nullopt;
  out.offset = zone[0] == '-' ? -offset : offset;
  return out;
}

size_t TextsToUtf8(HistoryEntry& e) {
  size_t converted = 0;
  // Each text is judged alone, so one entry may mix converted and untouched ones. Plain ASCII is
  // valid UTF-8 and isn't counted.
  auto fix = [&converted](std::string& text) {
    if (utf8::IsValid(text)) return;
    text = Cp1251ToUtf8(text);
    ++converted;
  };
  for (std::string* text :
       {&e.instrumentId, &e.serial, &e.programVersion, &e.instrumentTime, &e.pcTime, &e.modeName,
        &e.place, &e.product, &e.sampleId, &e.operatorName, &e.note, &e.importFile, &e.recordedAt})
    fix(*text);
  for (CellValue& v : e.values) fix(v.text);
  return converted;
}

std::string SerialOf(std::string_view identification) {
  // Takes the last "SN", in capitals. From "SN: 04173 v2" the colon and blank are skipped and
  // "04173" is returned, ending at the first character that is no letter or digit.
  const size_t at = identification.rfind("SN");
  if (at == std::string_view::npos) return {};
  std::string_view rest = identification.substr(at + 2);
  while (!rest.empty() && (rest.front() == ' ' || rest.front() == ':' || rest.front() == '#'))
    rest.remove_prefix(1);
  // The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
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
    // Digits come out lowest four bits first, so 0x1234abcd is written "dcba4321"; eight a round
    // keep leading zeros and make the length a constant 32.
    for (int k = 0; k < 8; ++k, bits >>= 4) id += kHex[bits & 0xF];
  }
  return id;
}

}  // namespace vantrel::history
