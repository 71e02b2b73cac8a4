// The history store on a real SQLite file and a real PostgreSQL server.
#include "history/history_store.h"

#include <gtest/gtest.h>

#include "child_processes.h"
#include "earlier_schema.h"
#include "history/history_format.h"
#include "history/recording.h"
#include "history/result_content.h"
#include "history_test_support.h"
#include "raw_session.h"

namespace vantrel::history {
namespace {

using test::Db;

class StoreTest : public ::testing::TestWithParam<Db> {
 protected:
  test::TempDir dir;
  DatabaseTarget target = test::FreshTarget(GetParam(), dir);
};

TEST_P(StoreTest, KeepsEveryFieldOfAResult) {
  HistoryStore store(target);
  EXPECT_EQ(store.schemaVersion(), kSchemaVersion);
  HistoryEntry e = test::LiveEntry(7);
  e.sampleId = "S-0042";
  e.operatorName = "Ирина";
  e.note = "after the pump; it's \"clean\"";
  e.Value(19) = ValueOfCell("W");  // a text value
  e.par1 = 90.7;
  e.par2 = 82.0;
  e.temp1 = 20.5;
  e.importFile = "";
  ASSERT_EQ(store.Record(e), RecordOutcome::kNew);
  const auto rows = store.Query({});
  ASSERT_EQ(rows.size(), 1u);
  const HistoryEntry& r = rows[0];
  EXPECT_EQ(r.id, e.id);
  EXPECT_EQ(r.serial, "04173");
  EXPECT_EQ(r.instrumentId, "H:Rivelgon FX-20 SN 04173");
  EXPECT_EQ(r.programVersion, "Ver. 3.21");
  EXPECT_EQ(r.instrumentTime, "2024-02-01 00:07:00");
  EXPECT_EQ(r.modeCode, 0);
  EXPECT_EQ(r.modeName, "Octane");
  EXPECT_EQ(r.place, "Lab 1");
  EXPECT_EQ(r.product, "AI-95");
  EXPECT_EQ(r.sampleId, "S-0042");
  EXPECT_EQ(r.operatorName, "Ирина");
  EXPECT_EQ(r.note, e.note);
  EXPECT_EQ(r.Value(4).number, 90.7);
  EXPECT_EQ(r.Value(6).number, 82.0);
  EXPECT_EQ(r.Value(19).text, "W");
  EXPECT_FALSE(r.Value(5).number);
  EXPECT_EQ(r.temperature, 20.5);
  EXPECT_EQ(r.correction, false);
  EXPECT_EQ(r.origin, Origin::kLive);
  EXPECT_FALSE(r.recordedAt.empty());
}

// Every field written comes back as it was: a column missing from the statements shows here.
TEST_P(StoreTest, AnEntryWithEveryFieldSetComesBackEqual) {
  HistoryStore store(target);
  HistoryEntry e;
  e.instrumentId = "H:Rivelgon FX-20 SN 04173";
  e.serial = "04173";
  e.programVersion = "Ver. 3.21";
  e.instrumentTime = "2024-02-01 10:07:00";
  e.pcTime = "2024-02-01 10:09:00";
  e.utcOffset = -(3 * 3600 + 30 * 60);
  e.shownTime = TimeSource::kPc;
  e.modeCode = 9;
  e.modeName = "Cet+Cet";
  e.place = "Lab 1";
  e.product = "DT-L";
  e.sampleId = "S-7";
  e.operatorName = "Ирина";
  e.note = "it's \"clean\"";
  for (size_t k = 0; k < e.values.size(); ++k) {
    // A number, a text, or both, each different.
    if (k % 3 != 1) e.values[k].number = static_cast<double>(k) + 1.0 / 3;
    if (k % 3 != 0) e.values[k].text = "t" + std::to_string(k);
  }
  e.temperature = 21.25;
  e.correction = true;
  e.par1 = 51.3;
  e.par2 = -0.1;
  e.temp1 = 19.75;
  e.origin = Origin::kStored;
  e.importFile = "/data/results 2024-02-01.xls";
  e.importRow = 12;
  e.fromJournal = true;
  e.memoryRecord = true;
  e.recordedAt = "2024-02-01 10:09:30";
  e.eventId = "4f1c0d2e9a8b7c6d5e4f3a2b1c0d9e8f";
  ASSERT_EQ(store.Record(e), RecordOutcome::kNew);
  const auto rows = store.Query({});
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(rows[0].id, 0);
  EXPECT_TRUE(rows[0] == e) << "read:    " << ToJson(rows[0]) << "\nwritten: " << ToJson(e);
  // What proves a result unchanged reads the same from the database as it was written.
  EXPECT_EQ(ResultDigest(rows[0]), ResultDigest(e));
}

// Three measurements of one sample that agree within a minute are three results; only the
// same event seen again is recognised.
TEST_P(StoreTest, RepeatsAreResultsAndOnlyTheSameEventIsKnownAgain) {
  HistoryStore store(target);
  std::vector<HistoryEntry> repeats(3, test::LiveEntry(1));
  for (HistoryEntry& e : repeats) EXPECT_EQ(store.Record(e), RecordOutcome::kNew);
  EXPECT_EQ(store.Count({}), 3u);
  EXPECT_FALSE(repeats[0].eventId.empty());
  EXPECT_NE(repeats[0].eventId, repeats[1].eventId);
  HistoryEntry sentAgain = repeats[1];  // the same event, e.g. from the queue after a fault
  EXPECT_EQ(store.Record(sentAgain), RecordOutcome::kDuplicate);
  EXPECT_EQ(sentAgain.id, repeats[1].id);
  EXPECT_EQ(store.Count({}), 3u);

  // A record of the instrument's memory read again is that record; another instrument's
  // record with the same values is another result.
  HistoryEntry stored = test::LiveEntry(2);
  stored.origin = Origin::kStored;
  stored.memoryRecord = true;
  HistoryEntry readAgain = stored, otherInstrument = stored;
  otherInstrument.serial = "09999";
  EXPECT_EQ(store.Record(stored), RecordOutcome::kNew);
  EXPECT_EQ(store.Record(readAgain), RecordOutcome::kDuplicate);
  EXPECT_EQ(store.Record(otherInstrument), RecordOutcome::kNew);
  EXPECT_EQ(store.Count({}), 5u);
}

// A day's file against the history as multisets: N equal rows where the history holds N
// add nothing, N + 1 add one; rows of the instrument's memory are one record however often.
TEST_P(StoreTest, AFileReadAgainAddsOnlyWhatTheHistoryLacks) {
  HistoryStore store(target);
  for (int i = 0; i < 3; ++i) {
    HistoryEntry e = test::LiveEntry(1);
    store.Record(e);
  }
  auto workbookRow = [](int n) {
    HistoryEntry e = test::LiveEntry(n, "");
    e.instrumentId.clear();
    e.programVersion.clear();
    e.pcTime.clear();
    e.origin = Origin::kImported;
    e.importFile = "/data/Octane 01-02-24.xls";
    return e;
  };
  struct Case {
    size_t equalRows;
    size_t added;  // of them
  };
  // The other row of every reading is new only the first time.
  size_t other = 1;
  for (const Case c : {Case{3, 0}, Case{2, 0}, Case{4, 1}, Case{4, 0}, Case{6, 2}}) {
    std::vector<HistoryEntry> file(c.equalRows, workbookRow(1));
    file.push_back(workbookRow(9));
    size_t present = 0;
    const size_t added = store.RecordMany(file, &present);
    EXPECT_EQ(added, c.added + other) << c.equalRows << " equal rows";
    EXPECT_EQ(added + present, file.size());
    other = 0;
  }
  EXPECT_EQ(store.Count({}), 7u);

  std::vector<HistoryEntry> memory(2, workbookRow(5));
  for (HistoryEntry& e : memory) e.memoryRecord = true;
  EXPECT_EQ(store.RecordMany(memory), 1u);
  EXPECT_EQ(store.RecordMany(memory), 0u);
}

// The line of the day's text journal that stands for a workbook row.
HistoryEntry JournalLine(const HistoryEntry& row) {
  HistoryEntry j;
  j.origin = Origin::kImported;
  j.fromJournal = true;
  j.shownTime = TimeSource::kPc;
  j.pcTime = row.instrumentTime.substr(0, 17) + "00";
  j.pcTime[15] = '9';  // the PC's clock is a few minutes off the instrument's
  j.place = row.place;
  j.product = row.product;
  j.modeName = "Octane(ron/mon)";
  j.modeCode = 0;
  j.par1 = row.par1;
  j.par2 = row.par2;
  j.temp1 = row.temp1;
  return j;
}

TEST_P(StoreTest, AJournalLineAndItsWorkbookRowAreOneResultInEitherOrder) {
  HistoryStore store(target);
  HistoryEntry row = test::LiveEntry(3);
  HistoryEntry line = JournalLine(row);
  ASSERT_EQ(store.Record(row), RecordOutcome::kNew);
  EXPECT_EQ(store.Record(line), RecordOutcome::kDuplicate);
  HistoryEntry lineAgain = JournalLine(row);
  EXPECT_EQ(store.Record(lineAgain), RecordOutcome::kDuplicate);
  EXPECT_EQ(store.Count({}), 1u);
  EXPECT_EQ(store.Query({})[0].pcTime, row.pcTime) << "the row keeps its own PC time";

  // Journal first: the workbook row completes the journal's row.
  HistoryEntry row2 = test::LiveEntry(4, "");
  row2.origin = Origin::kImported;
  row2.pcTime.clear();
  HistoryEntry line2 = JournalLine(row2);
  ASSERT_EQ(store.Record(line2), RecordOutcome::kNew);
  EXPECT_EQ(store.Record(row2), RecordOutcome::kDuplicate);
  HistoryEntry line2Again = JournalLine(row2);
  EXPECT_EQ(store.Record(line2Again), RecordOutcome::kDuplicate);
  ASSERT_EQ(store.Count({}), 2u);
  const HistoryEntry merged = store.Query({})[1];
  EXPECT_EQ(merged.instrumentTime, row2.instrumentTime);
  EXPECT_EQ(merged.pcTime, line2.pcTime);
  EXPECT_FALSE(merged.fromJournal);

  // Two equal readings of one day are two lines of the journal: read together, the second
  // finds no row of its own and is a result.
  std::vector<HistoryEntry> journal{JournalLine(row), JournalLine(row)};
  journal[1].pcTime[15] = '8';
  size_t present = 0;
  EXPECT_EQ(store.RecordMany(journal, &present), 1u);
  EXPECT_EQ(present, 1u);
  EXPECT_EQ(store.RecordMany(journal, &present), 0u);
}

// A station's work only adds rows and reads them (a database role without UPDATE and DELETE
// runs it): a result completed by its workbook row, its journal line or its late live record
// is a new row that replaces the one before it, and the result keeps its id.
TEST_P(StoreTest, RecordingCompletingAndMarkingOnlyAddRows) {
  { HistoryStore create(target); }
  {
    soci::session s = test::RawSession(target);
    if (target.backend == Backend::kPostgresql)
      s << "CREATE FUNCTION only_added() RETURNS trigger LANGUAGE plpgsql AS "
           "$$ BEGIN RAISE EXCEPTION 'rows are only added'; END $$";
    for (const char* table :
         {"results", "withdrawals", "amendments", "correction_log", "protocols"}) {
      const std::string t = table;
      if (target.backend == Backend::kSqlite) {
        for (const char* what : {"UPDATE", "DELETE"})
          s << "CREATE TRIGGER keep_" + t + "_" + what + " BEFORE " + what + " ON " + t +
                   " BEGIN SELECT RAISE(ABORT, 'rows are only added'); END";
      } else {
        s << "CREATE TRIGGER keep_" + t + " BEFORE UPDATE OR DELETE ON " + t +
                 " FOR EACH ROW EXECUTE FUNCTION only_added()";
      }
    }
  }
  HistoryStore store(target);
  auto imported = [](int n) {
    HistoryEntry e = test::LiveEntry(n, "");
    e.origin = Origin::kImported;
    e.pcTime.clear();
    e.importFile = "/data/Octane 01-02-24.xls";
    e.importRow = n;
    return e;
  };
  // Journal line first, then its workbook row.
  HistoryEntry line = JournalLine(imported(1));
  ASSERT_EQ(store.Record(line), RecordOutcome::kNew);
  HistoryEntry row = imported(1);
  ASSERT_EQ(store.Record(row), RecordOutcome::kDuplicate);
  EXPECT_EQ(row.id, line.id);
  // A workbook row first, then the journal line that tells its PC time.
  HistoryEntry row2 = imported(2);
  ASSERT_EQ(store.Record(row2), RecordOutcome::kNew);
  HistoryEntry line2 = JournalLine(row2);
  ASSERT_EQ(store.Record(line2), RecordOutcome::kDuplicate);
  EXPECT_EQ(line2.id, row2.id);
  // An imported row, then the live result that waited in a queue.
  HistoryEntry row3 = imported(3);
  ASSERT_EQ(store.Record(row3), RecordOutcome::kNew);
  HistoryEntry live = test::LiveEntry(3, "");
  live.pcTime.clear();
  ASSERT_EQ(store.RecordLate(live), RecordOutcome::kDuplicate);
  EXPECT_EQ(live.id, row3.id);
  HistoryEntry again = live;
  EXPECT_EQ(store.Record(again), RecordOutcome::kDuplicate) << "the same event seen again";

  const std::vector<HistoryEntry> rows = store.Query({});
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].id, line.id);
  EXPECT_FALSE(rows[0].fromJournal) << "the workbook row's record";
  EXPECT_EQ(rows[0].pcTime, line.pcTime);
  EXPECT_EQ(rows[1].id, row2.id);
  EXPECT_EQ(rows[1].pcTime, line2.pcTime);
  EXPECT_EQ(rows[2].id, row3.id);
  EXPECT_EQ(rows[2].eventId, live.eventId);
  EXPECT_EQ(rows[2].origin, Origin::kLive);
  EXPECT_EQ(rows[2].importFile, row3.importFile);
  EXPECT_EQ(store.ResultOfKey(ResultKey(rows[2]))->id, row3.id);
  EXPECT_EQ(store.Find(line.id)->instrumentTime, row.instrumentTime);
  // The files read again add nothing; the journal's lines find their rows.
  std::vector<HistoryEntry> files{imported(1), imported(2), imported(3), JournalLine(imported(1)),
                                  JournalLine(imported(2))};
  EXPECT_EQ(store.RecordMany(files), 0u);

