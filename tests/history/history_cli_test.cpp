// vantrel-cli's history against the simulated instrument, into SQLite and PostgreSQL.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "history/history_recorder.h"
#include "history/history_store.h"
#include "history/recording.h"
#include "history_test_support.h"
#include "raw_session.h"
#include "run_process.h"
#include "sheet/c_spread_sheet.h"
#include "sim/simulated_instrument.h"

namespace vantrel::history {
namespace {

test::ProcessResult Cli(const std::vector<std::string>& args, const std::string& folder) {
  std::vector<std::string> argv{VANTREL_CLI_PATH};
  argv.insert(argv.end(), args.begin(), args.end());
  return test::RunProcess(argv, folder, 90);
}

size_t Lines(const std::string& text) {
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
}

TEST(HistoryCli, SavedAndStoredResultsGoIntoTheDefaultFileOnceEach) {
  test::TempDir dir;
  sim::SimOptions options;
  options.resultPeriod = std::chrono::milliseconds(300);
  options.storedResults = 5;
  sim::SimulatedInstrument simulator{options};
  // A data folder with a space in its path.
  ::setenv("XDG_DATA_HOME", dir.File("my data").c_str(), 1);
  ::unsetenv("VANTREL_DB");
  auto r =
      Cli({"--port", simulator.SlavePath(), "poll", "--save", "--place", "Lab 2", "--product",
           "AI-95", "--sample", "S-7", "--operator", "Ivan", "--count", "2", "--timeout", "30"},
          dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  simulator.SetResultPeriod(std::chrono::milliseconds(0));  // the stored results stay put
  r = Cli({"--port", simulator.SlavePath(), "results", "--save"}, dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  const size_t stored = Lines(r.out) - 1;
  r = Cli({"--port", simulator.SlavePath(), "results", "--save"}, dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;

  HistoryStore store(ParseTarget(dir.File("my data/vantrel/history.sqlite")));
  EXPECT_EQ(store.Count({}), 2 + stored) << "stored results read twice are kept once";
  HistoryFilter saved;
  saved.product = "AI-95";
  const auto rows = store.Query(saved);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].serial, "04173");
  EXPECT_EQ(rows[0].sampleId, "S-7");
  EXPECT_EQ(rows[0].operatorName, "Ivan");
  EXPECT_EQ(rows[0].origin, Origin::kLive);
  EXPECT_TRUE(rows[0].correction.has_value());
  EXPECT_FALSE(rows[0].pcTime.empty());

  // The day's own files add nothing.
  r = Cli({"history", "import", "."}, dir.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" 0 new, "), std::string::npos) << r.out;

  r = Cli({"history", "--product", "AI-95"}, dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out), 3u) << r.out;
  EXPECT_TRUE(r.out.starts_with("Where,Product,Time,Mode,RON1,")) << r.out;
  r = Cli({"history", "--format", "json", "--mode", "Octane", "--product", "AI-95", "--last", "1"},
          dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out), 1u);
  EXPECT_NE(r.out.find("\"sample\":\"S-7\""), std::string::npos) << r.out;

  EXPECT_EQ(Cli({"history", "--from", "2024-02-30"}, dir.Path()).status, 2);
  EXPECT_EQ(Cli({"history", "--mode", "Turbo"}, dir.Path()).status, 2);
  ::unsetenv("XDG_DATA_HOME");
}

// The instrument's clock does not answer in time: the workbook's "Time" is the PC's, and the
// history says so; the day's files then add nothing.
TEST(HistoryCli, APcTimeInTheWorkbookIsAPcTimeInTheHistory) {
  test::TempDir dir;
  sim::SimOptions options;
  options.resultPeriod = std::chrono::milliseconds(300);
  sim::SimulatedInstrument simulator{options};
  simulator.SetCodeLatency(0x10, std::chrono::milliseconds(1500));  // past every send window
  const std::string db = dir.File("h.sqlite");
  auto r = Cli({"--port", simulator.SlavePath(), "--db", db, "poll", "--save", "--product", "Q-1",
                "--count", "1", "--timeout", "30"},
               dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  {
    const auto rows = HistoryStore(ParseTarget(db)).Query({});
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].shownTime, TimeSource::kPc);
    EXPECT_EQ(rows[0].instrumentTime, "");
    EXPECT_FALSE(rows[0].pcTime.empty());
  }
  r = Cli({"--db", db, "history", "import", "."}, dir.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(" 0 new, "), std::string::npos) << r.out;
  EXPECT_EQ(HistoryStore(ParseTarget(db)).Count({}), 1u);
}

