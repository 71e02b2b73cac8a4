// Withdrawals and amendments of recorded results, on a real SQLite file and a real PostgreSQL
// server: events beside the results, never changes of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "child_processes.h"
#include "earlier_schema.h"
#include "history/history_store.h"
#include "history/result_content.h"
#include "history_test_support.h"
#include "raw_session.h"

namespace vantrel::history {
namespace {

using test::Db;
using Withdrawn = HistoryFilter::Withdrawn;

// Each test here runs against a database of its own: the fixture makes a temporary directory and a
// fresh target of the kind given by the parameter. The tests open a HistoryStore on that target
// themselves, some of them several times, so whatever one store wrote must be readable by the
// next.
class MarksTest : public ::testing::TestWithParam<Db> {
 protected:
  // Declared before target because target's initializer uses it: members are initialised in
  // declaration order, and the directory is destroyed last.
  test::TempDir dir;
  DatabaseTarget target = test::FreshTarget(GetParam(), dir);
};

// Keeps the order of the rows, so a comparison of ids checks the order of a listing as well as
// what is in it.
std::vector<int64_t> IdsOf(const std::vector<HistoryEntry>& rows) {
  std::vector<int64_t> ids;
  for (const HistoryEntry& e : rows) ids.push_back(e.id);
  return ids;
}

// Follows three results through withdrawal, listing, taking back and withdrawal by content. The
// counts build on each other, so an extra or removed step changes the numbers further down.
TEST_P(MarksTest, AWithdrawnResultStaysAndIsLeftOutUntilItsWithdrawalIsTakenBack) {
  HistoryStore store(target);
  std::vector<HistoryEntry> rows = {test::LiveEntry(1), test::LiveEntry(2), test::LiveEntry(3)};
  // The loop must take references: Record() puts the new id into the entry it is given, and
  // rows[n].id is read from here on.
  for (HistoryEntry& e : rows) store.Record(e);
  const int64_t id = rows[1].id;

  const Withdrawal w = store.Withdraw(id, "2024-02-01 12:00:00", "Ирина", "wrong sample");
  EXPECT_TRUE(w.withdrawn);
  // An empty filter leaves withdrawn results out: 3 recorded less 1 withdrawn gives 2.
  EXPECT_EQ(store.Count({}), 2u);
  EXPECT_EQ(IdsOf(store.Query({})), (std::vector<int64_t>{rows[0].id, rows[2].id}));
  HistoryFilter only;
  only.withdrawn = Withdrawn::kOnly;
  const std::vector<HistoryEntry> withdrawn = store.Query(only);
  ASSERT_EQ(withdrawn.size(), 1u);
  EXPECT_EQ(withdrawn[0].id, id);
  EXPECT_EQ(withdrawn[0].withdrawnAt, "2024-02-01 12:00:00");
  EXPECT_EQ(withdrawn[0].withdrawnBy, "Ирина");
  EXPECT_EQ(withdrawn[0].withdrawnWhy, "wrong sample");
  // The result itself is as it was recorded.
  EXPECT_EQ(ResultDigest(withdrawn[0]), ResultDigest(rows[1]));
  HistoryFilter also;
  also.withdrawn = Withdrawn::kAlso;
  EXPECT_EQ(store.Count(also), 3u);
  // A second withdrawal of the same result is refused and leaves no event, which is why exactly
  // two events are expected further down.
  EXPECT_THROW(store.Withdraw(id, "", "Ирина", ""), HistoryError) << "withdrawn already";

  store.TakeBackWithdrawal(id, "2024-02-01 12:00:05", "Ирина", "Undo");
  EXPECT_EQ(store.Count({}), 3u);
  EXPECT_FALSE(store.Find(id)->withdrawn());
  EXPECT_THROW(store.TakeBackWithdrawal(id, "", "Ирина", ""), HistoryError) << "not withdrawn";
  // Both events are kept, in order.
  const std::vector<Withdrawal> events = store.Withdrawals(id);
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].withdrawn);
  EXPECT_EQ(events[0].why, "wrong sample");
  EXPECT_FALSE(events[1].withdrawn);
  EXPECT_EQ(events[1].why, "Undo");

