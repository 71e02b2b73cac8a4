// vantrel-sim: the simulated instrument on a pseudo-terminal, for running the program
// without the analyser. Prints the slave path first, then serves until SIGINT or SIGTERM.

#include <iconv.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/version.h"
#include "sim/simulated_instrument.h"

namespace {

using vantrel::sim::SimOptions;
using vantrel::sim::SimState;
using vantrel::sim::SimulatedInstrument;
using Ms = std::chrono::milliseconds;

// Texts typed on the command line are UTF-8; the instrument speaks CP1251.
std::optional<std::string> ToCp1251(const std::string& utf8) {
  iconv_t cd = iconv_open("CP1251", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  std::string in = utf8;
  // Code page 1251 needs one byte a character and UTF-8 at least one, so the input's size is
  // enough; the extra byte keeps the buffer from being empty.
  std::string out(in.size() + 1, '\0');
  char* src = in.data();
  size_t srcLeft = in.size();
  char* dst = out.data();
  size_t dstLeft = out.size();
  const size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
  iconv_close(cd);
  // Malformed UTF-8 fails here, as does a character the code page lacks. The descriptor is already
  // closed, so both ways out have released it.
  if (r == static_cast<size_t>(-1)) return std::nullopt;
  // dstLeft counts the bytes not used: a two-byte UTF-8 letter gets a buffer of 3, leaves 2 and
  // gives a text of 1.
  out.resize(out.size() - dstLeft);
  return out;
}

// "N=TEXT" with N 0-5.

bool ParseInfo(const std::string& entry, vantrel::sim::InfoStrings& strings, std::string& error) {
  const size_t eq = entry.find('=');
  // The equals sign must be the second character, which makes N one digit and substr(2) below
  // valid. The text may hold more of them: "3=a=b" sets string 3 to "a=b".
  if (eq != 1 || entry[0] < '0' || entry[0] >= '0' + vantrel::sim::kInfoStringCount) {
    error = "expected N=TEXT with N from 0 to 5, got \"" + entry + "\"";
    return false;
  }
  const auto text = ToCp1251(entry.substr(2));
  if (!text) {
    error = "\"" + entry.substr(2) + "\" cannot be written in code page 1251";
    return false;
  }
  strings[static_cast<size_t>(entry[0] - '0')] = *text;
  return true;
}

// "T" or "T:R", decimal, T 0-29 and R 0-255.
bool ParseRowAddress(const std::string& entry, std::set<std::pair<int, int>>& rows,
                     std::string& error) {
  const auto number = [](const std::string& text, int max, int& out) {
    // At most three digits reach stoi, so it can neither overflow nor throw; signs and spaces are
    // turned away as non-digits.
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos)
      return false;
    out = std::stoi(text);
    return out <= max;
  };
  const size_t colon = entry.find(':');
  int table = 0, row = -1;
  // Without a colon, substr takes the whole entry and row stays -1, the mark for a whole table:
  // "22" gives (22, -1), "22:5" gives (22, 5), and "22:" fails on the empty row.
  if (!number(entry.substr(0, colon), 29, table) ||
      (colon != std::string::npos && !number(entry.substr(colon + 1), 255, row))) {
    error = "expected T or T:R (table 0-29, row 0-255), got \"" + entry + "\"";
    return false;
  }
  rows.insert({table, row});
  return true;
}

// Ranges are said in the option texts; keep the validators out of the type column.
CLI::Validator Quiet(CLI::Validator v) {
  v.description("");
  return v;
}

// Replaces an older link, such as one left by a run that was killed, but never a file or folder.
// Failures are already reported when it returns false.
bool MakeLink(const std::string& link, const std::string& target) {
  struct stat st {};
  // lstat looks at the link itself, so one whose target is gone is still found and replaced;
  // symlink would fail on it.
  if (lstat(link.c_str(), &st) == 0) {
    if (!S_ISLNK(st.st_mode)) {
      std::fprintf(stderr, "vantrel-sim: %s exists and is not a symbolic link\n", link.c_str());
      return false;
    }
    ::unlink(link.c_str());
  }
  if (symlink(target.c_str(), link.c_str()) != 0) {
    std::fprintf(stderr, "vantrel-sim: cannot make %s: %s\n", link.c_str(), std::strerror(errno));
    return false;
  }
  return true;
}

// Removes the link only while it still points to this run's slave, so a link that another run has
// since made at the same path stays.
void RemoveLink(const std::string& link, const std::string& target) {
  char buf[4096];
  const ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
  // readlink adds no terminating zero, so the text is built from the length; a failed call gives
  // -1 and removes nothing.
  if (n > 0 && std::string(buf, static_cast<size_t>(n)) == target) ::unlink(link.c_str());
}

}  // namespace

