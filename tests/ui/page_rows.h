#pragma once
// The measurement page's rows in the window tests: its results list, and the day's workbook
// read as the page reads it at start.

#include <gtest/gtest.h>

#include <vector>

#include "journal/results_journal.h"
#include "ui/c_dlg2.h"
#include "ui_test_support.h"

namespace vantrel::test {

inline std::vector<ResultRow> RowsOf(const ResultsList& list) {
  std::vector<ResultRow> rows;
  for (const ResultEntry& e : list.rows()) rows.push_back(e.cells);
  return rows;
}

// Nothing is to be told on the way.
inline std::vector<ResultRow> WorkbookRows(const CDlg2& page) {
  ResultsJournal journal;
  journal.workbookName = page.journal().workbookName;
  ScriptedNotifier sink;
  EXPECT_FALSE(LoadResultsList(journal, sink).failed());
  EXPECT_TRUE(sink.messages.empty());
  return RowsOf(journal.list);
}

}  // namespace vantrel::test
