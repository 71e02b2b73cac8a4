// The poll reply decoder and everything that shows a decoded result: any reply text, and the
// page's mode taken from the input, must give texts without crashing (any float: NaN, infinity,
// huge values).
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "journal/result_rows.h"
#include "measure/readout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int selectedMode = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  vantrel::MeasurementRecord r;
  if (!vantrel::DecodePollText(text, r)) return 0;
  vantrel::DisplayTexts texts;
  vantrel::FormatDisplay(r.mode, r, "Not def.", texts);
  vantrel::FormatDisplay(selectedMode, r, "Not def.", texts);
  vantrel::ModeLabels labels;
  vantrel::ApplyModeLabels(r.mode, selectedMode, labels);
  vantrel::FormatTemperature(r.temp1);
  vantrel::ResultRow row;
  vantrel::FormatRow(selectedMode, r, "Not def.", row);
  std::tm now{};
  now.tm_year = 126;
  now.tm_mon = 1;
  now.tm_mday = 3;
  vantrel::JournalRecord(row[vantrel::kWhereColumn], row[vantrel::kProductColumn],
                         vantrel::JournalLine(selectedMode, r, now));
  return 0;
}
