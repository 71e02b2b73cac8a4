#pragma once
// A protocol of analysis from the results history: the results of one sample, their
// statistics and verdict against the product catalogue. Plain C++; the PDF is protocol_pdf.h.

#include <string>
#include <vector>

#include "history/history_entry.h"
#include "history/history_store.h"
#include "quality/product_catalogue.h"
#include "quality/verdict.h"
#include "report/protocol.h"

namespace vantrel::report {

// What the protocol takes from the settings, and its number and date.
struct ProtocolHeader {
  std::string organisationName;
  std::string organisationAddress;
  std::string protocolNumber;                                // the sample id when empty
  std::string date;                                          // "dd.mm.yyyy"; today when empty
  quality::Language language = quality::Language::kEnglish;  // of the protocol's own texts
};

// The results of the sample, oldest first (empty when there is none).
std::vector<history::HistoryEntry> ResultsOfSample(history::HistoryStore& store,
                                                   const std::string& sampleId);
// The newest result's sample: all results with its sample id, or the newest result alone when
// it has none.
std::vector<history::HistoryEntry> ResultsOfLastSample(history::HistoryStore& store);

// The quantities of one stored result: its full-precision main values where the history has
// them, else its value cells.
std::vector<quality::QuantityValue> QuantitiesOfEntry(const history::HistoryEntry& entry);

// The protocol of these results (one sample, oldest first, not empty), judged by the product
// the newest result names.
Protocol ProtocolOfResults(const std::vector<history::HistoryEntry>& results,
                           const quality::ProductCatalogue& catalogue,
                           const ProtocolHeader& header);

// The verdict of one stored result against the product it names.
quality::Verdict JudgeEntry(const history::HistoryEntry& entry,
                            const quality::ProductCatalogue& catalogue);

}  // namespace vantrel::report