  // "Delete Item" on a row of the results list: the newest such result not withdrawn.
  HistoryEntry again = test::LiveEntry(3);
  // The same content as rows[2] under a new id. WithdrawLike() gets a freshly built entry, so it
  // has to match by content: the first call takes this newer one, the second rows[2], and the
  // third finds none left.
  store.Record(again);
  EXPECT_EQ(store.WithdrawLike(test::LiveEntry(3), "", "Ирина", "twice"), again.id);
  EXPECT_EQ(store.WithdrawLike(test::LiveEntry(3), "", "Ирина", ""), rows[2].id);
  EXPECT_EQ(store.WithdrawLike(test::LiveEntry(3), "", "Ирина", ""), std::nullopt);
  EXPECT_EQ(store.MarkDeleted(test::LiveEntry(1), "", "Ирина"), 1u);
  // Of the four results recorded, the two like LiveEntry(3) and the one like LiveEntry(1) are now
  // withdrawn, which leaves rows[1].
  EXPECT_EQ(store.Count({}), 1u);

  // The unary plus turns each captureless lambda into a plain function pointer. Without it every
  // lambda has a type of its own and the braced list cannot be deduced.
  for (auto bad : {+[](HistoryStore& s) { s.Withdraw(999999, "", "x", ""); },
                   +[](HistoryStore& s) { s.Withdraw(1, "yesterday", "x", ""); },
                   +[](HistoryStore& s) { s.Withdraw(1, "", "\xff\xfe", ""); }})
    EXPECT_THROW(bad(store), HistoryError);
}

