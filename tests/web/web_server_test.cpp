// The web view's HTTP server against hostile clients, live pages and a busy crowd, over real
// sockets on 127.0.0.1. Every loop is bounded in count and in time.

#include <gtest/gtest.h>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <cstdlib>
#include <thread>
#include <vector>

#include "http_probe.h"
#include "web/change_watcher.h"
#include "web/server.h"
#include "web_test_support.h"

namespace vantrel::test {
namespace {

using namespace std::chrono_literals;

// Runs a WebServer on a thread of its own for as long as the object lives, so a test can talk to
// it over sockets from its own thread.
class RunningServer {
 public:
  RunningServer(web::WebApp& app, web::ServerOptions options) : server_(options, app, nullptr) {
    // Listen comes before the thread starts, so the port is known and clients can connect as soon
    // as the constructor returns.
    port_ = server_.Listen();
    thread_ = std::thread([this] { server_.Run(); });
  }
  ~RunningServer() {
    // Stop has to come first: Run returns only once the server is stopped, so join would otherwise
    // wait forever. Without the join, destroying a running std::thread would end the program.
    server_.Stop();
    thread_.join();
  }
  unsigned short port() const { return port_; }
  web::WebServer& server() { return server_; }

 private:
  web::WebServer server_;
  unsigned short port_ = 0;
  std::thread thread_;
};

web::ServerOptions TestOptions() {
  web::ServerOptions o;
  // Port 0 lets the system pick a free port, so servers in the same or parallel runs do not
  // collide; Listen returns the real one.
  o.port = 0;
  o.requestTimeout = 2s;
  o.idleTimeout = 5s;
  o.heartbeat = 1s;
  o.workers = 2;
  return o;
}

// Connection: close makes the server end the connection after its reply, which lets a reader take
// the end of the stream as the end of the answer.
std::string Get(const std::string& target, const std::string& cookie = "") {
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
         (cookie.empty() ? "" : "Cookie: " + cookie + "\r\n") + "\r\n";
}

// Sends a request that never ends well (a huge header) in pieces, stopping as soon as the
// server has answered; the answer.
std::string SendUntilAnswered(unsigned short port, const std::string& start, size_t total) {
  const int fd = ConnectLocal(port);
  if (fd < 0) return {};
  const Deadline d = In(30s);
  std::string reply;
  SendAll(fd, start, d);
  // 64 * 1024 - 13 letters plus 10 for "X-Filler: " and 2 for the line end make 65535 bytes, one
  // complete header line for each piece.
  const std::string chunk = "X-Filler: " + std::string(64 * 1024 - 13, 'a') + "\r\n";
  for (size_t sent = 0; sent < total && MsLeft(d) > 0; sent += chunk.size()) {
    // A look of one millisecond between pieces: the server may answer long before all is sent, and
    // the first bytes of a reply end the sending.
    reply += ReadSome(fd, In(1ms));
    if (!reply.empty()) break;
    // A failed send means the server has closed its side, but its answer may still be waiting to
    // be read, so the loop ends and the read below still runs.
    if (!SendAll(fd, chunk, d)) break;
  }
  reply += ReadSome(fd, In(10s), "\r\n\r\n");
  ::close(fd);
  return reply;
}

// The order of the members matters: the server uses web's app, so it is declared last and
// destroyed first, which stops its thread before the app and the directory go.
class WebServerTest : public ::testing::Test {
 protected:
  WebServerTest() : web(FreshTarget(Db::kSqlite, dir)), server(web.App(), TestOptions()) {}
  TempDir dir;
  WebFixture web;
  RunningServer server;
};

TEST_F(WebServerTest, HostileRequestsGetTheirStatusAndTheServerStaysUp) {
  history::HistoryEntry e = LiveEntry(1);
  e.place = "<script>alert(1)</script>";
  web.Store().Record(e);
  const std::string session = web.Login();
  const unsigned short port = server.port();
  const struct {
    const char* what;
    std::function<std::string()> send;
    int status;
    // A null pointer in mustHave or mustNotHave skips that check, leaving only the status to be
    // compared.
    const char* mustHave;
    const char* mustNotHave;
  } kCases[] = {
      {"no login", [&] { return Exchange(port, Get("/")); }, 303, "Location: /login", nullptr},
      {"forged cookie",
       [&] { return Exchange(port, Get("/results.csv", "vantrel_session=forged")); }, 401, nullptr,
       nullptr},
      {"logout without CSRF",
       [&] {
         return Exchange(port, "POST /logout HTTP/1.1\r\nHost: x\r\nConnection: close\r\nCookie: " +
                                   session + "\r\nContent-Length: 0\r\n\r\n");
       },
       403, nullptr, nullptr},
      {"script place", [&] { return Exchange(port, Get("/results", session)); }, 200,
       "&lt;script&gt;alert(1)&lt;/script&gt;", "<script>alert(1)"},
      {"SQL in a filter",
       [&] {
         return Exchange(port, Get("/results?place=%27%3B%20DROP%20TABLE%20results%3B--", session));
       },
       200, "0 results", nullptr},
      {"10 MB header",
       [&] { return SendUntilAnswered(port, "GET / HTTP/1.1\r\nHost: x\r\n", 10u << 20); }, 431,
       nullptr, nullptr},
      {"too many header fields",
       [&] {
         std::string r = "GET /login HTTP/1.1\r\nHost: x\r\n";
         // Each field is tiny, so this case is about the number of fields, while the 10 MB one is
         // about their size.
         for (int i = 0; i < 500; ++i) r += "X-" + std::to_string(i) + ": 1\r\n";
         return Exchange(port, r + "\r\n");
       },
       431, nullptr, nullptr},
      {"body too large",
       [&] {
         // The declared length is exactly the body's, 1 << 20 = 1048576, so the request is well
         // formed and only too large.
         return Exchange(port,
                         "POST /login HTTP/1.1\r\nHost: x\r\nContent-Length: 1048576\r\n\r\n" +
                             std::string(1 << 20, 'a'));
       },
       413, nullptr, nullptr},
      {"not HTTP", [&] { return Exchange(port, "HELLO THERE\r\n\r\n"); }, 400, nullptr, nullptr},
      {"security headers", [&] { return Exchange(port, Get("/login")); }, 200,
       "Content-Security-Policy: default-src 'none'", nullptr},
  };
  for (const auto& c : kCases) {
    const std::string reply = c.send();
    EXPECT_EQ(StatusOf(reply), c.status) << c.what << ": " << reply.substr(0, 200);
    if (c.mustHave) {
      EXPECT_NE(reply.find(c.mustHave), std::string::npos) << c.what;
    }
    if (c.mustNotHave) {
      EXPECT_EQ(reply.find(c.mustNotHave), std::string::npos) << c.what;
    }
    // After each case a new connection must still get the login page, so a request that brought
    // the server down is named at once.
    EXPECT_EQ(StatusOf(Exchange(port, Get("/login"))), 200) << "after " << c.what;
  }
  // The one result is still there, so the SQL sent as a filter changed nothing.
  EXPECT_EQ(web.Store().Count({}), 1u);
}

TEST_F(WebServerTest, ASlowSenderIsCutOffWhileOthersAreServed) {
  const int slow = ConnectLocal(server.port());
  ASSERT_GE(slow, 0);
  ASSERT_TRUE(SendAll(slow, "GET / HTTP/1.1\r\nHost: x\r\n", In(5s)));
  bool closed = false;
  const Deadline d = In(60s);
  int trickled = 0;
  // At up to 150 ms a byte, 400 bytes take about 60 seconds, the same as the deadline; both bounds
  // end the loop if the server never closes.
  while (!closed && MsLeft(d) > 0 && trickled < 400) {
    // The bytes come far closer together than the 5 second idle limit, so the connection never
    // counts as idle. Only a limit on the whole request, 2 seconds here, can cut it off.
    if (!SendAll(slow, "X", In(1s))) {
      closed = true;
      break;
    }
    ++trickled;
    ReadSome(slow, In(150ms), "", &closed);
    // After three bytes the slow request is well inside its 2 seconds and still open, so this
    // shows another client being served beside it.
    if (trickled == 3) {
      EXPECT_EQ(StatusOf(Exchange(server.port(), Get("/login"))), 200);
    }
  }
  ::close(slow);
  EXPECT_TRUE(closed) << "the server kept a connection that never finished its request";
  EXPECT_EQ(StatusOf(Exchange(server.port(), Get("/login"))), 200);
}

TEST_F(WebServerTest, FiveHundredParallelConnectionsAreAllAnswered) {
  constexpr int kCount = 500;
  std::vector<int> fds;
  // All connections are opened before the first request is sent, so the server really holds 500 at
  // once while its workers option is only 2.
  for (int i = 0; i < kCount; ++i) {
    const int fd = ConnectLocal(server.port());
    ASSERT_GE(fd, 0) << i;
    fds.push_back(fd);
  }
  for (int fd : fds) ASSERT_TRUE(SendAll(fd, Get("/login"), In(10s)));
  int ok = 0;
  // One deadline shared by all the reads, so the whole test stays bounded and does not allow 90
  // seconds for each connection.
  const Deadline d = In(90s);
  for (int fd : fds) {
    if (StatusOf(ReadSome(fd, d, "</html>")) == 200) ++ok;
    ::close(fd);
  }
  EXPECT_EQ(ok, kCount);
  EXPECT_EQ(StatusOf(Exchange(server.port(), Get("/login"))), 200);
}

TEST_F(WebServerTest, PastItsConnectionBoundTheServerSaysBusy) {
  web::ServerOptions o = TestOptions();
  o.maxConnections = 8;
  // A second server on the same app with a small bound; the fixture's own server runs beside it
  // unused.
  RunningServer small(web.App(), o);
  std::vector<int> held;
  // A connect can succeed while the connection still waits in the system's queue, so
  // OpenConnections is watched below. Asking too early could find a free place and get 200 in
  // place of 503.
  for (int i = 0; i < 8; ++i) held.push_back(ConnectLocal(small.port()));
  // Wait until the server has taken all eight, then one more is refused.
  const Deadline d = In(30s);
  while (small.server().OpenConnections() < 8 && MsLeft(d) > 0) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(StatusOf(Exchange(small.port(), Get("/login"))), 503);
  for (int fd : held) ::close(fd);
  int status = 0;
  // The server notices the closed connections only a little later, so the request is repeated
  // until a place is free, within the same 30 seconds.
  while (status != 200 && MsLeft(d) > 0) {
    status = StatusOf(Exchange(small.port(), Get("/login")));
    if (status != 200) std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(status, 200);
}

TEST_F(WebServerTest, ALivePageGetsTheNextResultWithoutAReload) {
  // Declared after the fixture's server and so destroyed before it: the callback can never reach a
  // server that is already gone.
  web::ChangeWatcher watcher(
      web.Store().target(), [this] { server.server().NotifyChanged(); }, 50ms);
  history::HistoryEntry first = LiveEntry(1);
  web.Store().Record(first);
  const std::string session = web.Login();
  const int fd = ConnectLocal(server.port());
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(
      SendAll(fd, "GET /events HTTP/1.1\r\nHost: x\r\nCookie: " + session + "\r\n\r\n", In(5s)));
  // The stream sends the present state first, so the count of one arrives without any new result.
  std::string got = ReadSome(fd, In(20s), "\"week\":1");
  ASSERT_NE(got.find("text/event-stream"), std::string::npos) << got;
  ASSERT_NE(got.find("\"week\":1"), std::string::npos) << got;
  // Waits until the server counts this page as live, so that the result recorded next has a page
  // to be sent to.
  const Deadline live = In(30s);
  while (server.server().LivePages() < 1 && MsLeft(live) > 0) std::this_thread::sleep_for(10ms);

  // A separate store on the same database, so the app is not told directly and the news can reach
  // the page only through the watcher.
  history::HistoryStore station(web.Store().target());  // another program records
  history::HistoryEntry next = LiveEntry(2);
  next.place = "</script><b>new</b>";
  station.Record(next);
  got = ReadSome(fd, In(30s), "\"week\":2");
  EXPECT_NE(got.find("event: results"), std::string::npos) << got;
  EXPECT_NE(got.find("\"week\":2"), std::string::npos) << got;
  // The data is JSON the page sets as text: the place comes exactly as recorded.
  EXPECT_NE(got.find("\"place\":\"</script><b>new</b>\""), std::string::npos) << got;

  // Logged out elsewhere: the stream ends with the session.
  const std::string csrf = web.CsrfOf(session);
  // The logout goes straight to the app and not over the stream's connection, so the server has to
  // find out by itself that the session behind the stream has ended.
  EXPECT_EQ(web.Post("/logout", "csrf=" + csrf, session).status, 303);
  bool closed = false;
  const Deadline end = In(30s);
  while (!closed && MsLeft(end) > 0) ReadSome(fd, In(500ms), "", &closed);
  EXPECT_TRUE(closed);
  ::close(fd);
}

}  // namespace
}  // namespace vantrel::test

namespace vantrel::test {
namespace {

// HTTPS with a certificate made for the test: the pages come over TLS, marked for browsers to
// keep to it, and a plain-HTTP client gets nothing.
TEST(WebServerTls, ServesOverTlsOnly) {
  TempDir dir;
  const std::string key = dir.File("key.pem"), cert = dir.File("cert.pem");
  // -nodes leaves the key without a passphrase, so the server can load it unattended. The shell
  // runs this line, so openssl has to be on the path.
  const std::string make =
      "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 -keyout " + key +
      " -out " + cert + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0) << "openssl could not make a test certificate";
  web::WebAppOptions appOptions;
  appOptions.secureCookies = true;
  WebFixture web(FreshTarget(Db::kSqlite, dir), appOptions);
  web::ServerOptions o = TestOptions();
  o.tlsCert = cert;
  o.tlsKey = key;
  RunningServer server(web.App(), o);

