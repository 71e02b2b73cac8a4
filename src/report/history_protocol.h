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

// What the results are of, each kind once in the order met: the product (the catalogue's
// product where it knows the name or an alias, else the name without regard to case) and the
// family of its mode (the product mode: octane, cetane, ...), shown as "AI-95 (Octane(ron/mon))".
// One sample is one product: more than one kind is a mixed sample.
std::vector<std::string> KindsOfResults(const std::vector<history::HistoryEntry>& results,
                                        const quality::ProductCatalogue& catalogue);
// Why these results make no protocol: "" when they are of one kind, else a text naming the
// kinds the sample holds.
std::string MixedSampleText(const std::vector<history::HistoryEntry>& results,
                            const quality::ProductCatalogue& catalogue);
// Recording a result under a sample id that already has results: "" when it is of their kind,
// else a warning that names their kind and this one and offers a new sample id (the next of
// the day after `dayIds`, the sample ids the history holds for the day).
std::string SampleKindWarning(const std::vector<history::HistoryEntry>& sampleResults,
                              const history::HistoryEntry& entry,
                              const quality::ProductCatalogue& catalogue,
                              const std::vector<std::string>& dayIds);

// The protocol of these results (one sample of one kind, oldest first, not empty; callers
// refuse a mixed sample with MixedSampleText first), judged by the product the newest result
// names.
Protocol ProtocolOfResults(const std::vector<history::HistoryEntry>& results,
                           const quality::ProductCatalogue& catalogue,
                           const ProtocolHeader& header);

// The verdict of one stored result against the product it names.
quality::Verdict JudgeEntry(const history::HistoryEntry& entry,
                            const quality::ProductCatalogue& catalogue);

}  // namespace vantrel::report