TEST_P(MarksTest, AnAmendmentKeepsWhatWasRecordedAndListingsShowTheCurrentValues) {
  HistoryStore store(target);
  HistoryEntry recorded = test::LiveEntry(1);  // Lab 1, AI-95
  recorded.sampleId = "S-1";
  HistoryEntry other = test::LiveEntry(4);  // Lab 1, AI-92
  store.Record(recorded);
  store.Record(other);
  // Taken before any amendment, as the measure of what was recorded. Each later check undoes the
  // amendments with AsRecorded() and must arrive at this digest again.
  const std::string digest = ResultDigest(recorded);

  const std::vector<Amendment> made =
      store.Amend(recorded.id,
                  {{AmendableField::kPlace, " Tank 7 "},
                   {AmendableField::kProduct, "DT-L"},
                   {AmendableField::kSample, "S-1"}},  // the sample is that already: left out
                  "2024-02-01 12:00:00", "Ирина", "typed on the wrong station");
  // Three changes go in and two come back, in the order given: the sample already has that value.
  // The place is stored without its outer spaces, so " Tank 7 " becomes "Tank 7".
  ASSERT_EQ(made.size(), 2u);
  EXPECT_EQ(made[0].field, AmendableField::kPlace);
  EXPECT_EQ(made[0].from, "Lab 1");
  EXPECT_EQ(made[0].to, "Tank 7");
  EXPECT_EQ(made[1].from, "AI-95");

  // Find() gives the current values with the amendments attached, and AsRecorded() uses such an
  // entry to get back to the recorded ones.
  const std::optional<HistoryEntry> now = store.Find(recorded.id);
  ASSERT_TRUE(now);
  EXPECT_EQ(now->place, "Tank 7");
  EXPECT_EQ(now->product, "DT-L");
  EXPECT_EQ(now->amendments, made);
  EXPECT_EQ(ResultDigest(AsRecorded(*now)), digest) << "the recorded values stay";

  // A second amendment replaces the current value, not the recorded one.
  store.Amend(recorded.id, {{AmendableField::kPlace, "Tank 8"}}, "", "Пётр", "tank renumbered");
  const std::vector<Amendment> all = store.Amendments(recorded.id);
  // Two amendments from the first call and one from the second. The last goes from "Tank 7" to
  // "Tank 8", not from the recorded "Lab 1".
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[2].from, "Tank 7");
  EXPECT_EQ(all[2].who, "Пётр");
  EXPECT_EQ(ResultDigest(AsRecorded(*store.Find(recorded.id))), digest);

  // Every filter and listing goes by the current values.
  struct Case {
    const char* what;
    HistoryFilter filter;
    std::vector<int64_t> ids;
  };
  // These helpers each set one field of an otherwise empty filter, so a failing case points at
  // that field alone.
  auto place = [](const char* p) {
    HistoryFilter f;
    f.place = p;
    return f;
  };
  auto product = [](const char* p) {
    HistoryFilter f;
    f.product = p;
    return f;
  };
  auto text = [](const char* t) {
    HistoryFilter f;
    f.text = t;
    return f;
  };
  // The amended result has left "Lab 1" and AI-95 behind, so "Lab 1" finds only the other result
  // and AI-95 finds nothing. "Tank 7" was current for a while and must not match either.
  const Case cases[] = {
      {"new place", place("Tank 8"), {recorded.id}},
      {"earlier amended place", place("Tank 7"), {}},
      {"recorded place", place("Lab 1"), {other.id}},
      {"new product in another case", product("dt-l"), {recorded.id}},
      {"recorded product", product("AI-95"), {}},
      {"text of the new place", text("tank 8"), {recorded.id}},
      {"text of the recorded place", text("Lab 1"), {other.id}},
      {"text of a field never amended", text("S-1"), {recorded.id}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IdsOf(store.Query(c.filter)), c.ids) << c.what;
    // Count() is checked with the same filter as Query(), so that the two cannot drift apart in
    // what they match.
    EXPECT_EQ(store.Count(c.filter), c.ids.size()) << c.what;
  }
  const std::vector<std::string> places = store.Distinct("place");
  EXPECT_NE(std::find(places.begin(), places.end(), "Tank 8"), places.end());
  const std::vector<HistoryEntry> page = store.QueryPage({}, ResultPage{});
  ASSERT_EQ(page.size(), 2u);
  // The expected place is chosen by id, so this check does not depend on the order of the page.
  for (const HistoryEntry& e : page) EXPECT_EQ(e.place, e.id == recorded.id ? "Tank 8" : "Lab 1");

  // Refused in turn: an amendment without a reason, one that changes nothing, one of an unknown
  // result, and text that is not valid UTF-8.
  for (auto bad : {+[](HistoryStore&s, int64_t id) {
                     s.Amend(id, {{AmendableField::kNote, "x"}}, "", "", "");
                   },
                   +[](HistoryStore&s, int64_t id) {
                     // The place is "Tank 8" by now. An unchanged field is dropped when others
                     // change with it, but a call with nothing else to change throws.
                     s.Amend(id, {{AmendableField::kPlace, "Tank 8"}}, "", "", "no change");
                   },
                   +[](HistoryStore&s, int64_t) {
                     s.Amend(999999, {{AmendableField::kNote, "x"}}, "", "", "no such result");
                   },
                   +[](HistoryStore&s, int64_t id) {
                     // 0xC3 opens a two-byte UTF-8 sequence and the second byte is absent.
                     s.Amend(id, {{AmendableField::kNote, "\xc3"}}, "", "", "not UTF-8");
                   }})
    EXPECT_THROW(bad(store, recorded.id), HistoryError);
  // The refused calls left nothing behind: still the three amendments from before.
  EXPECT_EQ(store.Amendments(recorded.id).size(), 3u);
}

