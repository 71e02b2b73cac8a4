#include "web/server.h"

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <ctime>
#include <deque>
#include <list>
#include <stdexcept>

#include "web/escape.h"

namespace vantrel::web {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
namespace ssl = net::ssl;
using tcp = net::ip::tcp;

namespace {

constexpr char kSecurityPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

std::string UtcNow() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  gmtime_r(&t, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}

// A live page: the part of a connection the broadcaster sees.
class LiveSink {
 public:
  virtual ~LiveSink() = default;
  virtual void Send(const std::string& message) = 0;
  virtual const std::string& token() const = 0;
  virtual void Close() = 0;
};

}  // namespace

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

namespace {

template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>>, public LiveSink {
 public:
  Connection(WebServer::Impl& s, Stream stream, std::string peer)
      : s_(s), stream_(std::move(stream)), peer_(std::move(peer)) {
    s_.connections++;
  }
  ~Connection() override {
    s_.connections--;
    if (live_) s_.livePages--;
  }

  void Start() {
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
      Read();
    } else {
      beast::get_lowest_layer(stream_).expires_after(s_.options.requestTimeout);
      stream_.async_handshake(ssl::stream_base::server,
                              [self = this->shared_from_this()](beast::error_code ec) {
                                if (ec) return self->Shut();
                                self->Read();
                              });
    }
  }

  // LiveSink
  void Send(const std::string& message) override {
    if (closed_) return;
    if (queue_.size() >= s_.options.maxLiveQueue) return Shut();  // it does not read: let go
    queue_.push_back(message);
    if (!writing_) WriteLive();
  }
  const std::string& token() const override { return token_; }
  void Close() override { Shut(); }

 private:
  void Read() {
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(s_.options.headerLimit));
    parser_->body_limit(s_.options.bodyLimit);
    beast::get_lowest_layer(stream_).expires_after(first_ ? s_.options.requestTimeout
                                                          : s_.options.idleTimeout);
    first_ = false;
    http::async_read(
        stream_, buffer_, *parser_,
        [self = this->shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
  }

  void OnRead(beast::error_code ec) {
    if (ec == http::error::header_limit) return Refuse(431, "request header too large");
    if (ec == http::error::body_limit) return Refuse(413, "request body too large");
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset ||
        ec == net::error::eof)
      return Shut();
    if (ec.category() == http::make_error_code(http::error::end_of_stream).category())
      return Refuse(400, "bad request");
    if (ec) return Shut();
    const auto& req = parser_->get();
    size_t fields = 0;
    for (auto it = req.begin(); it != req.end(); ++it) ++fields;
    if (fields > s_.options.maxHeaderFields) return Refuse(431, "too many request header fields");
    // While the worker runs, a slow page has the whole write timeout, not the read one.
    beast::get_lowest_layer(stream_).expires_never();
    keepAlive_ = req.keep_alive();
    started_ = std::chrono::steady_clock::now();
    auto request = std::make_shared<WebRequest>();
    request->method = std::string(req.method_string());
    request->target = std::string(req.target());
    request->cookie = std::string(req[http::field::cookie]);
    request->acceptLanguage = std::string(req[http::field::accept_language]);
    request->contentType = std::string(req[http::field::content_type]);
    request->body = req.body();
    request->peer = peer_;
    net::post(s_.workers, [self = this->shared_from_this(), request] {
      auto response = std::make_shared<WebResponse>(self->s_.app.Handle(*request));
      net::post(self->stream_.get_executor(),
                [self, request, response] { self->Respond(*request, std::move(*response)); });
    });
  }

  void LogLine(const WebRequest& req, int status, size_t bytes, const std::string& user,
               const std::string& note = "") {
    // The path without its query (filters stay out of the log), cleaned and cut short.
    std::string path = CleanText(req.target.substr(0, req.target.find('?')));
    if (path.size() > 200) path = path.substr(0, 200) + "...";
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started_)
                        .count();
    s_.Log(UtcNow() + " " + peer_ + " " + CleanText(req.method.substr(0, 16)) + " " + path +
           (req.target.find('?') != std::string::npos ? "?..." : "") + " " +
           std::to_string(status) + " " + std::to_string(bytes) + " " + std::to_string(ms) + "ms" +
           (user.empty() ? "" : " user=" + user) +
           (note.empty() ? "" : " (" + CleanText(note) + ")"));
  }

  void Respond(const WebRequest& req, WebResponse r) {
    LogLine(req, r.status, r.body.size(), r.user, r.logNote);
    if (r.eventStream && r.status == 200) return BecomeLive(r);
    auto res = std::make_shared<http::response<http::string_body>>(
        static_cast<http::status>(r.status), 11);
    res->set(http::field::server, "vantrel-web");
    res->set(http::field::content_type, r.contentType);
    const bool isStatic = req.target.rfind("/static/", 0) == 0;
    res->set(http::field::cache_control, isStatic ? "max-age=3600" : "no-store");
    res->set("Content-Security-Policy", kSecurityPolicy);
    res->set("X-Content-Type-Options", "nosniff");
    res->set("X-Frame-Options", "DENY");
    res->set("Referrer-Policy", "no-referrer");
    if (s_.tls) res->set("Strict-Transport-Security", "max-age=31536000");
    for (const auto& [name, value] : r.headers) res->insert(name, value);
    res->keep_alive(keepAlive_);
    const bool head = req.method == "HEAD";
    res->body() = std::move(r.body);
    res->prepare_payload();
    if (head) res->body().clear();
    beast::get_lowest_layer(stream_).expires_after(s_.options.writeTimeout);
    http::async_write(stream_, *res,
                      [self = this->shared_from_this(), res](beast::error_code ec, size_t) {
                        if (ec) return self->Shut();
                        if (!res->keep_alive()) return self->Shut();
                        self->Read();
                      });
  }

