#pragma once
// A connection of its own to a history's database, past the program: plain SQL on it, as a
// hand at the database would write it.

#include <soci/postgresql/soci-postgresql.h>
#include <soci/soci.h>
#include <soci/sqlite3/soci-sqlite3.h>

#include "history/database_target.h"

namespace vantrel::test {

inline soci::session RawSession(const history::DatabaseTarget& target) {
  if (target.backend == history::Backend::kSqlite)
    return soci::session(soci::sqlite3, "db=" + target.location);
  return soci::session(soci::postgresql, target.location);
}

}  // namespace vantrel::test
