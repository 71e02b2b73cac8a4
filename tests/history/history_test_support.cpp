/*
 * Supplies the history tests with targets to record to and with rows and entries to put there.
 * FreshTarget reaches the shared server only for PostgreSQL, so a run on SQLite alone starts none.
 * Both kinds draw their names from one process-wide counter, so h0, h1 and so on do not repeat
 * within a run.
 */
#include "history_test_support.h"

#include <gtest/gtest.h>

#include <atomic>

#include "history/recording.h"
#include "sheet/c_spread_sheet.h"

namespace vantrel::test {

PgServer& SharedPgServer() {
  static PgServer server;  // stopped when the test program ends
  return server;
}

history::DatabaseTarget FreshTarget(Db db, TempDir& dir) {
  static std::atomic<int> next{0};
  const int n = next++;
  if (db == Db::kSqlite) return history::ParseTarget(dir.File("h" + std::to_string(n) + ".sqlite"));
  return history::ParseTarget("postgresql:" + SharedPgServer().Connection("h" + std::to_string(n)));
}

void WriteWorkbookRows(const std::string& path, const std::vector<std::vector<std::string>>& rows) {
  CSpreadSheet sheet(path, "Octane_sheet", true);
  sheet.BeginBatch();
  sheet.StoreHeaders(std::vector<std::string>(kResultColumns.begin(), kResultColumns.end()), false);
  // A failed ASSERT_TRUE leaves only this function; the calling test runs on.
  for (const auto& row : rows) ASSERT_TRUE(sheet.StoreRow(row, 0, false)) << sheet.LastErrorText();
  ASSERT_TRUE(sheet.WriteSheet()) << sheet.LastErrorText();
}

history::HistoryEntry LiveEntry(int n, const std::string& serial) {
  history::Cells cells;
  cells[0] = "Lab " + std::to_string(n % 3);
  cells[1] = n % 2 ? "AI-95" : "AI-92";
  char time[32];
  // Each n is one minute, 600 to a day: 754 gives 02.02.2024 02:34, and times repeat after 16800.
  std::snprintf(time, sizeof time, "%02d.02.2024 %02d:%02d", 1 + n / 600 % 28, n / 60 % 10, n % 60);
  cells[2] = time;
  cells[3] = "Octane";
  char v[32];
  std::snprintf(v, sizeof v, "%.1f ", 90.0 + n % 50 / 10.0);
  cells[4] = v;
  std::snprintf(v, sizeof v, "%.1f ", 82.0 + n % 7 / 10.0);
  cells[6] = v;
  cells[8] = "20.5 ";
  cells[19] = "86.3";
  history::HistoryEntry e = history::EntryFromCells(cells, history::Origin::kLive);
  e.serial = serial;
  e.instrumentId = "H:Rivelgon FX-20 SN " + serial;
  e.programVersion = "Ver. 3.21";
  e.pcTime = e.instrumentTime;
  e.correction = n % 2 == 0;
  return e;
}

}  // namespace vantrel::test
