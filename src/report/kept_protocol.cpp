/*
 * Writes a protocol as JSON, reads it back, and makes the record under which the history store
 * keeps it. Two tables pair each text field with its JSON name, and both the writer and the reader
 * loop over them, so the two directions stay in step. The reader checks size, nesting, format and
 * then every field, and answers with either a whole protocol or a failure, not a partly filled
 * one. KeepMadeProtocol joins the JSON with the digest and size of the PDF and hands the record to
 * the store.
 */
#include "report/kept_protocol.h"

#include <nlohmann/json.hpp>

#include "base/json_depth.h"
#include "history/result_content.h"
#include "quality/verdict.h"
#include "quality/wording.h"

namespace vantrel::report {
namespace {

using Json = nlohmann::json;

// The protocol's text fields, by their names in the JSON.
struct TextField {
  const char* name;
  // A pointer to member lets one loop write or read the fields without naming them again.
  std::string Protocol::*member;
};
// The names are part of the kept format. The reader requires every one of them, so renaming or
// adding a field makes JSON written before the change unreadable.
constexpr TextField kTextFields[] = {
    {"organisation", &Protocol::organisationName},
    {"address", &Protocol::organisationAddress},
    {"number", &Protocol::protocolNumber},
    {"date", &Protocol::date},
    {"product", &Protocol::product},
    {"sample", &Protocol::sampleId},
    {"place", &Protocol::place},
    {"sampled_at", &Protocol::sampledAt},
    {"operator", &Protocol::operatorName},
    {"note", &Protocol::note},
    {"instrument", &Protocol::instrumentId},
    {"serial", &Protocol::serialNumber},
    {"program_version", &Protocol::programVersion},
    {"temperature", &Protocol::temperature},
    {"correction", &Protocol::correction},
    {"conclusion", &Protocol::conclusion},
    {"results_digest", &Protocol::resultsDigest},
    {"made_at", &Protocol::madeAt},
};

struct RowField {
  const char* name;
  std::string ProtocolRow::*member;
};
// Holds only the string fields of a row; its count and outcome have other types and are written
// and checked separately.
constexpr RowField kRowFields[] = {
    {"quantity", &ProtocolRow::quantity}, {"unit", &ProtocolRow::unit},
    {"result", &ProtocolRow::result},     {"limit", &ProtocolRow::limit},
    {"standard", &ProtocolRow::standard}, {"verdict", &ProtocolRow::verdict},
    {"remark", &ProtocolRow::remark},
};

// The reader accepts this number alone, so raising it refuses everything written under the old
// one.
constexpr int kFormat = 1;

ProtocolRead Damaged(std::string text) {
  ProtocolRead r;
  r.failure = Failure::Of(Failure::Kind::kBadLine, std::move(text));
  return r;
}

// The text that j holds under name, into out; kBadLine when it holds none.
Failure TextOf(const Json& j, const char* name, std::string& out) {
  // A value of another type, such as a number, is refused rather than converted; out is left
  // untouched on failure. An empty string is accepted.
  const auto it = j.find(name);
  if (it == j.end() || !it->is_string())
    return Failure::Of(Failure::Kind::kBadLine, std::string("no text \"") + name + "\"");
  out = it->get<std::string>();
  return {};
}

}  // namespace

// The ordered JSON type keeps fields in the order they are added, so equal protocols give equal
// text. In the dump, bytes that are not valid UTF-8 become U+FFFD, where the library's default
// would throw.
std::string JsonOfProtocol(const Protocol& p) {
  nlohmann::ordered_json j;
  j["format"] = kFormat;
  j["language"] = std::string(quality::CodeOf(p.language));
  for (const TextField& f : kTextFields) j[f.name] = p.*f.member;
  nlohmann::ordered_json rows = nlohmann::ordered_json::array();
  for (const ProtocolRow& r : p.rows) {
    nlohmann::ordered_json row;
    for (const RowField& f : kRowFields) row[f.name] = r.*f.member;
    row["n"] = r.n;
    row["outcome"] = std::string(quality::OutcomeWord(r.outcome));
    rows.push_back(std::move(row));
  }
  j["rows"] = std::move(rows);
  nlohmann::ordered_json results = nlohmann::ordered_json::array();
  // As results is an array, the braces append one array of two strings, which the reader takes
  // apart as r[0] and r[1].
  for (const SealedResult& r : p.results) results.push_back({r.key, r.digest});
  j["results"] = std::move(results);
  // Texts the operator typed may hold anything: what is not UTF-8 is kept as it is.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

ProtocolRead ProtocolOfJson(std::string_view text) {
  // The size is tested before anything walks the text. The shift by 20 divides by 1048576, so a
  // limit of 4194304 would read as 4 MiB.
  if (text.size() > kMaxKeptInputs) {
    return Damaged("larger than " + std::to_string(kMaxKeptInputs >> 20) + " MiB");
  }
  // Deeper nesting than a protocol has is refused before the parser sees it.
  if (JsonTooDeepAt(text, kMaxKeptDepth)) {
    return Damaged("nested deeper than a protocol");
  }
  Json j;
  try {
    // The parser throws on malformed text; the catch turns that into a failure, so callers need
    // not handle the exception.
    j = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    return Damaged(std::string("not JSON: ") + e.what());
  }
  if (!j.is_object()) {
    return Damaged("not a JSON object");
  }
  const auto format = j.find("format");
  // The type is tested before the value is taken, as get would throw on a string. A format of 1.0
  // is refused because it is not an integer.
  if (format == j.end() || !format->is_number_integer() || format->get<int64_t>() != kFormat) {
    return Damaged("not of format " + std::to_string(kFormat));
  }
  Protocol p;
  std::string language;
  if (Failure f = TextOf(j, "language", language); f.failed()) return {std::nullopt, std::move(f)};
  const std::optional<quality::Language> l = quality::LanguageOfCode(language);
  if (!l) {
    return Damaged("no language \"" + language + "\"");
  }
  p.language = *l;
  // Fields are read straight into p, which is discarded when one of them is missing.
  for (const TextField& field : kTextFields)
    if (Failure f = TextOf(j, field.name, p.*field.member); f.failed())
      return {std::nullopt, std::move(f)};
  const auto rows = j.find("rows");
  const auto results = j.find("results");
  // The counts are limited before the loops, which bounds the work and the memory they take.
  if (rows == j.end() || !rows->is_array() || rows->size() > kMaxKeptRows || results == j.end() ||
      !results->is_array() || results->size() > kMaxSealedResults) {
    return Damaged("no rows or results, or more than a protocol holds");
  }
  for (const Json& r : *rows) {
    if (!r.is_object()) {
      return Damaged("a row that is not an object");
    }
    ProtocolRow row;
    for (const RowField& field : kRowFields)
      if (Failure f = TextOf(r, field.name, row.*field.member); f.failed())
        return {std::nullopt, std::move(f)};
    std::string outcome;
    if (Failure f = TextOf(r, "outcome", outcome); f.failed()) return {std::nullopt, std::move(f)};
    const std::optional<quality::Outcome> o = quality::OutcomeOfWord(outcome);
    const auto n = r.find("n");
    // The range is tested on the 64-bit value, so the cast to int below cannot cut it; 0 and
    // 1000000 are both accepted.
    if (!o || n == r.end() || !n->is_number_integer() || n->get<int64_t>() < 0 ||
        n->get<int64_t>() > 1000000) {
      return Damaged("a row without its outcome or count");
    }
    row.outcome = *o;
    row.n = static_cast<int>(n->get<int64_t>());
    p.rows.push_back(std::move(row));
  }
  for (const Json& r : *results) {
    // The order matters: indexing a value that is not an array throws, outside the try above, and
    // indexing a const array past its end is undefined.
    if (!r.is_array() || r.size() != 2 || !r[0].is_string() || !r[1].is_string() ||
        !history::IsResultKey(r[0].get<std::string>()) ||
        !history::IsSha256Hex(r[1].get<std::string>())) {
      return Damaged("a result that is not a result's name and digest");
    }
    p.results.push_back({r[0].get<std::string>(), r[1].get<std::string>()});
  }
  return {std::move(p), {}};
}

// The time, number and results digest are copied from the protocol rather than worked out again,
// so the record agrees with the JSON in its inputs. The results list holds keys only; their
// digests are found in that JSON. The hash and size are taken from the PDF's bytes as given, so
// pdf must be the finished document.
history::KeptProtocol KeptRecordOf(const Protocol& protocol, const std::string& pdf,
                                   const std::string& fileName, const std::string& madeBy) {
  history::KeptProtocol k;
  k.number = protocol.protocolNumber;
  k.sampleId = protocol.sampleId;
  k.language = std::string(quality::CodeOf(protocol.language));
  k.fileName = fileName;
  k.madeAt = protocol.madeAt;
  k.madeBy = madeBy;
  for (const SealedResult& r : protocol.results) k.results.push_back(r.key);
  k.resultsDigest = protocol.resultsDigest;
  k.pdfSha256 = history::Sha256Hex(pdf);
  k.pdfSize = static_cast<int64_t>(pdf.size());
  k.inputs = JsonOfProtocol(protocol);
  return k;
}

history::KeptProtocol KeepMadeProtocol(history::HistoryStore& store, const Protocol& protocol,
                                       const std::string& pdf, const std::string& fileName,
                                       const std::string& madeBy) {
  // Built once, so the caller receives the record that was handed to the store and need not hash
  // the PDF again.
  history::KeptProtocol k = KeptRecordOf(protocol, pdf, fileName, madeBy);
  store.KeepProtocol(k);
  return k;
}

}  // namespace vantrel::report