  // Marks, the correction log and the protocols are inserts too.
  store.Withdraw(row2.id, "", "Ирина", "spilt");
  EXPECT_EQ(store.Count({}), 2u);
  store.TakeBackWithdrawal(row2.id, "", "Ирина", "");
  store.Amend(row3.id, {{AmendableField::kPlace, "Lab 9"}}, "", "Ирина", "mistyped");
  EXPECT_EQ(store.Find(row3.id)->place, "Lab 9");
  CorrectionRecord c;
  c.time = "2024-02-01 10:00:00";
  c.action = "Set";
  store.AppendCorrection(c);
  KeptProtocol p;
  p.number = "1/2024";
  p.madeAt = "2024-02-01T10:00:00Z";
  p.results = {ResultKey(rows[2])};
  store.KeepProtocol(p);
  EXPECT_EQ(store.Count({}), 3u);
}

TEST_P(StoreTest, FiltersNarrowAndOutsideTextStaysText) {
  HistoryStore store(target);
  std::vector<HistoryEntry> entries;
  for (int n = 0; n < 1200; n += 7) entries.push_back(test::LiveEntry(n));
  HistoryEntry cet = test::LiveEntry(5000, "11111");
  cet.modeCode = 9;
  cet.modeName = "Cet+Cet";
  cet.note = "50% done_ 'x'); DROP TABLE results; --";
  entries.push_back(cet);
  const size_t total = entries.size();
  ASSERT_EQ(store.RecordMany(entries), total);

  struct Case {
    const char* what;
    HistoryFilter filter;
  };
  auto count = [&](auto pred) {
    size_t n = 0;
    for (const HistoryEntry& e : entries) n += pred(e) ? 1 : 0;
    return n;
  };
  HistoryFilter day;
  day.from = "2024-02-02";
  day.to = "2024-02-02";
  HistoryFilter product;
  product.product = "AI-95";
  HistoryFilter mode;
  mode.mode = 9;
  HistoryFilter serial;
  serial.serial = "11111";
  HistoryFilter text;
  text.text = "50% DONE_";
  HistoryFilter wildcard;
  wildcard.text = "%";
  HistoryFilter injection;
  injection.product = "x' OR '1'='1";
  HistoryFilter both = product;
  both.place = "Lab 2";
  both.from = "2024-02-01";
  EXPECT_EQ(store.Count(day),
            count([](const HistoryEntry& e) { return e.ResultTime().starts_with("2024-02-02"); }));
  EXPECT_EQ(store.Count(product),
            count([](const HistoryEntry& e) { return e.product == "AI-95"; }));
  EXPECT_EQ(store.Count(mode), 1u);
  EXPECT_EQ(store.Count(serial), 1u);
  EXPECT_EQ(store.Count(text), 1u);
  EXPECT_EQ(store.Count(wildcard), 1u) << "% is searched for, not a wildcard";
  EXPECT_EQ(store.Count(injection), 0u);
  EXPECT_EQ(store.Count(both), count([](const HistoryEntry& e) {
              return e.product == "AI-95" && e.place == "Lab 2";
            }));
  EXPECT_EQ(store.Count({}), total);

  // Oldest first; a limit keeps the newest.
  const auto all = store.Query({});
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1].ResultTime(), all[i].ResultTime());
  HistoryFilter last3;
  last3.limit = 3;
  const auto newest = store.Query(last3);
  ASSERT_EQ(newest.size(), 3u);
  EXPECT_EQ(newest.back().id, all.back().id);
  EXPECT_EQ(newest.front().id, all[all.size() - 3].id);

  EXPECT_EQ(store.Distinct("place"), (std::vector<std::string>{"Lab 0", "Lab 1", "Lab 2"}));
  EXPECT_THROW(store.Distinct("place; DROP TABLE results"), HistoryError);
}