  namespace net = boost::asio;
  net::io_context ioc;
  net::ssl::context ctx(net::ssl::context::tls_client);
  ctx.set_verify_mode(net::ssl::verify_none);  // the test's own certificate
  net::ssl::stream<net::ip::tcp::socket> tls(ioc, ctx);
  // The TCP connection has to stand before the TLS handshake can run over it.
  tls.next_layer().connect({net::ip::make_address("127.0.0.1"), server.port()});
  tls.handshake(net::ssl::stream_base::client);
  const std::string request = "GET /login HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  net::write(tls, net::buffer(request));
  std::string reply;
  boost::system::error_code ec;
  char buf[4096];
  for (int i = 0; i < 1000; ++i) {  // bounded: the server closes after its reply
    const size_t n = tls.read_some(net::buffer(buf), ec);
    // Appended before the error is looked at, so bytes delivered together with the end of the
    // stream are kept. The close itself shows up as an error and ends the loop.
    reply.append(buf, n);
    if (ec) break;
  }
  EXPECT_EQ(StatusOf(reply), 200) << reply.substr(0, 300);
  // This header tells browsers to use HTTPS alone for this host from now on.
  EXPECT_NE(reply.find("Strict-Transport-Security"), std::string::npos);
  EXPECT_NE(reply.find("; Secure"), std::string::npos);  // the login form's cookie

  // A plain request to the TLS port is no valid handshake, so no HTTP reply comes back and the
  // status is 0.
  const std::string plain = Exchange(server.port(), Get("/login"), std::chrono::seconds(15));
  EXPECT_EQ(StatusOf(plain), 0) << plain.substr(0, 100);
  EXPECT_EQ(StatusOf(Exchange(server.port(), Get("/login"), 5s)), 0);
}

}  // namespace
}  // namespace vantrel::test
