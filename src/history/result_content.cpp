/*
 * Turns a history entry into one unambiguous byte string and hashes it, so that equal content
 * gives an equal digest. CanonicalResult feeds the fields through CanonicalFields in a fixed
 * order, and ResultDigest passes the finished string to Sha256Hex. The field names, their order
 * and the number format are all part of the hashed bytes: changing one changes the digest of every
 * result, including those already stored elsewhere. The key functions at the end form and check
 * the names by which results are known outside.
 */
#include "history/result_content.h"

#include <openssl/evp.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace vantrel::history {
namespace {

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Upper-case digits are refused, so an id or digest has a single accepted spelling.
bool AllLowerHex(std::string_view text, size_t digits) {
  if (text.size() != digits) return false;
  for (char c : text)
    if (!IsLowerHex(c)) return false;
  return true;
}

}  // namespace

// The length in front lets a value hold line feeds or text that looks like another field: note
// "a\nb" becomes "note 3:a\nb\n". An empty value gives "note 0:\n", which differs from the "note
// -\n" of an absent one.
void CanonicalFields::Text(std::string_view name, std::string_view value) {
  out_ += name;
  out_ += ' ';
  out_ += std::to_string(value.size());
  out_ += ':';
  out_ += value;
  out_ += '\n';
}

void CanonicalFields::Absent(std::string_view name) {
  out_ += name;
  out_ += " -\n";
}

void CanonicalFields::Real(std::string_view name, const std::optional<double>& value) {
  if (!value) return Absent(name);
  // As printf's "%.17g" in the C locale writes it (std::to_chars is defined so), without its cost.
  std::array<char, 40> buffer{};
  // 17 significant digits tell any two different doubles apart; 0.1 is written as
  // 0.10000000000000001. The longest such text, with sign and exponent, is 24 characters and fits
  // the buffer.
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), *value,
                                       std::chars_format::general, 17);
  if (ec != std::errc()) return Absent(name);
  Text(name, std::string_view(buffer.data(), static_cast<size_t>(end - buffer.data())));
}

void CanonicalFields::Integer(std::string_view name, const std::optional<long long>& value) {
  if (!value) return Absent(name);
  Text(name, std::to_string(*value));
}

std::string CanonicalResult(const HistoryEntry& e) {
  CanonicalFields c("vantrel-result 1", 1536);
  c.Text("event_id", e.eventId);
  c.Text("instrument_id", e.instrumentId);
  c.Text("serial", e.serial);
  c.Text("program_version", e.programVersion);
  c.Text("instrument_time", e.instrumentTime);
  c.Text("pc_time", e.pcTime);
  c.Integer("utc_offset", e.utcOffset ? std::optional<long long>(*e.utcOffset) : std::nullopt);
  c.Text("shown_time", e.shownTime == TimeSource::kPc ? "pc" : "instrument");
  c.Integer("mode_code", e.modeCode ? std::optional<long long>(*e.modeCode) : std::nullopt);
  c.Text("mode_name", e.modeName);
  c.Text("place", e.place);
  c.Text("product", e.product);
  c.Text("sample_id", e.sampleId);
  c.Text("operator_name", e.operatorName);
  c.Text("note", e.note);
  // Names and values are paired by index, so kValueStems must keep the order of e.values. Number
  // and text both go in, so a change to either one changes the digest.
  for (size_t i = 0; i < e.values.size(); ++i) {
    c.Real(std::string("v_") + kValueStems[i], e.values[i].number);
    c.Text(std::string("s_") + kValueStems[i], e.values[i].text);
  }
  c.Real("temperature", e.temperature);
  // Three states stay distinct: "1" for a correction in force, "0" for none, "-" for not known.
  c.Integer("correction", e.correction ? std::optional<long long>(*e.correction ? 1 : 0)
                                       : std::optional<long long>());
  c.Real("par1", e.par1);
  c.Real("par2", e.par2);
  c.Real("temp1", e.temp1);
  c.Text("origin", OriginName(e.origin));
  c.Text("import_file", e.importFile);
  c.Integer("import_row", e.importRow ? std::optional<long long>(*e.importRow) : std::nullopt);
  c.Flag("from_journal", e.fromJournal);
  c.Flag("memory_record", e.memoryRecord);
  c.Text("recorded_at", e.recordedAt);
  return c.Take();
}

namespace {

std::string Hex(const unsigned char* digest, unsigned int size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * size);
  for (unsigned int i = 0; i < size; ++i) {
    // High half first: the byte 0xA5 becomes "a5".
    out += kDigits[digest[i] >> 4];
    out += kDigits[digest[i] & 0x0F];
  }
  return out;
}

// Throwing keeps a failed hash from being taken for a digest.
[[noreturn]] void NoSha256() {
  throw std::runtime_error("SHA-256 is not available from the crypto library");
}

}  // namespace

// The braces pick the overload for a list of parts; without them this function would call itself.
std::string Sha256Hex(std::string_view bytes) { return Sha256Hex({bytes}); }

std::string Sha256Hex(std::initializer_list<std::string_view> parts) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  // The deleter frees the context on every way out, also when NoSha256 throws.
  const std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) NoSha256();
  for (std::string_view part : parts)
    if (EVP_DigestUpdate(ctx.get(), part.data(), part.size()) != 1) NoSha256();
  if (EVP_DigestFinal_ex(ctx.get(), digest.data(), &size) != 1 || size != 32) NoSha256();
  return Hex(digest.data(), size);
}

std::string ResultDigest(const HistoryEntry& entry) { return Sha256Hex(CanonicalResult(entry)); }

std::string ResultKey(const HistoryEntry& entry) {
  // An event id of any other form, an empty one included, gives way to the row id: row 57 becomes
  // "row-57".
  if (AllLowerHex(entry.eventId, 32)) return entry.eventId;
  return "row-" + std::to_string(entry.id);
}

bool IsResultKey(std::string_view text) {
  if (AllLowerHex(text, 32)) return true;
  constexpr std::string_view kRow = "row-";
  if (text.substr(0, kRow.size()) != kRow) return false;
  const std::string_view digits = text.substr(kRow.size());
  // At most 18 digits fit a signed 64-bit number, so the id can be converted without overflow.
  // Refusing a leading 0 leaves each row one name: "row-7" passes, "row-007" and "row-0" do not.
  if (digits.empty() || digits.size() > 18 || digits.front() == '0') return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  return true;
}

bool IsSha256Hex(std::string_view text) { return AllLowerHex(text, 64); }

}  // namespace vantrel::history
