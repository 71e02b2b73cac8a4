/*
 * Builds a protocol of analysis from stored results and guards the rule that one sample holds one
 * product. Results are fetched from the history store by sample id, then ProtocolOfResults takes
 * the descriptive texts from them, turns each into quantities, and passes these through statistics
 * to the rows and the conclusion. The same quantities serve JudgeEntry for a single result. KindOf
 * decides when two results belong together, and both the mixed-sample text and the warning rest on
 * it. The functions that take a list count on it running from oldest to newest.
 */
#include "report/history_protocol.h"

#include <algorithm>
#include <ctime>

#include "base/printf_text.h"
#include "base/text.h"
#include "base/utf8.h"
#include "measure/modes.h"
#include "quality/sample_id.h"
#include "quality/sample_stats.h"
#include "report/protocol_texts.h"

namespace vantrel::report {
namespace {

using history::HistoryEntry;

// "2026-12-18 10:42:05" -> "18.12.2026 10:42:05"; other texts as they are.
std::string ShownTime(const std::string& iso) {
  // Only the length and the two dashes are tested. A date without a time works too, because
  // substr(10) of a ten-character text is empty: "2026-12-18" gives "18.12.2026".
  if (iso.size() < 10 || iso[4] != '-' || iso[7] != '-') return iso;
  return iso.substr(8, 2) + "." + iso.substr(5, 2) + "." + iso.substr(0, 4) + iso.substr(10);
}

std::string Today() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  return PrintfText("%02d.%02d.%04d", tm.tm_mday, tm.tm_mon + 1, tm.tm_year + 1900);
}

// The first non-empty text of a field over the results, newest first.
template <typename Get>
std::string Newest(const std::vector<HistoryEntry>& results, Get get) {
  // The walk runs backwards because the list is oldest first. The placeholders "..." and "---"
  // count as empty, so an older real text wins over a newer placeholder.
  for (auto it = results.rbegin(); it != results.rend(); ++it)
    if (const std::string& v = get(*it); !v.empty() && v != "..." && v != "---") return v;
  return {};
}

std::string CorrectionText(const std::vector<HistoryEntry>& results, Language language) {
  // Here on counts the results with the correction on, and known those that recorded it either
  // way. Of three results, on, off and unrecorded give on = 1 and the "on" text with 1 and 3; off,
  // off and unrecorded give known = 2 and the "some" text with 2 and 3.
  size_t on = 0, known = 0;
  for (const HistoryEntry& e : results) {
    if (!e.correction) continue;
    ++known;
    on += *e.correction ? 1 : 0;
  }
  const std::string all = std::to_string(results.size());
  // Tested first, so that a single corrected result is reported even when others did not record
  // theirs.
  if (on > 0) return Filled(ProtocolText::kCorrectionOn, language, {std::to_string(on), all});
  if (known == results.size()) return std::string(TextOf(ProtocolText::kCorrectionNone, language));
  if (known == 0) return std::string(TextOf(ProtocolText::kCorrectionUnknown, language));
  return Filled(ProtocolText::kCorrectionSome, language, {std::to_string(known), all});
}

}  // namespace

std::vector<HistoryEntry> ResultsOfSample(history::HistoryStore& store,
                                          const std::string& sampleId) {
  // Without this, results that have no id would compare equal below and pass for one sample.
  if (sampleId.empty()) return {};
  history::HistoryFilter filter;
  filter.text = sampleId;  // narrows the search; the id is then matched whole
  std::vector<HistoryEntry> out;
  // The order is the one Query gives; nothing is sorted here. A result found through another
  // field, or through a longer id that contains this one, is dropped.
  for (HistoryEntry& e : store.Query(filter))
    if (e.sampleId == sampleId) out.push_back(std::move(e));
  return out;
}

std::vector<HistoryEntry> ResultsOfLastSample(history::HistoryStore& store) {
  history::HistoryFilter newest;
  newest.limit = 1;
  std::vector<HistoryEntry> last = store.Query(newest);
  // The empty test must come first, as front() of an empty vector is undefined.
  if (last.empty() || last.front().sampleId.empty()) return last;
  return ResultsOfSample(store, last.front().sampleId);
}

