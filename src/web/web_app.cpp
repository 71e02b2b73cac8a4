#include "web/web_app.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "base/csv.h"
#include "history/history_format.h"
#include "history/recording.h"
#include "measure/modes.h"
#include "quality/verdict.h"
#include "report/history_protocol.h"
#include "web/escape.h"
#include "web/password.h"
#include "web/static_files.h"
#include "web/texts.h"
#include "web/trend_svg.h"

namespace vantrel::web {

using history::HistoryEntry;
using history::HistoryFilter;
using quality::Outcome;

struct WebApp::Context {
  const WebRequest& request;
  Target target;
  Fields cookies;
  Language language = Language::kEnglish;
  std::optional<Session> session;
  std::string sessionToken;
  std::vector<std::pair<std::string, std::string>> extraHeaders;  // e.g. the language cookie
  std::string_view T(std::string_view english) const { return Tr(language, english); }
  std::string Q(const char* name) const {
    auto it = target.query.find(name);
    return it == target.query.end() ? std::string() : it->second;
  }
};

namespace {

std::string DateOffset(const std::string& day, int days) {
  int y = 0, m = 0, d = 0;
  if (std::sscanf(day.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3) return day;
  using namespace std::chrono;
  const sys_days base = year_month_day{year{y}, month{static_cast<unsigned>(m)},
                                       std::chrono::day{static_cast<unsigned>(d)}};
  const year_month_day r{base + std::chrono::days{days}};
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(r.year()),
                static_cast<unsigned>(r.month()), static_cast<unsigned>(r.day()));
  return buf;
}

WebResponse Text(int status, std::string body) {
  WebResponse r;
  r.status = status;
  r.contentType = "text/plain; charset=utf-8";
  r.body = std::move(body);
  return r;
}

WebResponse Redirect(const std::string& location) {
  WebResponse r;
  r.status = 303;
  r.headers.emplace_back("Location", location);
  return r;
}

std::string Cookie(const std::string& name, const std::string& value, bool secure,
                   const std::string& extra = "") {
  return name + "=" + value + "; Path=/; HttpOnly; SameSite=Strict" + (secure ? "; Secure" : "") +
         extra;
}

// How a verdict shows: a class for its colour, and a sign and a word so that it never rests on
// colour alone.
struct OutcomeLook {
  const char* cssClass;
  const char* sign;
};
OutcomeLook LookOf(Outcome o) {
  switch (o) {
    case Outcome::kPass:
      return {"v-pass", "\u2713"};
    case Outcome::kBorderline:
      return {"v-borderline", "!"};
    case Outcome::kFail:
      return {"v-fail", "\u2717"};
    case Outcome::kNotJudged:
      break;
  }
  return {"v-none", "\u2013"};
}
const char* OutcomeClass(Outcome o) { return LookOf(o).cssClass; }

std::string VerdictCell(const quality::Verdict& v, Language lang) {
  const std::string word(Tr(lang, quality::OutcomeWord(v.outcome)));
  return std::string("<td class=\"verdict ") + OutcomeClass(v.outcome) + "\" title=\"" +
         Html(v.Text()) + "\"><span aria-hidden=\"true\">" + LookOf(v.outcome).sign + "</span> " +
         Html(word) + "</td>";
}

// The main values of a result: its quantities ("RON 95.1, MON 85.0"), else its first value
// cells.
std::string ValuesText(const HistoryEntry& e) {
  std::string out;
  for (const auto& q : report::QuantitiesOfEntry(e)) {
    if (!out.empty()) out += ", ";
    out += std::string(quality::InfoOf(q.quantity).key) + " " +
           quality::FormatQuantity(q.quantity, q.value);
  }
  if (!out.empty()) return out;
  int shown = 0;
  for (int cell = history::kFirstValueCell; cell < kResultColumnCount && shown < 3; ++cell) {
    const auto& v = e.Value(cell);
    if (v.empty() || cell == 8) continue;  // the temperature has a column of its own
    if (!out.empty()) out += ", ";
    out += std::string(kResultColumns[static_cast<size_t>(cell)]) + " " + history::CellText(v);
    ++shown;
  }
  return out;
}

std::string Td(const std::string& text) { return "<td>" + Html(text) + "</td>"; }

std::string SampleLink(const std::string& sampleId) {
  if (sampleId.empty()) return "<td></td>";
  return "<td><a href=\"/sample?id=" + UrlEncode(sampleId) + "\">" + Html(sampleId) + "</a></td>";
}

std::string Field(const std::string& name, std::string_view label, const std::string& value,
                  const char* type = "text") {
  return "<label>" + Html(label) + " <input type=\"" + type + "\" name=\"" + name + "\" value=\"" +
         Html(value) + "\"></label> ";
}

struct ResultQuery {
  HistoryFilter filter;
  std::optional<Outcome> verdict;
  history::ResultPage page;
  std::string sort = "time";
  std::string error;  // a filter that cannot be used, shown on the page
};

constexpr std::pair<const char*, history::ResultOrder> kSorts[] = {
    {"time", history::ResultOrder::kTime},
    {"place", history::ResultOrder::kPlace},
    {"product", history::ResultOrder::kProduct},
    {"mode", history::ResultOrder::kMode},
    {"instrument", history::ResultOrder::kInstrument},
    {"sample", history::ResultOrder::kSample},
};

std::optional<int> ModeOfText(const std::string& text) {
  if (auto code = history::ModeOfCell(text)) return *code;
  if (text.empty() || text.size() > 6) return std::nullopt;
  char* end = nullptr;
  const long code = std::strtol(text.c_str(), &end, 0);
  if (*end == '\0' && code >= 0 && code <= 0xFF) return static_cast<int>(code);
  return std::nullopt;
}

}  // namespace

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

bool WebApp::SessionAlive(const std::string& token) { return sessions_.Find(token).has_value(); }

WebResponse WebApp::Handle(const WebRequest& request) {
  Context c{request,
            ParseTarget(request.target),
            ParseCookies(request.cookie),
            Language::kEnglish,
            std::nullopt,
            {},
            {}};
  c.language = LanguageOf(request.acceptLanguage);
  if (auto it = c.cookies.find(kLanguageCookie); it != c.cookies.end())
    c.language = it->second == "ru" ? Language::kRussian : Language::kEnglish;
  if (const std::string lang = c.Q("lang"); lang == "ru" || lang == "en") {
    c.language = lang == "ru" ? Language::kRussian : Language::kEnglish;
    c.extraHeaders.emplace_back("Set-Cookie", std::string(kLanguageCookie) + "=" + lang +
                                                  "; Path=/; SameSite=Strict; Max-Age=31536000" +
                                                  (options_.secureCookies ? "; Secure" : ""));
  }
  if (auto it = c.cookies.find(kSessionCookie); it != c.cookies.end()) {
    c.session = sessions_.Find(it->second);
    if (c.session) c.sessionToken = it->second;
  }
  WebResponse r;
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
  if (c.session) r.user = c.session->user;
  for (auto& h : c.extraHeaders) r.headers.push_back(h);
  return r;
}

WebResponse WebApp::Route(Context& c) {
  const std::string& path = c.target.path;
  const std::string& method = c.request.method;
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
  if (!c.session) {
    // Pages send the browser to the login form; downloads and the live stream just refuse.
    const bool page = method == "GET" && (path == "/" || path == "/results" || path == "/sample" ||
                                          path == "/trend" || path == "/instruments");
    if (page) return Redirect("/login");
    return Text(401, "login required\n");
  }
  if (method == "POST") {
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
  if (cookie == c.cookies.end() || token.empty() || !SameSecret(cookie->second, token))
    return LoginPage(c, 403, std::string(c.T("The form has expired; please log in again.")));
  const std::string name = field("name");
  const std::string password = field("password");
  if (const auto wait = throttle_.Wait(name, c.request.peer); wait.count() > 0) {
    WebResponse r = LoginPage(c, 429,
                              std::string(c.T("Too many failed logins. Try again in")) + " " +
                                  std::to_string(wait.count()) + " " + std::string(c.T("s")) + ".");
    r.headers.emplace_back("Retry-After", std::to_string(wait.count()));
    return r;
  }
  bool ok = false;
  std::optional<WebUser> user;
  if (IsValidUserName(name)) user = users_.Find(name);
  {
    hashing_.acquire();
    struct Release {
      std::counting_semaphore<2>& s;
      ~Release() { s.release(); }
    } release{hashing_};
    // An unknown name costs the same check as a known one.
    static const std::string kDummy = HashPassword("not a password of anybody");
    ok = VerifyPassword(user ? user->passwordHash : kDummy, password) && user.has_value();
  }
  if (!ok) {
    throttle_.Failed(name.substr(0, 64), c.request.peer);
    return LoginPage(c, 401, std::string(c.T("Wrong name or password.")));
  }
  throttle_.Succeeded(name, c.request.peer);
  const std::string session = sessions_.Create(user->name);
  WebResponse r = Redirect("/");
  r.user = user->name;
  r.headers.emplace_back("Set-Cookie", Cookie(kSessionCookie, session, options_.secureCookies));
  r.headers.emplace_back("Set-Cookie",
                         Cookie(kLoginCookie, "", options_.secureCookies, "; Max-Age=0"));
  return r;
}

WebResponse WebApp::Logout(Context& c) {
  sessions_.Remove(c.sessionToken);
  WebResponse r = Redirect("/login");
  r.headers.emplace_back("Set-Cookie",
                         Cookie(kSessionCookie, "", options_.secureCookies, "; Max-Age=0"));
  return r;
}

std::string WebApp::LiveSummary() {
  auto store = stores_.Acquire();
  try {
    const std::string today = Today();
    nlohmann::json j;
    // Counted over the week's and the day's rows (an index range), never the whole history.
    HistoryFilter week;
    week.from = DateOffset(today, -6);
    week.to = today;
    j["week"] = store->Count(week);
    HistoryFilter t;
    t.from = t.to = today;
    j["today"] = store->Count(t);
    HistoryFilter newest;
    newest.limit = 10;
    auto latest = store->Query(newest);
    nlohmann::json rows = nlohmann::json::array();
    for (auto it = latest.rbegin(); it != latest.rend(); ++it) {
      const auto v = report::JudgeEntry(*it, catalogue_);
      rows.push_back({{"time", CleanText(it->ResultTime())},
                      {"place", CleanText(it->place)},
                      {"product", CleanText(it->product)},
                      {"mode", CleanText(it->modeName)},
                      {"values", CleanText(ValuesText(*it))},
                      {"serial", CleanText(it->serial)},
                      {"verdict", std::string(quality::OutcomeWord(v.outcome))}});
    }
    j["latest"] = rows;
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (...) {
    store.Broken();
    throw;
  }
}

WebResponse WebApp::Overview(Context& c, bool partOnly) {
  auto store = stores_.Acquire();
  try {
    const std::string today = Today();
    HistoryFilter week;
    week.from = DateOffset(today, -6);
    week.to = today;
    const std::string todayStart = today + " 00:00:00";
    const auto pairs = store->Groups(week, history::GroupBy::kPlaceAndProduct, todayStart);
    const auto instruments = store->Groups(week, history::GroupBy::kInstrument, todayStart);
    HistoryFilter newest;
    newest.limit = 10;
    const auto latest = store->Query(newest);
    size_t todayCount = 0, weekCount = 0;
    for (const auto& g : pairs) todayCount += g.since, weekCount += g.count;

    std::string part = "<section id=\"summary\"><h2>" + Html(c.T("Latest verdict")) + " (" +
                       Html(c.T("in the last 7 days")) + ")</h2>";
    if (pairs.empty()) {
      part += "<p>" + Html(c.T("No results.")) + "</p>";
    } else {
      part += "<table class=\"pairs\"><thead><tr><th>" + Html(c.T("Place")) + "</th><th>" +
              Html(c.T("Product")) + "</th><th>" + Html(c.T("Today")) + "</th><th>" +
              Html(c.T("Last 7 days")) + "</th><th>" + Html(c.T("Latest result")) + "</th><th>" +
              Html(c.T("Verdict")) + "</th></tr></thead><tbody>";
      for (const auto& g : pairs) {
        const auto v = report::JudgeEntry(g.latest, catalogue_);
        part += "<tr class=\"" + std::string(OutcomeClass(v.outcome)) + "\">" + Td(g.latest.place) +
                Td(g.latest.product) + "<td class=\"num\">" + std::to_string(g.since) +
                "</td><td class=\"num\">" + std::to_string(g.count) + "</td>" +
                Td(g.latest.ResultTime()) + VerdictCell(v, c.language) + "</tr>";
      }
      part += "</tbody></table>";
    }
    part += "<h2>" + Html(c.T("Instruments")) +
            "</h2><table class=\"instruments\"><thead><tr><th>" + Html(c.T("Serial")) +
            "</th><th>" + Html(c.T("Identification")) + "</th><th>" + Html(c.T("Last result")) +
            "</th><th>" + Html(c.T("Correction in force")) + "</th></tr></thead><tbody>";
    for (const auto& g : instruments) {
      const HistoryEntry& e = g.latest;
      const std::string& serial = e.serial;
      const std::string corr = !e.correction ? std::string(c.T("unknown"))
                                             : std::string(c.T(*e.correction ? "yes" : "no"));
      part += "<tr>" + Td(serial.empty() ? std::string(c.T("unknown")) : serial) +
              Td(e.instrumentId) + Td(e.ResultTime()) + Td(corr) + "</tr>";
    }
    part += "</tbody></table></section>";

    if (partOnly) {
      WebResponse r;
      r.body = part;
      return r;
    }
    std::string latestRows;
    for (auto it = latest.rbegin(); it != latest.rend(); ++it) {
      const auto v = report::JudgeEntry(*it, catalogue_);
      latestRows += "<tr>" + Td(it->ResultTime()) + Td(it->place) + Td(it->product) +
                    Td(it->modeName) + Td(ValuesText(*it)) + Td(it->serial) +
                    VerdictCell(v, c.language) + "</tr>";
    }
    // The live script fills the same table from the stream; its words come with the page.
    nlohmann::json words = {{"pass", c.T("pass")},
                            {"fail", c.T("fail")},
                            {"borderline", c.T("borderline")},
                            {"not judged", c.T("not judged")}};
    std::string content =
        "<p class=\"counter\" id=\"live\"><span>" + Html(c.T("Results in the last 7 days")) +
        ": <strong id=\"week\">" + std::to_string(weekCount) + "</strong></span> <span>" +
        Html(c.T("today")) + ": <strong id=\"today\">" + std::to_string(todayCount) +
        "</strong></span> <span class=\"live-state\" id=\"live-state\"></span></p>"
        "<script type=\"application/json\" id=\"words\">" +
        ScriptJson(words.dump()) + "</script>" + part + "<h2>" + Html(c.T("Latest results")) +
        "</h2><table id=\"latest\"><thead><tr><th>" + Html(c.T("Time")) + "</th><th>" +
        Html(c.T("Place")) + "</th><th>" + Html(c.T("Product")) + "</th><th>" + Html(c.T("Mode")) +
        "</th><th>" + Html(c.T("Value")) + "</th><th>" + Html(c.T("Instrument")) + "</th><th>" +
        Html(c.T("Verdict")) + "</th></tr></thead><tbody>" + latestRows + "</tbody></table>";
    WebResponse r;
    r.body = Page(c, std::string(c.T("Overview")), "Overview", content);
    return r;
  } catch (...) {
    store.Broken();
    throw;
  }
}

namespace {

ResultQuery ParseResultQuery(const Fields& q, Language lang, size_t pageSize) {
  ResultQuery r;
  auto get = [&](const char* name) {
    auto it = q.find(name);
    return it == q.end() ? std::string() : it->second;
  };
  r.filter.from = get("from");
  r.filter.to = get("to");
  for (std::string* d : {&r.filter.from, &r.filter.to}) {
    if (!d->empty() && !history::IsIsoDate(*d)) {
      r.error = std::string(Tr(lang, "not a date YYYY-MM-DD:")) + " " + *d;
      d->clear();
    }
  }
  r.filter.place = get("place");
  r.filter.product = get("product");
  r.filter.serial = get("instrument");
  r.filter.text = get("text");
  if (const std::string mode = get("mode"); !mode.empty()) {
    r.filter.mode = ModeOfText(mode);
    if (!r.filter.mode) r.error = std::string(Tr(lang, "not a mode name or code:")) + " " + mode;
  }
  if (const std::string v = get("verdict"); !v.empty()) r.verdict = quality::OutcomeOfWord(v);
  r.sort = get("sort");
  r.page.order = history::ResultOrder::kTime;
  bool known = false;
  for (auto [name, order] : kSorts)
    if (r.sort == name) r.page.order = order, known = true;
  if (!known) r.sort = "time";
  r.page.descending = get("dir") != "asc";
  long pageNo = std::strtol(get("page").c_str(), nullptr, 10);
  if (pageNo < 1 || pageNo > 100000000) pageNo = 1;
  r.page.count = pageSize;
  r.page.offset = static_cast<size_t>(pageNo - 1) * pageSize;
  return r;
}

// The query text of a filter, for links that keep it.
std::string FilterQuery(const Fields& q, std::initializer_list<const char*> drop) {
  std::string out;
  for (const auto& field : q) {
    const std::string& k = field.first;
    if (field.second.empty() || k == "lang") continue;
    if (std::find_if(drop.begin(), drop.end(), [&k](const char* d) { return k == d; }) !=
        drop.end())
      continue;
    out += (out.empty() ? "" : "&") + UrlEncode(k) + "=" + UrlEncode(field.second);
  }
  return out;
}

// The results of a query with a verdict: the other filters in SQL, the verdict on each result
// (it is judged against the catalogue, not stored), read in slices.
template <class OnEntry>
void ForEachJudged(history::HistoryStore& store, const ResultQuery& q,
                   const quality::ProductCatalogue& catalogue, OnEntry onEntry) {
  history::ResultPage slice = q.page;
  slice.offset = 0;
  slice.count = 2000;
  for (;;) {
    const auto rows = store.QueryPage(q.filter, slice);
    for (const HistoryEntry& e : rows) {
      const auto v = report::JudgeEntry(e, catalogue);
      if (!q.verdict || v.outcome == *q.verdict)
        if (!onEntry(e, v)) return;
    }
    if (rows.size() < slice.count) return;
    slice.offset += slice.count;
  }
}

}  // namespace

WebResponse WebApp::Results(Context& c) {
  const ResultQuery q = ParseResultQuery(c.target.query, c.language, options_.pageSize);
  auto store = stores_.Acquire();
  try {
    std::vector<std::pair<HistoryEntry, quality::Verdict>> rows;
    size_t total = 0;
    if (q.verdict) {
      ForEachJudged(*store, q, catalogue_, [&](const HistoryEntry& e, const quality::Verdict& v) {
        if (total >= q.page.offset && rows.size() < q.page.count) rows.emplace_back(e, v);
        ++total;
        return true;
      });
    } else {
      total = store->Count(q.filter);
      for (auto& e : store->QueryPage(q.filter, q.page)) {
        auto v = report::JudgeEntry(e, catalogue_);
        rows.emplace_back(std::move(e), std::move(v));
      }
    }
    const Fields& f = c.target.query;
    auto get = [&](const char* name) {
      auto it = f.find(name);
      return it == f.end() ? std::string() : it->second;
    };
    std::string content;
    if (!q.error.empty()) content += "<p class=\"error\" role=\"alert\">" + Html(q.error) + "</p>";
    content +=
        "<form method=\"get\" action=\"/results\" class=\"filter\">" +
        Field("from", c.T("From"), get("from"), "date") +
        Field("to", c.T("To"), get("to"), "date") + Field("place", c.T("Place"), get("place")) +
        Field("product", c.T("Product"), get("product")) + Field("mode", c.T("Mode"), get("mode")) +
        Field("instrument", c.T("Instrument"), get("instrument")) + "<label>" +
        Html(c.T("Verdict")) + " <select name=\"verdict\"><option value=\"\">" + Html(c.T("any")) +
        "</option>";
    for (Outcome o : {Outcome::kPass, Outcome::kBorderline, Outcome::kFail, Outcome::kNotJudged}) {
      const std::string word(quality::OutcomeWord(o));
      content += "<option value=\"" + Html(word) + "\"" + (q.verdict == o ? " selected" : "") +
                 ">" + Html(c.T(word)) + "</option>";
    }
    content += "</select></label> " + Field("text", c.T("Text"), get("text")) +
               "<input type=\"hidden\" name=\"sort\" value=\"" + Html(q.sort) +
               "\"><input type=\"hidden\" name=\"dir\" value=\"" +
               (q.page.descending ? "desc" : "asc") + "\"><button type=\"submit\">" +
               Html(c.T("Show")) + "</button></form>";
    const std::string keep = FilterQuery(f, {"page"});
    const std::string filterOnly = FilterQuery(f, {"page", "sort", "dir"});
    content += "<p class=\"downloads\"><a href=\"/results.csv?" + Html(filterOnly) +
               "\" download>" + Html(c.T("Download CSV")) + "</a> <a href=\"/results.json?" +
               Html(filterOnly) + "\" download>" + Html(c.T("Download JSON")) +
               "</a> <span class=\"count\">" + std::to_string(total) + " " + Html(c.T("results")) +
               "</span></p>";
    auto header = [&](const char* sort, std::string_view label) {
      const bool current = q.sort == sort;
      const std::string dir = current && q.page.descending ? "asc" : "desc";
      const std::string href = "/results?" + FilterQuery(f, {"page", "sort", "dir"}) +
                               (filterOnly.empty() ? "" : "&") + "sort=" + sort + "&dir=" + dir;
      std::string mark;
      if (current) mark = q.page.descending ? " \u25BC" : " \u25B2";
      return std::string("<th") +
             (current
                  ? (q.page.descending ? " aria-sort=\"descending\"" : " aria-sort=\"ascending\"")
                  : "") +
             "><a href=\"" + Html(href) + "\">" + Html(label) + mark + "</a></th>";
    };
    if (rows.empty()) {
      content += "<p>" + Html(c.T("No results.")) + "</p>";
    } else {
      content += "<table id=\"results\"><thead><tr>" + header("time", c.T("Time")) +
                 header("place", c.T("Place")) + header("product", c.T("Product")) +
                 header("mode", c.T("Mode")) + "<th>" + Html(c.T("Value")) + "</th>" +
                 header("sample", c.T("Sample id")) + header("instrument", c.T("Instrument")) +
                 "<th>" + Html(c.T("Operator")) + "</th><th>" + Html(c.T("Note")) + "</th><th>" +
                 Html(c.T("Verdict")) + "</th></tr></thead><tbody>";
      for (const auto& [e, v] : rows)
        content += "<tr>" + Td(e.ResultTime()) + Td(e.place) + Td(e.product) + Td(e.modeName) +
                   Td(ValuesText(e)) + SampleLink(e.sampleId) + Td(e.serial) + Td(e.operatorName) +
                   Td(e.note) + VerdictCell(v, c.language) + "</tr>";
      content += "</tbody></table>";
    }
    const size_t pages = std::max<size_t>(1, (total + q.page.count - 1) / q.page.count);
    const size_t pageNo = q.page.offset / q.page.count + 1;
    content += "<nav class=\"pages\">";
    if (pageNo > 1)
      content += "<a rel=\"prev\" href=\"/results?" + Html(keep) + (keep.empty() ? "" : "&amp;") +
                 "page=" + std::to_string(pageNo - 1) + "\">" + Html(c.T("Previous")) + "</a> ";
    content += Html(c.T("Page")) + " " + std::to_string(pageNo) + " " + Html(c.T("of")) + " " +
               std::to_string(pages);
    if (pageNo < pages)
      content += " <a rel=\"next\" href=\"/results?" + Html(keep) + (keep.empty() ? "" : "&amp;") +
                 "page=" + std::to_string(pageNo + 1) + "\">" + Html(c.T("Next")) + "</a>";
    content += "</nav>";
    WebResponse r;
    r.body = Page(c, std::string(c.T("Results")), "Results", content);
    return r;
  } catch (...) {
    store.Broken();
    throw;
  }
}

WebResponse WebApp::Download(Context& c, bool json) {
  ResultQuery q = ParseResultQuery(c.target.query, c.language, options_.pageSize);
  if (!q.error.empty()) return Text(400, q.error + "\n");
  auto store = stores_.Acquire();
  try {
    if (!q.verdict) {
      const size_t n = store->Count(q.filter);
      if (n > options_.maxDownloadRows)
        return Text(413, std::string(c.T("Too many results for one download; narrow the filter:")) +
                             " " + std::to_string(n) + " (" + std::string(c.T("at most")) + " " +
                             std::to_string(options_.maxDownloadRows) + ")\n");
    }
    q.page.order = history::ResultOrder::kTime;
    q.page.descending = false;
    std::string out;
    if (json) {
      out = "[";
    } else {
      std::vector<std::string> names(kResultColumns.begin(), kResultColumns.end());
      for (const char* extra : {"Sample", "Operator", "Note", "Serial", "Instrument",
                                "Program version", "Result time", "Verdict"})
        names.emplace_back(extra);
      out = CsvLine(names);
    }
    size_t n = 0;
    bool tooMany = false;
    ForEachJudged(*store, q, catalogue_, [&](const HistoryEntry& e, const quality::Verdict& v) {
      if (++n > options_.maxDownloadRows) {
        tooMany = true;
        return false;
      }
      if (json) {
        nlohmann::json j = nlohmann::json::parse(history::ToJson(e));
        j["verdict"] = std::string(quality::OutcomeWord(v.outcome));
        out += (n > 1 ? ",\n" : "\n") +
               j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      } else {
        const history::Cells cells = history::CellsOf(e);
        std::vector<std::string> row(cells.begin(), cells.end());
        for (const std::string* s :
             {&e.sampleId, &e.operatorName, &e.note, &e.serial, &e.instrumentId, &e.programVersion})
          row.push_back(*s);
        row.push_back(e.ResultTime());
        row.push_back(v.Text());
        // The sample and the serial stay texts ("04173") in a spreadsheet.
        static constexpr size_t kSample = kResultColumnCount;
        static constexpr size_t kTextColumns[] = {kSample, kSample + 3};
        out += CsvLine(row, kTextColumns);
      }
      return true;
    });
    if (tooMany)
      return Text(413, std::string(c.T("Too many results for one download; narrow the filter:")) +
                           " " + std::string(c.T("at most")) + " " +
                           std::to_string(options_.maxDownloadRows) + "\n");
    if (json) out += "\n]\n";
    WebResponse r;
    r.contentType = json ? "application/json; charset=utf-8" : "text/csv; charset=utf-8";
    r.body = std::move(out);
    r.headers.emplace_back("Content-Disposition", std::string("attachment; filename=\"results.") +
                                                      (json ? "json" : "csv") + "\"");
    return r;
  } catch (...) {
    store.Broken();
    throw;
  }
}

WebResponse WebApp::SamplePage(Context& c) {
  const std::string id = c.Q("id");
  auto store = stores_.Acquire();
  try {
    std::vector<HistoryEntry> results;
    if (!id.empty()) results = report::ResultsOfSample(*store, id);
    std::string content = "<form method=\"get\" action=\"/sample\">" +
                          Field("id", c.T("Sample id"), id) + "<button type=\"submit\">" +
                          Html(c.T("Show")) + "</button></form>";
    if (results.empty()) {
      if (!id.empty()) content += "<p>" + Html(c.T("No such sample.")) + "</p>";
      WebResponse r;
      r.status = id.empty() ? 200 : 404;
      r.body = Page(c, std::string(c.T("Sample")), "", content);
      return r;
    }
    if (const std::string mixed = report::MixedSampleText(results, catalogue_); !mixed.empty()) {
      content += "<p class=\"refused\">" + Html(mixed) + "</p>";
      WebResponse r;
      r.status = 409;
      r.body = Page(c, std::string(c.T("Sample")) + " " + id, "", content);
      return r;
    }
    const report::Protocol p = report::ProtocolOfResults(results, catalogue_, {});
    auto row = [&](std::string_view label, const std::string& value) {
      return "<tr><th>" + Html(label) + "</th><td>" + Html(value) + "</td></tr>";
    };
    content += "<table class=\"facts\">" + row(c.T("Sample id"), p.sampleId) +
               row(c.T("Product"), p.product) + row(c.T("Place"), p.place) +
               row(c.T("Time"), p.sampledAt) + row(c.T("Operator"), p.operatorName) +
               row(c.T("Note"), p.note) + row(c.T("Instrument"), p.instrumentId) +
               row(c.T("Correction in force"), p.correction) + "</table>";
    content += "<p><a class=\"pdf\" href=\"/sample.pdf?id=" + Html(UrlEncode(id)) + "\">" +
               Html(c.T("Download the PDF protocol")) + "</a></p>";
    content += "<h2>" + Html(c.T("Statistics")) + "</h2><table><thead><tr><th>" +
               Html(c.T("Quantity")) + "</th><th>" + Html(c.T("Result")) + "</th><th>n</th><th>" +
               Html(c.T("Limit")) + "</th><th>" + Html(c.T("Standard")) + "</th><th>" +
               Html(c.T("Verdict")) + "</th><th>" + Html(c.T("Remark")) +
               "</th></tr></thead><tbody>";
    for (const auto& pr : p.rows)
      content += "<tr>" + Td(pr.quantity) + Td(pr.result + (pr.unit.empty() ? "" : " " + pr.unit)) +
                 "<td class=\"num\">" + std::to_string(pr.n) + "</td>" + Td(pr.limit) +
                 Td(pr.standard) + Td(std::string(c.T(pr.verdict))) + Td(pr.remark) + "</tr>";
    content += "</tbody></table><p class=\"conclusion\"><strong>" + Html(c.T("Conclusion")) +
               ":</strong> " + Html(p.conclusion) + "</p>";
    content += "<h2>" + Html(c.T("Results")) + "</h2><table><thead><tr><th>" + Html(c.T("Time")) +
               "</th><th>" + Html(c.T("Mode")) + "</th><th>" + Html(c.T("Value")) + "</th><th>" +
               Html(c.T("Instrument")) + "</th><th>" + Html(c.T("Verdict")) +
               "</th></tr></thead><tbody>";
    for (const HistoryEntry& e : results)
      content += "<tr>" + Td(e.ResultTime()) + Td(e.modeName) + Td(ValuesText(e)) + Td(e.serial) +
                 VerdictCell(report::JudgeEntry(e, catalogue_), c.language) + "</tr>";
    content += "</tbody></table>";
    WebResponse r;
    r.body = Page(c, std::string(c.T("Sample")) + " " + id, "", content);
    return r;
  } catch (...) {
    store.Broken();
    throw;
  }
}

WebResponse WebApp::SamplePdf(Context& c) {
  const std::string id = c.Q("id");
  std::vector<HistoryEntry> results;
  {
    auto store = stores_.Acquire();
    try {
      if (!id.empty()) results = report::ResultsOfSample(*store, id);
    } catch (...) {
      store.Broken();
      throw;
    }
  }
  if (results.empty()) return Text(404, "no such sample\n");
  if (!pdf_) return Text(501, "this server makes no PDF protocols\n");
  if (const std::string mixed = report::MixedSampleText(results, catalogue_); !mixed.empty())
    return Text(409, mixed + "\n");
  const std::string pdf = pdf_(report::ProtocolOfResults(results, catalogue_, {}));
  if (pdf.empty()) return Text(500, "the protocol could not be rendered\n");
  WebResponse r;
  r.contentType = "application/pdf";
  r.body = pdf;
  // The file name keeps only plain characters of the sample id.
  std::string name;
  for (char ch : id)
    if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
        ch == '-' || ch == '_')
      name += ch;
  r.headers.emplace_back("Content-Disposition", "attachment; filename=\"protocol-" +
                                                    (name.empty() ? "sample" : name) + ".pdf\"");
  return r;
}

WebResponse WebApp::TrendPage(Context& c, bool svgOnly) {
  const std::string place = c.Q("place"), product = c.Q("product");
  std::string quantityKey = c.Q("quantity");
  const auto quantity = quality::QuantityOfKey(quantityKey.empty() ? "RON" : quantityKey);
  const std::string today = Today();
  std::string from = c.Q("from"), to = c.Q("to");
  if (!history::IsIsoDate(from)) from = DateOffset(today, -89);
  if (!history::IsIsoDate(to)) to = today;
  TrendChart chart;
  chart.limitWord = std::string(c.T("limit"));
  if (quantity) {
    const auto& info = quality::InfoOf(*quantity);
    quantityKey = info.key;
    chart.title = std::string(info.key) + " \u2014 " + place + " / " + product + " (" + from +
                  " \u2026 " + to + ")";
    chart.unit = info.unit;
    if (const auto* spec = catalogue_.Find(product))
      if (const auto* limit = spec->LimitOf(*quantity))
        chart.min = limit->min, chart.max = limit->max;
    if (!place.empty() || !product.empty()) {
      auto store = stores_.Acquire();
      try {
        HistoryFilter f;
        f.place = place;
        f.product = product;
        f.from = from;
        f.to = to;
        for (const HistoryEntry& e : store->Query(f))
          for (const auto& qv : report::QuantitiesOfEntry(e))
            if (qv.quantity == *quantity)
              chart.points.push_back(
                  {e.ResultTime(), quality::RoundedAsShown(qv.quantity, qv.value)});
      } catch (...) {
        store.Broken();
        throw;
      }
    }
  }
  const std::string svg = TrendSvg(chart);
  if (svgOnly) {
    WebResponse r;
    r.contentType = "image/svg+xml";
    r.body = svg;
    return r;
  }
  std::string content = "<form method=\"get\" action=\"/trend\" class=\"filter\">" +
                        Field("place", c.T("Place"), place) +
                        Field("product", c.T("Product"), product) + "<label>" +
                        Html(c.T("Quantity")) + " <select name=\"quantity\">";
  for (const auto& info : quality::kQuantities)
    content += "<option value=\"" + std::string(info.key) + "\"" +
               (quantityKey == info.key ? " selected" : "") + ">" + info.key + "</option>";
  content += "</select></label> " + Field("from", c.T("From"), from, "date") +
             Field("to", c.T("To"), to, "date") + "<button type=\"submit\">" + Html(c.T("Draw")) +
             "</button></form>";
  if (chart.points.empty() && (!place.empty() || !product.empty()))
    content += "<p>" + Html(c.T("No values in this range.")) + "</p>";
  content += "<figure>" + svg + "</figure>";
  WebResponse r;
  r.body = Page(c, std::string(c.T("Trend")), "Trend", content);
  return r;
}

WebResponse WebApp::Instruments(Context& c) {
  auto store = stores_.Acquire();
  try {
    std::string content;
    const auto corrections = store->Corrections({});
    for (const std::string& serial : store->Distinct("serial")) {
      HistoryFilter f;
      f.serial = serial;
      f.limit = 500;
      const auto recent = store->Query(f);
      if (recent.empty()) continue;
      const HistoryEntry& last = recent.back();
      std::set<std::string> versions;
      for (const auto& e : recent)
        if (!e.programVersion.empty()) versions.insert(e.programVersion);
      std::string versionText;
      for (const auto& v : versions) versionText += (versionText.empty() ? "" : ", ") + v;
      content += "<section class=\"instrument\"><h2>" + Html(c.T("Serial")) + " " + Html(serial) +
                 "</h2><table class=\"facts\"><tr><th>" + Html(c.T("Identification")) + "</th>" +
                 Td(last.instrumentId) + "</tr><tr><th>" + Html(c.T("Program versions seen")) +
                 "</th>" + Td(versionText) + "</tr><tr><th>" + Html(c.T("Last result")) + "</th>" +
                 Td(last.ResultTime()) + "</tr></table>";
      std::string log;
      for (const auto& r : corrections) {
        if (r.serial != serial) continue;
        auto num = [](std::optional<double> v) {
          if (!v) return std::string("\u2013");
          char buf[32];
          std::snprintf(buf, sizeof buf, "%.2f", *v);
          return std::string(buf);
        };
        log += "<tr>" + Td(r.time) + Td(r.modeName) + Td(r.action) +
               Td(num(r.beforeFirst) + " / " + num(r.beforeSecond)) +
               Td(num(r.afterFirst) + " / " + num(r.afterSecond)) + Td(r.operatorName) + "</tr>";
      }
      if (!log.empty())
        content += "<h3>" + Html(c.T("Correction log")) + "</h3><table><thead><tr><th>" +
                   Html(c.T("Time")) + "</th><th>" + Html(c.T("Mode")) + "</th><th>" +
                   Html(c.T("Action")) + "</th><th>" + Html(c.T("Before")) + "</th><th>" +
                   Html(c.T("After")) + "</th><th>" + Html(c.T("Operator")) +
                   "</th></tr></thead><tbody>" + log + "</tbody></table>";
      content += "</section>";
    }
    if (content.empty()) content = "<p>" + Html(c.T("No results.")) + "</p>";
    WebResponse r;
    r.body = Page(c, std::string(c.T("Instruments")), "Instruments", content);
    return r;
  } catch (...) {
    store.Broken();
    throw;
  }
}

}  // namespace vantrel::web