// history --product finds the product by any of its catalogue names in any case; the
// listing streams, carries the station's offset, and a bad --verdict is still a usage error.
TEST(HistoryCli, AProductByAnyOfItsNamesAndTimesWithTheirOffset) {
  test::TempDir dir;
  ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);  // the default catalogue
  const std::string db = dir.File("h.sqlite");
  {
    HistoryStore store(ParseTarget(db));
    int n = 0;
    for (const char* product : {"АИ-95", "ai95", "Ai-95", "AI-92", "аи95"}) {
      HistoryEntry e = test::LiveEntry(n++);
      e.product = product;
      e.utcOffset = 3 * 3600;
      store.Record(e);
    }
  }
  auto r = Cli({"history", "--db", db, "--product", "ai-95"}, dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out), 1u + 4u) << r.out;
  EXPECT_EQ(r.out.find("AI-92"), std::string::npos) << r.out;
  r = Cli({"history", "--db", db, "--product", "\u0430\u0438-92", "--format", "json"}, dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out), 1u) << r.out;
  EXPECT_NE(r.out.find("T00:03:00+03:00\""), std::string::npos) << r.out;
  EXPECT_EQ(Cli({"history", "--db", db, "--verdict", "splendid"}, dir.Path()).status, 2);
  ::unsetenv("XDG_CONFIG_HOME");
}

