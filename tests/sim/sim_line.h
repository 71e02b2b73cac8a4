#pragma once
// Test helpers: the program's side of the line (the real ComPort and Transact) and a raw
// reader of the slave for the faults that ComPort hides on purpose.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "link/com_port.h"
#include "link/frame.h"

namespace vantrel::sim::test {

// What one Transact left for its caller.
struct Reply {
  int ok = 0;
  int32_t code = -1;
  std::array<uint8_t, 512> r{};
  std::string Text() const { return reinterpret_cast<const char*>(r.data()); }
};

inline Reply Ask(ComPort& port, const std::string& request) {
  const LinkReply link = port.Transact(request);
  Reply reply;
  reply.ok = link.answered ? 1 : 0;
  reply.code = link.code;
  if (link.answered) std::memcpy(reply.r.data(), link.buffer.data(), link.buffer.size());
  return reply;
}

// Bytes of a hex text, two characters each, decoded the way the callers of the reply do.
inline std::vector<uint8_t> Bytes(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(HexByteAt(hex, i, 0));
  return out;
}

inline float FloatAt(const std::vector<uint8_t>& b, size_t at) {
  uint32_t bits = static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
                  static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

inline uint32_t U32At(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
         static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// The slave opened by hand: writes one frame and records how the answer arrives.
class RawLine {
 public:
  explicit RawLine(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    termios tio{};
    tcgetattr(fd_, &tio);
    cfmakeraw(&tio);
    tcsetattr(fd_, TCSANOW, &tio);
  }
  ~RawLine() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool IsOpen() const { return fd_ >= 0; }

  // Sends the request (checksum appended unless asked not to) and reads until one whole frame
  // has come or the line stays quiet for quietMs; returns the pieces as read.
  std::vector<std::string> Exchange(const std::string& request, int quietMs = 300,
                                    bool addChecksum = true) {
    const std::string frame = addChecksum ? AppendChecksum(request) : request;
    (void)!::write(fd_, frame.data(), frame.size());
    std::vector<std::string> pieces;
    std::string all;
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (poll(&p, 1, quietMs) <= 0) break;
      char buf[512];
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) break;
      pieces.emplace_back(buf, static_cast<size_t>(n));
      all.append(buf, static_cast<size_t>(n));
      const size_t colon = all.find(':');
      if (colon != std::string::npos && all.size() >= colon + 3 &&
          all.size() >= colon + static_cast<size_t>(FrameCharCount(all.substr(colon))))
        break;
    }
    return pieces;
  }

 private:
  int fd_ = -1;
};

inline std::string Joined(const std::vector<std::string>& pieces) {
  std::string all;
  for (const auto& p : pieces) all += p;
  return all;
}

}  // namespace vantrel::sim::test