std::vector<quality::QuantityValue> QuantitiesOfEntry(const HistoryEntry& e) {
  // Without a mode there is no telling which quantities the numbers stand for, so the result
  // yields none.
  if (!e.modeCode) return {};
  const int mode = *e.modeCode;
  // Both values are needed; a result with only one of them goes by its cells instead.
  if (e.par1 && e.par2) {
    MeasurementRecord r;
    r.mode = static_cast<uint8_t>(mode);
    r.par1 = static_cast<float>(*e.par1);
    r.par2 = static_cast<float>(*e.par2);
    return quality::QuantitiesOf(mode, r);
  }
  quality::ColumnNumbers columns;
  for (int cell = history::kFirstValueCell; cell < kResultColumnCount; ++cell)
    columns[static_cast<size_t>(cell)] = e.Value(cell).number;
  return quality::QuantitiesOfColumns(mode, columns);
}

// The typed name goes along with the product found, so that a verdict without a specification can
// still name what was typed.
quality::Verdict JudgeEntry(const HistoryEntry& entry, const quality::ProductCatalogue& catalogue) {
  return quality::JudgeQuantities(catalogue.Find(entry.product), entry.product,
                                  QuantitiesOfEntry(entry));
}

namespace {

struct Kind {
  std::string key;    // what makes two results of one kind
  std::string shown;  // "AI-95 (Octane(ron/mon))"
};

Kind KindOf(const HistoryEntry& e, const quality::ProductCatalogue& catalogue) {
  const quality::ProductSpec* spec = catalogue.Find(e.product);
  const std::string product = spec ? spec->name : e.product;
  const std::string family =
      e.modeCode ? std::string(ProductModeName(*e.modeCode)) : std::string(Trim(e.modeName));
  Kind k;
  // The prefixes keep an unlisted name from equalling a catalogue product, and the separator keeps
  // product and family from running together. Two typed names that the catalogue resolves to one
  // product share a key, so they are not taken for a mix.
  k.key = (spec ? "catalogue:" + spec->name : "name:" + utf8::NameKey(e.product)) + '\x1f' +
          utf8::NameKey(family);
  k.shown = (product.empty() ? std::string("no product") : product) +
            (family.empty() ? std::string() : " (" + family + ")");
  return k;
}

std::string Joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : ", ") + t;
  return out;
}

}  // namespace

std::vector<std::string> KindsOfResults(const std::vector<HistoryEntry>& results,
                                        const quality::ProductCatalogue& catalogue) {
  std::vector<std::string> keys, shown;
  for (const HistoryEntry& e : results) {
    Kind k = KindOf(e, catalogue);
    // Compared by key, not by shown text; the kinds stay in the order in which they first appear.
    if (std::find(keys.begin(), keys.end(), k.key) != keys.end()) continue;
    keys.push_back(std::move(k.key));
    shown.push_back(std::move(k.shown));
  }
  return shown;
}

std::string MixedSampleText(const std::vector<HistoryEntry>& results,
                            const quality::ProductCatalogue& catalogue) {
  const std::vector<std::string> kinds = KindsOfResults(results, catalogue);
  // An empty text means that the results can share one protocol; no results at all give it too.
  if (kinds.size() <= 1) return {};
  const std::string id = results.empty() ? std::string() : results.front().sampleId;
  return "the sample " + (id.empty() ? std::string("without id") : "\"" + id + "\"") +
         " holds results of more than one product: " + Joined(kinds) +
         "; a protocol covers one product";
}

