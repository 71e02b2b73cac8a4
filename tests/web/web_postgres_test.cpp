// The web view on a PostgreSQL history: its users in a table of their own beside the results,
// and the announcement of every new result that live pages wait for.

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "history/history_store.h"
#include "history_test_support.h"
#include "web/change_watcher.h"
#include "web/password.h"
#include "web/user_store.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

TEST(WebPostgres, UsersLiveInTheirOwnTableAndLeaveTheResultsAlone) {
  TempDir dir;
  const history::DatabaseTarget target = FreshTarget(Db::kPostgresql, dir);
  history::HistoryStore history(target);
  history::HistoryEntry e = LiveEntry(1);
  history.Record(e);
  const int schema = history.schemaVersion();
  {
    web::UserStore users(target);
    EXPECT_EQ(users.target().backend, history::Backend::kPostgresql);
    EXPECT_TRUE(users.Put("alice", web::HashPassword("first password")));
    EXPECT_FALSE(users.Put("alice", web::HashPassword("second password")));  // a new password
    EXPECT_TRUE(users.Put("bob", web::HashPassword("bob's password")));
    EXPECT_THROW(users.Put("'; DROP TABLE results;--", "x"), web::UserStoreError);
  }
  web::UserStore again(target);  // opening again migrates nothing twice
  const auto alice = again.Find("alice");
  ASSERT_TRUE(alice);
  EXPECT_TRUE(web::VerifyPassword(alice->passwordHash, "second password"));
  EXPECT_FALSE(web::VerifyPassword(alice->passwordHash, "first password"));
  EXPECT_EQ(alice->passwordHash.rfind("$argon2id$", 0), 0u);
  ASSERT_EQ(again.List().size(), 2u);
  EXPECT_TRUE(again.Remove("bob"));
  EXPECT_FALSE(again.Remove("bob"));
  EXPECT_FALSE(again.Find("bob"));
  EXPECT_EQ(history.schemaVersion(), schema);
  EXPECT_EQ(history.Count({}), 1u);
}

TEST(WebPostgres, EveryNewResultIsAnnouncedToTheWatcher) {
  TempDir dir;
  const history::DatabaseTarget target = FreshTarget(Db::kPostgresql, dir);
  history::HistoryStore station(target);
  std::mutex mu;
  std::condition_variable cv;
  int calls = 0;
  web::ChangeWatcher watcher(target, [&] {
    std::lock_guard lock(mu);
    ++calls;
    cv.notify_all();
  });
  // The watcher may still be connecting: record until it has heard one, a bounded number of
  // times.
  int recorded = 0;
  {
    std::unique_lock lock(mu);
    while (calls == 0 && recorded < 60) {
      lock.unlock();
      history::HistoryEntry e = LiveEntry(recorded++);
      station.Record(e);
      lock.lock();
      cv.wait_for(lock, 1s, [&] { return calls > 0; });
    }
    ASSERT_GT(calls, 0) << "no announcement after " << recorded << " results";
  }
  const int before = calls;
  history::HistoryEntry next = LiveEntry(100);
  station.Record(next);
  std::unique_lock lock(mu);
  EXPECT_TRUE(cv.wait_for(lock, 30s, [&] { return calls > before; }));
}

}  // namespace
}  // namespace vantrel::test
