#pragma once
// The HTTP(S) server of the web view: Boost.Beast over Boost.Asio, all connections on one
// network thread, page work on a pool of worker threads (so a slow query never holds the
// others up). Requests are bounded in header size, header count, body size and time; open
// connections are bounded too (past the bound a new one gets 503). Live pages stay connected
// as Server-Sent Event streams and get the new summary whenever the history changes.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "web/web_app.h"

namespace vantrel::web {

struct ServerOptions {
  std::string address = "127.0.0.1";
  unsigned short port = 8080;  // 0: any free port (tests)
  std::string tlsCert;         // PEM files; both given: HTTPS only
  std::string tlsKey;
  size_t maxConnections = 1024;
  size_t headerLimit = 16 * 1024;  // bytes of the request line and headers
  size_t maxHeaderFields = 100;
  size_t bodyLimit = 64 * 1024;
  std::chrono::seconds requestTimeout{10};  // to receive one whole request (slow senders end)
  std::chrono::seconds idleTimeout{30};     // between requests of a kept-alive connection
  std::chrono::seconds writeTimeout{30};
  std::chrono::seconds heartbeat{15};  // a comment line to every live page
  int workers = 4;
  size_t maxLiveQueue = 32;  // messages a live page may fall behind before it is dropped
};

class WebServer {
 public:
  using LogFunction = std::function<void(const std::string&)>;
  WebServer(ServerOptions options, WebApp& app, LogFunction log);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds and listens; returns the port. Throws std::runtime_error (address in use, TLS files
  // that cannot be read).
  unsigned short Listen();
  // Serves on the calling thread until Stop().
  void Run();
  // From any thread.
  void Stop();
  // The history may have changed: the live pages get a fresh summary (from any thread).
  void NotifyChanged();
  size_t OpenConnections() const;
  size_t LivePages() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// "127.0.0.1:8080", "[::1]:8080", "0.0.0.0:80", ":8080" -> address and port; false when it is
// none of them.
bool ParseListen(const std::string& text, std::string& address, unsigned short& port);

}  // namespace vantrel::web
