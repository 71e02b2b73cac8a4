#include "measure/readout.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "device/instrument.h"
#include "device/text_codec.h"
#include "link/com_port.h"
#include "link/frame.h"
#include "measure/measurement_page_state.h"
#include "tables/catalogue.h"

namespace vantrel {

namespace {

using FloatField = float MeasurementRecord::*;

enum class Cell {
  kBlank,         // two spaces
  kText,          // a fixed text
  kValue,         // a field with a printf format
  kAki,           // anti-knock index: mean of par1 and par2 in single precision
  kManufacturer,  // the oil manufacturer's name
  kDiesel,        // diesel type of par2
};

struct DisplayCell {
  Cell kind;
  FloatField field = nullptr;
  const char* text = nullptr;  // the fixed text, or the format of a value
};

constexpr DisplayCell Blank() { return {Cell::kBlank}; }
constexpr DisplayCell Text(const char* t) { return {Cell::kText, nullptr, t}; }
constexpr DisplayCell Value(FloatField f, const char* format) { return {Cell::kValue, f, format}; }
constexpr DisplayCell Aki() { return {Cell::kAki}; }
constexpr DisplayCell Manufacturer() { return {Cell::kManufacturer}; }
constexpr DisplayCell Diesel() { return {Cell::kDiesel}; }

constexpr int kNoCode = -1;
using CodeList = std::array<int, 5>;  // unused places hold kNoCode

constexpr bool Lists(const CodeList& codes, int mode) {
  for (int c : codes)
    if (c != kNoCode && c == mode) return true;
  return false;
}

struct DisplayRow {
  CodeList codes;
  std::array<DisplayCell, kValueFieldCount> cells;  // note, first, second, third, fourth
};

using R = MeasurementRecord;
constexpr int N = kNoCode;

constexpr DisplayRow kDisplayTable[] = {
    {{0, 1, 2, 3, 4}, {Blank(), Value(&R::par1, "%.1f"), Value(&R::par2, "%.1f"), Blank(), Aki()}},
    {{5, N, N, N, N},
     {Blank(), Value(&R::par1, "%.2f"), Value(&R::par2, "%.1f"), Blank(), Blank()}},
    {{6, 0x26, 0x46, 0x66, N},
     {Blank(), Value(&R::temp1, "%.1f"), Value(&R::par1, "%.1f"), Blank(), Blank()}},
    {{7, 11, N, N, N},
     {Blank(), Value(&R::temp2, "%.1f"), Value(&R::par1, "%.2e"), Blank(), Blank()}},
    {{8, 9, N, N, N},
     {Blank(), Value(&R::par1, "%.1f"), Value(&R::par2, "%.1f"), Blank(), Diesel()}},
    {{10, N, N, N, N}, {Blank(), Text("S"), Value(&R::par1, "%.1f"), Blank(), Blank()}},
    {{12, 0x2C, 0x4C, N, N},
     {Blank(), Value(&R::par1, "%.1f"), Value(&R::par2, "%.4f"), Blank(), Blank()}},
    {{13, N, N, N, N},
     {Blank(), Value(&R::temp2, "%.1f"), Value(&R::par1, "%.1f"), Blank(), Blank()}},
    {{14, N, N, N, N}, {Manufacturer(), Value(&R::temp1, "%.1f"), Blank(), Blank(), Blank()}},
    {{15, N, N, N, N},
     {Text("Sensor1"), Value(&R::par1, "%.4f"), Value(&R::par2, "%.0f"), Blank(), Blank()}},
    {{0x2F, N, N, N, N},
     {Text("Sensor2"), Value(&R::par1, "%.4f"), Value(&R::par2, "%.0f"), Blank(), Blank()}},
    {{0x10, N, N, N, N},
     {Text("Sensor1 U"), Value(&R::temp1, "%.1f"), Value(&R::par2, "%.4f"), Blank(), Blank()}},
    {{0x30, N, N, N, N},
     {Text("Sensor1 B"), Value(&R::temp1, "%.1f"), Value(&R::par2, "%.4f"), Blank(), Blank()}},
    // The first pair is captioned "Temp" like the other sensor modes, so it shows temp1 too.
    {{0x50, N, N, N, N},
     {Text("Sensor2"), Value(&R::temp1, "%.1f"), Value(&R::par3, "%.2e"), Blank(), Blank()}},
    {{0x11, N, N, N, N},
     {Text("Sensor U"), Value(&R::temp1, "%.1f"), Value(&R::par1, "%.1f"), Blank(), Blank()}},
    {{0x31, N, N, N, N},
     {Text("Sensor B"), Value(&R::temp1, "%.1f"), Value(&R::par1, "%.1f"), Blank(), Blank()}},
    {{0x12, N, N, N, N},
     {Blank(), Value(&R::par1, "%.4f"), Value(&R::par2, "%.4f"), Blank(), Blank()}},
    {{0x32, N, N, N, N},
     {Blank(), Value(&R::par3, "%.4e"), Value(&R::par4, "%.4f"), Blank(), Blank()}},
    {{0x13, N, N, N, N},
     {Blank(), Value(&R::freq, "%.1f"), Value(&R::par3, "%.4f"), Value(&R::par2, "%.1f"),
      Value(&R::par4, "%.1f")}},
};

// A caption, or null for a hidden pair.
struct LabelRow {
  CodeList codes;
  std::array<const char*, kValueFieldCount> captions;  // note, first, second, third, fourth
};

constexpr const char* H = nullptr;

constexpr LabelRow kLabelTable[] = {
    {{0, 2, 3, N, N}, {H, "RON1", "MON1", H, "AKI"}},
    {{1, 4, N, N, N}, {H, "RON2", "MON2", H, "AKI"}},
    {{5, N, N, N, N}, {H, "K", "ON+", H, H}},
    {{6, 0x26, 0x46, 0x66, N}, {H, "T", "Tbd", H, H}},
    {{7, 11, N, N, N}, {H, "T", "P", H, H}},
    {{8, 9, N, N, N}, {H, "Cet.", "T\u00B0 Freezing", H, "CET Type"}},
    {{10, N, N, N, N}, {H, "Type", "K", H, H}},
    {{12, 0x2C, 0x4C, N, N}, {H, "% Clarity", "Epsilon", H, H}},
    {{13, N, N, N, N}, {H, "Temp", "ALK", H, H}},
    {{14, N, N, N, N}, {"Oil Manufacturer", "Temp", H, H, H}},
    {{15, N, N, N, N}, {"SEL", "tangent d. ", "Voltage kv", H, H}},
    {{0x10, 0x30, N, N, N}, {"SEL", "Temp", "Epsilon", H, H}},
    {{0x50, N, N, N, N}, {"SEL", "Temp", "P", H, H}},
    {{0x11, 0x31, N, N, N}, {"SEL", "Temp", "Kw", H, H}},
    {{0x12, N, N, N, N}, {H, "Epsilon", "tangent d. ", H, H}},
    {{0x32, N, N, N, N}, {H, "P", "POL", H, H}},
    {{0x13, N, N, N, N}, {"SEL", "f", "d", "r", "K"}},
};

struct CorrectionCaptionRow {
  CodeList codes;
  const char* first;
  const char* second;
};

constexpr CorrectionCaptionRow kCorrectionCaptions[] = {
    {{0, 2, 3, N, N}, "RON1", "MON1"},
    {{1, 4, N, N, N}, "RON2", "MON2"},
    {{8, 9, N, N, N}, "Cet.", "T\u00B0 Freezing"},
};

std::string FormatNumber(const char* format, double value) {
  char buffer[128];
  const int n = std::snprintf(buffer, sizeof buffer, format, value);
  return n < 0 ? std::string()
               : std::string(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

bool IsHexDigit(char c) { return HexToNibble(c) != kInvalidNibble; }

}  // namespace

void DecodeRecordFields(std::span<const uint8_t, kRecordFieldBytes> bytes, MeasurementRecord& r) {
  const std::vector<uint8_t> b(bytes.begin(), bytes.end());
  r.mode = b[0];
  float* const singles[] = {&r.temp1, &r.freq,  &r.par1,  &r.par2, &r.dpar0, &r.dpar1,
                            &r.dpar2, &r.temp2, &r.kmost, &r.kdif, &r.par3,  &r.par4};
  size_t offset = 1;
  for (float* f : singles) {
    *f = ReadSingle(b, offset);
    offset += 4;
  }
  r.date = ReadU32(b, offset);
}

bool DecodePollText(std::string_view replyText, MeasurementRecord& r) {
  // The data must be whole: 106 digits, and the checksum's two after them.
  if (replyText.size() < kPollTextChars + 2) return false;
  for (size_t i = 0; i < kPollTextChars; ++i)
    if (!IsHexDigit(replyText[i])) return false;
  std::array<uint8_t, kRecordFieldBytes> bytes{};
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = HexByteAt(replyText, 0, k);
  DecodeRecordFields(bytes, r);
  return true;
}

std::string FormatTemperature(float t) { return FormatNumber("%.1f", t); }

namespace {
// Truncated toward zero and compared as a double, so that no value (NaN, huge ones) is cast
// out of the range of an int. NaN falls to the arctic text.
int DieselClass(float freezing) {
  const double t = std::trunc(static_cast<double>(freezing));
  if (t >= -14) return 0;
  if (t >= -49) return 1;  // -15 too: it is colder than the summer limit
  return 2;
}
}  // namespace

std::string_view DieselTypeText(float freezing) {
  static constexpr const char* kTexts[] = {"S (summer) ", "W (winter) ", "A (arctic) "};
  return kTexts[DieselClass(freezing)];
}

std::string_view DieselTypeLetter(float freezing) {
  static constexpr const char* kLetters[] = {"S", "W", "A"};
  return kLetters[DieselClass(freezing)];
}

void FormatDisplay(int mode, const MeasurementRecord& r, std::string_view manufacturerName,
                   DisplayTexts& texts) {
  for (const DisplayRow& row : kDisplayTable) {
    if (!Lists(row.codes, mode)) continue;
    for (size_t i = 0; i < texts.size(); ++i) {
      const DisplayCell& cell = row.cells[i];
      switch (cell.kind) {
        case Cell::kBlank:
          texts[i] = "  ";
          break;
        case Cell::kText:
          texts[i] = cell.text;
          break;
        case Cell::kValue:
          texts[i] = FormatNumber(cell.text, r.*cell.field);
          break;
        case Cell::kAki: {
          const float aki = (r.par1 + r.par2) / 2.0f;
          texts[i] = FormatNumber("%.1f", aki);
          break;
        }
        case Cell::kManufacturer:
          texts[i] = manufacturerName;
          break;
        case Cell::kDiesel:
          texts[i] = DieselTypeText(r.par2);
          break;
      }
    }
    return;
  }
}

void ApplyModeLabels(int mode, int selectedMode, ModeLabels& labels) {
  for (const LabelRow& row : kLabelTable) {
    if (!Lists(row.codes, mode)) continue;
    for (size_t i = 0; i < labels.pairs.size(); ++i) {
      labels.pairs[i].visible = row.captions[i] != nullptr;
      if (row.captions[i]) labels.pairs[i].caption = row.captions[i];
    }
    break;
  }
  labels.correctionFirst = " ";
  labels.correctionSecond = " ";
  for (const CorrectionCaptionRow& row : kCorrectionCaptions) {
    if (!Lists(row.codes, selectedMode)) continue;
    labels.correctionFirst = row.first;
    labels.correctionSecond = row.second;
    break;
  }
}

std::string ManufacturerNameOfRow(std::string_view rowText) {
  std::string name;
  for (int k = kManufacturerNameOffset; k < kManufacturerRowBytes; ++k) {
    const size_t p = 2 * static_cast<size_t>(k);
    if (p + 1 >= rowText.size() || !IsHexDigit(rowText[p]) || !IsHexDigit(rowText[p + 1])) break;
    const char c = static_cast<char>(HexByteAt(rowText, 0, static_cast<size_t>(k)));
    if (c == '\0') break;
    name += c;
  }
  return Cp1251ToUtf8(name);
}

std::string LookUpManufacturerName(Instrument& instrument, float par1) {
  const double index = std::trunc(static_cast<double>(par1));
  if (!(index >= 0 && index <= 16)) return kUndefinedManufacturer;
  const Reply row = instrument.RowOf(kManufacturerTable, static_cast<int>(index));
  if (!row.ok()) return kUndefinedManufacturer;
  return ManufacturerNameOfRow(row.text);
}

int DecodeMeasurement(Instrument& instrument, MeasurementPageState& page, bool* newResult) {
  if (newResult) *newResult = false;
  if (!page.attached) return 0;
  // Only a result (0x04) or "no new result" (0x84) answers the poll.
  const Reply reply = instrument.Measure();
  if (!reply.answered) return 0;
  if (reply.code == kNoNewResultCode) return 1;
  // A reply too short to hold a result counts as no new result: decoding it would show garbage.
  if (!DecodePollText(reply.text, page.current)) return 1;
  if (page.current.mode == 14)
    page.manufacturerName = LookUpManufacturerName(instrument, page.current.par1);
  if (newResult) *newResult = true;
  return 1;
}

void ShowMeasurement(MeasurementPageState& page, float temperature) {
  page.temperatureText = FormatTemperature(temperature);
  // FormatDisplay already puts the diesel type into the fourth text in modes 8 and 9.
  FormatDisplay(page.selectedMode, page.current, page.manufacturerName, page.displayTexts);
}

int PollMeasurement(Instrument& instrument, MeasurementPageState& page, bool* newResult) {
  bool fresh = false;
  const int r = DecodeMeasurement(instrument, page, &fresh);
  // Without a new result the display stays as it was.
  if (r && fresh) ShowMeasurement(page, page.current.temp1);
  if (newResult) *newResult = fresh;
  return r;
}

}  // namespace vantrel
