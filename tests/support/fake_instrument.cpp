/*
 * Answers request frames from values the test sets beforehand. The peer's loop thread calls
 * Answer, which picks a reply by the frame's code byte and sends it once the lock is released. The
 * setters and getters take the same mutex, so a test can change the answers while the peer runs.
 * Refusals carry the request's code plus 0x80, for example 0x83 for a row read.
 */
#include "fake_instrument.h"

#include "link/frame.h"

namespace vantrel::test {

// With kNone peer_ stays null, so SlavePath(), which goes through it, needs kOwn.
FakeInstrument::FakeInstrument(Peer peer) {
  if (peer == Peer::kOwn) peer_ = std::make_unique<PtyPeer>(Script());
}

// The script holds this, so the instrument must outlive the peers it is given to.
PtyPeer::Script FakeInstrument::Script() {
  return [this](const std::string& frame, PtyPeer& peer) { Answer(frame, peer); };
}

// Sets the id of the program running at the time of the call; for the boot loader's id, switch to
// it first.
void FakeInstrument::SetProgramId(const std::string& id) {
  std::lock_guard lock(mutex_);
  (bootLoader_ ? bootId_ : appId_) = id;
}

void FakeInstrument::SetIdentity(const std::string& word) {
  std::lock_guard lock(mutex_);
  identity_ = word;
}

void FakeInstrument::SetBootLoader(bool on) {
  std::lock_guard lock(mutex_);
  bootLoader_ = on;
}

bool FakeInstrument::BootLoader() {
  std::lock_guard lock(mutex_);
  return bootLoader_;
}

void FakeInstrument::SetSilent(bool on) {
  std::lock_guard lock(mutex_);
  silent_ = on;
}

void FakeInstrument::SetRow(int table, int row, const std::string& hex) {
  std::lock_guard lock(mutex_);
  rows_[{table, row}] = hex;
}

void FakeInstrument::RefuseInfoString(int index) {
  std::lock_guard lock(mutex_);
  refusedStrings_.insert(index);
}

void FakeInstrument::RefuseRow(int table, int row) {
  std::lock_guard lock(mutex_);
  refused_.insert({table, row});
}

// Also shows what the port under test wrote, since row writes land in the same map; empty for a
// row never set.
std::string FakeInstrument::Row(int table, int row) {
  std::lock_guard lock(mutex_);
  auto it = rows_.find({table, row});
  return it == rows_.end() ? std::string() : it->second;
}

void FakeInstrument::QueueResult(const std::string& hex) {
  std::lock_guard lock(mutex_);
  results_.push_back(hex);
}

void FakeInstrument::SetClock(const std::string& digits, bool refused) {
  std::lock_guard lock(mutex_);
  // Converted once here, so that Answer can send clock_ as it stands in both cases.
  clock_ = refused ? HexText(digits) : digits;
  clockRefused_ = refused;
}

// Sums the reads over the table's rows, refused and unanswered ones included; writes are not
// counted.
int FakeInstrument::Asked(int table) {
  std::lock_guard lock(mutex_);
  int n = 0;
  for (const auto& [key, count] : asked_)
    if (key.first == table) n += count;
  return n;
}

std::vector<std::string> FakeInstrument::Requests() {
  std::lock_guard lock(mutex_);
  return requests_;
}

void FakeInstrument::ClearRequests() {
  std::lock_guard lock(mutex_);
  requests_.clear();
}

void FakeInstrument::Answer(const std::string& frame, PtyPeer& peer) {
  // The checksum is not checked: a row write of an odd number of digits is answered too.
  if (frame.size() < 7) return;
  // By position: ":" at 0, LL at 1, the code at 3, data from 5, and the checksum in the last two
  // characters.
  const std::string body = frame.substr(0, frame.size() - 2);
  std::string reply;
  {
    std::lock_guard lock(mutex_);
    // A request that comes while silent is not recorded either.
    if (silent_) return;
    requests_.push_back(body);
    const int code = HexPairValue(body, 3);
    const int ll = HexPairValue(body, 1);
    switch (code) {
      case 0x00: {
        // String 1 identifies the instrument; string 0 names the program that runs.
        const int index = HexPairValue(body, 5);
        const std::string text = index == 0 ? (bootLoader_ ? bootId_ : appId_)
                                 : index == 1
                                     ? identity_
                                     : (bootLoader_ ? "boot " : "app ") + std::to_string(index);
        if (refusedStrings_.count(index)) {
          reply = ReplyFrame(0x80, body.substr(5, 2));
          break;
        }
        if (text.empty()) return;
        reply = ReplyFrame(0x00, body.substr(5, 2) + HexText(text) + "00");
        break;
      }
      case 0x02:
        bootLoader_ = !bootLoader_;  // switched before the answer is seen
        reply = ReplyFrame(0x02, "");
        break;
      case 0x03: {
        const std::pair<int, int> key{HexPairValue(body, 5), HexPairValue(body, 7)};
        // LL counts the code byte too, so a read has 3 (code, table, row). A write of two bytes
        // has LL 5, and its data starts at character 9.
        if (ll > 3) {  // a row write
          rows_[key] = body.substr(9);
          reply = ReplyFrame(0x03, body.substr(5, 4));
          break;
        }
        ++asked_[key];
        // Looked up before rows_, so a refused row stays refused even when it has data.
        if (refused_.count(key)) {
          reply = ReplyFrame(0x83, body.substr(5, 4));
        } else if (auto it = rows_.find(key); it != rows_.end()) {
          reply = ReplyFrame(0x03, body.substr(5, 4) + it->second);
        } else {
          return;
        }
        break;
      }
      case 0x04:
        // Each queued result answers one poll; with none left the poll is refused.
        if (results_.empty()) {
          reply = ReplyFrame(0x84, "00");
        } else {
          reply = ReplyFrame(0x04, results_.front());
          results_.pop_front();
        }
        break;
      case 0x05:
        reply = ReplyFrame(0x05, "00");
        break;
      case 0x10:
        // Acknowledged only: clock_ keeps the value the test gave it.
        if (ll > 1) {  // the clock set
          reply = ReplyFrame(0x10, "00");
          break;
        }
        if (clock_.empty()) return;
        reply = ReplyFrame(clockRefused_ ? 0x90 : 0x10, clock_);
        break;
      default:
        return;
    }
  }
  peer.SendFrame(reply);
}

}  // namespace vantrel::test