TEST(HistoryCli, ASharedServerByDbAndByVantrelDb) {
  test::TempDir dir;
  const std::string connection = test::SharedPgServer().Connection("cli");
  // The URI form: the socket folder as an escaped host.
  std::string host;
  for (char c : test::SharedPgServer().folder())
    host += c == '/' ? std::string("%2F") : std::string(1, c);
  const std::string uri = "postgresql://vantrel:unused@" + host + ":5432/cli";
  auto r =
      Cli({"--demo", "--db", uri, "poll", "--save", "--count", "1", "--timeout", "30"}, dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  ::setenv("VANTREL_DB", ("postgresql:" + connection).c_str(), 1);
  r = Cli({"history", "--format", "json"}, dir.Path());
  ::unsetenv("VANTREL_DB");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(r.out), 1u) << r.out;
  EXPECT_NE(r.out.find("\"serial\":\"04173\""), std::string::npos) << r.out;

  // A server that is not there: the result is in the daily files and waits in the queue of
  // that server, which the listing names.
  ::setenv("XDG_DATA_HOME", dir.File("data").c_str(), 1);
  EXPECT_EQ(Cli({"history", "--db", "postgresql://u:s3cret@[bad"}, dir.Path()).err.find("s3cret"),
            std::string::npos);
  const std::string away = "postgresql:host=" + dir.Path() + " port=9 user=u password=s3cret";
  const std::string queue = QueuePathFor(ParseTarget(away));
  r = Cli({"--demo", "--db", away, "poll", "--save", "--count", "1", "--timeout", "30"},
          dir.Path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.err.find("1 result waiting for postgresql://u@" + dir.Path() + ":9/"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r.err;
  EXPECT_EQ(ReadQueue(queue).entries.size(), 1u);
  EXPECT_EQ(queue.find("s3cret"), std::string::npos) << queue;
  r = Cli({"history", "--db", away}, dir.Path());
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("1 result waiting for postgresql://u@"), std::string::npos) << r.err;
  r = Cli({"history", "send", "--db", away}, dir.Path());
  EXPECT_EQ(r.status, 1) << "nothing could be sent";
  EXPECT_NE(r.err.find("1 still waiting for"), std::string::npos) << r.err;
  EXPECT_EQ(ReadQueue(queue).entries.size(), 1u);
  ::unsetenv("XDG_DATA_HOME");
}

// The exports a spreadsheet opens: the workbook (read back by openpyxl) holds numbers as
// numbers, times as dates and the serial as the text "04173"; the CSV quotes the serial, so a
// spreadsheet that takes quoted fields as text keeps its zero.
TEST(HistoryCli, TheWorkbookAndTheCsvKeepNumbersDatesAndSerialsApart) {
  test::TempDir dir;
  const std::string db = dir.File("h.sqlite");
  {
    HistoryStore store(ParseTarget(db));
    for (int n = 0; n < 3; ++n) {
      HistoryEntry e = test::LiveEntry(n);
      e.note = n == 2 ? "=HYPERLINK(\"x\")\x1b" : "";
      store.Record(e);
    }
  }
  auto r = Cli({"history", "--db", db, "--format", "xlsx"}, dir.Path());
  EXPECT_EQ(r.status, 2) << "a workbook needs its file";
  r = Cli({"history", "--db", db, "--format", "xlsx", "--output", dir.File("h.xlsx")}, dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("3 results written to"), std::string::npos) << r.out;
  // Each cell's kind (d date, n number, s text, f formula) and the texts.
  const char* kRead =
      "import sys, openpyxl\n"
      "s = openpyxl.load_workbook(sys.argv[1]).active\n"
      "h = [c.value for c in s[1]]\n"
      "for row in s.iter_rows(min_row=2):\n"
      "  c = dict(zip(h, row))\n"
      "  print(*(c[k].data_type for k in ('Time', 'RON1', 'Serial', 'Id', 'Note', 'Verdict')),"
      " c['Serial'].value, c['Time'].value, c['Note'].value)\n";
  const auto read =
      test::RunProcess({"/usr/bin/python3", "-c", kRead, dir.File("h.xlsx")}, dir.Path(), 60);
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_EQ(read.out,
            "d n s n n s 04173 2024-02-01 00:00:00 None\n"
            "d n s n n s 04173 2024-02-01 00:01:00 None\n"
            "d n s n s s 04173 2024-02-01 00:02:00 =HYPERLINK(\"x\")\xEF\xBF\xBD\n");

  r = Cli({"history", "--db", db}, dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find(",\"04173\","), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find(",04173,"), std::string::npos) << r.out;
}

// A backup of the local history while a station goes on recording: a whole copy, which
// opens as a history; the file named is replaced only by a whole copy. PostgreSQL's is
// pg_dump's, which the message names.
TEST(HistoryCli, ABackupIsAWholeCopyMadeWhileResultsGoOnBeingRecorded) {
  test::TempDir dir;
  const std::string db = dir.File("h.sqlite");
  HistoryStore station(ParseTarget(db));
  for (int n = 0; n < 200; ++n) {
    HistoryEntry e = test::LiveEntry(n);
    station.Record(e);
  }
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    HistoryStore more(ParseTarget(db));
    for (int n = 200; !stop; ++n) {
      HistoryEntry e = test::LiveEntry(n);
      more.Record(e);
    }
  });
  auto r = Cli({"history", "--db", db, "backup", dir.File("copy.sqlite")}, dir.Path());
  stop = true;
  writer.join();
  ASSERT_EQ(r.status, 0) << r.err;
  HistoryStore copy(ParseTarget(dir.File("copy.sqlite")));
  const size_t copied = copy.Count({});
  EXPECT_GE(copied, 200u);
  EXPECT_NE(r.out.find(std::to_string(copied) + " results of "), std::string::npos) << r.out;
  // The history itself, and a folder that is not there, are refused; the copy stays.
  EXPECT_EQ(Cli({"history", "--db", db, "backup", db}, dir.Path()).status, 1);
  EXPECT_EQ(Cli({"history", "--db", db, "backup", dir.File("none/x.sqlite")}, dir.Path()).status,
            1);
  EXPECT_EQ(Cli({"history", "--db", dir.File("absent.sqlite"), "backup", dir.File("c2.sqlite")},
                dir.Path())
                .status,
            1);
  EXPECT_FALSE(std::filesystem::exists(dir.File("absent.sqlite")));
  r = Cli(
      {"history", "--db", "postgresql://lab:s3cret@db.invalid/h", "backup", dir.File("pg.dump")},
      dir.Path());
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("pg_dump"), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir.File("pg.dump")));
}

// A text that looks like a URI of another scheme names no database: an error naming the
// scheme, and no file or folder made for it.
TEST(HistoryCli, AMisspeltSchemeIsAnErrorNotAFile) {
  test::TempDir dir;
  for (const std::string scheme : {"postgersql", "POSTGRESQL", "postgresq1"}) {
    const std::string text = scheme + "://lab:s3cret@db/history";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"history", "--db", text},
          std::vector<std::string>{"history", "import", ".", "--db", text}}) {
      const auto r = Cli(args, dir.Path());
      EXPECT_EQ(r.status, 2) << scheme;
      EXPECT_NE(r.err.find("\"" + scheme + "://\""), std::string::npos) << r.err;
      EXPECT_EQ(r.err.find("s3cret"), std::string::npos) << r.err;
    }
    ::setenv("VANTREL_DB", text.c_str(), 1);
    const auto r = Cli({"history"}, dir.Path());
    ::unsetenv("VANTREL_DB");
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_NE(r.err.find(scheme), std::string::npos) << r.err;
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path())) << "something was made in the folder";
}