// Stations in other zones: the history orders results by the moment they were taken, not
// by the text of each station's clock; a limit keeps the latest moments.
TEST_P(StoreTest, StationsInDifferentZonesSortByTheMoment) {
  HistoryStore store(target);
  auto at = [](int n, const char* pcTime, int offset) {
    HistoryEntry e = test::LiveEntry(n);
    e.instrumentTime.clear();
    e.shownTime = TimeSource::kPc;
    e.pcTime = pcTime;
    e.utcOffset = offset;
    return e;
  };
  HistoryEntry moscow = at(1, "2024-02-01 10:00:00", 3 * 3600);    // 07:00 UTC
  HistoryEntry berlin = at(2, "2024-02-01 08:30:00", 3600);        // 07:30 UTC
  HistoryEntry early = at(3, "2024-02-01 09:45:00", 3 * 3600);     // 06:45 UTC
  HistoryEntry newYork = at(4, "2024-01-31 23:50:00", -5 * 3600);  // 04:50 UTC on the 1st
  for (HistoryEntry* e : {&moscow, &berlin, &early, &newYork})
    ASSERT_EQ(store.Record(*e), RecordOutcome::kNew);
  std::vector<int64_t> ids;
  for (const HistoryEntry& e : store.Query({})) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<int64_t>{newYork.id, early.id, moscow.id, berlin.id}));
  HistoryFilter latest;
  latest.limit = 2;
  ids.clear();
  for (const HistoryEntry& e : store.Query(latest)) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<int64_t>{moscow.id, berlin.id}));
  EXPECT_EQ(store.Query(latest).back().utcOffset, 3600);
  // The day filter is the day each station saw.
  HistoryFilter firstDay;
  firstDay.from = firstDay.to = "2024-02-01";
  EXPECT_EQ(store.Count(firstDay), 3u);
  // So is it for stations as far from UTC as any zone, at the edges of their day, in every
  // listing.
  HistoryEntry east = at(5, "2024-02-01 00:00:00", 18 * 3600);    // 06:00 UTC on the 31st
  HistoryEntry west = at(6, "2024-02-01 23:59:59", -18 * 3600);   // 17:59:59 UTC on the 2nd
  HistoryEntry later = at(7, "2024-02-02 00:00:00", -18 * 3600);  // the next day
  for (HistoryEntry* e : {&east, &west, &later}) ASSERT_EQ(store.Record(*e), RecordOutcome::kNew);
  EXPECT_EQ(store.Count(firstDay), 5u);
  ids.clear();
  for (const HistoryEntry& e : store.QueryPage(firstDay, {})) ids.push_back(e.id);
  EXPECT_EQ(ids, (std::vector<int64_t>{west.id, berlin.id, moscow.id, early.id, east.id}));
  const auto groups = store.Groups(firstDay, GroupBy::kInstrument, "");
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].count, 5u);
  EXPECT_EQ(groups[0].latest.id, west.id);
}