// Two programs amending and withdrawing one result at once: every event is kept, in order,
// each amendment replacing the value the one before it gave.
TEST_P(MarksTest, TwoProgramsChangingOneResultAtOnceKeepEveryEventInOrder) {
  int64_t id = 0;
  {
    // The block closes this store before the children start, and each child then opens its own.
    HistoryStore store(target);
    HistoryEntry e = test::LiveEntry(1);
    store.Record(e);
    id = e.id;
  }
  constexpr int kEach = 20;
  const std::vector<int> writers = test::RunInChildren(2, [&](int c) {
    HistoryStore store(target);
    for (int n = 0; n < kEach; ++n) {
      // The writer and the round make every note different from all others, so no amendment can be
      // refused for changing nothing.
      store.Amend(
          id, {{AmendableField::kNote, "writer " + std::to_string(c) + " " + std::to_string(n)}},
          "", "writer", "test");
      // Only one child withdraws. With two, one could meet a result the other had just withdrawn,
      // and its call would throw.
      if (c == 0) {
        store.Withdraw(id, "", "writer", "test");
        store.TakeBackWithdrawal(id, "", "writer", "test");
      }
    }
  });
  EXPECT_EQ(writers, (std::vector<int>{0, 0}));
  HistoryStore store(target);
  const std::vector<Amendment> all = store.Amendments(id);
  ASSERT_EQ(all.size(), static_cast<size_t>(2 * kEach));
  EXPECT_EQ(all[0].from, "");
  // If two writers had read the same current value, two amendments would share one "from" and this
  // chain would break.
  for (size_t k = 1; k < all.size(); ++k) EXPECT_EQ(all[k].from, all[k - 1].to) << k;
  EXPECT_EQ(store.Find(id)->note, all.back().to);
  const std::vector<Withdrawal> events = store.Withdrawals(id);
  // Again 40, but for another reason than above: one writer, 20 rounds, two events a round. Even
  // places are withdrawals and odd ones are taken back.
  ASSERT_EQ(events.size(), static_cast<size_t>(2 * kEach));
  for (size_t k = 0; k < events.size(); ++k) EXPECT_EQ(events[k].withdrawn, k % 2 == 0) << k;
  EXPECT_TRUE(store.VerifyChains().problems.empty()) << "the instrument's chain is whole";
}

// A history of the earlier schema, with results marked deleted, keeps them withdrawn.
TEST_P(MarksTest, ResultsMarkedDeletedByTheEarlierSchemaAreWithdrawn) {
  std::vector<HistoryEntry> rows = {test::LiveEntry(1), test::LiveEntry(2)};
  {
    // Makes the database with the current schema and closes it again, so that the raw session
    // below has it to itself.
    HistoryStore store(target);
    for (HistoryEntry& e : rows) store.Record(e);
  }
  {
    // As the earlier program left it: no withdrawals table, the mark in the result's row.
    soci::session s = test::RawSession(target);
    test::UndoStepsAfterProtocols(s);
    for (const char* table : {"protocols", "withdrawals", "amendments"})
      s << "DROP TABLE " << table;
    for (const char* index : {"results_product_utc", "results_place_utc"})
      s << "DROP INDEX " << index;
    // With the rows from version 5 up gone, opening the store has those schema steps to do again.
    // The tables and indexes dropped above have to go back together with these rows.
    s << "DELETE FROM schema_version WHERE version >= 5";
    s << "UPDATE results SET deleted_at = '2024-02-01 11:00:00', deleted_by = 'Ирина' WHERE id = "
      << rows[0].id;
  }
  // Opening the store brings the schema up to date, and with it the mark in the row becomes a
  // withdrawal event.
  HistoryStore store(target);
  EXPECT_EQ(store.schemaVersion(), kSchemaVersion);
  EXPECT_EQ(IdsOf(store.Query({})), std::vector<int64_t>{rows[1].id});
  // Without an id this gives the events of all results. One is expected, since only rows[0] was
  // marked, with the time and name from its row.
  const std::vector<Withdrawal> events = store.Withdrawals();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].resultId, rows[0].id);
  EXPECT_EQ(events[0].when, "2024-02-01 11:00:00");
  EXPECT_EQ(events[0].who, "Ирина");
  // A withdrawal that came from an old mark can be taken back like one made by Withdraw().
  store.TakeBackWithdrawal(rows[0].id, "", "Ирина", "deleted by mistake");
  EXPECT_EQ(store.Count({}), 2u);
}

// Runs every MarksTest once for each database, with the database's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, MarksTest, ::testing::Values(Db::kSqlite, Db::kPostgresql),
                         [](const auto& info) { return test::DbName(info.param); });

}  // namespace
}  // namespace vantrel::history
