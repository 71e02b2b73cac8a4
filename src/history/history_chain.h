#pragma once
// The chains that make a change of the history evident: every row the history keeps (results,
// withdrawals, amendments, correction-log entries) is a link of its instrument's chain. A link
// holds its number in the chain, the hash of the link before it and its own hash, a SHA-256 over
// the chain's name, the number, the hash before and the row's content. A row changed, removed or
// added behind the program's back breaks its chain there.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "history/history_entry.h"
#include "history/history_store.h"

namespace vantrel::history {

// The table of a link's row, and its name in messages ("result", "withdrawal", ...).
std::string_view ChainKindTable(ChainKind kind);
std::string_view ChainKindName(ChainKind kind);

// The content of each kind of row as it is hashed (not its id, which the database gives).
// A result's row: the result's content (CanonicalResult) and which row it replaces.
std::string ResultRowContent(const HistoryEntry& e, std::optional<long long> replaces,
                             std::optional<long long> rootId);
std::string WithdrawalContent(const Withdrawal& w);
std::string AmendmentContent(const Amendment& a);
std::string CorrectionContent(const CorrectionRecord& c);

// A link's hash: SHA-256 (64 hex digits) of the link's place and the row's content.
std::string LinkHash(ChainKind kind, std::string_view chain, long long seq, std::string_view prev,
                     std::string_view content);

}  // namespace vantrel::history