// Products are matched without regard to case in every alphabet, and by the other names the
// caller gives (the catalogue's name and aliases).
TEST_P(StoreTest, ProductsMatchInEveryCaseAndByTheirOtherNames) {
  HistoryStore store(target);
  const char* products[] = {"АИ-95", "ai-95", "Әлем-95", "ŁÓDŹ-95", "ΑΛΦΑ-95", "Straße 1", "DT"};
  int n = 0;
  for (const char* p : products) {
    HistoryEntry e = test::LiveEntry(n++);
    e.product = p;
    ASSERT_EQ(store.Record(e), RecordOutcome::kNew);
  }
  struct Case {
    const char* typed;
    std::vector<std::string> aliases;
    std::vector<std::string> found;
  } cases[] = {
      {"аи-95", {}, {"АИ-95"}},
      {"AI-95", {}, {"ai-95"}},
      {"AI-95", {"АИ-95", "Unleaded 95"}, {"АИ-95", "ai-95"}},
      {"ӘЛЕМ-95", {}, {"Әлем-95"}},
      {"łódź-95", {}, {"ŁÓDŹ-95"}},
      {"αλφα-95", {}, {"ΑΛΦΑ-95"}},
      {"  STRASSE   1 ", {}, {"Straße 1"}},
      {"ai", {}, {}},
  };
  for (const Case& c : cases) {
    HistoryFilter f;
    f.product = c.typed;
    f.productAliases = c.aliases;
    std::vector<std::string> found;
    for (const HistoryEntry& e : store.Query(f)) found.push_back(e.product);
    EXPECT_EQ(found, c.found) << c.typed;
  }
}

