#pragma once
// SimulatedInstrument: the analyser behind the master side of a pseudo-terminal. The program
// opens SlavePath() exactly as it opens /dev/ttyUSB0 and talks the real protocol to it.
//
// One serving thread sleeps in poll() on the master and two eventfds (stop, wake-up), cuts the
// request frames out of what arrives, answers them through InstrumentModel and sends the
// replies through the fault switches below. Every control method is thread-safe and may be
// called while the program talks to the instrument.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "sim/instrument_model.h"
#include "sim/sim_options.h"
#include "sim/sim_records.h"

namespace vantrel::sim {

class SimulatedInstrument {
 public:
  using Clock = std::chrono::steady_clock;
  using Milliseconds = std::chrono::milliseconds;

  // One frame as it came from the program, in arrival order.
  struct LoggedRequest {
    std::string frame;     // the characters from the colon on, checksum included
    Clock::time_point at;  // when its last character was read
    bool intact = true;    // false: bad checksum or cut short by the next colon; not answered
  };
  using RequestObserver = std::function<void(const LoggedRequest&)>;

  // Creates the pseudo-terminal, loads options.tablesFile if given, and starts serving.
  // Throws std::runtime_error when the terminal cannot be made or the tables file is bad.
  explicit SimulatedInstrument(const SimOptions& options = {});
  // Stops the serving thread and closes the terminal.
  ~SimulatedInstrument();
  SimulatedInstrument(const SimulatedInstrument&) = delete;
  SimulatedInstrument& operator=(const SimulatedInstrument&) = delete;

  // The device path the program opens (/dev/pts/N).
  const std::string& SlavePath() const { return slavePath_; }

  // --- Programs and information strings ---
  // Runs the boot loader (true) or the application (false) from now on.
  void SetBootLoader(bool on);
  bool IsBootLoader() const;
  // Information string index (0-5) of a program, as the CP1251 bytes it answers with.
  void SetInfoString(SimState state, int index, std::string bytes);
  std::string InfoString(SimState state, int index) const;

  // --- Faults of the line; each holds until changed ---
  // A silent instrument answers nothing (requests are still logged).
  void SetSilent(bool on);
  // Every reply goes out this long after its request was taken in.
  void SetLatency(Milliseconds latency);
  // Replies to requests of this code go out this long after the request instead; a negative
  // latency goes back to the common one.
  void SetCodeLatency(int code, Milliseconds latency);
  // After the reply to ":0102" the instrument takes in no request for this long.
  void SetSwitchSilence(Milliseconds silence);
  // Probability (0-1) that a reply is not sent at all.
  void SetDropProbability(double p);
  // Probability (0-1) that a reply goes out with a wrong checksum.
  void SetCorruptProbability(double p);
  // Probability (0-1) that 1 to maxChars noise characters (never a colon) precede a reply.
  void SetNoise(double p, int maxChars = 8);
  // Replies go out in two to four writes, gap apart.
  void SetSplitReplies(bool on, Milliseconds gap = Milliseconds(2));
  // The instrument sends its status frame (":0207" 01) on its own this often; 0 = never.
  void SetUnasked(Milliseconds period);
  // 38400 baud: requests are taken in and replies delivered at 3840 characters a second.
  void SetPacing(bool on);
  // Reseeds the generator of the random faults.
  void SetSeed(uint64_t seed);
  // Closes the master side as an unplugged cable would: the program's port sees POLLHUP.
  // Waits (bounded) until it is done. The instrument does not come back.
  void HangUp();
  bool IsHungUp() const;

