// The fleet view over a history of a million results (PostgreSQL and SQLite, each filled by the
// database itself): the server time of the overview and of a filtered results page, and how
// long a new result takes to reach 200 open live pages (PostgreSQL), with the server's memory.
//
// VANTREL_BENCH_ROWS sets the size of the history (default 1000000). Run under
// `taskset -c 0 ...` for the one-core figures.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "base/utf8.h"
#include "history/history_store.h"
#include "history/recording.h"
#include "http_probe.h"
#include "pg_server.h"
#include "quality/product_catalogue.h"
#include "test_files.h"
#include "web/change_watcher.h"
#include "web/password.h"
#include "web/server.h"
#include "web/web_app.h"

namespace {

using namespace vantrel;
using namespace std::chrono_literals;

// Builds one deterministic history per database and times web pages served from it. TheFleet makes
// a Fleet on first use, which fills the database if it holds fewer rows than asked, stores a user
// and sets up a signed-in WebApp. Page then calls that app directly, with no socket, while
// BM_LivePages puts a real server and open connections around the PostgreSQL one. The fill ends on
// 2024-12-31 and the app's today is set to the same day, so the dates in the queries and in the
// live test must move together with it.
size_t Rows() {
  const char* v = std::getenv("VANTREL_BENCH_ROWS");
  return v && *v ? static_cast<size_t>(std::strtoull(v, nullptr, 10)) : 1'000'000;
}

test::PgServer& Server() {
  // Made on the first call, so a run that asks only for SQLite pages does not start PostgreSQL.
  static test::PgServer server;
  return server;
}

// The products' match keys as the store makes them, as an SQL expression of `p`.
std::string ProductKeySql() {
  // The names must be the ones FillSql produces, AI-95 and Product 0 to Product 19: the CASE has
  // no ELSE, so a name not listed here would get a NULL key.
  std::string key = "CASE p WHEN 'AI-95' THEN '" + utf8::NameKey("AI-95") + "'";
  for (int i = 0; i < 20; ++i) {
    const std::string name = "Product " + std::to_string(i);
    key += " WHEN '" + name + "' THEN '" + utf8::NameKey(name) + "'";
  }
  return key + " END";
}

// One result a minute over two years up to 2024-12-31, 10 places, 20 products, 3 instruments:
// the INSERT of `rows` such results from a source of the numbers n (with the backend's time
// text `time`).
std::string FillSql(const std::string& numbers, const std::string& time) {
  // Each value follows from n alone, so both databases get the same rows. For example n = 123 is
  // odd and gives product 'Product 12' (123 / 10 % 20), place 'Place 3', instrument '04170', r =
  // 90.3 and m = 82.6; an even n gives AI-95. The division n / 10 relies on n being an integer in
  // both backends.
  return "INSERT INTO results (fingerprint, instrument_key, serial, instrument_time, pc_time, "
         "result_time, result_utc, result_day, mode_code, mode_name, product_mode, place, "
         "product, product_key, v_ron1, v_mon1, v_temp, temperature, par1, par2, temp1, origin, "
         "recorded_at) "
         "SELECT 'bench' || n, k, k, t, t, t, t, substr(t, 1, 10), 0, 'Octane', "
         "'Octane(ron/mon)', 'Place ' || (n % 10), p, " +
         ProductKeySql() +
         ", r, m, 20, 20, r, m, 20, 'live', t "
         "FROM (SELECT n, '0417' || (n % 3) AS k, 88 + (n % 100) / 10.0 AS r, "
         "CASE WHEN n % 2 = 0 THEN 'AI-95' ELSE 'Product ' || (n / 10 % 20) END AS p, "
         "80 + (n % 97) / 10.0 AS m, " +
         time + " AS t FROM " + numbers + ") AS g";
}

void FillPostgres(const std::string& connection, size_t rows) {
  PGconn* c = PQconnectdb(connection.c_str());
  // Row 0 is the newest, and row n lies n minutes before 2024-12-31 23:59.
  const std::string sql = FillSql("generate_series(0, " + std::to_string(rows - 1) + ") AS n",
                                  "to_char(timestamp '2024-12-31 23:59' - n * interval '1 minute', "
                                  "'YYYY-MM-DD HH24:MI:SS')");
  PGresult* r = PQexec(c, sql.c_str());
  if (PQresultStatus(r) != PGRES_COMMAND_OK) std::fprintf(stderr, "%s\n", PQerrorMessage(c));
  PQclear(r);
  // As the server's autovacuum leaves a table that is read more than written.
  PQclear(PQexec(c, "VACUUM ANALYZE"));
  PQfinish(c);
}

void FillSqlite(const std::string& file, size_t rows) {
  sqlite3* db = nullptr;
  sqlite3_open(file.c_str(), &db);
  // The recursion stops once n reaches rows - 1, which gives rows numbers counted from 0, like
  // generate_series above.
  const std::string sql =
      "WITH RECURSIVE numbers(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM numbers WHERE n < " +
      std::to_string(rows - 1) + ") " +
      FillSql("numbers",
              "strftime('%Y-%m-%d %H:%M:%S', '2024-12-31 23:59', '-' || n || ' minutes')");
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK ||
      sqlite3_exec(db, "ANALYZE", nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s\n", error ? error : "sqlite3_exec failed");
    sqlite3_free(error);
  }
  sqlite3_close(db);
}

enum class Db { kPostgresql, kSqlite };

history::DatabaseTarget TargetOf(Db db) {
  // Static, so that each call names the same SQLite file.
  static test::TempDir dir;
  return db == Db::kPostgresql ? history::ParseTarget("postgresql:" + Server().Connection("web"))
                               : history::ParseTarget(dir.File("history.sqlite"));
}

struct Fleet {
  explicit Fleet(Db db) : target(TargetOf(db)), stores(target) {
    {
      // The store is opened before the fill, because the INSERT needs the results table to be
      // there already.
      history::HistoryStore store(target);
      // The empty filter counts the whole history; one that is already large enough is not filled
      // again.
      if (store.Count({}) < Rows()) {
        if (db == Db::kPostgresql)
          FillPostgres(target.location, Rows());
        else
          FillSqlite(target.location, Rows());
      }
      web::UserStore users(target);
      users.Put("bench", web::HashPassword("bench password"));
    }
    userDirectory = std::make_unique<web::UserDirectory>(std::make_unique<web::UserStore>(target));
    web::WebAppOptions o;
    o.today = [] { return std::string("2024-12-31"); };
    app = std::make_unique<web::WebApp>(stores, *userDirectory, sessions, throttle,
                                        quality::DefaultCatalogue(), nullptr, o);
    // The session is created directly for the user stored above, so requests are signed in without
    // going through the login page.
    cookie = std::string(web::WebApp::kSessionCookie) + "=" + sessions.Create("bench");
  }
  web::WebResponse Get(const std::string& target) {
    web::WebRequest r;
    r.method = "GET";
    r.target = target;
    r.cookie = cookie;
    r.peer = "127.0.0.1";
    return app->Handle(r);
  }
  // The order of these members matters: stores is built from target, and app is declared after the
  // stores, directory, sessions and throttle it is given, so it is destroyed before them.
  history::DatabaseTarget target;
  web::StorePool stores;
  std::unique_ptr<web::UserDirectory> userDirectory;
  web::SessionTable sessions{[] { return web::WebClock::now(); }};
  web::LoginThrottle throttle{[] { return web::WebClock::now(); }};
  std::unique_ptr<web::WebApp> app;
  std::string cookie;
};

Fleet& TheFleet(Db db = Db::kPostgresql) {
  if (db == Db::kSqlite) {
    static Fleet fleet(Db::kSqlite);
    return fleet;
  }
  static Fleet fleet(Db::kPostgresql);
  return fleet;
}

void Page(benchmark::State& state, Db db, const std::string& target) {
  // Fetched before the timed loop, so filling the database on first use is not counted in the page
  // time.
  Fleet& f = TheFleet(db);
  size_t bytes = 0;
  for (auto _ : state) {
    const auto r = f.Get(target);
    if (r.status != 200) state.SkipWithError(("status " + std::to_string(r.status)).c_str());
    bytes = r.body.size();
  }
  state.counters["rows"] = static_cast<double>(Rows());
  state.counters["bytes"] = static_cast<double>(bytes);
}

// June has 30 * 1440 = 43200 minutes and every other result is AI-95, so at the default size the
// filter matches 21600 rows.
constexpr char kFiltered[] = "/results?product=AI-95&from=2024-06-01&to=2024-06-30&page=3";
// The fill has only ten places, so at the default size about 100000 rows tie on each value of the
// sort column.
constexpr char kAllLastPage[] = "/results?sort=place&dir=asc&page=100";
BENCHMARK_CAPTURE(Page, Overview_PostgreSQL, Db::kPostgresql, "/")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(Page, ResultsFiltered_PostgreSQL, Db::kPostgresql, kFiltered)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(Page, ResultsAllLastPage_PostgreSQL, Db::kPostgresql, kAllLastPage)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(Page, Overview_SQLite, Db::kSqlite, "/")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(Page, ResultsFiltered_SQLite, Db::kSqlite, kFiltered)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK_CAPTURE(Page, ResultsAllLastPage_SQLite, Db::kSqlite, kAllLastPage)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

long ResidentKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

// 200 open live pages; one new result recorded by a station; the time until the last page has
// it. The server runs one network thread and one worker.
void BM_LivePages(benchmark::State& state) {
  Fleet& f = TheFleet();
  web::ServerOptions o;
  o.port = 0;
  o.workers = 1;
  web::WebServer server(o, *f.app, nullptr);
  // Listening starts before the network thread does, so the port is known and connections can
  // already queue.
  const unsigned short port = server.Listen();
  std::thread network([&] { server.Run(); });
  // The station below writes to the database without telling the server, so the watcher has to
  // pass the change on.
  web::ChangeWatcher watcher(f.target, [&] { server.NotifyChanged(); });
  const int pages = static_cast<int>(state.range(0));
  std::vector<int> fds;
  for (int i = 0; i < pages; ++i) {
    const int fd = test::ConnectLocal(port);
    test::SendAll(fd, "GET /events HTTP/1.1\r\nHost: x\r\nCookie: " + f.cookie + "\r\n\r\n",
                  test::In(10s));
    fds.push_back(fd);
  }
  // The header block ends in CR LF CR LF, which does not contain two adjacent line feeds, so this
  // reads on past it. The first summary must be consumed here, or it would still be waiting when
  // the timing starts.
  for (int fd : fds) test::ReadSome(fd, test::In(60s), "\n\n");  // the first summary
  history::HistoryStore station(f.target);
  size_t n = 0;
  double worst = 0;
  for (auto _ : state) {
    history::HistoryFilter week;
    week.from = "2024-12-25";
    week.to = "2024-12-31";
    // Counted before the clock starts. The new result is dated inside this week, so the pages must
    // show exactly one more; the default fill has 7 * 1440 = 10080 results here, and the first
    // round waits for 10081.
    const size_t total = station.Count(week) + 1;
    history::HistoryEntry e = history::EntryFromCells(
        {"Bench", "AI-95", "31.12.2024 23:59", "Octane", "95.1 ", "", "85.2 ", "", "20.0 "},
        history::Origin::kLive);
    e.note = std::to_string(n++);
    const auto start = std::chrono::steady_clock::now();
    station.Record(e);
    const std::string mark = "\"week\":" + std::to_string(total);
    // The pages are read in turn, but data for the later ones waits in their sockets, so the loop
    // ends when the slowest page has the new total.
    for (int fd : fds) test::ReadSome(fd, test::In(30s), mark);
    const double s =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    worst = std::max(worst, s);
    // Only the span from recording to the last page counts as the iteration's time, without the
    // count query and the building of the entry.
    state.SetIterationTime(s);
  }
  state.counters["pages"] = pages;
  state.counters["worst_s"] = worst;
  state.counters["rss_MiB"] = static_cast<double>(ResidentKiB()) / 1024.0;
  for (int fd : fds) ::close(fd);
  // Run must be told to end before the join, which would otherwise wait for it.
  server.Stop();
  network.join();
}
BENCHMARK(BM_LivePages)->Arg(200)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