// Every filter the listings offer reads through an index, not the whole table (the text
// search looks into six columns and scans what the other filters leave).
TEST(SqliteStore, EveryListingFilterUsesAnIndex) {
  test::TempDir dir;
  HistoryStore store(ParseTarget(dir.File("plan.sqlite")));
  std::vector<HistoryEntry> entries;
  for (int n = 0; n < 50; ++n) entries.push_back(test::LiveEntry(n));
  store.RecordMany(entries);
  std::vector<std::pair<const char*, HistoryFilter>> filters;
  auto add = [&](const char* what, auto change) {
    HistoryFilter f;
    change(f);
    filters.emplace_back(what, f);
  };
  add("all", [](HistoryFilter&) {});
  add("newest", [](HistoryFilter& f) { f.limit = 100; });
  add("days", [](HistoryFilter& f) { f.from = "2024-02-01", f.to = "2024-02-28"; });
  add("product", [](HistoryFilter& f) { f.product = "AI-95"; });
  add("product and days", [](HistoryFilter& f) {
    f.product = "AI-95";
    f.productAliases = {"АИ-95"};
    f.from = "2024-02-01", f.to = "2024-02-28";
  });
  add("place", [](HistoryFilter& f) { f.place = "Lab 1"; });
  add("mode", [](HistoryFilter& f) { f.mode = 0; });
  add("instrument", [](HistoryFilter& f) { f.serial = "04173"; });
  add("instrument, newest", [](HistoryFilter& f) {
    f.serial = "04173";
    f.limit = 10;
  });
  for (const auto& [what, filter] : filters) {
    std::string plan;
    bool indexed = true;
    for (const std::string& step : store.ListingPlan(filter)) {
      plan += step + "\n";
      if (step.find(" results") != std::string::npos && step.find("USING") == std::string::npos)
        indexed = false;
    }
    EXPECT_TRUE(indexed) << what << ":\n" << plan;
  }
}

