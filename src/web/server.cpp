/*
 * Accepts connections, refuses those over the limit and pushes events to open live pages. The
 * handlers here share the sinks list and the summary flags without a lock, which holds as long as
 * one thread runs ioc. Summaries are made on workers and posted back to ioc. Listen must come
 * before Run: it opens the acceptor and starts the first accept and heartbeat, and Run then
 * executes their handlers.
 */
#include "web/server.h"

#include <ctime>
#include <stdexcept>

#include "web/server_parts.h"

namespace vantrel::web {

std::string UtcNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

void WebServer::Impl::Refuse(tcp::socket socket) {
  // The handler's copy of the pointer keeps the socket alive until the write ends; kBusy is static
  // because the buffer only refers to it.
  auto sock = std::make_shared<tcp::socket>(std::move(socket));
  static const std::string kBusy =
      "HTTP/1.1 503 Service Unavailable\r\nContent-Type: text/plain\r\nContent-Length: 23\r\n"
      "Retry-After: 5\r\nConnection: close\r\n\r\ntoo many connections\r\n\r\n";
  net::async_write(*sock, net::buffer(kBusy.data(), kBusy.size() - 2),
                   [sock](beast::error_code, size_t) {
                     beast::error_code ignored;
                     sock->shutdown(tcp::socket::shutdown_both, ignored);
                     sock->close(ignored);
                   });
}

void WebServer::Impl::Accept() {
  acceptor->async_accept(net::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
    if (ec) {
      if (ec == net::error::operation_aborted) return;
      // Out of descriptors and the like: try again shortly, never spin.
      auto timer = std::make_shared<net::steady_timer>(ioc, std::chrono::milliseconds(100));
      timer->async_wait([this, timer](beast::error_code) { Accept(); });
      return;
    }
    if (connections.load() >= options.maxConnections) {
      Refuse(std::move(socket));
    } else {
      beast::error_code e2;
      const auto ep = socket.remote_endpoint(e2);
      const std::string peer = e2 ? "-" : ep.address().to_string();
      StartConnection(*this, std::move(socket), peer);
    }
    Accept();
  });
}

void WebServer::Impl::Broadcast(const std::string& message) {
  for (auto it = sinks.begin(); it != sinks.end();) {
    // sinks holds weak pointers, so a finished connection shows up as a failed lock and is removed
    // here.
    if (auto sink = it->lock()) {
      sink->Send(message);
      ++it;
    } else {
      it = sinks.erase(it);
    }
  }
}

// Keeps at most one summary in the making. Five requests during it set one flag and cause one more
// run, needed because the running one may have read the history before the newest result.
void WebServer::Impl::RequestSummary() {
  if (summaryBusy) {
    summaryAgain = true;
    return;
  }
  summaryBusy = true;
  net::post(workers, [this] {
    std::string summary;
    try {
      summary = app.LiveSummary();
    } catch (const std::exception& e) {
      Log(UtcNow() + " live summary failed: " + e.what());
    }
    net::post(ioc, [this, summary = std::move(summary)] {
      // A blank line ends a server-sent event, so the summary must be a single line. After a
      // failure it is empty and nothing is sent, but summaryBusy is still cleared.
      if (!summary.empty()) Broadcast("event: results\ndata: " + summary + "\n\n");
      summaryBusy = false;
      if (summaryAgain) {
        summaryAgain = false;
        RequestSummary();
      }
    });
  });
}

void WebServer::Impl::Heartbeat() {
  heartbeat->expires_after(options.heartbeat);
  heartbeat->async_wait([this](beast::error_code ec) {
    // A cancelled or destroyed timer reports an error, which ends the heartbeat chain.
    if (ec) return;
    for (auto it = sinks.begin(); it != sinks.end();) {
      auto sink = it->lock();
      if (!sink) {
        it = sinks.erase(it);
        continue;
      }
      if (!app.SessionAlive(sink->token())) {
        sink->Close();  // logged out or expired: the stream ends with the session
        it = sinks.erase(it);
        continue;
      }
      // A line that starts with a colon is a comment in an event stream; the page's script does
      // not see it.
      sink->Send(": keep-alive\n\n");
      ++it;
    }
    Heartbeat();
  });
}