  // --- Results ---
  // A new result now, in the selected mode unless given.mode says otherwise; fields given
  // are taken as they are, the others made up for the mode. The next ":0104" returns it, and
  // it is appended to table 22 (oldest dropped beyond the capacity). Returns the result.
  Result TriggerResult(const ResultValues& given = {});
  // New results come on their own this often; 0 = only through TriggerResult.
  void SetResultPeriod(Milliseconds period);
  // The latest result, if any; and whether it waits for a poll.
  std::optional<Result> LastResult() const;
  bool ResultPending() const;
  // The measuring mode last selected by ":0205" (or the start option).
  uint8_t SelectedMode() const;
  void SetSelectedMode(uint8_t mode);
  // How many results table 22 keeps.
  void SetStoredCapacity(int capacity);

  // --- Tables ---
  // Row texts (upper-case hex) of a table; empty for an unknown table.
  std::vector<std::string> TableRows(int table) const;
  // Sets a row from hex text (row == the row count appends one); writes to table 0 change the
  // directory as a row write over the line does. False for bad hex or an impossible row.
  bool SetTableRow(int table, int row, const std::string& hex);
  // Row writes to these (table, row) are refused with code 0x83 (row -1: the whole table);
  // an empty set refuses none. The rows are left as they are.
  void SetRefusedWrites(std::set<std::pair<int, int>> rows);
  // Row reads of these are refused the same way.
  void SetRefusedReads(std::set<std::pair<int, int>> rows);
  // Loads the tables from / dumps them to a table backup file. Load leaves the tables alone
  // and gives the reason in error when the file is not well formed; Dump replaces the file
  // atomically. Both return false on failure.
  bool LoadTables(const std::string& path, std::string* error = nullptr);
  bool DumpTables(const std::string& path) const;

  // --- Request log ---
  std::vector<LoggedRequest> RequestLog() const;
  void ClearLog();
  // Waits until the log holds at least n frames or the limit has passed; true when it does.
  bool WaitForRequests(size_t n, Milliseconds limit) const;
  // Called on the serving thread for every logged frame (not under any lock of the
  // instrument); pass nullptr to stop. Must not block for long.
  void SetRequestObserver(RequestObserver observer);

  // --- Clock ---
  // The instrument clock runs at the host's pace, offset from the host's local time; ":0810"
  // sets the offset.
  std::chrono::seconds ClockOffset() const;
  void SetClockOffset(std::chrono::seconds offset);
  CivilTime Now() const;

 private:
  struct Pending {
    Clock::time_point due;
    std::string frame;
  };
  struct Chunk {
    Clock::time_point due;
    std::string bytes;
  };

  void Loop();
  void Wake();
  void ReadInput(Clock::time_point now, std::vector<LoggedRequest>& fresh);
  void CutFrames(Clock::time_point now, std::vector<LoggedRequest>& fresh);
  void Process(Clock::time_point now);
  void Emit(const std::string& frame, Clock::time_point due);
  void Schedule(std::string bytes, Clock::time_point due);
  // Time to the next deadline; nothing when there is none.
  std::optional<std::chrono::nanoseconds> PollTimeout(Clock::time_point now) const;
  void WriteOut();
  void CloseLine();
  void ReleaseExclusive();
  bool Chance(double p);

  std::string slavePath_;
  int master_ = -1;
  int slaveHold_ = -1;  // keeps the line up between the program's openings of the slave
  int stop_ = -1;
  int wake_ = -1;
  std::thread thread_;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;  // log grew, or the line closed
  InstrumentModel model_;
  SimOptions line_;  // the fault switches in force (instrument fields unused)
  std::mt19937_64 faultRng_;
  std::vector<LoggedRequest> log_;
  RequestObserver observer_;
  std::string input_;
  std::deque<Pending> requests_;
  std::deque<Chunk> output_;
  Clock::time_point lineFreeAt_{};
  Clock::time_point deafUntil_{};
  Clock::time_point nextResultAt_{};
  Clock::time_point nextUnaskedAt_{};
  Clock::time_point hupBackoffUntil_{};
  bool hangUpRequested_ = false;
  bool hungUp_ = false;

  std::string writing_;  // serving thread only: characters due but not yet taken by the line
};

}  // namespace vantrel::sim
