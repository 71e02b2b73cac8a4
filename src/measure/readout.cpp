#include "measure/readout.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/hex.h"
#include "base/printf_text.h"
#include "device/instrument.h"
#include "device/text_codec.h"
#include "measure/measurement_page_state.h"
#include "measure/mode_tables.h"
#include "tables/catalogue.h"

namespace vantrel {

namespace {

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
  DecodeHex(replyText, 0, bytes);
  DecodeRecordFields(bytes, r);
  return true;
}

std::string FormatTemperature(float t) { return PrintfText("%.1f", static_cast<double>(t)); }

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
  const DisplayRow* row = RowForMode(kDisplayTable, mode);
  if (!row) return;
  for (size_t i = 0; i < texts.size(); ++i) {
    const ModeCell& cell = row->cells[i];
    switch (cell.kind) {
      case CellKind::kBlank:
        texts[i] = "  ";
        break;
      case CellKind::kText:
        texts[i] = cell.text;
        break;
      case CellKind::kValue:
        texts[i] = PrintfText(cell.text, static_cast<double>(r.*cell.field));
        break;
      case CellKind::kAki: {
        const float aki = (r.par1 + r.par2) / 2.0f;
        texts[i] = PrintfText(cell.text, static_cast<double>(aki));
        break;
      }
      case CellKind::kManufacturer:
        texts[i] = manufacturerName;
        break;
      case CellKind::kDieselType:
        texts[i] = DieselTypeText(r.par2);
        break;
      case CellKind::kDieselLetter:
        texts[i] = DieselTypeLetter(r.par2);
        break;
    }
  }
}

void ApplyModeLabels(int mode, int selectedMode, ModeLabels& labels) {
  if (const LabelRow* row = RowForMode(kLabelTable, mode)) {
    for (size_t i = 0; i < labels.pairs.size(); ++i) {
      labels.pairs[i].visible = row->captions[i] != nullptr;
      if (row->captions[i]) labels.pairs[i].caption = row->captions[i];
    }
  }
  const CorrectionCaptionRow* captions = RowForMode(kCorrectionCaptions, selectedMode);
  labels.correctionFirst = captions ? captions->first : " ";
  labels.correctionSecond = captions ? captions->second : " ";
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

Failure DecodeMeasurement(Instrument& instrument, MeasurementPageState& page, bool* newResult) {
  if (newResult) *newResult = false;
  if (!page.attached) return NotAttachedFailure();
  // Only a result (0x04) or "no new result" (0x84) answers the poll.
  const Reply reply = instrument.Measure();
  if (!reply.answered) return FailureOf(reply);
  if (reply.code == kNoNewResultCode) return {};
  // A reply too short to hold a result counts as no new result: decoding it would show garbage.
  if (!DecodePollText(reply.text, page.current)) return {};
  if (page.current.mode == 14)
    page.manufacturerName = LookUpManufacturerName(instrument, page.current.par1);
  if (newResult) *newResult = true;
  return {};
}

void ShowMeasurement(MeasurementPageState& page, float temperature) {
  page.temperatureText = FormatTemperature(temperature);
  // FormatDisplay already puts the diesel type into the fourth text in modes 8 and 9.
  FormatDisplay(page.selectedMode, page.current, page.manufacturerName, page.displayTexts);
}

Failure PollMeasurement(Instrument& instrument, MeasurementPageState& page, bool* newResult) {
  bool fresh = false;
  Failure polled = DecodeMeasurement(instrument, page, &fresh);
  // Without a new result the display stays as it was.
  if (!polled.failed() && fresh) ShowMeasurement(page, page.current.temp1);
  if (newResult) *newResult = fresh;
  return polled;
}

}  // namespace vantrel