std::string SampleKindWarning(const std::vector<HistoryEntry>& sampleResults,
                              const HistoryEntry& entry, const quality::ProductCatalogue& catalogue,
                              const std::vector<std::string>& dayIds) {
  if (sampleResults.empty() || entry.sampleId.empty()) return {};
  const Kind mine = KindOf(entry, catalogue);
  std::vector<std::string> others;
  for (const HistoryEntry& e : sampleResults) {
    const Kind k = KindOf(e, catalogue);
    // One match is enough, so a sample that is already mixed draws no warning for a kind it holds.
    if (k.key == mine.key) return {};  // the sample holds this kind already
    if (std::find(others.begin(), others.end(), k.shown) == others.end()) others.push_back(k.shown);
  }
  const std::time_t t = std::time(nullptr);
  std::tm today{};
  localtime_r(&t, &today);
  // The entry's own id is added because dayIds may lack it, and the suggestion has to be a
  // different id.
  std::vector<std::string> taken = dayIds;
  taken.push_back(entry.sampleId);
  return "the sample \"" + entry.sampleId + "\" already has results of " + Joined(others) +
         "; this result is of " + mine.shown +
         "; one sample is one product: give it a new sample "
         "id, e.g. " +
         quality::SuggestSampleId(today, taken);
}

Protocol ProtocolOfResults(const std::vector<HistoryEntry>& results,
                           const quality::ProductCatalogue& catalogue,
                           const ProtocolHeader& header) {
  Protocol p;
  p.language = header.language;
  p.organisationName = header.organisationName;
  p.organisationAddress = header.organisationAddress;
  p.date = header.date.empty() ? Today() : header.date;
  p.madeAt = MadeAtNow();
  // With no results the protocol carries only the header's texts, the date and the time of making;
  // front() and back() below need at least one result.
  if (results.empty()) return p;
  p.results = SealOf(results);
  p.resultsDigest = ResultsDigest(p.results);

  const HistoryEntry& first = results.front();
  const HistoryEntry& last = results.back();
  p.sampleId = last.sampleId;
  // Falls back on the sample id, which therefore has to be set before this line.
  p.protocolNumber = header.protocolNumber.empty() ? p.sampleId : header.protocolNumber;
  // Each text is sought on its own, so product, place and note may come from different results.
  p.product =
      Newest(results, [](const HistoryEntry& e) -> const std::string& { return e.product; });
  p.place = Newest(results, [](const HistoryEntry& e) -> const std::string& { return e.place; });
  p.operatorName =
      Newest(results, [](const HistoryEntry& e) -> const std::string& { return e.operatorName; });
  p.note = Newest(results, [](const HistoryEntry& e) -> const std::string& { return e.note; });
  p.sampledAt = ShownTime(first.ResultTime());
  // A range is shown only when the first and last times differ; otherwise the single time stands.
  if (results.size() > 1 && last.ResultTime() != first.ResultTime())
    p.sampledAt += " \u2013 " + ShownTime(last.ResultTime());
  p.instrumentId =
      Newest(results, [](const HistoryEntry& e) -> const std::string& { return e.instrumentId; });
  p.serialNumber =
      Newest(results, [](const HistoryEntry& e) -> const std::string& { return e.serial; });
  p.programVersion =
      Newest(results, [](const HistoryEntry& e) -> const std::string& { return e.programVersion; });

  std::vector<std::vector<quality::QuantityValue>> values;
  double temperatureSum = 0;
  int temperatures = 0;
  for (const HistoryEntry& e : results) {
    values.push_back(QuantitiesOfEntry(e));
    // Results without a temperature are left out of the mean rather than counted as zero: 20.0,
    // 21.0 and one missing give 41.0 / 2, shown as "20.5 °C" with the note that it is a mean of 2.
    if (e.temperature) temperatureSum += *e.temperature, ++temperatures;
  }
  // Null when the catalogue does not have the product; the statistics, rows and verdict are all
  // given this same pointer, so they judge by one specification.
  const quality::ProductSpec* product = catalogue.Find(p.product);
  const quality::SampleStats stats = quality::ComputeSampleStats(values, product);
  p.rows = MakeProtocolRows(stats, product, p.language);
  if (temperatures > 0) {
    p.temperature = PrintfText("%.1f \u00B0C", temperatureSum / temperatures);
    if (temperatures > 1)
      p.temperature += Filled(ProtocolText::kMeanOf, p.language, {std::to_string(temperatures)});
  }
  p.correction = CorrectionText(results, p.language);
  p.conclusion =
      ConclusionText(quality::JudgeSample(stats, product, p.product), p.product, p.language);
  return p;
}

}  // namespace vantrel::report
