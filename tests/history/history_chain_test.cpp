// The instruments' chains over every history row, on a real SQLite file and a real PostgreSQL
// server: rows changed, removed or added with plain SQL behind the program's back are named.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "earlier_schema.h"
#include "history/history_store.h"
#include "history_test_support.h"
#include "raw_session.h"

namespace vantrel::history {
namespace {

using test::Db;

// Each test runs once per backend on a history of its own. dir must stay declared before target,
// because target's initializer uses it.
class ChainTest : public ::testing::TestWithParam<Db> {
 protected:
  test::TempDir dir;
  DatabaseTarget target = test::FreshTarget(GetParam(), dir);

  // Runs one statement over a fresh connection that knows nothing of the chains, so a row it
  // touches keeps whatever link columns it had. It follows the current target, which the case loop
  // below reassigns.
  void Sql(const std::string& statement) const {
    soci::session s = test::RawSession(target);
    s << statement;
  }
  // Five results of one instrument, two of another, a withdrawal, an amendment and a
  // correction-log entry; their ids.
  struct Ids {
    // In the order recorded: indexes 0 to 4 belong to instrument 04173, 5 and 6 to 11111. The
    // tests pick their victims by these positions.
    std::vector<int64_t> results;
    int64_t withdrawal = 0, amendment = 0, correction = 0;
  };
  // The store writes the new id into the entry or correction it is given, so ids are read only
  // after the call. The withdrawal, amendment and correction all concern 04173, which makes 5 + 1
  // + 1 + 1 = 8 links in its chain and 2 in that of 11111.
  Ids Fill(HistoryStore& store) const {
    Ids ids;
    for (int n = 0; n < 7; ++n) {
      HistoryEntry e = test::LiveEntry(n, n < 5 ? "04173" : "11111");
      store.Record(e);
      ids.results.push_back(e.id);
    }
    ids.withdrawal = store.Withdraw(ids.results[1], "", "Ирина", "spilt").id;
    // One field is amended, so the first record returned is the one wanted; at(0) throws on an
    // empty answer instead of reading past its end.
    ids.amendment =
        store.Amend(ids.results[2], {{AmendableField::kPlace, "Lab 9"}}, "", "Ирина", "typo")
            .at(0)
            .id;
    CorrectionRecord c;
    c.time = "2024-02-01 10:00:00";
    c.serial = "04173";
    c.action = "Set";
    c.afterFirst = 1.5;
    store.AppendCorrection(c);
    ids.correction = c.id;
    return ids;
  }
};

// Kind, row and sort of problem must all agree in the same entry. Other problems in the report
// don't matter here, so callers bound or compare those separately.
bool Names(const ChainReport& report, ChainProblem::What what, ChainKind kind, int64_t row) {
  for (const ChainProblem& p : report.problems)
    if (p.what == what && p.kind == kind && p.row == row) return true;
  return false;
}

// Used for failure messages only; the text is empty when there are no problems.
std::string Described(const ChainReport& report) {
  std::string text;
  for (const ChainProblem& p : report.problems)
    text += std::to_string(p.what) + " kind " + std::to_string(static_cast<int>(p.kind)) + " row " +
            std::to_string(p.row) + " link " + std::to_string(p.seq) + "\n";
  return text;
}

// An untouched history is checked first, so that a problem reported later can only come from the
// tampering. Every case then gets a new database, which keeps one change from hiding or causing
// another's report.
TEST_P(ChainTest, EveryRowIsALinkAndEachChangeBehindTheProgramsBackIsNamed) {
  {
    HistoryStore store(target);
    Fill(store);
    const ChainReport intact = store.VerifyChains();
    EXPECT_TRUE(intact.problems.empty()) << Described(intact);
    EXPECT_EQ(intact.chains, 2u);
    EXPECT_EQ(intact.results, 7u);
    EXPECT_EQ(intact.withdrawals, 1u);
    EXPECT_EQ(intact.amendments, 1u);
    EXPECT_EQ(intact.corrections, 1u);
  }
  // The statement and the expected row are functions of the ids because each case fills its own
  // database and the ids exist only afterwards. The lambdas capture nothing, which lets them
  // convert to plain function pointers.
  struct Case {
    const char* what;
    std::string (*sql)(const Ids&);
    ChainProblem::What found;
    ChainKind kind;
    // The row the report must name, which is not always the row that was touched.
    int64_t (*row)(const Ids&);
  };
  const Case cases[] = {
      {"a value changed",
       [](const Ids& i) {
         return "UPDATE results SET v_ron1 = 99.9 WHERE id = " + std::to_string(i.results[3]);
       },
       ChainProblem::kChanged, ChainKind::kResult, [](const Ids& i) { return i.results[3]; }},
      {"a withdrawal's reason changed",
       [](const Ids& i) {
         return "UPDATE withdrawals SET reason = 'none' WHERE id = " + std::to_string(i.withdrawal);
       },
       ChainProblem::kChanged, ChainKind::kWithdrawal, [](const Ids& i) { return i.withdrawal; }},
      {"an amendment's new value changed",
       [](const Ids& i) {
         return "UPDATE amendments SET new_value = 'Lab 8' WHERE id = " +
                std::to_string(i.amendment);
       },
       ChainProblem::kChanged, ChainKind::kAmendment, [](const Ids& i) { return i.amendment; }},
      {"a correction moved to another instrument",
       [](const Ids& i) {
         // Serial and chain key are changed together, so the row agrees with itself and sits in
         // the other instrument's chain; it must still be reported as changed.
         return "UPDATE correction_log SET serial = '11111', chain_key = '11111' WHERE id = " +
                std::to_string(i.correction);
       },
       ChainProblem::kChanged, ChainKind::kCorrection, [](const Ids& i) { return i.correction; }},
      {"a result deleted",
       [](const Ids& i) {
         // A deleted row can't be named any more, so the gap is reported at the next link of the
         // chain: results[3] goes and results[4] is named.
         return "DELETE FROM results WHERE id = " + std::to_string(i.results[3]);
       },
       ChainProblem::kRemoved, ChainKind::kResult, [](const Ids& i) { return i.results[4]; }},
      {"a result added without a link",
       [](const Ids&) {
         // No chain columns are given, so they stay empty. results[6] was the last result
         // recorded, hence the new row is expected to get the id after it.
         return std::string(
             "INSERT INTO results (fingerprint, serial, instrument_key, result_time) "
             "VALUES ('x', '04173', '04173', '2024-02-01 00:00:00')");
       },
       ChainProblem::kUnlinked, ChainKind::kResult, [](const Ids& i) { return i.results[6] + 1; }},
      {"an entry copied with its link",
       [](const Ids&) {
         // The log holds a single entry, so this adds exactly one copy, under the next id. The
         // copy's content and hash still match; what gives it away is that its place in the chain
         // is already taken.
         return std::string(
             "INSERT INTO correction_log (log_time, serial, mode_code, action, after_first, "
             "after_second, chain_key, chain_seq, chain_prev, chain_hash) SELECT log_time, "
             "serial, mode_code, action, after_first, after_second, chain_key, chain_seq, "
             "chain_prev, chain_hash FROM correction_log");
       },
       ChainProblem::kOutOfOrder, ChainKind::kCorrection,
       [](const Ids& i) { return i.correction + 1; }},
  };
  for (const Case& c : cases) {
    // Declared before the store, so the store closes its connection before the directory goes
    // away.
    test::TempDir caseDir;
    target = test::FreshTarget(GetParam(), caseDir);
    Ids ids;
    {
      // This store is closed before the raw statement runs, and the check below opens a new one
      // that has to work from what the database holds.
      HistoryStore store(target);
      ids = Fill(store);
    }
    Sql(c.sql(ids));
    HistoryStore store(target);
    const ChainReport report = store.VerifyChains();
    EXPECT_TRUE(Names(report, c.found, c.kind, c.row(ids))) << c.what << ":\n" << Described(report);
    // Leaves room for one side effect next to the expected problem, but not for a report that
    // blames the rest of the chain.
    EXPECT_LE(report.problems.size(), 2u) << c.what << ":\n" << Described(report);
  }
}

// The walk cut into stretches (one link each, or two, on several threads and connections)
// names the same rows in the same order as one walk, however the rows were changed.
TEST_P(ChainTest, AWalkInStretchesNamesWhatOneWalkNames) {
  Ids ids;
  {
    HistoryStore store(target);
    ids = Fill(store);
    // Results 7 to 11 continue the chain of 04173, giving 12 results in all and enough links for
    // the damage below to fall in different stretches.
    for (int n = 7; n < 12; ++n) {
      HistoryEntry e = test::LiveEntry(n, "04173");
      store.Record(e);
      ids.results.push_back(e.id);
    }
    store.Withdraw(ids.results[9], "", "", "again");
  }
  // Completes both the DELETE and the SELECT below, each of which ends in FROM.
  const std::string r = "results WHERE id = ";
  Sql("UPDATE results SET v_ron1 = 1.5 WHERE id = " + std::to_string(ids.results[3]));
  Sql("DELETE FROM " + r + std::to_string(ids.results[8]));
  // One missing link column is enough to make a row unlinked: here the sequence number, in the
  // next statement the chain key.
  Sql("UPDATE results SET chain_seq = NULL WHERE id = " + std::to_string(ids.results[10]));
  Sql("UPDATE results SET chain_key = NULL WHERE id = " + std::to_string(ids.results[6]));
  Sql("UPDATE amendments SET reason = 'none' WHERE id = " + std::to_string(ids.amendment));
  Sql("INSERT INTO results (fingerprint, serial, instrument_key, result_time, chain_key, "
      "chain_seq, chain_prev, chain_hash) SELECT fingerprint, serial, instrument_key, "
      "result_time, chain_key, chain_seq, chain_prev, chain_hash FROM " +
      r + std::to_string(ids.results[2]));
  // Unlike Described, this includes the counts, the chain names and the missing numbers, in report
  // order, so comparing two texts compares the whole reports.
  auto all = [](const ChainReport& report) {
    std::string text =
        std::to_string(report.chains) + " chains, " + std::to_string(report.results) + " results\n";
    for (const ChainProblem& p : report.problems)
      text += std::to_string(p.what) + " kind " + std::to_string(static_cast<int>(p.kind)) +
              " row " + std::to_string(p.row) + " chain " + p.chain + " link " +
              std::to_string(p.seq) + " missing " + std::to_string(p.missing) + "\n";
    return text;
  };
  HistoryStore store(target);
  // A stretch of a million rows is far longer than this history, so it is walked in one piece and
  // serves as the reference.
  const ChainReport one = store.VerifyChains({1'000'000, 1});
  // Twelve recorded, one deleted and one copied: 12 - 1 + 1 = 12.
  EXPECT_EQ(one.results, 12u);
  EXPECT_TRUE(Names(one, ChainProblem::kChanged, ChainKind::kResult, ids.results[3])) << all(one);
  EXPECT_TRUE(Names(one, ChainProblem::kRemoved, ChainKind::kResult, ids.results[9])) << all(one);
  EXPECT_TRUE(Names(one, ChainProblem::kUnlinked, ChainKind::kResult, ids.results[10])) << all(one);
  EXPECT_TRUE(Names(one, ChainProblem::kUnlinked, ChainKind::kResult, ids.results[6])) << all(one);
  EXPECT_TRUE(Names(one, ChainProblem::kChanged, ChainKind::kAmendment, ids.amendment)) << all(one);
  // With one link a stretch, every pair of neighbours is parted by a cut, so a comparison lost at
  // a boundary would show. Eight workers with three links each also covers having more workers
  // than stretches to share out.
  for (const HistoryStore::VerifyOptions options :
       {HistoryStore::VerifyOptions{1, 3}, HistoryStore::VerifyOptions{2, 2},
        HistoryStore::VerifyOptions{3, 8}})
    EXPECT_EQ(all(store.VerifyChains(options)), all(one))
        << options.stretchRows << " links a stretch";
}

// A history of the schema before the chains gets them in one transaction; a migration cut off
// midway leaves that schema as it was.
TEST_P(ChainTest, TheRowsThereGetTheirLinksOnceAndAFailedMigrationChangesNothing) {
  Ids ids;
  {
    HistoryStore store(target);
    ids = Fill(store);
  }
  // The raw session ends with the lambda, so it holds nothing open when the store migrates.
  auto undo = [&] {
    soci::session s = test::RawSession(target);
    test::UndoChains(s);
  };
  undo();
  // The migration fails at the third result.
  const std::string cut = std::to_string(ids.results[2]);
  // The migration fills in links by updating rows, so a trigger on UPDATE stops it after two
  // results are done. SQLite can raise the error in the trigger itself; PostgreSQL needs a
  // function, created before the trigger that calls it.
  if (target.backend == Backend::kSqlite) {
    Sql("CREATE TRIGGER cut BEFORE UPDATE ON results WHEN OLD.id = " + cut +
        " BEGIN SELECT RAISE(ABORT, 'cut off'); END");
  } else {
    Sql("CREATE FUNCTION cut() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF OLD.id = " + cut +
        " THEN RAISE EXCEPTION 'cut off'; END IF; RETURN NEW; END $$");
    Sql("CREATE TRIGGER cut BEFORE UPDATE ON results FOR EACH ROW EXECUTE FUNCTION cut()");
  }
  // Opening the store is what migrates. The braces matter: with parentheses the statement would
  // declare a new variable called target.
  EXPECT_THROW(HistoryStore{target}, HistoryError);
  {
    // Looked at through a raw session, since opening a store would start the migration again.
    soci::session s = test::RawSession(target);
    int version = 0, rows = 0;
    s << "SELECT MAX(version) FROM schema_version", soci::into(version);
    s << "SELECT COUNT(*) FROM results", soci::into(rows);
    EXPECT_EQ(version, 8);
    EXPECT_EQ(rows, 7);
    // The missing column shows that the table change was rolled back too, not only the row
    // updates.
    EXPECT_THROW(s << "SELECT chain_hash FROM results", soci::soci_error) << "no column added";
    // With the trigger still in place the next opening would fail at the same row. PostgreSQL
    // wants the table named as well.
    s << (target.backend == Backend::kSqlite ? "DROP TRIGGER cut" : "DROP TRIGGER cut ON results");
  }
  HistoryStore store(target);
  EXPECT_EQ(store.schemaVersion(), kSchemaVersion);
  const ChainReport report = store.VerifyChains();
  EXPECT_TRUE(report.problems.empty()) << Described(report);
  // 7 results, 1 withdrawal, 1 amendment and 1 correction: each old row is counted after the
  // migration.
  EXPECT_EQ(report.results + report.withdrawals + report.amendments + report.corrections, 10u);
  // New rows follow on.
  HistoryEntry more = test::LiveEntry(9);
  store.Record(more);
  store.Withdraw(more.id, "", "", "");
  EXPECT_TRUE(store.VerifyChains().problems.empty());
}

// Two connections taking turns on one chain (the window and the command line) each continue
// from the other's last link.
TEST_P(ChainTest, TwoConnectionsTakingTurnsContinueOneChain) {
  HistoryStore a(target), b(target);
  for (int n = 0; n < 6; ++n) {
    // Store a records entries 0 and 3, b the others, so the chain passes from a to b and back. The
    // withdrawals of 1, 3 and 5 come from both as well.
    HistoryStore& store = n % 3 == 0 ? a : b;
    HistoryEntry e = test::LiveEntry(n);
    store.Record(e);
    if (n % 2) store.Withdraw(e.id, "", "", "");
  }
  const ChainReport report = a.VerifyChains();
  EXPECT_TRUE(report.problems.empty()) << Described(report);
  EXPECT_EQ(report.chains, 1u);
}

// A walk while another program goes on writing (results and their withdrawals, one chain) sees
// the history as it was at one moment: rows added meanwhile are neither missed nor taken for
// gaps.
TEST_P(ChainTest, AWalkWhileAnotherProgramWritesSeesOneMoment) {
  { HistoryStore create(target); }
  constexpr int kWritten = 300;
  // The store that created the schema is already closed, so the child inherits no open database
  // connection; each process opens its own after the fork.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child must leave through _exit, even on an exception, or it would go on running the
    // parent's tests and exit handlers.
    try {
      HistoryStore store(target);
      for (int n = 0; n < kWritten; ++n) {
        HistoryEntry e = test::LiveEntry(n);
        store.Record(e);
        store.Withdraw(e.id, "", "", "");
      }
      ::_exit(0);
    } catch (...) {
    }
    ::_exit(1);
  }
  HistoryStore store(target);
  int status = 0;
  pid_t ended = 0;
  // waitpid gives 0 while the writer runs, so there is at least one walk. An error gives -1, which
  // also ends the loop and fails the check after it.
  for (size_t walk = 1; ended == 0; ++walk) {
    const ChainReport report = store.VerifyChains({16, 2});
    ASSERT_TRUE(report.problems.empty()) << "walk " << walk << ":\n" << Described(report);
    ended = ::waitpid(child, &status, WNOHANG);
  }
  ASSERT_EQ(ended, child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the writer failed";
  // The last walk in the loop may have begun before the final writes, so the full count is checked
  // only now that the writer has ended.
  const ChainReport report = store.VerifyChains();
  EXPECT_EQ(report.results, static_cast<size_t>(kWritten));
  EXPECT_TRUE(report.problems.empty()) << Described(report);
}

// A writer killed at any moment leaves every chain whole: its last transaction is all there
// or not at all.
TEST_P(ChainTest, AWriterKilledMidRunLeavesTheChainsWhole) {
  { HistoryStore create(target); }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    try {
      HistoryStore store(target);
      // The loop has no end of its own. The remainders mix results, withdrawals, amendments and
      // corrections, so the kill may land in a write of any of the four.
      for (int n = 0;; ++n) {
        HistoryEntry e = test::LiveEntry(n);
        store.Record(e);
        if (n % 3 == 0) store.Withdraw(e.id, "", "", "");
        if (n % 3 == 1)
          store.Amend(e.id, {{AmendableField::kNote, "n" + std::to_string(n)}}, "", "", "note");
        if (n % 5 == 0) {
          CorrectionRecord c;
          c.time = "2024-02-01 10:00:00";
          c.serial = e.serial;
          c.action = "Reset";
          store.AppendCorrection(c);
        }
      }
    } catch (...) {
    }
    ::_exit(1);
  }
  HistoryStore store(target);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  // Every third result is withdrawn, and these have to count towards the 40 as well.
  HistoryFilter all;
  all.withdrawn = HistoryFilter::Withdrawn::kAlso;
  // Running out of time is not reported here; the check for at least 40 results below fails
  // instead.
  while (store.Count(all) < 40 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::kill(child, SIGKILL);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A writer that failed with an exception would have exited with 1, and the test would then have
  // proved nothing about being killed.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the writer ended by itself";
  const ChainReport report = store.VerifyChains();
  // The 40 were visible to another connection before the kill, so they were committed and must
  // survive it.
  EXPECT_GE(report.results, 40u);
  EXPECT_TRUE(report.problems.empty()) << Described(report);
}

INSTANTIATE_TEST_SUITE_P(Backends, ChainTest, ::testing::Values(Db::kSqlite, Db::kPostgresql),
                         [](const auto& info) { return test::DbName(info.param); });

}  // namespace
}  // namespace vantrel::history
