#pragma once
// A raw HTTP client for the server tests: plain sockets to 127.0.0.1 only, every wait bounded
// by a deadline, so a hostile request can be sent exactly as it is meant.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace vantrel::test {

using Deadline = std::chrono::steady_clock::time_point;
inline Deadline In(std::chrono::milliseconds d) { return std::chrono::steady_clock::now() + d; }
inline int MsLeft(Deadline d) {
  const auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(d - std::chrono::steady_clock::now())
          .count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// A connection to 127.0.0.1:port; -1 when it could not be made.
inline int ConnectLocal(unsigned short port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Sends all of data before the deadline; false when the peer stopped taking it.
inline bool SendAll(int fd, const std::string& data, Deadline deadline) {
  size_t sent = 0;
  while (sent < data.size()) {
    pollfd p{fd, POLLOUT, 0};
    if (::poll(&p, 1, MsLeft(deadline)) <= 0) return false;
    const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += static_cast<size_t>(n);
  }
  return true;
}

// Reads until the peer closes, the text holds `until` (when given) or the deadline passes.
inline std::string ReadSome(int fd, Deadline deadline, const std::string& until = "",
                            bool* closed = nullptr) {
  std::string got;
  char buf[65536];
  if (closed) *closed = false;
  while (MsLeft(deadline) > 0) {
    if (!until.empty() && got.find(until) != std::string::npos) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, MsLeft(deadline)) <= 0) break;
    const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) {
      if (closed) *closed = true;
      break;
    }
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// The status code of a reply text ("HTTP/1.1 200 OK..." -> 200); 0 when there is none.
inline int StatusOf(const std::string& reply) {
  if (reply.rfind("HTTP/1.", 0) != 0 || reply.size() < 12) return 0;
  return std::atoi(reply.substr(9, 3).c_str());
}

// One whole request on a connection of its own ("Connection: close"): the reply text.
inline std::string Exchange(unsigned short port, const std::string& request,
                            std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  const int fd = ConnectLocal(port);
  if (fd < 0) return {};
  const Deadline d = In(timeout);
  std::string reply;
  if (SendAll(fd, request, d)) reply = ReadSome(fd, d);
  ::close(fd);
  return reply;
}

}  // namespace vantrel::test
