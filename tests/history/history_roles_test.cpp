// The owner and station roles of a shared history, made with the SQL `history roles` prints,
// against a PostgreSQL server of the test's own.
#include "history/history_roles.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "history/history_import.h"
#include "history/history_store.h"
#include "history_test_support.h"
#include "run_process.h"
#include "sheet/c_spread_sheet.h"

namespace vantrel::history {
namespace {

// Runs the command-line program itself, so a test can check its exit status, standard output and
// standard error separately. The program's path goes first, as argv[0], and args follow it
// unchanged.
test::ProcessResult Cli(const std::vector<std::string>& args) {
  std::vector<std::string> argv{VANTREL_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return test::RunProcess(argv, "", 90);
}

// Runs sql (any number of statements) over libpq: "" when it went through, else the server's
// message.
std::string Exec(const std::string& connection, const std::string& sql) {
  // PQconnectdb hands back a connection object even when connecting fails. That is why the message
  // can be read from it below, and why PQfinish runs on both paths.
  PGconn* conn = PQconnectdb(connection.c_str());
  std::string error;
  if (PQstatus(conn) != CONNECTION_OK) {
    error = PQerrorMessage(conn);
  } else {
    // Several statements in one PQexec string run as one transaction unless the string has its own
    // BEGIN and COMMIT. The first error stops the rest, and only the last result comes back, so
    // one status check covers the whole string.
    PGresult* r = PQexec(conn, sql.c_str());
    const ExecStatusType s = PQresultStatus(r);
    // A string that ends in a SELECT finishes with PGRES_TUPLES_OK, not PGRES_COMMAND_OK, so both
    // count as success.
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) error = PQresultErrorMessage(r);
    PQclear(r);
  }
  PQfinish(conn);
  return error;
}

// The server's connection text of the database as another role.
std::string As(std::string connection, const std::string& role) {
  // The connection text must contain "user=vantrel", which becomes for example "user=lab_owner".
  // Without it find gives npos and replace throws std::out_of_range. The parameter is a copy, so
  // the caller's text stays as it was.
  const std::string superuser = "user=vantrel";
  connection.replace(connection.find(superuser), superuser.size(), "user=" + role);
  return connection;
}

TEST(HistoryRoles, OnlyCheckedNamesGoIntoTheSql) {
  // The accepted names sit next to their limits: 63 characters pass and 64 do not, since
  // PostgreSQL cuts identifiers at 63 bytes. Upper case, a hyphen, a leading digit, quotes and
  // letters outside ASCII are refused. So are the pg_ prefix and the words public and none, which
  // PostgreSQL reserves among role names.
  const struct {
    std::string name;
    bool ok;
  } cases[] = {
      {"vantrel_station", true},
      {"_lab2", true},
      {std::string(63, 'a'), true},
      {"", false},
      {std::string(64, 'a'), false},
      {"Station", false},
      {"st-1", false},
      {"1st", false},
      {"x\"; DROP TABLE results; --", false},
      {"x' OR '1", false},
      {"станция", false},
      {"pg_station", false},
      {"public", false},
      {"none", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckRoleName(c.name).failed(), !c.ok) << c.name;
    HistoryRoles roles;
    roles.station = c.name;
    const RolesScript script = RolesSql(roles);
    if (c.ok) {
      // An accepted name has to appear as a grantee in double quotes. A refused one must leave no
      // SQL at all, not a script with that part left out.
      EXPECT_NE(script.sql.find("TO \"" + c.name + "\";"), std::string::npos) << c.name;
    } else {
      EXPECT_EQ(script.failure.kind, Failure::Kind::kBadInput) << c.name;
      EXPECT_TRUE(script.sql.empty()) << c.name;
    }
  }
  // Each name would pass alone; the refusal is for giving both roles the same one.
  EXPECT_EQ(RolesSql({"lab", "lab"}).failure.kind, Failure::Kind::kBadInput);

  // Standard output must stay empty on a refusal, because that is where the SQL is printed. The
  // message goes to standard error and names the option at fault.
  const test::ProcessResult bad = Cli({"history", "roles", "--owner", "lab\";"});
  EXPECT_EQ(bad.status, 2) << bad.err;
  EXPECT_EQ(bad.out, "");
  EXPECT_NE(bad.err.find("--owner"), std::string::npos) << bad.err;
}

// An ASSERT in this helper returns only from the helper. The calling test is marked as failed but
// carries on, so later import counts may fail as a consequence.
void WriteWorkbook(const std::string& path, const std::vector<std::vector<std::string>>& rows) {
  CSpreadSheet sheet(path, "Octane_sheet", true);
  sheet.BeginBatch();
  sheet.StoreHeaders(std::vector<std::string>(kResultColumns.begin(), kResultColumns.end()), false);
  for (const auto& row : rows) ASSERT_TRUE(sheet.StoreRow(row, 0, false)) << sheet.LastErrorText();
  ASSERT_TRUE(sheet.WriteSheet()) << sheet.LastErrorText();
}

// Cells not set here stay empty. Columns 4, 6 and 8 carry the same three figures as a journal
// line, such as 92.5, 84.1 and 20.0, which lets a row and a line be matched as one result. The
// trailing spaces are part of the cell text.
std::vector<std::string> OctaneRow(const std::string& time, const std::string& ron) {
  std::vector<std::string> row(kResultColumnCount);
  row[0] = "Tank 4";
  row[1] = "AI-95";
  row[2] = time;
  row[3] = "Octane";
  row[4] = ron;
  row[6] = "84.1 ";
  row[8] = "20.0 ";
  row[19] = "88.3";
  return row;
}

class RolesTest : public ::testing::Test {
 protected:
  // Roles belong to the whole PostgreSQL server, while tables and their privileges belong to one
  // database. Each test gets a database name of its own but meets the same two roles, so the
  // script must also work where they already exist. A fatal failure here keeps the test body from
  // running.
  void SetUp() override {
    admin = test::SharedPgServer().Connection("roles" + std::to_string(next++));
    const test::ProcessResult r =
        Cli({"history", "roles", "--owner", "lab_owner", "--station", "lab_station"});
    ASSERT_EQ(r.status, 0) << r.err;
    sql = r.out;
    ASSERT_EQ(Exec(admin, sql), "");
    // Run again (after an upgrade, or with the roles there from another database): it only
    // brings the privileges up to date.
    ASSERT_EQ(Exec(admin, sql), "");
    // ParseTarget needs the "postgresql:" prefix, whereas Exec and ValueOf take the bare
    // connection text.
    owner = ParseTarget("postgresql:" + As(admin, "lab_owner"));
    station = ParseTarget("postgresql:" + As(admin, "lab_station"));
  }
  // Static because gtest builds a new fixture object for each test; an ordinary member would start
  // at 0 again and repeat the database name.
  static inline int next = 0;
  test::TempDir dir;
  std::string admin, sql;
  DatabaseTarget owner, station;
};

TEST_F(RolesTest, TheStationRecordsAndReadsEverythingButChangesAndRemovesNothing) {
  {
    // The owner has to open the database first, since the station cannot create the tables. The
    // inner scope ends the owner's store before the station's begins.
    HistoryStore byOwner(owner);  // the owner's program brings the schema forward
    EXPECT_EQ(byOwner.schemaVersion(), kSchemaVersion);
  }
  HistoryStore store(station);
  EXPECT_EQ(store.schemaVersion(), kSchemaVersion);
  for (int n = 0; n < 3; ++n) {
    HistoryEntry e = test::LiveEntry(n);
    EXPECT_EQ(store.Record(e), RecordOutcome::kNew);
  }
  HistoryEntry again = test::LiveEntry(0);
  // Query lists the oldest first, so front() is the result recorded for n = 0. With its event id,
  // the copy is that same event and not a repeat measurement.
  again.eventId = store.Query({}).front().eventId;
  EXPECT_EQ(store.RecordLate(again), RecordOutcome::kDuplicate);

  // The day's journal first, then its workbook: the workbook's rows complete the journal's
  // results, and the journal read again gives them nothing (a completion is a row added).
  const char journal[] =
      "Tank 4  AI-95  03.02.24_14:05    Octane(ron/mon)    92.5  84.1    20.0   \n"
      "Tank 4  AI-95  03.02.24_14:06    Octane(ron/mon)    92.7  84.1    20.0   \n";
  test::WriteBytes(dir.File("Octane 03-02-24.txt"), journal);
  ImportReport imported = ImportFiles(store, {dir.File("Octane 03-02-24.txt")});
  EXPECT_EQ(imported.added, 2u);
  WriteWorkbook(dir.File("Octane 03-02-24.xls"),
                {OctaneRow("03.02.2024 14:05", "92.5 "), OctaneRow("03.02.2024 14:06", "92.7 ")});
  // Both files of the day are read: two workbook rows and two journal lines make the 4 present,
  // and none is new.
  imported = ImportFiles(store, DailyFilesIn(dir.Path()));
  EXPECT_EQ(imported.added, 0u);
  EXPECT_EQ(imported.present, 4u);
  // A live result that waited in its queue while its workbook row was imported.
  HistoryEntry late = test::LiveEntry(7);
  // The cells repeat what LiveEntry(7) holds: its time 2024-02-01 00:07 written day first, then
  // 90.7, 82.0 and 20.5. If they differed, the late live result would count as another one.
  WriteWorkbook(dir.File("Octane 01-02-24.xls"), {{late.place,
                                                   late.product,
                                                   "01.02.2024 00:07",
                                                   "Octane",
                                                   "90.7 ",
                                                   "",
                                                   "82.0 ",
                                                   "",
                                                   "20.5 ",
                                                   "",
                                                   "",
                                                   "",
                                                   "",
                                                   "",
                                                   "",
                                                   "",
                                                   "",
                                                   "",
                                                   "",
                                                   "86.3",
                                                   "",
                                                   "",
                                                   ""}});
  EXPECT_EQ(ImportFiles(store, {dir.File("Octane 01-02-24.xls")}).added, 1u);
  EXPECT_EQ(store.RecordLate(late), RecordOutcome::kDuplicate);

  const int64_t first = store.Query({}).front().id;
  // Taking a withdrawal back adds a second mark and leaves the first, so Withdrawals() gives 2
  // further down while the result is counted again.
  store.Withdraw(first, "", "Ivan", "a spilt sample");
  store.TakeBackWithdrawal(first, "", "Ivan", "it was the other one");
  EXPECT_EQ(store.Amend(first, {{AmendableField::kPlace, "Tank 5"}}, "", "Ivan", "mistyped").size(),
            1u);
  EXPECT_EQ(store.Find(first)->place, "Tank 5");

  CorrectionRecord correction;
  correction.time = "2024-02-03 15:00:00";
  correction.serial = "04173";
  correction.action = "Set";
  correction.afterFirst = 0.4;
  store.AppendCorrection(correction);
  EXPECT_EQ(store.Corrections({}).size(), 1u);

  KeptProtocol protocol;
  protocol.number = "7/2026";
  protocol.results = {"row-1"};
  protocol.inputs = "{}";
  store.KeepProtocol(protocol);
  EXPECT_EQ(store.KeptProtocols().size(), 1u);
  // Three live results, two from the journal and one from the second workbook make 6. The
  // completions, the late result and the marks add none.
  EXPECT_EQ(store.Count({}), 6u);
  EXPECT_FALSE(store.Groups({}, GroupBy::kPlaceAndProduct, "2024-01-01 00:00:00").empty());

  // What the station may not do, whatever program it runs: the server refuses.
  const std::string asStation = As(admin, "lab_station");
  // Each table is paired with a column it really has, so that the UPDATE is refused for lack of
  // privilege and not for an unknown column.
  const std::pair<std::string, std::string> tables[] = {
      {"results", "place"},     {"withdrawals", "reason"}, {"amendments", "reason"},
      {"correction_log", "id"}, {"protocols", "number"},   {"schema_version", "version"}};
  for (const auto& [t, column] : tables) {
    for (const std::string& statement :
         {"UPDATE " + t + " SET " + column + " = " + column, "DELETE FROM " + t, "TRUNCATE " + t,
          "ALTER TABLE " + t + " ADD COLUMN x INTEGER", "DROP TABLE " + t}) {
      const std::string refused = Exec(asStation, statement);
      // PostgreSQL words the refusals differently: UPDATE, DELETE and TRUNCATE get "permission
      // denied", ALTER and DROP get "must be owner". A statement that went through gives an empty
      // text and fails both searches.
      EXPECT_TRUE(refused.find("permission denied") != std::string::npos ||
                  refused.find("must be owner") != std::string::npos)
          << statement << ": " << refused;
    }
  }
  EXPECT_NE(Exec(asStation, "CREATE TABLE results_copy (id INTEGER)"), "");
  EXPECT_EQ(store.Count({}), 6u);
  EXPECT_EQ(store.Withdrawals().size(), 2u);
  const ChainReport chains = store.VerifyChains();
  // The text after << is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(chains.problems.empty()) << "row " << chains.problems.front().row;

  // The command-line tool under the station role: an import and the chains' check.
  const std::string db = "postgresql:" + As(admin, "lab_station");
  test::ProcessResult r = Cli({"history", "import", "--db", db, dir.Path()});
  EXPECT_EQ(r.status, 0) << r.err;
  // The leading space matters: without it, "10 new, " would match too.
  EXPECT_NE(r.out.find(" 0 new, "), std::string::npos) << r.out;
  r = Cli({"history", "verify", "--db", db});
  EXPECT_EQ(r.status, 0) << r.err << r.out;

  // A table a later migration of the owner adds is the station's to read and add to as well.
  ASSERT_EQ(Exec(As(admin, "lab_owner"), "CREATE TABLE later_step (id BIGSERIAL, v TEXT)"), "");
  // Leaving out id makes the insert draw on the BIGSERIAL sequence, so the station needs rights on
  // the sequence as well as the table, without the roles script being run again.
  EXPECT_EQ(Exec(asStation, "INSERT INTO later_step (v) VALUES ('x'); SELECT * FROM later_step"),
            "");
  EXPECT_NE(Exec(asStation, "DELETE FROM later_step"), "");
}

// The one value a query gives, as text ("" when none).
std::string ValueOf(const std::string& connection, const std::string& query) {
  PGconn* conn = PQconnectdb(connection.c_str());
  PGresult* r = PQexec(conn, query.c_str());
  std::string value;
  // A failed connection or query, or more than one row, also gives "". Callers compare with a
  // definite number, so such a failure cannot pass for the expected value.
  if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) value = PQgetvalue(r, 0, 0);
  PQclear(r);
  PQfinish(conn);
  return value;
}

void ExpectRefusedNamingTheOwner(const DatabaseTarget& station) {
  try {
    // The refusal must come from the constructor, before the station has a store to work with.
    HistoryStore store(station);
    ADD_FAILURE() << "a station opened a database that needs a migration";
  } catch (const HistoryError& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("\"lab_owner\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"lab_station\""), std::string::npos) << text;
    EXPECT_NE(text.find("nothing was changed"), std::string::npos) << text;
  }
}

TEST_F(RolesTest, AStationMeetingADatabaseThatNeedsAMigrationNamesTheOwnerRoleAndChangesNothing) {
  // No tables yet: the station makes none.
  ExpectRefusedNamingTheOwner(station);
  EXPECT_EQ(ValueOf(admin, "SELECT COUNT(*) FROM pg_tables WHERE schemaname = 'public'"), "0");

  { HistoryStore byOwner(owner); }
  // As a database of the version before this one: its last step not yet recorded.
  ASSERT_EQ(
      Exec(admin, "DELETE FROM schema_version WHERE version = " + std::to_string(kSchemaVersion)),
      "");
  ExpectRefusedNamingTheOwner(station);
  // The highest version is still one below the current one, so the refused station did not record
  // the missing step.
  EXPECT_EQ(ValueOf(admin, "SELECT MAX(version) FROM schema_version"),
            std::to_string(kSchemaVersion - 1));
}

}  // namespace
}  // namespace vantrel::history