// A history written before the UTC order and the folded product existed is brought forward:
// its rows are ordered and found by product like new ones.
TEST_P(StoreTest, AHistoryOfTheEarlierSchemaIsBroughtForward) {
  {
    HistoryStore store(target);
    for (int n : {3, 1, 2}) {
      HistoryEntry e = test::LiveEntry(n);
      e.product = n == 2 ? "аи-95" : "АИ-95";
      store.Record(e);
    }
  }
  {
    // Back to the earlier schema, as that program left it.
    soci::session s = test::RawSession(target);
    test::UndoStepsAfterProtocols(s);
    for (const char* index :
         {"results_product_utc", "results_place_utc", "results_utc", "results_product_key_time",
          "results_place_time", "results_mode_time", "results_serial_time"})
      s << "DROP INDEX " << index;
    for (const char* column : {"utc_offset", "result_utc", "product_key"})
      s << "ALTER TABLE results DROP COLUMN " << column;
    s << "CREATE INDEX results_product_time ON results (product, result_time)";
    s << "DROP TABLE protocols";
    for (const char* table : {"withdrawals", "amendments"}) s << "DROP TABLE " << table;
    s << "DELETE FROM schema_version WHERE version >= 4";
  }
  HistoryStore store(target);
  EXPECT_EQ(store.schemaVersion(), kSchemaVersion);
  HistoryFilter f;
  f.product = "Аи-95";
  std::vector<std::string> times;
  for (const HistoryEntry& e : store.Query(f)) times.push_back(e.ResultTime());
  EXPECT_EQ(times, (std::vector<std::string>{test::LiveEntry(1).ResultTime(),
                                             test::LiveEntry(2).ResultTime(),
                                             test::LiveEntry(3).ResultTime()}));
  HistoryEntry later = test::LiveEntry(4);
  later.product = "АИ-95";
  later.utcOffset = LocalOffsetAt(later.ResultTime());
  ASSERT_EQ(store.Record(later), RecordOutcome::kNew);
  f.limit = 1;
  EXPECT_EQ(store.Query(f).at(0).id, later.id) << "new rows sort with the migrated ones";
}

