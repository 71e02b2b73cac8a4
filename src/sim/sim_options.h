#pragma once
// Everything the simulated instrument can be told at start; every field can also be changed
// while it runs (SimulatedInstrument's setters) and from the vantrel-sim command line.

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

namespace vantrel::sim {

// The two programs the instrument can run.
enum class SimState { kApplication = 0, kBootLoader = 1 };

inline constexpr int kInfoStringCount = 6;
using InfoStrings = std::array<std::string, kInfoStringCount>;

// Identification word of the instrument this program serves (information string 1).
inline constexpr const char* kDefaultIdentification = "H:Rivelgon FX-20 SN 04173";

// Information strings as CP1251 bytes. String 0 of the application never begins with
// "S:obo"; that of the boot loader is exactly "S:oboot".
inline InfoStrings DefaultApplicationInfo() {
  return {"A:Fenmark analyser app",
          kDefaultIdentification,
          "Ver. 3.21",
          "12.03.2014/04173",
          "10:42/12.03.2014",
          "\xD0\xE8\xE2\xE5\xEB\xE3\xEE\xED/37"};  // maker's name in Cyrillic, load count
}
inline InfoStrings DefaultBootInfo() {
  return {"S:oboot",          kDefaultIdentification, "Boot ver. 1.07",
          "05.11.2013/04173", "16:20/05.11.2013",     "Boot/37"};
}

struct SimOptions {
  // Instrument
  bool bootLoader = false;  // start in the boot loader instead of the application
  InfoStrings applicationInfo = DefaultApplicationInfo();
  InfoStrings bootInfo = DefaultBootInfo();
  uint8_t mode = 0;                              // selected measuring mode at start
  std::chrono::milliseconds resultPeriod{3000};  // a new result this often; 0 = on request only
  int storedResults = 20;                        // results in table 22 at start
  int storedCapacity = 20;                       // table 22 keeps at most this many
  std::chrono::seconds clockOffset{0};           // instrument clock minus host local time
  std::string tablesFile;                        // table backup file to load at start
  // Row writes the instrument refuses (reply code 0x83): (table, row), row -1 for every row of
  // the table.
  std::set<std::pair<int, int>> refusedWrites;
  std::set<std::pair<int, int>> refusedReads;  // row reads refused, the same way

  // Line and faults
  bool silent = false;                   // answer nothing
  std::chrono::milliseconds latency{0};  // delay of every reply
  // Delay of the replies to requests of one code instead of `latency` (e.g. only row reads).
  std::map<int, std::chrono::milliseconds> codeLatency;
  std::chrono::milliseconds switchSilence{0};  // deaf this long after a ":0102" switch
  double dropProbability = 0.0;                // a reply is not sent
  double corruptProbability = 0.0;             // a reply goes out with a wrong checksum
  double noiseProbability = 0.0;               // noise characters come before a reply
  int noiseMaxChars = 8;                       // 1 to this many noise characters
  bool splitReplies = false;                   // a reply goes out in 2-4 writes
  std::chrono::milliseconds splitGap{2};       // pause between the writes of a split reply
  std::chrono::milliseconds unaskedPeriod{0};  // an unasked frame this often; 0 = never
  bool pacing = false;                         // 38400 baud: 3840 characters a second
  uint64_t seed = 1;                           // makes the random faults repeatable
};

}  // namespace vantrel::sim
