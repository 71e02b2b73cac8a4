// The stored-results row decoder and the results row made of it: any row text.
#include <cstdint>
#include <string_view>

#include "journal/result_rows.h"
#include "journal/stored_results.h"
#include "measure/readout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const vantrel::MeasurementRecord r = vantrel::DecodeStoredRow(text);
  vantrel::StoredResultRow(r, "Not def.");
  vantrel::StoredTimeText(r.date);
  vantrel::ManufacturerNameOfRow(text);
  return 0;
}
