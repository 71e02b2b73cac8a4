// One connection of the server: its requests read within their limits, handed to the worker
// pool, answered with the security headers; an error reply and its lingering close; a live
// page's event stream.
#include <chrono>
#include <deque>

#include "web/escape.h"
#include "web/server_parts.h"

namespace vantrel::web {

namespace {

// The browser refuses inline scripts and style attributes under this policy, so pages must take
// both from the server's own style sheet and script. connect-src 'self' is what lets that script
// open /events and fetch /overview/part.
constexpr char kSecurityPolicy[] =
    "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
    "connect-src 'self'; form-action 'self'; frame-ancestors 'none'; base-uri 'none'";

// One class serves plain and TLS streams. A request goes round Read, OnRead, a worker, Respond and
// back to Read, or leaves the circle through Refuse or BecomeLive. Nothing here owns the object
// except the shared_ptr in each pending handler, so it dies once the last handler has gone. Only
// app.Handle runs on a worker; the other steps run on the stream's executor, which is why the
// members need no lock.
template <class Stream>
class Connection : public std::enable_shared_from_this<Connection<Stream>>, public LiveSink {
 public:
  Connection(WebServer::Impl& s, Stream stream, std::string peer)
      : s_(s), stream_(std::move(stream)), peer_(std::move(peer)) {
    s_.connections++;
  }
  // The open-connection count falls here and not in Shut, so a closed connection still counts
  // until its last handler has let go.
  ~Connection() override {
    s_.connections--;
    if (live_) s_.livePages--;
  }

  void Start() {
    if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
      Read();
    } else {
      // The handshake has a deadline of its own; Read sets a new one for the first request.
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
    // The queue also counts the message being written, as it is popped only after its write ends.
    // With a limit of 32, a page with 32 messages unsent is closed when the next one comes.
    if (queue_.size() >= s_.options.maxLiveQueue) return Shut();  // it does not read: let go
    queue_.push_back(message);
    // Only one write may be under way on a stream. When one is running, its handler picks up the
    // message just queued.
    if (!writing_) WriteLive();
  }
  const std::string& token() const override { return token_; }
  void Close() override { Shut(); }

 private:
  void Read() {
    // A parser takes one message only, so each request gets a new one. buffer_ is kept, because it
    // may already hold the first bytes of the next request.
    parser_.emplace();
    parser_->header_limit(static_cast<std::uint32_t>(s_.options.headerLimit));
    parser_->body_limit(s_.options.bodyLimit);
    // One async_read covers both the wait for a request and its receipt, so this single deadline
    // bounds the two together.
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
    // These mean the client left or the time ran out, so nobody is there to read a reply.
    // end_of_stream belongs to the HTTP error category, so it must be caught before the check
    // below, or a normal close would be answered with 400.
    if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
        ec == net::error::operation_aborted || ec == net::error::connection_reset ||
        ec == net::error::eof)
      return Shut();
    // Whatever else Beast's HTTP parser reports shares this category, such as a malformed request
    // line. Errors of other kinds, from the socket or TLS, just close the connection.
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
    // The worker gets its own copy of what it needs, so it never touches the parser or the buffer.
    auto request = std::make_shared<WebRequest>();
    request->method = std::string(req.method_string());
    request->target = std::string(req.target());
    request->cookie = std::string(req[http::field::cookie]);
    request->acceptLanguage = std::string(req[http::field::accept_language]);
    request->contentType = std::string(req[http::field::content_type]);
    request->body = req.body();
    request->peer = peer_;
    // The page is made on a worker, then the reply is posted back to the stream's executor, since
    // the stream may be used only there. Both lambdas hold self, so the connection outlives a slow
    // page. No new read starts until the reply is written, so requests of one connection are
    // answered in order.
    net::post(s_.workers, [self = this->shared_from_this(), request] {
      auto response = std::make_shared<WebResponse>(self->s_.app.Handle(*request));
      net::post(self->stream_.get_executor(),
                [self, request, response] { self->Respond(*request, std::move(*response)); });
    });
  }

