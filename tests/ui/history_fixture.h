#pragma once
// A window test in a scratch folder of its own, with a history database of its own beside the
// day's files (the window finds it through VANTREL_DB).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <string>
#include <vector>

#include "history/database_target.h"
#include "history/history_store.h"
#include "ui_test_support.h"

namespace vantrel::test {

class WindowWithHistory : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Entered());
    // Beside the day's files, not among them.
    database_ = folder_.filePath(QStringLiteral("db/history.sqlite")).toStdString();
    qputenv("VANTREL_DB", QByteArray::fromStdString(database_));
  }
  void TearDown() override { qunsetenv("VANTREL_DB"); }
  // What the history holds now, withdrawn results too when asked.
  std::vector<history::HistoryEntry> Stored(bool withWithdrawn = false) {
    history::HistoryStore store(history::ParseTarget(database_));
    history::HistoryFilter f;
    if (withWithdrawn) f.withdrawn = history::HistoryFilter::Withdrawn::kAlso;
    return store.Query(f);
  }

  ScratchFolder folder_;
  std::string database_;
};

}  // namespace vantrel::test
