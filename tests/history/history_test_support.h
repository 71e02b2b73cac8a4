#pragma once
// The history tests' databases: an SQLite file in a scratch folder, or a database on a
// PostgreSQL server the test process starts for itself (one server a process).

#include <memory>
#include <string>
#include <vector>

#include "history/database_target.h"
#include "history/history_entry.h"
#include "pg_server.h"
#include "sheet_test_support.h"

namespace vantrel::test {

enum class Db { kSqlite, kPostgresql };
inline const char* DbName(Db db) { return db == Db::kSqlite ? "Sqlite" : "Postgresql"; }

// The process's server, started on first use.
PgServer& SharedPgServer();

// A fresh, empty database of the kind: its own file, or its own database on the server.
history::DatabaseTarget FreshTarget(Db db, TempDir& dir);

// Writes a daily workbook of these rows (23 cells each) under the results header, as the
// program saves one; a row or a write that fails is the calling test's failure.
void WriteWorkbookRows(const std::string& path, const std::vector<std::vector<std::string>>& rows);

// A saved result of mode 0 as "Add and Save" records it, varied by n.
history::HistoryEntry LiveEntry(int n, const std::string& serial = "04173");

}  // namespace vantrel::test
