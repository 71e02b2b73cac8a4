/*
 * Stores records of protocols and reads them back, newest first or one by id. The names of a
 * protocol's results go into one column joined by single spaces: KeepProtocol refuses names that
 * would break this, and KeptProtocolAt splits them again. Apart from that, ResultOfKey turns a key
 * into the result it stands for, with its marks applied.
 */
#include <algorithm>

#include "history/history_store_sql.h"

namespace vantrel::history {
using namespace detail;  // NOLINT(google-build-using-namespace)

namespace {

constexpr char kProtocolColumns[] =
    "id, number, sample_id, language, file_name, made_at, made_by, results, results_digest, "
    "pdf_sha256, pdf_size, inputs, recorded_at";

// Reads by position in the order of kProtocolColumns; the two must change together.
KeptProtocol KeptProtocolAt(const soci::row& r) {
  KeptProtocol p;
  p.id = IntAt(r, 0).value_or(0);
  p.number = TextAt(r, 1);
  p.sampleId = TextAt(r, 2);
  p.language = TextAt(r, 3);
  p.fileName = TextAt(r, 4);
  p.madeAt = TextAt(r, 5);
  p.madeBy = TextAt(r, 6);
  const std::string results = TextAt(r, 7);
  // For "a b" the first pass takes a and moves to 2; find then gives npos, which min turns into
  // the size 3, so b is taken and 4 ends the loop. Empty pieces between doubled spaces are
  // skipped.
  for (size_t at = 0; at < results.size();) {
    const size_t end = std::min(results.find(' ', at), results.size());
    if (end > at) p.results.push_back(results.substr(at, end - at));
    at = end + 1;
  }
  p.resultsDigest = TextAt(r, 8);
  p.pdfSha256 = TextAt(r, 9);
  p.pdfSize = IntAt(r, 10).value_or(0);
  p.inputs = TextAt(r, 11);
  p.recordedAt = TextAt(r, 12);
  return p;
}

}  // namespace

void HistoryStore::KeepProtocol(KeptProtocol& p) {
  std::string results;
  for (const std::string& key : p.results) {
    // A space is the separator in the column, so a name holding one would come back as two. The
    // check runs before p or the database is touched.
    if (key.empty() || key.find(' ') != std::string::npos)
      throw HistoryError("a protocol's result name is empty or holds a space");
    results += (results.empty() ? "" : " ") + key;
  }
  p.recordedAt = NowText();
  InTransaction([&] {
    Sql q;
    q << "INSERT INTO protocols (number, sample_id, language, file_name, made_at, made_by, "
         "results, results_digest, pdf_sha256, pdf_size, inputs, recorded_at) VALUES (";
    q.Text(p.number) << ", ";
    q.Text(p.sampleId) << ", ";
    q.Text(p.language) << ", ";
    q.Text(p.fileName) << ", ";
    q.Text(p.madeAt) << ", ";
    q.Text(p.madeBy) << ", ";
    q.Text(results) << ", ";
    q.Text(p.resultsDigest) << ", ";
    q.Text(p.pdfSha256) << ", ";
    q.Int(p.pdfSize) << ", ";
    q.Text(p.inputs) << ", ";
    q.Text(p.recordedAt) << ") RETURNING id";
    statements_->ForEachRow(q, [&](const soci::row& r) { p.id = IntAt(r, 0).value_or(0); });
  });
}

// An empty number takes all protocols, and a limit of 0 sets no bound.
std::vector<KeptProtocol> HistoryStore::KeptProtocols(const std::string& number, size_t limit) {
  std::vector<KeptProtocol> out;
  Guarded([&] {
    Sql q;
    q << "SELECT " << kProtocolColumns << " FROM protocols";
    if (!number.empty()) {
      q << " WHERE number = ";
      q.Text(number);
    }
    q << " ORDER BY id DESC";
    if (limit) q << " LIMIT " << std::to_string(limit);
    statements_->ForEachRow(q, [&](const soci::row& r) { out.push_back(KeptProtocolAt(r)); });
  });
  return out;
}

std::optional<KeptProtocol> HistoryStore::KeptProtocolOf(int64_t id) {
  std::optional<KeptProtocol> out;
  Guarded([&] {
    Sql q;
    q << "SELECT " << kProtocolColumns << " FROM protocols WHERE id = ";
    q.Int(id);
    statements_->ForEachRow(q, [&](const soci::row& r) { out = KeptProtocolAt(r); });
  });
  return out;
}

std::optional<HistoryEntry> HistoryStore::ResultOfKey(const std::string& key) {
  std::optional<HistoryEntry> found;
  const bool row = key.rfind("row-", 0) == 0;
  // At most 22 characters, "row-" and 18 digits, so the id built below stays within long long.
  if (key.empty() || (row && key.size() > 22)) return found;
  long long id = 0;
  if (row) {
    for (size_t i = 4; i < key.size(); ++i) {
      if (key[i] < '0' || key[i] > '9') return found;
      id = id * 10 + (key[i] - '0');
    }
    // Without this a bare "row-" would be looked up as id 0.
    if (key.size() == 4) return found;
  }
  Guarded([&] {
    // The row in force of the result.
    if (row)
      found = FindRaw(id);
    else if (const std::optional<long long> event = IdOfEvent(key))
      found = FindRaw(*event);
    // As the listings show it: amended, and withdrawn or not.
    if (found) ReadMarks().ApplyTo(*found);
  });
  return found;
}

}  // namespace vantrel::history