// Outside text in an error (a driver's message of several lines, a name typed) reaches the
// terminal line by line, cleaned of control characters: no escape sequence gets through.
TEST(HistoryCli, AnErrorShowsTheDriversMessageCleanedLineByLine) {
  test::TempDir dir;
  // The driver names the server's socket, in a folder of this name, on each of its lines.
  const std::string hostile = "\x1b[31mred\x07\x1b]0;title\xc2\x9c";
  const auto r =
      Cli({"history", "--db", "postgresql:host=" + dir.File(hostile) + " port=5999"}, dir.Path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err.rfind("vantrel-cli: ", 0), 0u) << r.err;
  EXPECT_GE(std::count(r.err.begin(), r.err.end(), '\n'), 2) << "the driver's lines stay lines";
  EXPECT_NE(r.err.find("\xEF\xBF\xBD[31mred\xEF\xBF\xBD\xEF\xBF\xBD]0;title\xEF\xBF\xBD/"),
            std::string::npos)
      << r.err;
  for (const char c : r.err)
    EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << static_cast<int>(c);
  EXPECT_EQ(r.err.find("\xC2\x9C"), std::string::npos) << "a C1 control";
}

// A workbook row changed in a spreadsheet after saving: the import names its cells, cleaned.
TEST(HistoryCli, AnImportNamesTheCellsOfAWorkbookRowChangedAfterSaving) {
  test::TempDir dir;
  const std::string db = dir.File("h.sqlite");
  std::vector<std::string> cells(kResultColumnCount);
  cells[0] = "Tank 4";
  cells[1] = "AI-95";
  cells[2] = "03.02.2024 14:05";
  cells[3] = "Octane";
  cells[4] = "92.5 ";
  cells[8] = "20.0 ";
  {
    Cells saved;
    std::copy(cells.begin(), cells.end(), saved.begin());
    HistoryEntry e = EntryFromCells(saved, Origin::kLive);
    e.serial = "04173";
    HistoryStore(ParseTarget(db)).Record(e);
  }
  // Opened in Calc: the place typed over (with a terminal's control sequence), the value
  // changed; and a new row below.
  std::vector<std::string> edited = cells;
  edited[0] =
      "Tank \x1b]0;owned\x07"
      "5";
  edited[4] = "93.0 ";
  std::vector<std::string> added = cells;
  added[2] = "03.02.2024 14:30";
  {
    CSpreadSheet sheet(dir.File("Octane 03-02-24.xls"), "Octane_sheet", true);
    sheet.BeginBatch();
    sheet.StoreHeaders(std::vector<std::string>(kResultColumns.begin(), kResultColumns.end()),
                       false);
    ASSERT_TRUE(sheet.StoreRow(edited, 0, false));
    ASSERT_TRUE(sheet.StoreRow(added, 0, false));
    ASSERT_TRUE(sheet.WriteSheet()) << sheet.LastErrorText();
  }
  const auto r = Cli({"history", "import", "--db", db, "."}, dir.Path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "1 files: 1 new, 0 already present, 0 unreadable, 1 differing from the history\n");
  EXPECT_NE(
      r.err.find(
          "Octane 03-02-24.xls row 2: not added, it differs from the history's "
          "result 1 of its instrument, time and mode: Where \"Tank \xEF\xBF\xBD]0;owned\xEF\xBF\xBD"
          "5\" "
          "(history \"Tank 4\"), RON1 \"93.0\" (history \"92.5\")"),
      std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << "a control sequence reached the terminal";
  EXPECT_EQ(HistoryStore(ParseTarget(db)).Count({}), 2u);
}

// `history verify` says OK with what it walked, then names a row changed with plain SQL and
// exits 1, on both kinds of database.
TEST(HistoryCli, VerifyNamesARowChangedBehindTheProgramsBack) {
  for (const bool server : {false, true}) {
    test::TempDir dir;
    const std::string db = server ? "postgresql:" + test::SharedPgServer().Connection("verify_cli")
                                  : dir.File("h.sqlite");
    std::vector<HistoryEntry> rows = {test::LiveEntry(1), test::LiveEntry(2), test::LiveEntry(3)};
    {
      HistoryStore store(ParseTarget(db));
      for (HistoryEntry& e : rows) store.Record(e);
      store.Withdraw(rows[0].id, "", "Ирина", "spilt");
    }
    auto r = Cli({"history", "verify", "--db", db}, dir.Path());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("OK: 1 chain, 3 result rows, 1 withdrawal, 0 amendments"),
              std::string::npos)
        << r.out;
    {
      soci::session s = test::RawSession(history::ParseTarget(db));
      s << "UPDATE results SET note = 'fine' WHERE id = " << rows[1].id;
    }
    r = Cli({"history", "verify", "--db", db}, dir.Path());
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find("result row " + std::to_string(rows[1].id) +
                         " (instrument \"04173\", link 2): changed"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(Lines(r.out), 1u) << r.out;
    EXPECT_NE(r.err.find("1 problem"), std::string::npos) << r.err;
  }
}

// history amend and history withdraw: the listing shows the amended values, the verdict is
// judged on the amended product, a withdrawn result is listed only when asked for.
TEST(HistoryCli, AResultIsAmendedAndWithdrawnFromTheCommandLine) {
  test::TempDir dir;
  ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);  // the default catalogue
  const std::string db = dir.File("h.sqlite");
  HistoryEntry mislabelled = test::LiveEntry(1), other = test::LiveEntry(2);
  mislabelled.product = "AI-95";
  // RON and MON: fail AI-95, pass AI-92.
  mislabelled.Value(4) = ValueOfCell("94.0");
  mislabelled.Value(6) = ValueOfCell("85.0");
  mislabelled.par1 = 94.0;
  mislabelled.par2 = 85.0;
  {
    HistoryStore store(ParseTarget(db));
    store.Record(mislabelled);
    store.Record(other);
  }
  const std::string id = std::to_string(mislabelled.id);
  auto listed = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"history", "--db", db});
    const auto r = Cli(args, dir.Path());
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
  };
  EXPECT_EQ(Lines(listed({"--verdict", "fail", "--product", "AI-95"})), 2u);

  auto r = Cli({"history", "amend", mislabelled.eventId, "--db", db, "--product", "AI-92",
                "--place", "Tank 7", "--reason", "sample mislabelled", "--by", "Ирина"},
               dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("product \"AI-95\" -> \"AI-92\""), std::string::npos) << r.out;
  std::string out = listed({"--verdict", "pass", "--format", "json"});
  EXPECT_EQ(Lines(out), 1u) << out;
  EXPECT_NE(out.find("\"place\":\"Tank 7\""), std::string::npos) << out;
  EXPECT_NE(out.find("\"reason\":\"sample mislabelled\""), std::string::npos) << out;
  EXPECT_EQ(Lines(listed({"--verdict", "fail", "--product", "AI-95"})), 1u) << "header only";

  // Usage and refusals: nothing to change, no reason, no such result, a measured value.
  for (const auto& [args, status] : std::vector<std::pair<std::vector<std::string>, int>>{
           {{"history", "amend", id, "--reason", "x"}, 2},
           {{"history", "amend", id, "--place", "Lab 9"}, 2},
           {{"history", "amend", "99999", "--place", "Lab 9", "--reason", "x"}, 1},
           {{"history", "amend", id, "--place", "Tank 7", "--reason", "the same"}, 1},
           {{"history", "amend", id, "--ron1", "95", "--reason", "x"}, 2},
           {{"history", "amend", id, "--note", "x", "--reason", "x", "--at", "noon"}, 1},
       }) {
    std::vector<std::string> full = args;
    full.insert(full.end(), {"--db", db});
    const auto refused = Cli(full, dir.Path());
    EXPECT_EQ(refused.status, status) << args[2] << " " << args[3] << ": " << refused.err;
  }

  r = Cli({"history", "withdraw", "row-" + id, "--db", db, "--reason", "dirty cuvette"},
          dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(listed({})), 2u);
  out = listed({"--withdrawn"});
  EXPECT_EQ(Lines(out), 2u) << out;
  EXPECT_NE(out.find("dirty cuvette"), std::string::npos) << out;
  EXPECT_EQ(Lines(listed({"--deleted"})), 3u);
  EXPECT_EQ(Cli({"history", "withdraw", id, "--db", db}, dir.Path()).status, 1);
  EXPECT_EQ(Cli({"history", "--withdrawn", "--deleted", "--db", db}, dir.Path()).status, 2);
  r = Cli({"history", "withdraw", id, "--take-back", "--db", db, "--reason", "clean after all"},
          dir.Path());
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Lines(listed({})), 3u);
  EXPECT_EQ(HistoryStore(ParseTarget(db)).Withdrawals(mislabelled.id).size(), 2u);
  ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace vantrel::history
