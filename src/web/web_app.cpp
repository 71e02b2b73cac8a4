/*
 * Turns one request into one response. Handle gathers cookies, language and session into a
 * Context, Route picks the answer, and Handle then adds the user for the log and the queued
 * headers. The order in Route is the access rule: static files and the login come first,
 * everything after them needs a session, and a POST there also needs that session's CSRF token.
 * Requests share the session table, the throttle and the semaphore that limits password checks.
 */
#include "web/web_app.h"

#include <ctime>

#include "web/escape.h"
#include "web/password.h"
#include "web/static_files.h"
#include "web/texts.h"
#include "web/web_page_parts.h"

namespace vantrel::web {

namespace {

// Status 303 makes the browser fetch the new place with GET, so reloading after a login or logout
// does not send the form again.
WebResponse Redirect(const std::string& location) {
  WebResponse r;
  r.status = 303;
  r.headers.emplace_back("Location", location);
  return r;
}

// HttpOnly hides the cookie from scripts, and SameSite=Strict keeps it out of requests that start
// on other sites. The value goes in unescaped; callers here pass tokens or an empty text. The
// extra part must bring its own leading "; ".
std::string Cookie(const std::string& name, const std::string& value, bool secure,
                   const std::string& extra = "") {
  return name + "=" + value + "; Path=/; HttpOnly; SameSite=Strict" + (secure ? "; Secure" : "") +
         extra;
}

}  // namespace

// The first four are kept as references and must outlive the app; the catalogue, renderer and
// options become its own.
WebApp::WebApp(StorePool& stores, UserDirectory& users, SessionTable& sessions,
               LoginThrottle& throttle, quality::ProductCatalogue catalogue, PdfRenderer pdf,
               WebAppOptions options)
    : stores_(stores),
      users_(users),
      sessions_(sessions),
      throttle_(throttle),
      catalogue_(std::move(catalogue)),
      pdf_(std::move(pdf)),
      options_(std::move(options)) {}

std::string WebApp::Today() const {
  if (options_.today) return options_.today();
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buf[16];
  std::strftime(buf, sizeof buf, "%Y-%m-%d", &tm);
  return buf;
}

// Asks the table anew on each call, so an event stream opened earlier can notice that its session
// has ended.
bool WebApp::SessionAlive(const std::string& token) { return sessions_.Find(token).has_value(); }

WebResponse WebApp::Handle(const WebRequest& request) {
  Context c{request,
            ParseTarget(request.target),
            ParseCookies(request.cookie),
            Language::kEnglish,
            std::nullopt,
            {},
            {}};
  // Three sources in rising order of weight: the browser's header, the language cookie, then
  // "lang" in the query. A cookie saying "ru" with "?lang=en" gives English and rewrites the
  // cookie.
  c.language = LanguageOf(request.acceptLanguage);
  if (auto it = c.cookies.find(kLanguageCookie); it != c.cookies.end())
    c.language = it->second == "ru" ? Language::kRussian : Language::kEnglish;
  // Other values are ignored, so nothing but these two words can reach the Set-Cookie header. The
  // cookie lasts 365 days of 86400 seconds.
  if (const std::string lang = c.Q("lang"); lang == "ru" || lang == "en") {
    c.language = lang == "ru" ? Language::kRussian : Language::kEnglish;
    c.extraHeaders.emplace_back("Set-Cookie", std::string(kLanguageCookie) + "=" + lang +
                                                  "; Path=/; SameSite=Strict; Max-Age=31536000" +
                                                  (options_.secureCookies ? "; Secure" : ""));
  }
  // The token is kept only when its session was found; an outdated cookie counts as no login at
  // all.
  if (auto it = c.cookies.find(kSessionCookie); it != c.cookies.end()) {
    c.session = sessions_.Find(it->second);
    if (c.session) c.sessionToken = it->second;
  }
  WebResponse r;
  // Handlers are tried in order, so the 503 for the history has to stand above the general 500. A
  // UserStoreError from the login ends in the general one.
  try {
    r = Route(c);
  } catch (const history::HistoryError& e) {
    // Where the database is stays out of the page: the log has it.
    r = Text(503, std::string(
                      Tr(c.language, "The history database cannot be read now; try again later.")) +
                      "\n");
    r.logNote = e.what();
  } catch (const std::exception& e) {
    r = Text(500,
             std::string(Tr(c.language, "Internal error; the server's log says more.")) + "\n");
    r.logNote = e.what();
  }
  // After a logout c.session still holds its copy, so the log can name who left. Without a
  // session, r.user stays as the handler set it.
  if (c.session) r.user = c.session->user;
  // Added after Route, so a changed language is remembered with error answers too.
  for (auto& h : c.extraHeaders) r.headers.push_back(h);
  return r;
}

WebResponse WebApp::Route(Context& c) {
  const std::string& path = c.target.path;
  const std::string& method = c.request.method;
  // Comes before the session check because the login page needs its style sheet and script.
  // "/static/style.css" is looked up as "style.css".
  if (path.rfind("/static/", 0) == 0) {
    if (method != "GET" && method != "HEAD") return Text(405, "method not allowed\n");
    const StaticFile* f = FindStaticFile(path.substr(8));
    if (!f) return Text(404, "not found\n");
    WebResponse r;
    r.contentType = f->contentType;
    r.body = f->content;
    return r;
  }
  if (path == "/login") {
    if (method == "POST") return Login(c);
    if (method != "GET" && method != "HEAD") return Text(405, "method not allowed\n");
    if (c.session) return Redirect("/");
    return LoginPage(c, 200, "");
  }
  // Everything below this block may rely on c.session being set.
  if (!c.session) {
    // Pages send the browser to the login form; downloads and the live stream just refuse.
    const bool page = method == "GET" && (path == "/" || path == "/results" || path == "/sample" ||
                                          path == "/trend" || path == "/instruments");
    if (page) return Redirect("/login");
    return Text(401, "login required\n");
  }
  if (method == "POST") {
    // The token is checked before the path, so a POST to an unknown path without it gets 403, not
    // 404.
    const Fields form = ParseUrlEncoded(c.request.body);
    auto it = form.find("csrf");
    if (it == form.end() || !SameSecret(it->second, c.session->csrf))
      return Text(403, "the form's CSRF token is missing or wrong\n");
    if (path == "/logout") return Logout(c);
    return Text(404, "not found\n");
  }
  if (method != "GET" && method != "HEAD") return Text(405, "method not allowed\n");
  if (path == "/") return Overview(c, false);
  if (path == "/overview/part") return Overview(c, true);
  if (path == "/events") {
    WebResponse r;
    r.eventStream = true;
    r.contentType = "text/event-stream";
    r.sessionToken = c.sessionToken;
    // The first event goes out at once: "retry" asks the browser to reconnect after 2000 ms, and
    // the blank line ends the event. The summary has to stay on one line, as a line break would
    // end its data field.
    r.body = "retry: 2000\nevent: results\ndata: " + LiveSummary() + "\n\n";
    return r;
  }
  if (path == "/results") return Results(c);
  if (path == "/results.csv") return Download(c, false);
  if (path == "/results.json") return Download(c, true);
  if (path == "/sample") return SamplePage(c);
  if (path == "/sample.pdf") return SamplePdf(c);
  if (path == "/trend") return TrendPage(c, false);
  if (path == "/trend.svg") return TrendPage(c, true);
  if (path == "/instruments") return Instruments(c);
  WebResponse r;
  r.status = 404;
  r.body = Page(c, std::string(c.T("Not found.")), "", "<p>" + Html(c.T("Not found.")) + "</p>");
  return r;
}

// The title is escaped here, but content goes in as it is, so callers must escape what they put
// into it. The active argument is the English menu name, whatever the page's language; an empty
// one marks no entry.
std::string WebApp::Page(Context& c, const std::string& title, const std::string& active,
                         const std::string& content) {
  std::string nav;
  for (auto [href, name] : {std::pair{"/", "Overview"},
                            {"/results", "Results"},
                            {"/trend", "Trend"},
                            {"/instruments", "Instruments"}}) {
    nav += std::string("<a href=\"") + href + "\"" +
           (active == name ? " aria-current=\"page\"" : "") + ">" + Html(c.T(name)) + "</a> ";
  }
  std::string out = "<!DOCTYPE html>\n<html lang=\"" + std::string(LanguageCode(c.language)) +
                    "\"><head><meta charset=\"utf-8\"><meta name=\"viewport\" "
                    "content=\"width=device-width, initial-scale=1\"><title>" +
                    Html(title) + " \u2014 " + Html(c.T("Vantrel fleet view")) +
                    "</title><link rel=\"stylesheet\" href=\"/static/style.css\"></head><body>"
                    "<header><nav>" +
                    nav + "</nav><div class=\"who\">";
  // Logging out is a form rather than a link, because Route takes it only as a POST with the
  // session's token.
  if (c.session) {
    out += "<span class=\"user\">" + Html(c.session->user) +
           "</span> <form method=\"post\" action=\"/logout\"><input type=\"hidden\" "
           "name=\"csrf\" value=\"" +
           Html(c.session->csrf) + "\"><button type=\"submit\">" + Html(c.T("Log out")) +
           "</button></form>";
  }
  out +=
      " <span class=\"lang\"><a href=\"?lang=en\" hreflang=\"en\">English</a> | <a "
      "href=\"?lang=ru\" hreflang=\"ru\">\u0420\u0443\u0441\u0441\u043a\u0438\u0439</a></span>"
      "</div></header><main><h1>" +
      Html(title) + "</h1>" + content +
      "</main><script src=\"/static/app.js\"></script></body></html>\n";
  return out;
}

// Each call makes a new token, so the cookie and the hidden field change together. Failed logins
// come back here too, with their own status and a plain message that is escaped below.
WebResponse WebApp::LoginPage(Context& c, int status, const std::string& message) {
  // A login form carries a token that must come back both as a cookie and as a field: a page
  // of another site can send neither.
  const std::string token = RandomToken(16);
  std::string content;
  if (!message.empty()) content += "<p class=\"error\" role=\"alert\">" + Html(message) + "</p>";
  content +=
      "<form method=\"post\" action=\"/login\" class=\"login\"><input type=\"hidden\" "
      "name=\"csrf\" value=\"" +
      token + "\">" + Field("name", c.T("Name"), c.Q("name")) + "<label>" + Html(c.T("Password")) +
      " <input type=\"password\" name=\"password\" autocomplete=\"current-password\"></label> "
      "<button type=\"submit\">" +
      Html(c.T("Log in")) + "</button></form>";
  WebResponse r;
  r.status = status;
  r.body = Page(c, std::string(c.T("Log in")), "", content);
  // The cookie lasts an hour; a form sent later gets a 403 together with a fresh form.
  r.headers.emplace_back("Set-Cookie",
                         Cookie(kLoginCookie, token, options_.secureCookies, "; Max-Age=3600"));
  return r;
}

WebResponse WebApp::Login(Context& c) {
  const Fields form = ParseUrlEncoded(c.request.body);
  auto field = [&](const char* name) {
    auto it = form.find(name);
    return it == form.end() ? std::string() : it->second;
  };
  auto cookie = c.cookies.find(kLoginCookie);
  const std::string token = field("csrf");
  // An empty token is refused before the comparison, so an empty cookie and an empty field do not
  // count as a match.
  if (cookie == c.cookies.end() || token.empty() || !SameSecret(cookie->second, token))
    return LoginPage(c, 403, std::string(c.T("The form has expired; please log in again.")));
  const std::string name = field("name");
  const std::string password = field("password");
  // Asked before any hashing, so a client that has to wait costs no Argon2 check and takes no
  // place in the semaphore.
  if (const auto wait = throttle_.Wait(name, c.request.peer); wait.count() > 0) {
    WebResponse r = LoginPage(c, 429,
                              std::string(c.T("Too many failed logins. Try again in")) + " " +
                                  std::to_string(wait.count()) + " " + std::string(c.T("s")) + ".");
    r.headers.emplace_back("Retry-After", std::to_string(wait.count()));
    return r;
  }
  bool ok = false;
  std::optional<WebUser> user;
  // A malformed name never reaches the database; it leaves user empty and goes on like an unknown
  // one. The directory's lock is held for the lookup only, not during the slow check.
  if (IsValidUserName(name)) user = users_.Find(name);
  {
    // At most two checks run at once; further logins wait here.
    hashing_.acquire();
    // Gives the place back at the end of the block, even when hashing throws. It is made after
    // acquire, so it cannot return a place that was not taken.
    struct Release {
      std::counting_semaphore<2>& s;
      ~Release() { s.release(); }
    } release{hashing_};
    // An unknown name costs the same check as a known one.
    static const std::string kDummy = HashPassword("not a password of anybody");
    // VerifyPassword has to stand on the left: with has_value() first, && would skip the hashing
    // for an unknown name, and the shorter answer time would tell which names exist.
    ok = VerifyPassword(user ? user->passwordHash : kDummy, password) && user.has_value();
  }
  if (!ok) {
    throttle_.Failed(name.substr(0, 64), c.request.peer);
    return LoginPage(c, 401, std::string(c.T("Wrong name or password.")));
  }
  throttle_.Succeeded(name, c.request.peer);
  // Being past the check means user is set. The session takes the name as stored, not as typed.
  const std::string session = sessions_.Create(user->name);
  WebResponse r = Redirect("/");
  r.user = user->name;
  r.headers.emplace_back("Set-Cookie", Cookie(kSessionCookie, session, options_.secureCookies));
  // The login token has served its purpose. Max-Age=0 makes the browser drop the cookie, which
  // needs the same name and path as when it was set.
  r.headers.emplace_back("Set-Cookie",
                         Cookie(kLoginCookie, "", options_.secureCookies, "; Max-Age=0"));
  return r;
}

WebResponse WebApp::Logout(Context& c) {
  // The server forgets the session first, so the old token is of no use even if the browser keeps
  // the cookie.
  sessions_.Remove(c.sessionToken);
  WebResponse r = Redirect("/login");
  r.headers.emplace_back("Set-Cookie",
                         Cookie(kSessionCookie, "", options_.secureCookies, "; Max-Age=0"));
  return r;
}

}  // namespace vantrel::web