TEST_P(StoreTest, ReopeningKeepsTheDataAndANewerSchemaIsRefused) {
  {
    HistoryStore store(target);
    HistoryEntry e = test::LiveEntry(1);
    store.Record(e);
  }
  {
    HistoryStore again(target);
    EXPECT_EQ(again.Count({}), 1u);
    EXPECT_EQ(again.schemaVersion(), kSchemaVersion);
  }
  // A database written by a later version of the program is not touched.
  {
    soci::session s = test::RawSession(target);
    s << "INSERT INTO schema_version (version, applied_at) VALUES (99, 'later')";
  }
  try {
    HistoryStore newer(target);
    FAIL() << "a newer schema was opened";
  } catch (const HistoryError& e) {
    EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
  }
}

// Every protocol made is kept with what makes it again; a history of the schema before the
// kept protocols gains their table and keeps its results.
TEST_P(StoreTest, ProtocolsMadeAreKeptNewestFirst) {
  {
    HistoryStore store(target);
    HistoryEntry e = test::LiveEntry(1);
    store.Record(e);
  }
  {
    // Back to the schema before it, as that program left it.
    soci::session s = test::RawSession(target);
    test::UndoStepsAfterProtocols(s);
    s << "DROP TABLE protocols";
    s << "DELETE FROM schema_version WHERE version = 7";
  }
  HistoryStore store(target);
  EXPECT_EQ(store.schemaVersion(), kSchemaVersion);
  EXPECT_EQ(store.Count({}), 1u);
  EXPECT_TRUE(store.KeptProtocols().empty());
  KeptProtocol first;
  first.number = "42/2026";
  first.sampleId = "S-1";
  first.language = "ru";
  first.fileName = "/data/Протокол 42.pdf";
  first.madeAt = "2026-12-19T06:10:00Z";
  first.madeBy = "Ирина";
  first.results = {"4f1c0d2e9a8b7c6d5e4f3a2b1c0d9e8f", "row-17"};
  first.resultsDigest = std::string(64, 'a');
  first.pdfSha256 = std::string(64, 'b');
  first.pdfSize = 24582;
  first.inputs = "{\"format\":1,\"note\":\"it's \\\"clean\\\"\"}";
  store.KeepProtocol(first);
  KeptProtocol second = first;
  second.number = "43/2026";
  second.results = {"row-18"};
  store.KeepProtocol(second);
  KeptProtocol again = first;
  again.madeAt = "2026-12-19T07:00:00Z";
  store.KeepProtocol(again);
  EXPECT_GT(second.id, first.id);
  EXPECT_FALSE(first.recordedAt.empty());

  const std::vector<KeptProtocol> all = store.KeptProtocols();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].id, again.id);
  EXPECT_EQ(all[2].id, first.id);
  const std::optional<KeptProtocol> read = store.KeptProtocolOf(first.id);
  ASSERT_TRUE(read);
  for (const KeptProtocol* k : {&*read, &all[2]}) {
    EXPECT_EQ(k->number, first.number);
    EXPECT_EQ(k->sampleId, first.sampleId);
    EXPECT_EQ(k->language, first.language);
    EXPECT_EQ(k->fileName, first.fileName);
    EXPECT_EQ(k->madeAt, first.madeAt);
    EXPECT_EQ(k->madeBy, first.madeBy);
    EXPECT_EQ(k->results, first.results);
    EXPECT_EQ(k->resultsDigest, first.resultsDigest);
    EXPECT_EQ(k->pdfSha256, first.pdfSha256);
    EXPECT_EQ(k->pdfSize, first.pdfSize);
    EXPECT_EQ(k->inputs, first.inputs);
    EXPECT_EQ(k->recordedAt, first.recordedAt);
  }
  const std::vector<KeptProtocol> of42 = store.KeptProtocols("42/2026");
  ASSERT_EQ(of42.size(), 2u);
  EXPECT_EQ(of42[0].madeAt, again.madeAt);
  EXPECT_EQ(store.KeptProtocols("42/2026", 1).size(), 1u);
  EXPECT_FALSE(store.KeptProtocolOf(again.id + 1));
}

