#pragma once
// The tests' small scripted instrument on a pseudo-terminal: answers the program id, the mode,
// the table row reads and writes, the clock, and the measurement poll from a queue of results.
// Anything it has not been given goes unanswered. (The simulator, src/sim, is the full peer.)

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "pty_peer.h"
#include "reply_frames.h"

namespace vantrel::test {

class FakeInstrument {
 public:
  FakeInstrument();
  const std::string& SlavePath() const { return peer_.SlavePath(); }

  // What information string 0 answers; empty: no answer.
  void SetProgramId(const std::string& id);
  // A row's bytes as hex text. Rows never set are not answered; refused ones get code 0x83.
  void SetRow(int table, int row, const std::string& hex);
  void RefuseRow(int table, int row);
  std::string Row(int table, int row);
  // The next poll answers with these 53 bytes (hex), or with their text cut short.
  void QueueResult(const std::string& hex);
  // What the clock read answers: the 14 digits; refused: with code 0x90 and the digits as
  // bytes (a refusal's data is decoded as bytes). Empty: no answer (as at first).
  void SetClock(const std::string& digits, bool refused = false);
  // How many reads of this table's rows were asked for.
  int Asked(int table);

  // Requests without their checksums, oldest first.
  std::vector<std::string> Requests();
  void ClearRequests();

 private:
  void Answer(const std::string& frame, PtyPeer& peer);

  std::mutex mutex_;
  std::string programId_ = "S:Octane";
  std::string identity_ = "H:Rivelgon";
  std::map<std::pair<int, int>, std::string> rows_;
  std::set<std::pair<int, int>> refused_;
  std::map<std::pair<int, int>, int> asked_;
  std::deque<std::string> results_;
  std::string clock_;
  bool clockRefused_ = false;
  std::vector<std::string> requests_;
  PtyPeer peer_;  // last: its thread calls Answer
};

}  // namespace vantrel::test
