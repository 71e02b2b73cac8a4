#pragma once
// What ties a protocol to the history: the results it was made of, each by its name in the
// history and the digest of its content, and one digest of them all. The PDF prints them
// shortened under the results table and carries them whole in its XMP metadata packet, where
// ReadSeal finds them again and VerifySeal checks them against a history. No Qt.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/failure.h"
#include "history/history_entry.h"

namespace vantrel::history {
class HistoryStore;
}

namespace vantrel::report {

struct SealedResult {
  std::string key;     // history::ResultKey
  std::string digest;  // history::ResultDigest, 64 hex digits
  bool operator==(const SealedResult&) const = default;
};

struct ProtocolSeal {
  std::string protocolNumber;
  std::string madeAt;  // UTC, "YYYY-MM-DDTHH:MM:SSZ"
  std::vector<SealedResult> results;
  std::string resultsDigest;  // ResultsDigest(results)
};

// The results as the seal names them, in their order.
std::vector<SealedResult> SealOf(const std::vector<history::HistoryEntry>& results);
// SHA-256 over "vantrel-protocol-results 1\n" and a line "<key> <digest>\n" per result, in
// order: 64 hex digits.
std::string ResultsDigest(const std::vector<SealedResult>& results);

// As the page prints them: an event id by its first 8 digits, a row "#<id>"; a digest by its
// first 16 digits in groups of four ("9f3a 1c22 0b7e 44d1").
std::string ShortKey(const std::string& key);
std::string ShortDigest(const std::string& digest);

// The XMP packet of a protocol: its title, creator tool and creation date in the usual
// properties, and the seal in a namespace of its own (none without results). Every text is
// escaped.
std::string SealXmp(const ProtocolSeal& seal, const std::string& title);

// Bounds of what ReadSeal reads.
inline constexpr size_t kMaxSealedPdf = 64u << 20;  // the PDF file
inline constexpr size_t kMaxXmpPacket = 4u << 20;   // one metadata packet
inline constexpr size_t kMaxSealedResults = 20000;  // results of one protocol

struct SealReading {
  enum class Outcome {
    kFound,    // seal holds it
    kNone,     // no packet of ours: not a protocol of this program, or its metadata is gone
    kDamaged,  // a packet of ours that does not hold together; damage says what is wrong
  };
  Outcome outcome = Outcome::kNone;
  ProtocolSeal seal;
  Failure damage;  // kBadLine with what is wrong, for kDamaged
};
// Finds the seal in the bytes of a PDF: the last XMP packet that declares our namespace (a
// later incremental update of the file comes after the first). Linear in the input; a packet
// larger than kMaxXmpPacket or more than kMaxSealedResults results is damaged.
SealReading ReadSeal(std::string_view pdf);

// What the history says of one sealed result.
enum class SealState {
  kUnchanged,
  kChanged,    // its content is not what the protocol was made of
  kAmended,    // its place, product, sample, operator or note amended since; measured as shown
  kWithdrawn,  // deleted from the results list (kept in the history, marked)
  kMissing,    // the history holds no result of that name
};
std::string_view SealStateWord(SealState state);  // "unchanged", "changed", ...

struct SealCheck {
  SealedResult sealed;
  SealState state = SealState::kMissing;
  // For a withdrawn result: when, by whom and why; for an amended one, each amendment made
  // since the protocol: "place: \"A\" → \"B\", when, who: why", parted by "; ".
  std::string detail;
};
// Each sealed result looked up in the history by its name and its content hashed again. A
// content that differs is amended when the result as it stood after one of its earlier
// amendments (or as recorded) is what the protocol was made of: the amendments the history
// keeps lead from it to what the history shows now. Otherwise it is changed.
// Throws history::HistoryError when the history cannot be read.
std::vector<SealCheck> VerifySeal(history::HistoryStore& store, const ProtocolSeal& seal);

}  // namespace vantrel::report
