#pragma once
// Databases as programs of an earlier schema left them, for the tests of bringing them forward.

#include <soci/soci.h>

#include <string>

namespace vantrel::test {

// Undoes the chains' step (9): the rows lose their links.
inline void UndoChains(soci::session& s) {
  for (const char* table : {"results", "withdrawals", "amendments", "correction_log"}) {
    const std::string t = table;
    s << "DROP INDEX " + t + "_chain";
    for (const char* column : {"chain_key", "chain_seq", "chain_prev", "chain_hash"})
      s << "ALTER TABLE " + t + " DROP COLUMN " + column;
  }
  s << "DELETE FROM schema_version WHERE version > 8";
}

// Undoes the schema steps after the one that made the protocols (version 7).
inline void UndoStepsAfterProtocols(soci::session& s) {
  UndoChains(s);
  for (const char* index : {"results_replaces", "results_root", "results_event"})
    s << "DROP INDEX " << index;
  for (const char* column : {"replaces", "root_id"})
    s << "ALTER TABLE results DROP COLUMN " << column;
  s << "CREATE UNIQUE INDEX results_event ON results (event_id) WHERE event_id <> ''";
  s << "DELETE FROM schema_version WHERE version > 7";
}

}  // namespace vantrel::test
