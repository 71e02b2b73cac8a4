#pragma once
// The server's inside, shared by its parts (server.cpp: listening, accepting, the live pages'
// broadcast; server_connection.cpp: one connection's requests and replies): the network
// types, what the broadcaster sees of a live page, and the server's state.

// Boost.Asio uses std::exchange without including <utility> itself.
// clang-format off
#include <utility>
// clang-format on

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <list>
#include <memory>
#include <optional>
#include <string>

#include "web/server.h"

namespace vantrel::web {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

// The time now as the log writes it: "2026-12-19T06:10:00Z".
std::string UtcNow();

// A live page: the part of a connection the broadcaster sees.
class LiveSink {
 public:
  virtual ~LiveSink() = default;
  virtual void Send(const std::string& message) = 0;
  virtual const std::string& token() const = 0;
  virtual void Close() = 0;
};

struct WebServer::Impl {
  Impl(ServerOptions o, WebApp& a, LogFunction l)
      : options(std::move(o)),
        app(a),
        log(std::move(l)),
        workers(static_cast<size_t>(std::max(1, options.workers))) {}

  ServerOptions options;
  WebApp& app;
  LogFunction log;
  // Owned through a pointer so that it goes before the rest: the connections its pending
  // handlers hold still find the counters and the options they refer to.
  std::unique_ptr<net::io_context> iocOwner = std::make_unique<net::io_context>(1);
  net::io_context& ioc = *iocOwner;
  std::optional<ssl::context> tls;
  std::optional<tcp::acceptor> acceptor;
  net::thread_pool workers;
  std::atomic<size_t> connections{0};
  std::atomic<size_t> livePages{0};
  // Touched on the network thread only.
  std::list<std::weak_ptr<LiveSink>> sinks;
  bool summaryBusy = false;
  bool summaryAgain = false;
  std::optional<net::steady_timer> heartbeat;

  void Accept();
  void Refuse(tcp::socket socket);
  void RequestSummary();
  void Broadcast(const std::string& message);
  void Heartbeat();
  void Log(const std::string& line) {
    if (log) log(line);
  }
};

// Serves one accepted connection (over TLS when the server has a context) until it closes.
void StartConnection(WebServer::Impl& server, tcp::socket socket, std::string peer);

}  // namespace vantrel::web
