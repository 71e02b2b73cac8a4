#pragma once
// The web view's pages and downloads, as plain request-in, response-out: routing, the login
// and its session, the CSRF check, and every page. No sockets here (server.h carries requests
// to it), so tests drive it directly as well as over HTTP. It only reads the history.

#include <functional>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <utility>
#include <vector>

#include "quality/product_catalogue.h"
#include "report/protocol.h"
#include "web/request_parts.h"
#include "web/sessions.h"
#include "web/store_pool.h"
#include "web/user_store.h"

namespace vantrel::web {

struct WebRequest {
  std::string method;  // "GET", "POST", ...
  std::string target;  // "/results?place=x"
  std::string cookie;  // the Cookie header
  std::string acceptLanguage;
  std::string contentType;
  std::string body;
  std::string peer;  // the client's address
};

struct WebResponse {
  int status = 200;
  std::string contentType = "text/html; charset=utf-8";
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;  // Location, Set-Cookie, ...
  bool eventStream = false;  // the connection goes on as a live event stream
  std::string user;          // who asked, for the log
  std::string sessionToken;  // of an event stream, to check it is still logged in
  std::string logNote;       // why it failed, for the server's log only (never for the page)
};

// Renders a protocol as PDF bytes (empty when it failed); the program's main gives one that
// runs on the thread of its QGuiApplication.
using PdfRenderer = std::function<std::string(const report::Protocol&)>;

struct WebAppOptions {
  bool secureCookies = false;          // the server speaks TLS: cookies only over it
  size_t pageSize = 50;                // results per page
  size_t maxDownloadRows = 200000;     // a larger download is refused with the count
  std::function<std::string()> today;  // "YYYY-MM-DD"; the local date when empty
};

// The users of the web view behind a lock (one connection).
class UserDirectory {
 public:
  explicit UserDirectory(std::unique_ptr<UserStore> store) : store_(std::move(store)) {}
  std::optional<WebUser> Find(const std::string& name) {
    std::lock_guard lock(mu_);
    return store_->Find(name);
  }

 private:
  std::mutex mu_;  // guards store_
  std::unique_ptr<UserStore> store_;
};

class WebApp {
 public:
  WebApp(StorePool& stores, UserDirectory& users, SessionTable& sessions, LoginThrottle& throttle,
         quality::ProductCatalogue catalogue, PdfRenderer pdf, WebAppOptions options);

  WebResponse Handle(const WebRequest& request);
  // What the live pages get when the history changed: JSON with the total, today's count and
  // the newest results.
  std::string LiveSummary();
  // Whether the session behind this cookie value is still logged in.
  bool SessionAlive(const std::string& token);

  static constexpr char kSessionCookie[] = "vantrel_session";
  static constexpr char kLoginCookie[] = "vantrel_login";
  static constexpr char kLanguageCookie[] = "vantrel_lang";

 private:
  struct Context;
  WebResponse Route(Context& c);
  WebResponse LoginPage(Context& c, int status, const std::string& message);
  WebResponse Login(Context& c);
  WebResponse Logout(Context& c);
  WebResponse Overview(Context& c, bool partOnly);
  WebResponse Results(Context& c);
  WebResponse Download(Context& c, bool json);
  WebResponse SamplePage(Context& c);
  WebResponse SamplePdf(Context& c);
  WebResponse TrendPage(Context& c, bool svgOnly);
  WebResponse Instruments(Context& c);
  std::string Page(Context& c, const std::string& title, const std::string& active,
                   const std::string& content);
  std::string Today() const;

  StorePool& stores_;
  UserDirectory& users_;
  SessionTable& sessions_;
  LoginThrottle& throttle_;
  quality::ProductCatalogue catalogue_;
  PdfRenderer pdf_;
  WebAppOptions options_;
  std::counting_semaphore<2> hashing_{2};  // Argon2 checks at once: bounds their memory
};

}  // namespace vantrel::web
