// The simulated instrument as the program meets it: the real ComPort and Transact over the
// pseudo-terminal, each reply checked where its caller takes it from the reply buffer.

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <sstream>

#include "sim/simulated_instrument.h"
#include "sim_line.h"
#include "test_files.h"

namespace vantrel::sim {
namespace {

using namespace std::chrono_literals;
using test::Ask;
using test::Bytes;
using test::FloatAt;
using test::Reply;
using test::U32At;

// Sends request frames through the port and compares both the reply and the state of the simulated
// instrument behind it, so a test sees each side of the line. The small helpers build requests
// without a checksum, which is appended on the way out, and turn clock digits into times that can
// be compared. A fixture gives each test a fresh instrument and an open port, and requests within
// a test share that instrument, so their order matters wherever one changes a table, the mode, the
// clock or the running program. Results are made only on demand, unless a test sets a period
// itself.
SimOptions Quiet() {
  SimOptions o;
  o.resultPeriod = 0ms;  // results only when a test asks
  return o;
}

// Two upper-case digits and the closing NUL fill the buffer exactly, so v must lie in 0 to 255: 22
// gives "16". A larger value would be cut to its first two digits.
std::string Hex2(int v) {
  char b[3];
  std::snprintf(b, sizeof b, "%02X", v);
  return b;
}

// The leading 03 counts the bytes that follow it up to the checksum: code, table and row. Table
// 22, row 19 gives ":03031613".
std::string RowRequest(int table, int row) { return ":0303" + Hex2(table) + Hex2(row); }

// The count covers code, table, row and the data, two characters to a byte. The 24 characters of
// three singles are 12 bytes, so the count is 15 and the frame starts ":0F03". The text must have
// an even length, or the count comes out short.
std::string WriteRequest(int table, int row, const std::string& text) {
  return ":" + Hex2(3 + static_cast<int>(text.size()) / 2) + "03" + Hex2(table) + Hex2(row) + text;
}

// The decimal digits go into the frame as they are, not converted to hex: 28 October 2014,
// 14:05:09 becomes "20141028140509", the seven bytes that follow ":0810".
std::string ClockDigits(const CivilTime& t) {
  char b[32];
  std::snprintf(b, sizeof b, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute,
                t.second);
  return b;
}

// Takes the 14 digits apart again, the reverse of ClockDigits. A text that is too short makes
// substr or stoi throw, so a caller unsure of the length checks it first.
CivilTime ParseDigits(const std::string& d) {
  return {std::stoi(d.substr(0, 4)), std::stoi(d.substr(4, 2)),  std::stoi(d.substr(6, 2)),
          std::stoi(d.substr(8, 2)), std::stoi(d.substr(10, 2)), std::stoi(d.substr(12, 2))};
}

// Both times become plain seconds before they are subtracted, so a minute or midnight between them
// does no harm. Callers allow 2 seconds, since the clock runs on between the reply and the
// comparison.
int64_t SecondsApart(const CivilTime& a, const CivilTime& b) {
  return std::llabs(ToCivilSeconds(a) - ToCivilSeconds(b));
}

class SimInstrument : public ::testing::Test {
 protected:
  // Must stay declared before the port: the port is opened on this instrument's path and has to be
  // closed before the instrument goes away.
  SimulatedInstrument sim{Quiet()};
  ComPort port{sim.SlavePath()};
  // A fatal failure here keeps the test body from running, so no test goes on with a port that did
  // not open.
  void SetUp() override { ASSERT_TRUE(port.IsOpen()); }
};

// One row per request of the command table: what the reply code is and what the routing
// leaves for the caller. The rows run in order against one instrument.
struct CommandCase {
  std::string name;
  // Written without its checksum; the log comparison at the end of the test adds it.
  std::string request;
  // A refusal is the request's code with the top bit set: 04 refused comes back as 84, and 14 as
  // 94.
  int code;
  // Runs right after its own request, so it sees the instrument as that request left it and before
  // the next one changes it.
  std::function<void(const Reply&, SimulatedInstrument&)> check;
};

TEST_F(SimInstrument, EveryCommandLeavesWhatItsCallerTakes) {
  // The singles are little-endian: CDCC4C3F is 0x3F4CCCCD, or 0.8. Some checks hold this string by
  // reference, so it has to live until the cases have run.
  const std::string correction = "00000000CDCC4C3F9A9919BF";  // 0.0, 0.8, -0.6
  std::vector<CommandCase> cases;
  // The check captures n by value, because it runs long after this loop has ended.
  for (int n = 0; n < kInfoStringCount; ++n)
    cases.push_back({"information string " + std::to_string(n), ":0200" + Hex2(n), 0x00,
                     [n](const Reply& r, SimulatedInstrument& s) {
                       EXPECT_EQ(r.Text(), s.InfoString(SimState::kApplication, n));
                     }});
  const std::pair<int, int> rows[] = {{0, 0}, {6, 47}, {14, 64}, {19, 3}, {21, 0}, {22, 19}};
  // The captures are spelled out as copies because, before C++20, a lambda cannot capture a
  // structured binding by name.
  for (auto [t, row] : rows)
    cases.push_back({"row " + std::to_string(t) + "/" + std::to_string(row), RowRequest(t, row),
                     0x03, [t = t, row = row](const Reply& r, SimulatedInstrument& s) {
                       EXPECT_EQ(r.Text(), s.TableRows(t)[static_cast<size_t>(row)]);
                     }});
  // Row 22 of table 0 describes table 22, and its first byte is the row count: 0x14 is the 20
  // stored results.
  cases.push_back({"directory of stored results", RowRequest(0, 22), 0x03,
                   [](const Reply& r, SimulatedInstrument&) { EXPECT_EQ(r.Text(), "140F"); }});
  cases.push_back({"row write of three values", WriteRequest(20, 1, correction), 0x03,
                   [&](const Reply& r, SimulatedInstrument& s) {
                     EXPECT_EQ(r.r[0], 0) << "no row text in a write's answer";
                     EXPECT_EQ(s.TableRows(20)[1], correction);
                   }});
  cases.push_back({"row reads back as written", RowRequest(20, 1), 0x03,
                   [&](const Reply& r, SimulatedInstrument&) { EXPECT_EQ(r.Text(), correction); }});
  // The mode comes back as one raw byte followed by a zero, not as two hex characters, so the
  // buffer is compared directly.
  cases.push_back({"mode selection", ":020526", 0x05, [](const Reply& r, SimulatedInstrument& s) {
                     EXPECT_EQ(r.r[0], 0x26);
                     EXPECT_EQ(r.r[1], 0);
                     EXPECT_EQ(s.SelectedMode(), 0x26);
                   }});
  cases.push_back({"poll without a new result", ":0104", 0x84,
                   [](const Reply& r, SimulatedInstrument&) { EXPECT_EQ(r.r[0], 0); }});
  // The 14 digits end in a zero at index 14, which is what lets Text() stop there.
  cases.push_back({"clock", ":0110", 0x10, [](const Reply& r, SimulatedInstrument& s) {
                     EXPECT_EQ(r.r[14], 0);
                     const std::string digits = r.Text();
                     ASSERT_EQ(digits.size(), 14u);
                     EXPECT_LE(SecondsApart(ParseDigits(digits), s.Now()), 2);
                   }});
  cases.push_back(
      {"clock set", ":081020141028140509", 0x10, [](const Reply& r, SimulatedInstrument& s) {
         EXPECT_LE(SecondsApart(ParseDigits(r.Text()), {2014, 10, 28, 14, 5, 9}), 2);
         EXPECT_LE(SecondsApart(s.Now(), {2014, 10, 28, 14, 5, 9}), 2);
       }});
  // From here the boot loader answers, so the next two cases expect its strings. "switch back"
  // must follow them, or the unknown code would no longer be put to the application.
  cases.push_back({"switch", ":0102", 0x02,
                   [](const Reply&, SimulatedInstrument& s) { EXPECT_TRUE(s.IsBootLoader()); }});
  cases.push_back({"boot loader's string 0", ":020000", 0x00,
                   [](const Reply& r, SimulatedInstrument&) { EXPECT_EQ(r.Text(), "S:oboot"); }});
  cases.push_back(
      {"boot loader's identification", ":020001", 0x00, [](const Reply& r, SimulatedInstrument&) {
         EXPECT_EQ(r.Text().rfind("H:Rivelgon", 0), 0u);
       }});
  cases.push_back({"switch back", ":0102", 0x02,
                   [](const Reply&, SimulatedInstrument& s) { EXPECT_FALSE(s.IsBootLoader()); }});
  cases.push_back({"unknown code", ":0114", 0x94,
                   [](const Reply& r, SimulatedInstrument&) { EXPECT_EQ(r.r[0], 0); }});

  // The cases depend on those before them, so a request left unanswered ends the test, while a
  // wrong code is only recorded and the run goes on.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Reply reply = Ask(port, c.request);
    ASSERT_EQ(reply.ok, 1);
    EXPECT_EQ(reply.code, c.code);
    c.check(reply, sim);
  }
  // A repeated send would add a log entry and shift those after it, so the sizes must agree before
  // the frames are compared one to one.
  const auto log = sim.RequestLog();
  ASSERT_EQ(log.size(), cases.size()) << "one send per request";
  for (size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(log[i].frame, AppendChecksum(cases[i].request));
}

TEST_F(SimInstrument, ApplicationStringZeroIsNotTheBootLoaders) {
  const std::string app = Ask(port, ":020000").Text();
  EXPECT_NE(app.substr(0, 5), "S:obo");
  EXPECT_EQ(Ask(port, ":020001").Text(), kDefaultIdentification);
  // The boot loader's identification begins with the same text, so string 1 does not tell the two
  // programs apart by this prefix; string 0 does.
  EXPECT_EQ(std::string(kDefaultIdentification).rfind("H:Rivelgon", 0), 0u);
  sim.SetInfoString(SimState::kApplication, 1, "H:lumbex LX-2 SN 77");
  EXPECT_EQ(Ask(port, ":020001").Text(), "H:lumbex LX-2 SN 77");
  EXPECT_EQ(Ask(port, ":020006").code, 0x80) << "only six strings";
}

TEST_F(SimInstrument, RowsBeyondTheTablesAreRefused) {
  const std::string refused[] = {
      RowRequest(21, 21),
      RowRequest(22, 20),
      RowRequest(30, 0),
      RowRequest(0, 30),
      WriteRequest(21, 21, "01"),
      ":0203"
      "15",  // no row number
  };
  for (const auto& request : refused) {
    SCOPED_TRACE(request);
    const Reply reply = Ask(port, request);
    // A refusal is still an answer: Transact reports success, and only the code and the empty text
    // show that nothing was read or written.
    ASSERT_EQ(reply.ok, 1);
    EXPECT_EQ(reply.code, 0x83);
    EXPECT_EQ(reply.r[0], 0);
  }
  // The boot loader serves only its strings and the switch.
  sim.SetBootLoader(true);
  // Row 0 of table 0 exists, so this refusal comes from the boot loader running and not from the
  // row number.
  EXPECT_EQ(Ask(port, RowRequest(0, 0)).code, 0x83);
  EXPECT_EQ(Ask(port, ":0104").code, 0x84);
  EXPECT_EQ(Ask(port, ":0110").code, 0x90);
  EXPECT_EQ(Ask(port, ":020000").Text(), "S:oboot");
}

// The first byte of a directory row sets its table's size. "0501" leaves rows 0 to 4, so row 5 is
// refused; "1501" brings back 0x15, or 21 rows. The regrown rows hold zeros, not what they held
// before the cut.
TEST_F(SimInstrument, DirectoryWritesResizeTables) {
  ASSERT_EQ(Ask(port, WriteRequest(0, 21, "0501")).code, 0x03);
  EXPECT_EQ(Ask(port, RowRequest(21, 5)).code, 0x83);
  EXPECT_EQ(Ask(port, RowRequest(0, 21)).Text(), "0501");
  ASSERT_EQ(Ask(port, WriteRequest(0, 21, "1501")).code, 0x03);
  EXPECT_EQ(Ask(port, RowRequest(21, 20)).Text(), "00");
  EXPECT_EQ(sim.TableRows(21).size(), 21u);
}

TEST_F(SimInstrument, PollReturnsEachNewResultOnceAndTheMemoryKeepsIt) {
  const auto before = sim.TableRows(kStoredResultsTable);
  // The memory has to be full beforehand, or the new result would add a row instead of pushing out
  // the oldest.
  ASSERT_EQ(before.size(), 20u);
  ResultValues given;
  given.par1 = 92.5f;
  given.par2 = 84.1f;
  const Result made = sim.TriggerResult(given);

  const Reply reply = Ask(port, ":0104");
  ASSERT_EQ(reply.ok, 1);
  ASSERT_EQ(reply.code, 0x04);
  const std::string text = reply.Text();
  // One mode byte, twelve singles and a four-byte date make 1 + 48 + 4 = 53 bytes. The two
  // checksum characters are still in the text, so only the first 106 characters are decoded.
  ASSERT_GE(text.size(), 106u + 2) << "53 bytes, then the checksum";
  const auto b = Bytes(text.substr(0, 106));
  EXPECT_EQ(b[0], made.mode);
  // The order is that of the record, not of the names: single i starts at byte 1 + 4 * i, which
  // puts par1, at index 2, on byte 9, and the date after the twelfth on byte 49.
  const float fields[] = {made.temp1, made.freq,  made.par1,  made.par2, made.dpar0, made.dpar1,
                          made.dpar2, made.temp2, made.kmost, made.kdif, made.par3,  made.par4};
  for (size_t i = 0; i < 12; ++i) EXPECT_EQ(FloatAt(b, 1 + 4 * i), fields[i]) << "field " << i;
  EXPECT_EQ(FloatAt(b, 9), 92.5f);
  EXPECT_EQ(U32At(b, 49), made.date);
  EXPECT_LE(SecondsApart(UnpackDate(made.date), sim.Now()), 2);

  EXPECT_EQ(Ask(port, ":0104").code, 0x84) << "the same result only once";

  const auto after = sim.TableRows(kStoredResultsTable);
  ASSERT_EQ(after.size(), 20u) << "oldest dropped at capacity";
  EXPECT_EQ(after[0], before[1]);
  // A stored row is the poll record with a one-byte running number in front, so its first two
  // characters are skipped.
  EXPECT_EQ(after.back().substr(2), text.substr(0, 106));
  EXPECT_EQ(Ask(port, RowRequest(22, 19)).Text(), after.back());
}

TEST_F(SimInstrument, ResultsFollowTheSelectedModeAndComeOnTheirOwn) {
  ASSERT_EQ(Ask(port, ":02050E").code, 0x05);
  for (int i = 0; i < 10; ++i) {
    const Result r = sim.TriggerResult();
    EXPECT_EQ(r.mode, 0x0E);
    EXPECT_GE(r.par1, 0.0f);
    EXPECT_LE(r.par1, 16.0f);
    // The manufacturer index names a row of table 19.
    EXPECT_EQ(Ask(port, RowRequest(19, static_cast<int>(r.par1))).code, 0x03);
  }
  // This poll also takes the waiting result away. Left in place, it would end the loop below at
  // once with a record of mode 0E.
  ASSERT_EQ(Ask(port, ":0104").code, 0x04) << "the last one made";
  ASSERT_EQ(Ask(port, ":020508").code, 0x05);
  sim.SetResultPeriod(20ms);
  Reply reply;
  // Polls until a result made by the period turns up. The limit of 100 rounds makes a missing
  // result fail the test instead of hanging it.
  for (int i = 0; i < 100 && reply.code != 0x04; ++i) {
    std::this_thread::sleep_for(10ms);
    reply = Ask(port, ":0104");
  }
  ASSERT_EQ(reply.code, 0x04);
  const auto b = Bytes(reply.Text().substr(0, 106));
  EXPECT_EQ(b[0], 0x08);
  EXPECT_GE(FloatAt(b, 9), 40.0f);
  EXPECT_LE(FloatAt(b, 9), 55.0f);
}

TEST_F(SimInstrument, ClockSetIsKeptAsAnOffset) {
  const CivilTime set{2014, 10, 28, 14, 5, 9};
  ASSERT_EQ(Ask(port, ":0810" + ClockDigits(set)).ok, 1);
  const int64_t offset = sim.ClockOffset().count();
  // The offset is the set time less the host's time, so adding it to the host's clock must give
  // the set time again.
  EXPECT_LE(std::llabs(ToCivilSeconds(HostLocalTime()) + offset - ToCivilSeconds(set)), 2);
  const Reply reply = Ask(port, ":0110");
  EXPECT_LE(SecondsApart(ParseDigits(reply.Text()), set), 2);
  EXPECT_EQ(Ask(port, ":081020141328140509").code, 0x90) << "month 13";
  // Compared exactly: a refused time must leave the earlier setting untouched, not merely close to
  // it.
  EXPECT_EQ(sim.ClockOffset().count(), offset);
}

TEST_F(SimInstrument, SwitchSilenceKeepsTheNewProgramDeafForAWhile) {
  // Has to outlast all four sends of one Transact, or a later send would be answered.
  sim.SetSwitchSilence(1000ms);
  ASSERT_EQ(Ask(port, ":0102").code, 0x02);
  const auto switched = std::chrono::steady_clock::now();
  EXPECT_EQ(Ask(port, ":020000").ok, 0) << "four sends, all inside the silence";
  // Counted from the switch and not from here, so the time spent on the unanswered request is part
  // of the wait.
  std::this_thread::sleep_until(switched + 1050ms);
  EXPECT_EQ(Ask(port, ":020000").Text(), "S:oboot");
}

// The program's table backup, done over the line, yields the instrument's own dump.
TEST_F(SimInstrument, BackupOverTheLineMatchesTheDumpAndRestoreWritesItBack) {
  std::ostringstream file;
  file << "Table0\r\n";
  int counts[kBackupTableCount];
  for (int i = 0; i < kBackupTableCount; ++i) {
    const Reply r = Ask(port, RowRequest(0, i));
    ASSERT_EQ(r.code, 0x03);
    // The first byte of a directory row is the table's row count, so "1E02" gives 30.
    counts[i] = HexPairValue(r.Text(), 0);
    file << r.Text() << "\r\n";
  }
  // Starts at 1 because table 0 is already written, with the 28 entries of the backed-up tables
  // and not its full 30 rows.
  for (int t = 1; t < kBackupTableCount; ++t) {
    file << "Table" << t << "\r\n";
    for (int row = 0; row < counts[t]; ++row) {
      const Reply r = Ask(port, RowRequest(t, row));
      ASSERT_EQ(r.code, 0x03);
      file << r.Text() << "\r\n";
    }
  }
  file << "FINISH  = 28 tables\r\n";

  const vantrel::test::TempDir dir;
  const std::string path = dir.File("sim_backup_test.hex");
  ASSERT_TRUE(sim.DumpTables(path));
  const std::string dump = vantrel::test::ReadBytes(path);
  EXPECT_EQ(file.str(), dump);

  // A second instrument takes the file row by row over its own line.
  SimOptions o = Quiet();
  // Three stored results against the first instrument's 20, so the restore must enlarge table 22.
  // That works because the rows of table 0 come first in the file: each directory write sizes its
  // table before that table's rows arrive.
  o.storedResults = 3;
  SimulatedInstrument other(o);
  ComPort otherPort(other.SlavePath());
  ASSERT_TRUE(otherPort.IsOpen());
  std::istringstream lines(dump);
  std::string line;
  int t = -1, row = 0;
  while (std::getline(lines, line)) {
    // getline splits at the line feed and leaves the carriage return, which would otherwise end up
    // in the row text.
    line.pop_back();  // CR
    if (line.rfind("FINISH", 0) == 0) break;
    if (line.rfind("Table", 0) == 0) {
      t = std::stoi(line.substr(5));
      row = 0;
      continue;
    }
    ASSERT_EQ(Ask(otherPort, WriteRequest(t, row++, line)).code, 0x03) << t << "/" << row;
  }
  for (int k = 0; k < kBackupTableCount; ++k) EXPECT_EQ(other.TableRows(k), sim.TableRows(k)) << k;
}

TEST(SimInstrumentFiles, LoadsTablesAtStartAndRefusesBadFiles) {
  const vantrel::test::TempDir dir;
  const std::string path = dir.File("sim_load_test.hex");
  vantrel::test::WriteBytes(path, "Table0\n1E02\nTable21\n01\n00\n01\n");
  SimOptions o = Quiet();
  o.tablesFile = path;
  SimulatedInstrument sim(o);
  EXPECT_EQ(sim.TableRows(21), (std::vector<std::string>{"01", "00", "01"}));
  // The file gives table 21 three rows, so the directory entry is brought to a count of 3 although
  // the file holds no such entry.
  EXPECT_EQ(sim.TableRows(0)[21], "0301");
  std::string error;
  vantrel::test::WriteBytes(path, "Table21\nZZ\n");
  EXPECT_FALSE(sim.LoadTables(path, &error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  // The options still name the file, which now holds the bad text, so construction itself must
  // fail. The braces matter: with parentheses the statement would declare a new variable named o.
  EXPECT_THROW(SimulatedInstrument{o}, std::runtime_error);
  EXPECT_FALSE(sim.LoadTables(path + ".missing"));
  EXPECT_FALSE(sim.DumpTables("/nonexistent-dir/x.hex"));
}

}  // namespace
}  // namespace vantrel::sim
