// The result decoders on arbitrary reply texts: the poll record (53 bytes as hex text) and the
// stored-results row (54 bytes), then every way the program shows them: the page's five value
// texts and captions in the record's mode and the results row of a stored result.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "journal/stored_results.h"
#include "measure/readout.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vantrel;
  // As the reply buffer hands them on: at most 255 characters before the NUL.
  const std::string_view text(reinterpret_cast<const char*>(data), size < 255 ? size : 255);

  MeasurementRecord polled;
  polled.Num = 7;
  if (DecodePollText(text, polled)) {
    Check(polled.Num == 7);  // the poll carries no running number
    DisplayTexts texts;
    FormatDisplay(polled.mode, polled, "name", texts);
    ModeLabels labels;
    ApplyModeLabels(polled.mode, polled.mode, labels);
    (void)FormatTemperature(polled.temp1);
  }

  const MeasurementRecord stored = DecodeStoredRow(text);
  const ResultRow row = StoredResultRow(stored, ManufacturerNameOfRow(text));
  Check(row[kWhereColumn] == "---" && row[kProductColumn] == "---");
  Check(!row[kTimeColumn].empty() && row[kTimeColumn].back() == ' ');
  return 0;
}
