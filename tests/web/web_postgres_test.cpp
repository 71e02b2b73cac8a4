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
  // Noted before the user store first opens the same database and compared at the end, so a user
  // table that touched the results' schema version would be noticed.
  const int schema = history.schemaVersion();
  {
    // The block closes this store at its end, so the one opened after it finds a table that
    // already exists with users in it.
    web::UserStore users(target);
    EXPECT_EQ(users.target().backend, history::Backend::kPostgresql);
    // Put returns true for a new name and false when the name was there and only its password was
    // replaced.
    EXPECT_TRUE(users.Put("alice", web::HashPassword("first password")));
    EXPECT_FALSE(users.Put("alice", web::HashPassword("second password")));  // a new password
    EXPECT_TRUE(users.Put("bob", web::HashPassword("bob's password")));
    // Such a name is refused with an exception and not stored, which is why List finds just alice
    // and bob later.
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
  // The second removal finds nothing and says so by returning false, not by throwing.
  EXPECT_FALSE(again.Remove("bob"));
  EXPECT_FALSE(again.Find("bob"));
  EXPECT_EQ(history.schemaVersion(), schema);
  EXPECT_EQ(history.Count({}), 1u);
}

TEST(WebPostgres, GroupsCountAndFindTheNewestPerPlaceAndProduct) {
  TempDir dir;
  history::HistoryStore store(FreshTarget(Db::kPostgresql, dir));
  for (int n = 0; n < 12; ++n) {
    // n = 0, 4 and 8 get serial 04173 and the other nine get 05000, which gives the counts 3 and 9
    // at the end.
    history::HistoryEntry e = LiveEntry(n, n % 4 == 0 ? "04173" : "05000");
    store.Record(e);
  }
  // The last argument is the time from which since counts, with that time included. Lab 0 with
  // AI-92 holds n = 0 at 00:00:00 and n = 6 at 00:06:00, so its count is 2 but its since is 1.
  const auto groups = store.Groups({}, history::GroupBy::kPlaceAndProduct, "2024-02-01 00:06:00");
  ASSERT_EQ(groups.size(), 6u);  // 3 places x 2 products
  size_t all = 0;
  for (const auto& g : groups) {
    all += g.count;
    EXPECT_EQ(g.count, 2u);
    EXPECT_LE(g.since, g.count);
  }
  EXPECT_EQ(all, 12u);
  EXPECT_EQ(groups.front().latest.place, "Lab 0");
  EXPECT_EQ(groups.front().latest.product, "AI-92");
  EXPECT_EQ(groups.front().latest.ResultTime(), "2024-02-01 00:06:00");  // of n = 0 and 6
  EXPECT_EQ(groups.front().since, 1u);
  const auto instruments = store.Groups({}, history::GroupBy::kInstrument, "");
  ASSERT_EQ(instruments.size(), 2u);
  EXPECT_EQ(instruments[0].latest.serial, "04173");
  EXPECT_EQ(instruments[0].count, 3u);
  EXPECT_EQ(instruments[1].count, 9u);
}

TEST(WebPostgres, EveryNewResultIsAnnouncedToTheWatcher) {
  TempDir dir;
  const history::DatabaseTarget target = FreshTarget(Db::kPostgresql, dir);
  history::HistoryStore station(target);
  std::mutex mu;
  std::condition_variable cv;
  int calls = 0;
  // The callback may run on another thread, so calls is changed under the mutex. The mutex,
  // condition variable and counter are declared before the watcher and so outlive it.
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
      // Released while recording, so that the callback can take the mutex; wait_for then releases
      // it again while it waits, up to a second for each result.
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
  // The condition is checked before waiting, so an announcement that arrived before the lock was
  // taken is not missed.
  EXPECT_TRUE(cv.wait_for(lock, 30s, [&] { return calls > before; }));
}

}  // namespace
}  // namespace vantrel::test
