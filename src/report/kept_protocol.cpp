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
  std::string Protocol::*member;
};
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
constexpr RowField kRowFields[] = {
    {"quantity", &ProtocolRow::quantity}, {"unit", &ProtocolRow::unit},
    {"result", &ProtocolRow::result},     {"limit", &ProtocolRow::limit},
    {"standard", &ProtocolRow::standard}, {"verdict", &ProtocolRow::verdict},
    {"remark", &ProtocolRow::remark},
};

constexpr int kFormat = 1;

bool Fail(std::string* why, const std::string& text) {
  if (why) *why = text;
  return false;
}

bool TextOf(const Json& j, const char* name, std::string& out, std::string* why) {
  const auto it = j.find(name);
  if (it == j.end() || !it->is_string()) return Fail(why, std::string("no text \"") + name + "\"");
  out = it->get<std::string>();
  return true;
}

}  // namespace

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
  for (const SealedResult& r : p.results) results.push_back({r.key, r.digest});
  j["results"] = std::move(results);
  // Texts the operator typed may hold anything: what is not UTF-8 is kept as it is.
  return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<Protocol> ProtocolOfJson(std::string_view text, std::string* why) {
  if (text.size() > kMaxKeptInputs) {
    Fail(why, "larger than " + std::to_string(kMaxKeptInputs >> 20) + " MiB");
    return std::nullopt;
  }
  // Deeper nesting than a protocol has is refused before the parser sees it.
  if (JsonTooDeepAt(text, kMaxKeptDepth)) {
    Fail(why, "nested deeper than a protocol");
    return std::nullopt;
  }
  Json j;
  try {
    j = Json::parse(text.begin(), text.end());
  } catch (const Json::exception& e) {
    Fail(why, std::string("not JSON: ") + e.what());
    return std::nullopt;
  }
  if (!j.is_object()) {
    Fail(why, "not a JSON object");
    return std::nullopt;
  }
  const auto format = j.find("format");
  if (format == j.end() || !format->is_number_integer() || format->get<int64_t>() != kFormat) {
    Fail(why, "not of format " + std::to_string(kFormat));
    return std::nullopt;
  }
  Protocol p;
  std::string language;
  if (!TextOf(j, "language", language, why)) return std::nullopt;
  const std::optional<quality::Language> l = quality::LanguageOfCode(language);
  if (!l) {
    Fail(why, "no language \"" + language + "\"");
    return std::nullopt;
  }
  p.language = *l;
  for (const TextField& f : kTextFields)
    if (!TextOf(j, f.name, p.*f.member, why)) return std::nullopt;
  const auto rows = j.find("rows");
  const auto results = j.find("results");
  if (rows == j.end() || !rows->is_array() || rows->size() > kMaxKeptRows || results == j.end() ||
      !results->is_array() || results->size() > kMaxSealedResults) {
    Fail(why, "no rows or results, or more than a protocol holds");
    return std::nullopt;
  }
  for (const Json& r : *rows) {
    if (!r.is_object()) {
      Fail(why, "a row that is not an object");
      return std::nullopt;
    }
    ProtocolRow row;
    for (const RowField& f : kRowFields)
      if (!TextOf(r, f.name, row.*f.member, why)) return std::nullopt;
    std::string outcome;
    if (!TextOf(r, "outcome", outcome, why)) return std::nullopt;
    const std::optional<quality::Outcome> o = quality::OutcomeOfWord(outcome);
    const auto n = r.find("n");
    if (!o || n == r.end() || !n->is_number_integer() || n->get<int64_t>() < 0 ||
        n->get<int64_t>() > 1000000) {
      Fail(why, "a row without its outcome or count");
      return std::nullopt;
    }
    row.outcome = *o;
    row.n = static_cast<int>(n->get<int64_t>());
    p.rows.push_back(std::move(row));
  }
  for (const Json& r : *results) {
    if (!r.is_array() || r.size() != 2 || !r[0].is_string() || !r[1].is_string() ||
        !history::IsResultKey(r[0].get<std::string>()) ||
        !history::IsSha256Hex(r[1].get<std::string>())) {
      Fail(why, "a result that is not a result's name and digest");
      return std::nullopt;
    }
    p.results.push_back({r[0].get<std::string>(), r[1].get<std::string>()});
  }
  return p;
}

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
  history::KeptProtocol k = KeptRecordOf(protocol, pdf, fileName, madeBy);
  store.KeepProtocol(k);
  return k;
}

}  // namespace vantrel::report
