#pragma once
// Measurement readout: the result record, its decoding from the poll reply, the texts and
// captions of the page's five value fields by mode, and the derived values (anti-knock
// index, diesel type, oil manufacturer name).

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "base/failure.h"

namespace vantrel {

class Instrument;
struct MeasurementPageState;

// One result, as the poll reply and the stored-results rows carry it.
struct MeasurementRecord {
  uint8_t Num = 0;   // running number of a stored result; the poll reply has none
  uint8_t mode = 0;  // mode code the result was taken in
  float temp1 = 0;   // sample temperature, degrees C
  float freq = 0;
  float par1 = 0;
  float par2 = 0;
  float dpar0 = 0;
  float dpar1 = 0;
  float dpar2 = 0;
  float temp2 = 0;
  float kmost = 0;
  float kdif = 0;
  float par3 = 0;
  float par4 = 0;
  uint32_t date = 0;  // packed date and time

  bool operator==(const MeasurementRecord&) const = default;
};

// The fields from mode to date: one byte, twelve singles and a 32-bit value, least
// significant byte first.
inline constexpr size_t kRecordFieldBytes = 53;
inline constexpr size_t kPollTextChars = 2 * kRecordFieldBytes;
inline constexpr int kNoNewResultCode = 0x84;

// Stores the 53 field bytes into r; Num is left alone.
void DecodeRecordFields(std::span<const uint8_t, kRecordFieldBytes> bytes, MeasurementRecord& r);
// The poll reply text (hex digits of the data, then the checksum's two): false, r untouched,
// when it does not carry 53 whole bytes.
bool DecodePollText(std::string_view replyText, MeasurementRecord& r);

// The five value fields, in this order everywhere.
enum ValueField : int {
  kNoteField,
  kFirstField,
  kSecondField,
  kThirdField,
  kFourthField,
  kValueFieldCount
};
using DisplayTexts = std::array<std::string, kValueFieldCount>;

// Fills the texts by mode; texts a mode does not set keep what they held, and a code the
// display table does not know leaves all five as they were. In modes 8 and 9 the fourth text
// is the diesel type of par2.
void FormatDisplay(int mode, const MeasurementRecord& r, std::string_view manufacturerName,
                   DisplayTexts& texts);

// The temperature field's text.
std::string FormatTemperature(float t);

// Diesel type of a freezing temperature, truncated toward zero: -14 and above summer, -15 to
// -49 winter, -50 and below arctic.
std::string_view DieselTypeText(float freezing);    // "S (summer) ", "W (winter) ", "A (arctic) "
std::string_view DieselTypeLetter(float freezing);  // "S", "W", "A"

// Captions and visibility of the value fields (a hidden pair's caption does not show) and the
// captions over the two correction edits.
struct ValuePair {
  std::string caption;
  bool visible = true;
};
struct ModeLabels {
  std::array<ValuePair, kValueFieldCount> pairs;
  std::string correctionFirst;
  std::string correctionSecond;
};

// The value pairs follow mode; a code the caption table does not know (0x2F among them)
// leaves them as they were. The correction captions follow selectedMode.
void ApplyModeLabels(int mode, int selectedMode, ModeLabels& labels);

// The oil manufacturer named by a mode-14 result: par1 truncated toward zero indexes the name
// table (0-16); "Not def." outside that range or when the row cannot be read. No lock taken.
inline constexpr char kUndefinedManufacturer[] = "Not def.";
std::string LookUpManufacturerName(Instrument& instrument, float par1);
// The name held by a manufacturer-table row text (UTF-8; the row is CP1251).
std::string ManufacturerNameOfRow(std::string_view rowText);

// Fetch and decode one result into page.current: no failure when the poll was answered (also
// without a new result); kNoDevice before the page has an instrument, kNoAnswer without a
// reply. newResult tells whether current changed.
Failure DecodeMeasurement(Instrument& instrument, MeasurementPageState& page,
                          bool* newResult = nullptr);
// Updates the temperature and the five value texts from page.current in page.selectedMode.
void ShowMeasurement(MeasurementPageState& page, float temperature);
// The timer's poll, run inside the caller's hold of the device lock: decode and, when a new
// result came, show it. Returns what DecodeMeasurement returned.
Failure PollMeasurement(Instrument& instrument, MeasurementPageState& page,
                        bool* newResult = nullptr);

}  // namespace vantrel
