#pragma once
// The command operations' script: information strings of the application and of the boot
// loader that the ":0102" switch changes between, the identification word, the clock.

#include <atomic>
#include <string>
#include <vector>

#include "link/frame.h"
#include "pty_peer.h"
#include "reply_frames.h"
#include "stand_ins.h"

namespace vantrel::test {

inline std::string HexOf(const std::string& bytes) { return HexText(bytes); }

// Just enough of the instrument for the command operations: information strings of the
// application and the boot loader, the ":0102" switch, the clock, echo for the rest.
struct ScriptedInstrument {
  std::atomic<bool> bootLoader{false};
  std::atomic<bool> silent{false};
  std::string appId = "S:Fenmark app 3.1";
  std::string bootId = "S:oboot";
  std::string word = "H:Rivelgon M2 SN0042";
  std::string clockDigits = "20141028140509";

  PtyPeer::Script Script() {
    return [this](const std::string& f, PtyPeer& peer) {
      if (silent) return;
      const int code = HexPairValue(f, 3);
      if (code == 0x00) {
        const int index = HexPairValue(f, 5);
        std::string text = index == 0   ? (bootLoader ? bootId : appId)
                           : index == 1 ? word
                                        : (bootLoader ? "boot " : "app ") + std::to_string(index);
        std::string data;
        AppendHexByte(data, static_cast<uint8_t>(index));
        peer.SendFrame(ReplyFrame(0x00, data + HexOf(text) + "00"));
      } else if (code == 0x02) {
        bootLoader = !bootLoader;  // switched before the answer is seen
        peer.SendFrame(ReplyFrame(0x02, ""));
      } else if (code == 0x10 && f.size() == 7) {
        peer.SendFrame(ReplyFrame(0x10, clockDigits));
      } else {
        peer.SendFrame(ReplyFrame(static_cast<uint8_t>(code), "00"));
      }
    };
  }
};

}  // namespace vantrel::test
