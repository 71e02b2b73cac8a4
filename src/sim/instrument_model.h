#pragma once
// The instrument's side of the protocol without any line: it takes one intact request frame
// and gives the reply frame (checksum included) that the instrument sends, changing its state
// as the instrument does. Not thread-safe; SimulatedInstrument serialises the calls.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "sim/sim_options.h"
#include "sim/sim_records.h"
#include "sim/sim_tables.h"

namespace vantrel::sim {

// Request codes the instrument knows.
enum RequestCode : uint8_t {
  kCodeInfo = 0x00,
  kCodeSwitch = 0x02,
  kCodeRow = 0x03,
  kCodePoll = 0x04,
  kCodeMode = 0x05,
  kCodeStatus = 0x07,  // the instrument's own status report, never asked for
  kCodeClock = 0x10,
};
inline constexpr uint8_t kRefused = 0x80;  // bit set in the code of a refusal

// ":" LL code data, with the checksum.
std::string BuildFrame(uint8_t code, const std::vector<uint8_t>& data);

class InstrumentModel {
 public:
  struct Answer {
    std::optional<std::string> reply;  // nullopt: the request goes unanswered
    bool switched = false;             // the request switched between the programs
  };

  explicit InstrumentModel(const SimOptions& options);

  // The reply to an intact request frame (":" LL CC data checksum). The application serves
  // every request; the boot loader only its information strings and the switch, and refuses
  // everything else with the code's bit 7 set.
  Answer Handle(std::string_view frame);

  // A frame the instrument sends on its own: its status report (code 0x07, one byte).
  std::string UnaskedFrame() const;

  bool BootLoader() const { return bootLoader_; }
  void SetBootLoader(bool on) { bootLoader_ = on; }
  const std::string& InfoString(SimState state, int index) const;
  void SetInfoString(SimState state, int index, std::string bytes);
  uint8_t SelectedMode() const { return mode_; }
  void SetSelectedMode(uint8_t mode) { mode_ = mode; }

  // A new result in the selected mode (or the given fields): it is what the next poll
  // returns, and it is appended to table 22.
  Result NewResult(const ResultValues& given = {});
  std::optional<Result> LastResult() const { return last_; }
  bool ResultPending() const { return pending_; }
  void SetStoredCapacity(int capacity) { capacity_ = std::clamp(capacity, 1, kMaxRows); }

  std::chrono::seconds ClockOffset() const { return clockOffset_; }
  void SetClockOffset(std::chrono::seconds offset) { clockOffset_ = offset; }
  CivilTime Now() const;

  // Row writes refused with code 0x83: (table, row), row -1 for the whole table.
  void SetRefusedWrites(std::set<std::pair<int, int>> rows) { refusedWrites_ = std::move(rows); }
  bool RefusesWrite(int table, int row) const {
    return refusedWrites_.count({table, row}) > 0 || refusedWrites_.count({table, -1}) > 0;
  }

  // Row reads refused with code 0x83, the same way.
  void SetRefusedReads(std::set<std::pair<int, int>> rows) { refusedReads_ = std::move(rows); }
  bool RefusesRead(int table, int row) const {
    return refusedReads_.count({table, row}) > 0 || refusedReads_.count({table, -1}) > 0;
  }

  TableStore& Tables() { return tables_; }
  const TableStore& Tables() const { return tables_; }

 private:
  std::string Refuse(uint8_t code) const { return BuildFrame(code | kRefused, {}); }
  std::string Info(const std::vector<uint8_t>& data) const;
  std::string Row(const std::vector<uint8_t>& data);
  std::string Poll();
  std::string Mode(const std::vector<uint8_t>& data);
  std::string Clock(const std::vector<uint8_t>& data);
  std::string ClockReply() const;

  bool bootLoader_;
  InfoStrings info_[2];
  uint8_t mode_;
  int capacity_;
  std::chrono::seconds clockOffset_;
  TableStore tables_;
  std::set<std::pair<int, int>> refusedWrites_;
  std::set<std::pair<int, int>> refusedReads_;
  std::mt19937_64 rng_;
  uint8_t nextNum_ = 1;
  bool pending_ = false;
  std::optional<Result> last_;
};

}  // namespace vantrel::sim
