#pragma once
// Databases as programs of an earlier schema left them, for the tests of bringing them forward.

#include <soci/soci.h>

namespace vantrel::test {

// Undoes the schema steps after the one that made the protocols (version 7).
inline void UndoStepsAfterProtocols(soci::session& s) {
  for (const char* index : {"results_replaces", "results_root", "results_event"})
    s << "DROP INDEX " << index;
  for (const char* column : {"replaces", "root_id"})
    s << "ALTER TABLE results DROP COLUMN " << column;
  s << "CREATE UNIQUE INDEX results_event ON results (event_id) WHERE event_id <> ''";
  s << "DELETE FROM schema_version WHERE version > 7";
}

}  // namespace vantrel::test