  // The time runs from started_, so it includes the wait for a free worker but not the sending. A
  // target "/a?b=c" is logged as "/a?...", and a path of 300 bytes as its first 200 and "...".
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
    // Logged before the body is moved into the reply, or the size would be lost. For HEAD it is
    // the size that GET would have sent.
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
    // insert adds a field where set would replace it, so a name may occur several times, as
    // Set-Cookie needs.
    for (const auto& [name, value] : r.headers) res->insert(name, value);
    res->keep_alive(keepAlive_);
    const bool head = req.method == "HEAD";
    res->body() = std::move(r.body);
    // This sets Content-Length from the full body; clearing the body afterwards gives HEAD the
    // same length as GET with nothing sent.
    res->prepare_payload();
    if (head) res->body().clear();
    beast::get_lowest_layer(stream_).expires_after(s_.options.writeTimeout);
    // async_write only refers to the message, so the handler holds res until the write has ended.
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
    // A failed write goes to Linger too; the read there then fails or times out and closes the
    // connection.
    http::async_write(
        stream_, *res,
        [self = this->shared_from_this(), res](beast::error_code, size_t) { self->Linger(); });
  }

  // After an error reply the client may still be sending: stop sending, and read what comes
  // for a moment so that closing does not reset the connection before the reply is read.
  void Linger() {
    beast::error_code ignored;
    beast::get_lowest_layer(stream_).socket().shutdown(tcp::socket::shutdown_send, ignored);
    // DrainSome does not renew this deadline, so the two seconds cover the whole drain, however
    // slowly bytes arrive.
    beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(2));
    DrainSome();
  }
  void DrainSome() {
    drain_.resize(16384);
    if (++drained_ > 1024) return Shut();  // 16 MB at most
    // Reads below the TLS layer: the bytes are thrown away, so there is no need to decrypt them.
    beast::get_lowest_layer(stream_).async_read_some(
        net::buffer(drain_), [self = this->shared_from_this()](beast::error_code ec, size_t) {
          if (ec) return self->Shut();
          self->DrainSome();
        });
  }

  // The reply head is written by hand because the stream has no length and ends only with the
  // connection. It shares the first queue entry with the first event, so no broadcast can get
  // ahead of it.
  void BecomeLive(const WebResponse& r) {
    live_ = true;
    s_.livePages++;
    token_ = r.sessionToken;
    std::string head =
        "HTTP/1.1 200 OK\r\nServer: vantrel-web\r\nContent-Type: text/event-stream; "
        "charset=utf-8\r\nCache-Control: no-store\r\nX-Content-Type-Options: nosniff\r\n"
        "Connection: close\r\n\r\n";
    // The list keeps a weak pointer, so being listed does not hold a closed page in memory.
    s_.sinks.push_back(std::static_pointer_cast<LiveSink>(
        std::static_pointer_cast<Connection>(this->shared_from_this())));
    queue_.push_back(head + r.body);
    WriteLive();
    WatchClose();
  }

  // A live page sends nothing more; a read ends when it goes away.
  void WatchClose() {
    drain_.resize(512);
    // Beast applies an expiry only to a direction with no operation pending. This frees the read
    // from the deadline WriteLive has set, while a write in progress keeps its own.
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
    // The buffer points into the front string, which must stay in place until the handler runs.
    // Send may append meanwhile, since push_back on a deque does not move its elements.
    net::async_write(stream_, net::buffer(queue_.front()),
                     [self = this->shared_from_this()](beast::error_code ec, size_t) {
                       if (ec) return self->Shut();
                       self->queue_.pop_front();
                       self->WriteLive();
                     });
  }

  // May be called repeatedly. Closing cancels the pending operations, whose handlers come back
  // with an error and call Shut again; closed_ ends that at once.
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
  // Receives bytes nobody looks at, in Linger and WatchClose. It is a member because it must
  // outlive the pending read.
  std::string drain_;
  int drained_ = 0;
};

}  // namespace

// The object must be owned by a shared_ptr before Start, which calls shared_from_this. The
// temporary pointer goes at the end of the statement, and from then on the pending handler keeps
// the connection alive.
void StartConnection(WebServer::Impl& server, tcp::socket socket, std::string peer) {
  if (server.tls) {
    std::make_shared<Connection<beast::ssl_stream<beast::tcp_stream>>>(
        server,
        beast::ssl_stream<beast::tcp_stream>(beast::tcp_stream(std::move(socket)), *server.tls),
        std::move(peer))
        ->Start();
  } else {
    std::make_shared<Connection<beast::tcp_stream>>(server, beast::tcp_stream(std::move(socket)),
                                                    std::move(peer))
        ->Start();
  }
}

}  // namespace vantrel::web