// Two processes write at once, each some results of its own and some of the other's (the
// same events): nothing lost, nothing doubled.
TEST_P(StoreTest, TwoWritersAtOnce) {
  { HistoryStore create(target); }
  constexpr int kEach = 60;
  const std::vector<int> writers = test::RunInChildren(2, [&](int c) {
    HistoryStore store(target);
    // Child 0 writes 0..kEach-1, child 1 writes kEach/2..kEach*3/2-1: half shared.
    for (int n = c * kEach / 2; n < c * kEach / 2 + kEach; ++n) {
      HistoryEntry e = test::LiveEntry(n);
      e.eventId = "event-" + std::to_string(n);  // the shared ones are the same events
      store.Record(e);
    }
  });
  EXPECT_EQ(writers, (std::vector<int>{0, 0}));
  HistoryStore store(target);
  const auto rows = store.Query({});
  EXPECT_EQ(rows.size(), static_cast<size_t>(kEach * 3 / 2));
  const ChainReport chains = store.VerifyChains();
  EXPECT_TRUE(chains.problems.empty()) << "the instrument's chain is whole";
  EXPECT_EQ(chains.chains, 1u);
}

INSTANTIATE_TEST_SUITE_P(Backends, StoreTest, ::testing::Values(Db::kSqlite, Db::kPostgresql),
                         [](const auto& info) { return test::DbName(info.param); });

TEST(SqliteStore, TheDefaultFileIsMadeInItsFolderInWalMode) {
  test::TempDir dir;
  const DatabaseTarget target = ParseTarget(dir.File("deeper/folder/history.sqlite"));
  { HistoryStore store(target); }
  soci::session s(soci::sqlite3, "db=" + target.location);
  std::string mode;
  s << "PRAGMA journal_mode", soci::into(mode);
  EXPECT_EQ(mode, "wal");
}

// A database written before results were events (schema 2, five results: two saved, three
// read from the instrument) is brought forward with its rows; repeats of them may follow.
TEST(SqliteStore, ADatabaseOfSchemaTwoIsBroughtForward) {
  test::TempDir dir;
  const DatabaseTarget target = ParseTarget(dir.File("history.sqlite"));
  {
    soci::session s(soci::sqlite3, "db=" + target.location);
    const std::string dump = test::ReadBytes(VANTREL_HISTORY_FIXTURES "/history-schema2.sql");
    for (size_t at = 0; at < dump.size();) {
      const size_t end = dump.find(";\n", at);
      const std::string statement = dump.substr(at, end == std::string::npos ? end : end - at);
      at = end == std::string::npos ? dump.size() : end + 2;
      if (statement.find_first_not_of(" \n") != std::string::npos) s << statement;
    }
  }
  HistoryStore store(target);
  EXPECT_EQ(store.schemaVersion(), kSchemaVersion);
  const auto rows = store.Query({});
  ASSERT_EQ(rows.size(), 5u);
  HistoryFilter saved;
  saved.product = "AI-95";
  auto live = store.Query(saved);
  ASSERT_EQ(live.size(), 2u);
  EXPECT_EQ(live[0].sampleId, "S-1");
  EXPECT_TRUE(live[0].eventId.empty());
  // The same values again are another result now (the old rows are no unique key).
  HistoryEntry repeat = live[0];
  repeat.id = 0;
  EXPECT_EQ(store.Record(repeat), RecordOutcome::kNew);
  EXPECT_EQ(store.Count(saved), 3u);
  // The old rows have their PC day: a journal line of theirs finds them.
  soci::session s(soci::sqlite3, "db=" + target.location);
  int withoutDay = -1;
  s << "SELECT COUNT(*) FROM results WHERE pc_day = ''", soci::into(withoutDay);
  EXPECT_EQ(withoutDay, 0);
}

TEST(PostgresqlStore, AnUnreachableServerIsAnErrorWithoutThePassword) {
  test::TempDir dir;
  const DatabaseTarget target =
      ParseTarget("postgresql:host=" + dir.Path() + " port=1 user=lab password=s3cret dbname=x");
  try {
    HistoryStore store(target);
    FAIL() << "opened a server that is not there";
  } catch (const HistoryError& e) {
    const std::string what = e.what();
    EXPECT_EQ(what.find("s3cret"), std::string::npos) << what;
    EXPECT_NE(what.find("postgresql://lab@" + dir.Path() + ":1/x"), std::string::npos) << what;
  }
}

}  // namespace
}  // namespace vantrel::history