  // An error found while reading: said with its status, then the connection closes.
  void Refuse(int status, const char* why) {
    WebRequest req;
    req.method =
        parser_ && parser_->is_header_done() ? std::string(parser_->get().method_string()) : "-";
    req.target = parser_ && parser_->is_header_done() ? std::string(parser_->get().target()) : "-";
    started_ = std::chrono::steady_clock::now();
    LogLine(req, status, 0, "");
    auto res =
        std::make_shared<http::response<http::string_body>>(static_cast<http::status>(status), 11);
    res->set(http::field::server, "vantrel-web");
    res->set(http::field::content_type, "text/plain; charset=utf-8");
    res->body() = std::string(why) + "\n";
    res->keep_alive(false);
    res->prepare_payload();
    beast::get_lowest_layer(stream_).expires_after(s_.options.writeTimeout);
    http::async_write(
        stream_, *res,
        [self = this->shared_from_this(), res](beast::error_code, size_t) { self->Linger(); });
  }

  // After an error reply the client may still be sending: stop sending, and read what comes
  // for a moment so that closing does not reset the connection before the reply is read.
  void Linger() {
    beast::error_code ignored;
    beast::get_lowest_layer(stream_).socket().shutdown(tcp::socket::shutdown_send, ignored);
    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(2));
    DrainSome();
  }
  void DrainSome() {
    drain_.resize(16384);
    if (++drained_ > 1024) return Shut();  // 16 MB at most
    beast::get_lowest_layer(stream_).async_read_some(
        net::buffer(drain_), [self = this->shared_from_this()](beast::error_code ec, size_t) {
          if (ec) return self->Shut();
          self->DrainSome();
        });
  }

  void BecomeLive(const WebResponse& r) {
    live_ = true;
    s_.livePages++;
    token_ = r.sessionToken;
    std::string head =
        "HTTP/1.1 200 OK\r\nServer: vantrel-web\r\nContent-Type: text/event-stream; "
        "charset=utf-8\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
        "Connection: close\r\n\r\n";
    s_.sinks.push_back(std::static_pointer_cast<LiveSink>(
        std::static_pointer_cast<Connection>(this->shared_from_this())));
    queue_.push_back(head + r.body);
    WriteLive();
    WatchClose();
  }

  // A live page sends nothing more; a read ends when it goes away.
  void WatchClose() {
    drain_.resize(512);
    beast::get_lowest_layer(stream_).expires_never();
    stream_.async_read_some(net::buffer(drain_),
                            [self = this->shared_from_this()](beast::error_code ec, size_t) {
                              if (ec) return self->Shut();
                              self->WatchClose();
                            });
  }

  void WriteLive() {
    if (closed_ || queue_.empty()) {
      writing_ = false;
      return;
    }
    writing_ = true;
    beast::get_lowest_layer(stream_).expires_after(s_.options.writeTimeout);
    net::async_write(stream_, net::buffer(queue_.front()),
                     [self = this->shared_from_this()](beast::error_code ec, size_t) {
                       if (ec) return self->Shut();
                       self->queue_.pop_front();
                       self->WriteLive();
                     });
  }

  void Shut() {
    if (closed_) return;
    closed_ = true;
    beast::error_code ignored;
    beast::get_lowest_layer(stream_).socket().shutdown(tcp::socket::shutdown_both, ignored);
    beast::get_lowest_layer(stream_).close();
  }

  WebServer::Impl& s_;
  Stream stream_;
  std::string peer_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  std::chrono::steady_clock::time_point started_;
  bool keepAlive_ = false;
  bool first_ = true;
  bool closed_ = false;
  bool live_ = false;
  bool writing_ = false;
  std::string token_;
  std::deque<std::string> queue_;
  std::string drain_;
  int drained_ = 0;
};

}  // namespace

void WebServer::Impl::Refuse(tcp::socket socket) {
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
      if (tls) {
        std::make_shared<Connection<beast::ssl_stream<beast::tcp_stream>>>(
            *this, beast::ssl_stream<beast::tcp_stream>(beast::tcp_stream(std::move(socket)), *tls),
            peer)
            ->Start();
      } else {
        std::make_shared<Connection<beast::tcp_stream>>(*this, beast::tcp_stream(std::move(socket)),
                                                        peer)
            ->Start();
      }
    }
    Accept();
  });
}

void WebServer::Impl::Broadcast(const std::string& message) {
  for (auto it = sinks.begin(); it != sinks.end();) {
    if (auto sink = it->lock()) {
      sink->Send(message);
      ++it;
    } else {
      it = sinks.erase(it);
    }
  }
}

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
  net::post(impl_->ioc, [s = impl_.get()] { s->RequestSummary(); });
}

size_t WebServer::OpenConnections() const { return impl_->connections.load(); }
size_t WebServer::LivePages() const { return impl_->livePages.load(); }

bool ParseListen(const std::string& text, std::string& address, unsigned short& port) {
  const size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  std::string host = text.substr(0, colon);
  const std::string portText = text.substr(colon + 1);
  if (portText.empty() || portText.size() > 5) return false;
  unsigned long p = 0;
  for (char c : portText) {
    if (c < '0' || c > '9') return false;
    p = p * 10 + static_cast<unsigned long>(c - '0');
  }
  if (p > 65535) return false;
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  if (host.empty()) host = "127.0.0.1";
  beast::error_code ec;
  net::ip::make_address(host, ec);
  if (ec) return false;
  address = host;
  port = static_cast<unsigned short>(p);
  return true;
}

}  // namespace vantrel::web
