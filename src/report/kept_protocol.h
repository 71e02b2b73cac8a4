#pragma once
// A protocol kept in the history: the record of one protocol made (its number, sample,
// results, language, file and the digest of its bytes) with the protocol's texts as JSON, from
// which the same file is made again. No Qt.

#include <optional>
#include <string>

#include "base/failure.h"
#include "history/history_store.h"
#include "report/protocol.h"

namespace vantrel::report {

// Bounds of what ProtocolOfJson reads.
inline constexpr size_t kMaxKeptInputs = 4u << 20;  // bytes of JSON
inline constexpr int kMaxKeptDepth = 6;             // nesting (the protocol needs 4)
inline constexpr size_t kMaxKeptRows = 1000;        // rows of the results table

// Every field of the protocol, as JSON text, and back: no protocol when the text is not one
// such protocol, and a kBadLine failure saying what is wrong. Bounded in size and nesting;
// linear.
std::string JsonOfProtocol(const Protocol& protocol);
struct ProtocolRead {
  std::optional<Protocol> protocol;
  Failure failure;
};
ProtocolRead ProtocolOfJson(std::string_view json);

// The record of a protocol made into these bytes, written to fileName by madeBy.
history::KeptProtocol KeptRecordOf(const Protocol& protocol, const std::string& pdf,
                                   const std::string& fileName, const std::string& madeBy);
// Keeps the protocol made in the history: the one call every place that makes a protocol
// makes. The record is returned with its id. Throws history::HistoryError.
history::KeptProtocol KeepMadeProtocol(history::HistoryStore& store, const Protocol& protocol,
                                       const std::string& pdf, const std::string& fileName,
                                       const std::string& madeBy);

}  // namespace vantrel::report
