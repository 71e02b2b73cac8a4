#pragma once
// The tests' small scripted instrument on a pseudo-terminal (the simulator, src/sim, is the
// full peer). It answers the information strings of the application or of the boot loader
// (the ":0102" switch changes between them), the mode, the table row reads and writes, the
// clock, and the measurement poll from a queue of results. Rows and clock readings it has not
// been given go unanswered, and so does everything while it is silent.

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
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
  // kOwn: it serves a pseudo-terminal of its own (SlavePath()); kNone: the test serves
  // Script() on peers of its own.
  enum class Peer { kOwn, kNone };
  explicit FakeInstrument(Peer peer = Peer::kOwn);
  const std::string& SlavePath() const { return peer_->SlavePath(); }
  PtyPeer::Script Script();

  // What information string 0 answers in the program that runs now; empty: no answer.
  void SetProgramId(const std::string& id);
  // Information string 1, the identification word.
  void SetIdentity(const std::string& word);
  // Information string `index` is refused (code 0x80, its index echoed).
  void RefuseInfoString(int index);
  void SetBootLoader(bool on);
  bool BootLoader();
  void SetSilent(bool on);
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
  std::string appId_ = "S:Octane";
  std::string bootId_ = "S:oboot";
  std::string identity_ = "H:Rivelgon";
  bool bootLoader_ = false;
  bool silent_ = false;
  std::map<std::pair<int, int>, std::string> rows_;
  std::set<std::pair<int, int>> refused_;
  std::set<int> refusedStrings_;
  std::map<std::pair<int, int>, int> asked_;
  std::deque<std::string> results_;
  std::string clock_;
  bool clockRefused_ = false;
  std::vector<std::string> requests_;
  std::unique_ptr<PtyPeer> peer_;  // last: its thread calls Answer
};

}  // namespace vantrel::test