// Reads the options, starts the simulator, prints the slave path and waits; on a stop signal it
// dumps the tables, removes the link and ends the simulator. The status is 2 for an option value
// refused here and 1 when the simulator, the link or the dump fails; CLI11 picks its own for the
// errors it finds.
int main(int argc, char** argv) {
  CLI::App app{
      "The simulated analyser: serves the instrument's protocol on a pseudo-terminal.\n"
      "Prints the slave path (the port to open) on its first line and runs until SIGINT or\n"
      "SIGTERM. Probabilities are 0 to 1, times in milliseconds."};
  app.get_formatter()->column_width(30);
  app.set_version_flag("--version", std::string("vantrel-sim ") + vantrel::kVersion,
                       "Print the version and exit");

  SimOptions o;
  // Times are parsed as plain numbers and turned into durations after the parse. A negative
  // hangUpAfter means never; 0 hangs up at the first wait.
  int64_t resultPeriod = o.resultPeriod.count(), latency = 0, switchSilence = 0, splitGap = 2,
          unasked = 0, hangUpAfter = -1, clockOffset = 0;
  std::string mode = "0", id, dumpPath, linkPath;
  std::vector<std::string> appInfo, bootInfo;
  bool logRequests = false;

  app.add_flag("--boot", o.bootLoader, "Start in the boot loader instead of the application");
  // default_str only fills the help text: without the option id stays empty, and the strings
  // SimOptions starts with are kept.
  app.add_option("--id", id, "Identification word, information string 1 of both programs")
      ->default_str(vantrel::sim::kDefaultIdentification)
      ->type_name("TEXT");
  app.add_option("--app-info", appInfo, "Information string N (0-5) of the application; repeatable")
      ->type_name("N=TEXT");
  app.add_option("--boot-info", bootInfo,
                 "Information string N (0-5) of the boot loader; repeatable")
      ->type_name("N=TEXT");
  app.add_option("--mode", mode, "Measuring mode selected at start (decimal or 0x..)")
      ->capture_default_str()
      ->type_name("CODE");
  app.add_option("--result-period", resultPeriod, "A new result this often; 0 = never on its own")
      ->type_name("MS")
      ->capture_default_str()
      ->check(Quiet(CLI::NonNegativeNumber));
  app.add_option("--stored", o.storedResults, "Results stored in table 22 at start (0-255)")
      ->capture_default_str()
      ->check(Quiet(CLI::Range(0, 255)))
      ->type_name("N");
  // InstrumentModel makes up no more results than this at start: --stored 200 with --capacity 50
  // gives 50.
  app.add_option("--capacity", o.storedCapacity, "Results table 22 keeps at most (1-255)")
      ->capture_default_str()
      ->check(Quiet(CLI::Range(1, 255)))
      ->type_name("N");
  app.add_option("--clock-offset", clockOffset, "Instrument clock minus host local time, seconds")
      ->capture_default_str()
      ->type_name("S");
  app.add_option("--load", o.tablesFile, "Load the tables from this table backup file at start")
      ->type_name("PATH");
  app.add_option("--dump", dumpPath, "Dump the tables into this table backup file when stopped")
      ->type_name("PATH");
  std::vector<std::string> refusedWrites;
  app.add_option("--refuse-write", refusedWrites,
                 "Refuse row writes to table T (all its rows) or to row R of it (0x83); "
                 "repeatable")
      ->type_name("T[:R]");
  std::vector<std::string> refusedReads;
  app.add_option("--refuse-read", refusedReads,
                 "Refuse row reads of table T (all its rows) or of row R of it (0x83); "
                 "repeatable")
      ->type_name("T[:R]");
  app.add_flag("--silent", o.silent, "Answer nothing");
  app.add_option("--latency", latency, "Delay of every reply")
      ->capture_default_str()
      ->check(Quiet(CLI::NonNegativeNumber))
      ->type_name("MS");
  std::vector<std::string> codeLatency;
  app.add_option("--latency-for", codeLatency,
                 "Delay of the replies to requests of one code instead (e.g. 0x03=150); "
                 "repeatable")
      ->type_name("CODE=MS");
  app.add_option("--switch-silence", switchSilence,
                 "Take in no request this long after a program switch")
      ->capture_default_str()
      ->check(Quiet(CLI::NonNegativeNumber))
      ->type_name("MS");
  app.add_option("--drop", o.dropProbability, "Probability that a reply is not sent")
      ->capture_default_str()
      ->check(Quiet(CLI::Range(0.0, 1.0)))
      ->type_name("P");
  app.add_option("--corrupt", o.corruptProbability, "Probability that a reply has a wrong checksum")
      ->capture_default_str()
      ->check(Quiet(CLI::Range(0.0, 1.0)))
      ->type_name("P");
  app.add_option("--noise", o.noiseProbability, "Probability that noise characters precede a reply")
      ->capture_default_str()
      ->check(Quiet(CLI::Range(0.0, 1.0)))
      ->type_name("P");
  app.add_option("--noise-max", o.noiseMaxChars,
                 "At most this many noise characters at a time (1-64)")
      ->capture_default_str()
      ->check(Quiet(CLI::Range(1, 64)))
      ->type_name("N");
  app.add_flag("--split", o.splitReplies, "Send every reply in two to four writes");
  app.add_option("--split-gap", splitGap, "Pause between the writes of a split reply")
      ->capture_default_str()
      ->check(Quiet(CLI::NonNegativeNumber))
      ->type_name("MS");
  app.add_option("--unasked", unasked, "Send an unasked status frame this often; 0 = never")
      ->type_name("MS")
      ->capture_default_str()
      ->check(Quiet(CLI::NonNegativeNumber));
  app.add_flag("--pacing", o.pacing, "Pace requests and replies at 38400 baud (3840 characters/s)");
  app.add_option("--hang-up-after", hangUpAfter,
                 "Hang up (close the line, as an unplugged cable) after this long")
      ->type_name("MS");
  app.add_option("--seed", o.seed, "Seed of the random faults and values")
      ->capture_default_str()
      ->type_name("N");
  app.add_option("--link", linkPath, "Also make a symbolic link to the slave at this path")
      ->type_name("PATH");
  app.add_flag("--log", logRequests, "Print every request frame received to stderr");

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // --help and --version also leave the parse by an exception; exit prints their text and
    // returns 0, and another status for a real error.
    return app.exit(e);
  }

  std::string error;
  try {
    size_t used = 0;
    const unsigned long m = std::stoul(mode, &used, 0);
    // Base 0 above takes both decimal and 0x.. codes, and used shows where stoul stopped, which
    // catches "12x". The limit is that of InstrumentModel::Mode: 0x26 has base mode 6 and passes,
    // 20 does not.
    if (used != mode.size() || m > 0xFF || (m & 0x1F) > 19) throw std::invalid_argument(mode);
    o.mode = static_cast<uint8_t>(m);
  } catch (const std::exception&) {
    std::fprintf(stderr, "vantrel-sim: --mode: not a measuring mode code: %s\n", mode.c_str());
    return 2;
  }
  // Handled before --app-info and --boot-info, so an entry for string 1 there wins over --id.
  if (!id.empty()) {
    const auto text = ToCp1251(id);
    if (!text) {
      std::fprintf(stderr, "vantrel-sim: --id cannot be written in code page 1251\n");
      return 2;
    }
    o.applicationInfo[1] = o.bootInfo[1] = *text;
  }
  for (const auto& entry : appInfo)
    if (!ParseInfo(entry, o.applicationInfo, error)) {
      std::fprintf(stderr, "vantrel-sim: --app-info: %s\n", error.c_str());
      return 2;
    }
  for (const auto& entry : bootInfo)
    if (!ParseInfo(entry, o.bootInfo, error)) {
      std::fprintf(stderr, "vantrel-sim: --boot-info: %s\n", error.c_str());
      return 2;
    }
  for (const auto& entry : refusedWrites)
    if (!ParseRowAddress(entry, o.refusedWrites, error)) {
      std::fprintf(stderr, "vantrel-sim: --refuse-write: %s\n", error.c_str());
      return 2;
    }
  for (const auto& entry : refusedReads)
    if (!ParseRowAddress(entry, o.refusedReads, error)) {
      std::fprintf(stderr, "vantrel-sim: --refuse-read: %s\n", error.c_str());
      return 2;
    }
  o.resultPeriod = Ms(resultPeriod);
  o.latency = Ms(latency);
  for (const auto& entry : codeLatency) {
    const size_t eq = entry.find('=');
    char* codeEnd = nullptr;
    char* msEnd = nullptr;
    // Without an equals sign both numbers are -1, so the test below ends at code < 0 and never
    // computes a pointer from npos.
    const long code = eq == std::string::npos ? -1 : std::strtol(entry.c_str(), &codeEnd, 0);
    const long ms = eq == std::string::npos ? -1 : std::strtol(entry.c_str() + eq + 1, &msEnd, 10);
    // In "0x03=150" the sign is at 4: the code must end there and the delay at the end of the
    // entry. An empty delay needs its own test, as strtol reads it as 0.
    if (code < 0 || code > 0xFF || codeEnd != entry.c_str() + eq || ms < 0 ||
        eq + 1 == entry.size() || *msEnd != '\0') {
      std::fprintf(stderr, "vantrel-sim: --latency-for: expected CODE=MS, got \"%s\"\n",
                   entry.c_str());
      return 2;
    }
    o.codeLatency[static_cast<int>(code)] = Ms(ms);
  }
  o.switchSilence = Ms(switchSilence);
  o.splitGap = Ms(splitGap);
  o.unaskedPeriod = Ms(unasked);
  o.clockOffset = std::chrono::seconds(clockOffset);

  // The serving thread inherits this mask, so the signals come only to sigwait below.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // A signal that comes while the simulator starts stays pending until the loop takes it, so the
  // dump and the removal of the link still take place.
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  std::optional<SimulatedInstrument> sim;
  try {
    sim.emplace(o);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vantrel-sim: %s\n", e.what());
    return 1;
  }
  const std::string slave = sim->SlavePath();
  // The link first: whoever reads the first line may use either name at once.
  if (!linkPath.empty() && !MakeLink(linkPath, slave)) return 1;
  std::printf("%s\n", slave.c_str());
  // Into a pipe stdout is fully buffered: without the flush, a script waiting for the path would
  // see nothing while the program runs.
  std::fflush(stdout);

  if (logRequests) {
    const auto start = SimulatedInstrument::Clock::now();
    // start is captured by value because the observer is called after this block has ended.
    sim->SetRequestObserver([start](const SimulatedInstrument::LoggedRequest& r) {
      const double t = std::chrono::duration<double>(r.at - start).count();
      std::fprintf(stderr, "%10.3f  %s%s\n", t, r.frame.c_str(), r.intact ? "" : "  (not intact)");
    });
  }

  const auto hangUpAt = SimulatedInstrument::Clock::now() + Ms(hangUpAfter);
  // True also when no hang-up was asked for, so hangUpAt then plays no part.
  bool hungUp = hangUpAfter < 0;
  for (;;) {
    int sig;
    if (hungUp) {
      sig = sigwaitinfo(&stopSignals, nullptr);
    } else {
      // Worked out anew on each pass, so an interrupted wait does not put off the hang-up; a time
      // already past becomes 0, which only looks for a pending signal.
      const auto left = std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                 hangUpAt - SimulatedInstrument::Clock::now())
                                                 .count());
      const timespec wait{static_cast<time_t>(left / 1'000'000'000),
                          static_cast<long>(left % 1'000'000'000)};
      sig = sigtimedwait(&stopSignals, nullptr, &wait);
      // EAGAIN means the time ran out with no signal. After the hang-up the program still waits
      // for one, and dumps and cleans up only then.
      if (sig < 0 && errno == EAGAIN) {
        sim->HangUp();
        hungUp = true;
        std::fprintf(stderr, "vantrel-sim: hung up\n");
        continue;
      }
    }
    if (sig == SIGINT || sig == SIGTERM) break;
  }

  int status = 0;
  if (!dumpPath.empty()) {
    // The dump needs the simulator, so it comes before reset. If it fails, only the status changes
    // and the clean-up still runs.
    if (sim->DumpTables(dumpPath)) {
      std::fprintf(stderr, "vantrel-sim: tables dumped into %s\n", dumpPath.c_str());
    } else {
      std::fprintf(stderr, "vantrel-sim: cannot write %s\n", dumpPath.c_str());
      status = 1;
    }
  }
  // Removed before the simulator goes, so that the link does not outlive the slave it names.
  if (!linkPath.empty()) RemoveLink(linkPath, slave);
  sim.reset();
  return status;
}
