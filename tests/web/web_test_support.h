/*
 * Runs the whole web app in process against one database target, so a test sends requests and
 * reads responses without a socket. The constructor stores the user first and then builds the
 * directory and the app over the same target. Login chains the form, its token and the post, and
 * the cookie it returns feeds later Get, Post and CsrfOf calls. Sessions and login throttling read
 * one shared clock, which moves only through Advance.
 */
#pragma once
// A web view over a scratch history for the tests: the app with a clock the test moves, a user
// "alice" with a known password, and requests made as a browser would make them.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "history/history_store.h"
#include "history_test_support.h"
#include "web/password.h"
#include "web/sessions.h"
#include "web/store_pool.h"
#include "web/user_store.h"
#include "web/web_app.h"

namespace vantrel::test {

inline constexpr char kPassword[] = "correct horse battery";

class WebFixture {
 public:
  explicit WebFixture(history::DatabaseTarget target, web::WebAppOptions options = {},
                      web::PdfRenderer pdf = nullptr)
      : target_(std::move(target)), stores_(target_) {
    {
      // The inner scope destroys this store before the directory opens its own on the same target,
      // and alice exists by then.
      web::UserStore users(target_);
      users.Put("alice", web::HashPassword(kPassword));
    }
    users_ = std::make_unique<web::UserDirectory>(std::make_unique<web::UserStore>(target_));
    // A fixed date keeps pages that depend on today repeatable; a caller's own function wins.
    if (!options.today) options.today = [] { return std::string("2024-02-05"); };
    app_ = std::make_unique<web::WebApp>(stores_, *users_, sessions_, throttle_,
                                         quality::DefaultCatalogue(), std::move(pdf), options);
  }

  history::HistoryStore& Store() {
    if (!store_) store_ = std::make_unique<history::HistoryStore>(target_);
    return *store_;
  }
  web::WebApp& App() { return *app_; }
  void Advance(std::chrono::seconds s) { now_ += s; }

  web::WebResponse Get(const std::string& target, const std::string& cookie = "",
                       const std::string& language = "en") {
    web::WebRequest r;
    r.method = "GET";
    r.target = target;
    r.cookie = cookie;
    r.acceptLanguage = language;
    r.peer = peer;
    return app_->Handle(r);
  }
  web::WebResponse Post(const std::string& target, const std::string& body,
                        const std::string& cookie) {
    web::WebRequest r;
    r.method = "POST";
    r.target = target;
    r.body = body;
    r.cookie = cookie;
    r.contentType = "application/x-www-form-urlencoded";
    r.peer = peer;
    return app_->Handle(r);
  }

  // The login form's token and its cookie, then the login itself.
  web::WebResponse TryLogin(const std::string& name, const std::string& password) {
    // The token goes back twice, as form field and as cookie. Only the password is encoded, so a
    // name holding & or + would change the body.
    const auto form = Get("/login");
    const std::string token = FieldValue(form.body, "csrf");
    return Post("/login", "csrf=" + token + "&name=" + name + "&password=" + Encode(password),
                "vantrel_login=" + token);
  }
  // The session cookie ("vantrel_session=...") of a good login.
  std::string Login() {
    // Cuts the attributes off at the first semicolon; without a Set-Cookie header the result is an
    // empty string.
    const auto r = TryLogin("alice", kPassword);
    const std::string cookie = HeaderValue(r, "Set-Cookie");
    return cookie.substr(0, cookie.find(';'));
  }
  // The CSRF token of the session, as its pages carry it.
  std::string CsrfOf(const std::string& cookie) {
    return FieldValue(Get("/", cookie).body, "csrf");
  }

  static std::string HeaderValue(const web::WebResponse& r, const std::string& name) {
    for (const auto& [n, v] : r.headers)
      if (n == name) return v;
    return {};
  }
  // Matches only when value directly follows name, in double quotes, and returns the text without
  // decoding entities.
  static std::string FieldValue(const std::string& html, const std::string& name) {
    const std::string key = "name=\"" + name + "\" value=\"";
    const size_t p = html.find(key);
    if (p == std::string::npos) return {};
    const size_t start = p + key.size();
    return html.substr(start, html.find('"', start) - start);
  }
  static std::string Encode(const std::string& s) {
    std::string out;
    // Unsigned matters: a negative char would print as more than two hex digits. Every byte is
    // encoded, so a space gives %20.
    for (unsigned char c : s) {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
    return out;
  }

  std::string peer = "127.0.0.1";

 private:
  history::DatabaseTarget target_;
  web::WebClock::time_point now_ = web::WebClock::time_point() + std::chrono::hours(1000);
  web::SessionTable sessions_{[this] { return now_; }};
  web::LoginThrottle throttle_{[this] { return now_; }};
  web::StorePool stores_;
  std::unique_ptr<web::UserDirectory> users_;
  // Declared after the members it is built from, so it is destroyed before them.
  std::unique_ptr<web::WebApp> app_;
  std::unique_ptr<history::HistoryStore> store_;
};

}  // namespace vantrel::test