WebServer::WebServer(ServerOptions options, WebApp& app, LogFunction log)
    : impl_(std::make_unique<Impl>(std::move(options), app, std::move(log))) {}

WebServer::~WebServer() {
  Stop();
  // Worker jobs post to ioc, so they are joined while it still exists; the acceptor and the timer
  // go before the context they belong to.
  impl_->workers.join();
  impl_->acceptor.reset();
  impl_->heartbeat.reset();
  impl_->iocOwner.reset();
}

unsigned short WebServer::Listen() {
  Impl& s = *impl_;
  if (!s.options.tlsCert.empty() || !s.options.tlsKey.empty()) {
    if (s.options.tlsCert.empty() || s.options.tlsKey.empty())
      throw std::runtime_error("--tls-cert and --tls-key go together");
    s.tls.emplace(ssl::context::tls_server);
    s.tls->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 |
                       ssl::context::no_sslv3 | ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 |
                       ssl::context::single_dh_use);
    beast::error_code ec;
    s.tls->use_certificate_chain_file(s.options.tlsCert, ec);
    if (ec) throw std::runtime_error("TLS certificate " + s.options.tlsCert + ": " + ec.message());
    s.tls->use_private_key_file(s.options.tlsKey, ssl::context::pem, ec);
    if (ec) throw std::runtime_error("TLS key " + s.options.tlsKey + ": " + ec.message());
  }
  beast::error_code ec;
  const auto address = net::ip::make_address(s.options.address, ec);
  if (ec) throw std::runtime_error("not an address to listen on: " + s.options.address);
  const tcp::endpoint endpoint(address, s.options.port);
  s.acceptor.emplace(s.ioc);
  s.acceptor->open(endpoint.protocol(), ec);
  // Must be set before bind; it lets a restarted server bind while old connections linger in
  // TIME_WAIT.
  if (!ec) s.acceptor->set_option(net::socket_base::reuse_address(true), ec);
  if (!ec) s.acceptor->bind(endpoint, ec);
  if (!ec) s.acceptor->listen(net::socket_base::max_listen_connections, ec);
  if (ec)
    throw std::runtime_error("cannot listen on " + s.options.address + ":" +
                             std::to_string(s.options.port) + ": " + ec.message());
  s.Accept();
  s.heartbeat.emplace(s.ioc);
  s.Heartbeat();
  return s.acceptor->local_endpoint().port();
}

void WebServer::Run() { impl_->ioc.run(); }

void WebServer::Stop() {
  net::post(impl_->ioc, [s = impl_.get()] {
    beast::error_code ignored;
    if (s->acceptor) s->acceptor->close(ignored);
    for (auto& w : s->sinks)
      if (auto sink = w.lock()) sink->Close();
    if (s->heartbeat) s->heartbeat->cancel();
  });
  impl_->ioc.stop();
}

void WebServer::NotifyChanged() {
  // Callers may be on another thread, so the work is posted to ioc, where the summary flags are
  // used.
  net::post(impl_->ioc, [s = impl_.get()] { s->RequestSummary(); });
}

size_t WebServer::OpenConnections() const { return impl_->connections.load(); }
size_t WebServer::LivePages() const { return impl_->livePages.load(); }

bool ParseListen(const std::string& text, std::string& address, unsigned short& port) {
  // The last colon, so [::1]:8080 splits into [::1] and 8080.
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = text.substr(0, colon);
  const std::string portText = text.substr(colon + 1);
  // Five digits keep p at 99999 at most, so it cannot overflow before the range test.
  if (portText.empty() || portText.size() > 5) return false;
  unsigned long p = 0;
  for (char c : portText) {
    if (c < '0' || c > '9') return false;
    p = p * 10 + static_cast<unsigned long>(c - '0');
  }
  if (p > 65535) return false;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  // With no host, as in :8080, the server listens on loopback only.
  if (host.empty()) host = "127.0.0.1";
  beast::error_code ec;
  // Takes numeric addresses only; a name such as localhost is refused. address and port are
  // written only on success.
  net::ip::make_address(host, ec);
  if (ec) return false;
  address = host;
  port = static_cast<unsigned short>(p);
  return true;
}

}  // namespace vantrel::web
