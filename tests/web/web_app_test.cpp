// The web view's pages, login and downloads, driven request by request over an SQLite history.

#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "history/result_content.h"
#include "report/protocol.h"
#include "web_test_support.h"

namespace vantrel::test {
namespace {

using web::WebResponse;

// Counts matches that may overlap, because the search resumes one character after the last hit:
// "aa" is found twice in "aaa". An empty search text would match at every position, so callers
// pass a real one.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// Googletest builds a new fixture object for each test, so every test starts with its own
// directory and its own empty SQLite history, and nothing recorded in one test shows up in
// another.
class WebAppTest : public ::testing::Test {
 protected:
  WebAppTest() : web(FreshTarget(Db::kSqlite, dir)) {}
  // An empty place keeps the one LiveEntry(n) chose, while the note is always overwritten, so
  // calling it with n alone records an entry with an empty note.
  void Record(int n, const std::string& place = "", const std::string& note = "") {
    history::HistoryEntry e = LiveEntry(n);
    if (!place.empty()) e.place = place;
    e.note = note;
    web.Store().Record(e);
  }
  // Must stay declared above web: members are constructed in this order, so the directory exists
  // when FreshTarget needs it, and destroyed in reverse, so the history is closed before its
  // directory goes.
  TempDir dir;
  WebFixture web;
};

TEST_F(WebAppTest, LoginGivesAStrictHttpOnlySessionCookie) {
  const WebResponse wrong = web.TryLogin("alice", "wrong password");
  EXPECT_EQ(wrong.status, 401);
  EXPECT_NE(wrong.body.find("Wrong name or password."), std::string::npos);
  // The right password under an unknown name gets the same 401 as a wrong password, so the status
  // does not tell which names exist.
  const WebResponse unknown = web.TryLogin("mallory", kPassword);
  EXPECT_EQ(unknown.status, 401);

  const WebResponse ok = web.TryLogin("alice", kPassword);
  EXPECT_EQ(ok.status, 303);
  EXPECT_EQ(WebFixture::HeaderValue(ok, "Location"), "/");
  const std::string cookie = WebFixture::HeaderValue(ok, "Set-Cookie");
  // rfind with position 0 can match only at the very start, so this is a starts-with test; the
  // tests below use the same idiom.
  EXPECT_EQ(cookie.rfind("vantrel_session=", 0), 0u);
  EXPECT_NE(cookie.find("HttpOnly"), std::string::npos);
  EXPECT_NE(cookie.find("SameSite=Strict"), std::string::npos);
  EXPECT_EQ(cookie.find("Secure"), std::string::npos);  // plain HTTP here

  // A browser sends back only name=value, so everything from the first semicolon is cut:
  // "vantrel_session=abc; HttpOnly" becomes "vantrel_session=abc".
  const std::string session = cookie.substr(0, cookie.find(';'));
  const WebResponse page = web.Get("/", session);
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.user, "alice");
  EXPECT_NE(page.body.find("alice"), std::string::npos);
}

// The fixture's own web runs with default options, so a second instance with its own directory is
// needed to see the Secure attribute appear.
TEST_F(WebAppTest, UnderTlsTheCookiesAreSecure) {
  TempDir other;
  web::WebAppOptions options;
  options.secureCookies = true;
  WebFixture tls(FreshTarget(Db::kSqlite, other), options);
  const WebResponse ok = tls.TryLogin("alice", kPassword);
  // A refused login might carry no session cookie at all, so the test stops here instead of
  // checking the header of the wrong reply.
  ASSERT_EQ(ok.status, 303);
  EXPECT_NE(WebFixture::HeaderValue(ok, "Set-Cookie").find("; Secure"), std::string::npos);
}

// A table of requests, each with the one status it must get. Pages without a session redirect with
// 303, while downloads and the live stream answer 401, since a redirect to a login form would be
// useless as data.
TEST_F(WebAppTest, HostileRequestsGetTheRightStatus) {
  const std::string session = web.Login();
  const std::string csrf = web.CsrfOf(session);
  // An empty token would turn the good logout at the end into one more request without CSRF, so
  // the test stops here.
  ASSERT_FALSE(csrf.empty());
  const struct {
    const char* what;
    // The requests run in the loop below and not while the table is built. They capture by
    // reference, so session and csrf have to outlive the table.
    std::function<WebResponse()> request;
    int status;
  } kCases[] = {
      {"no login, page", [&] { return web.Get("/results"); }, 303},
      {"no login, download", [&] { return web.Get("/results.csv"); }, 401},
      {"no login, live stream", [&] { return web.Get("/events"); }, 401},
      {"forged cookie", [&] { return web.Get("/", "vantrel_session=" + std::string(64, 'a')); },
       303},
      {"forged cookie, download", [&] { return web.Get("/results.json", "vantrel_session=x"); },
       401},
      {"logout without CSRF", [&] { return web.Post("/logout", "", session); }, 403},
      {"logout with a wrong CSRF",
       [&] { return web.Post("/logout", "csrf=" + std::string(64, '0'), session); }, 403},
      {"login without the form's cookie",
       [&] { return web.Post("/login", "csrf=abc&name=alice&password=x", ""); }, 403},
      {"login with another form's token",
       [&] { return web.Post("/login", "csrf=abc&name=alice&password=x", "vantrel_login=abd"); },
       403},
      {"DELETE",
       [&] {
         // Built by hand and given straight to the app, because the method is neither GET nor
         // POST. The session is valid, so the 405 can only come from the method.
         web::WebRequest r;
         r.method = "DELETE";
         r.target = "/results";
         r.cookie = session;
         return web.App().Handle(r);
       },
       405},
      {"unknown page", [&] { return web.Get("/etc/passwd", session); }, 404},
      {"path climbing out of the static files", [&] { return web.Get("/static/../main.cpp"); },
       404},
      {"a bad date", [&] { return web.Get("/results.csv?from=2024-99-01", session); }, 400},
  };
  // The cases run in table order against one app, and EXPECT lets the rest go on after a failure;
  // c.what names the one that failed.
  for (const auto& c : kCases) EXPECT_EQ(c.request().status, c.status) << c.what;
  // The session survived all that, and a good logout ends it.
  EXPECT_EQ(web.Get("/", session).status, 200);
  // The same cookie is used before and after: 200 while the session lives, then 303 to the login
  // once the logout with the right token has ended it.
  EXPECT_EQ(web.Post("/logout", "csrf=" + csrf, session).status, 303);
  EXPECT_EQ(web.Get("/", session).status, 303);
}

TEST_F(WebAppTest, SessionsExpireWhenIdleAndAfterTheirLifetime) {
  const std::string a = web.Login();
  // 29 and 31 minutes lie on either side of the idle limit. The request after 29 minutes restarts
  // the idle time, so the second wait is judged by its own 31 minutes and not by the 60 since the
  // login.
  web.Advance(std::chrono::minutes(29));
  EXPECT_EQ(web.Get("/", a).status, 200);  // in use: kept
  web.Advance(std::chrono::minutes(31));
  EXPECT_EQ(web.Get("/", a).status, 303);  // idle too long
  const std::string b = web.Login();
  // Each step stays under the idle limit, so only the lifetime can end this session. 24 steps make
  // 696 minutes, still inside 12 hours (720); the 25th makes 725 and passes it. An earlier end
  // leaves the loop as well.
  for (int i = 0; i < 25; ++i) {
    web.Advance(std::chrono::minutes(29));
    if (web.Get("/", b).status != 200) break;
  }
  EXPECT_EQ(web.Get("/", b).status, 303);  // 12 hours after the login even when in use
}

TEST_F(WebAppTest, FailedLoginsMakeTheNextWaitLongerPerNameAndPerAddress) {
  // The first three failures are answered at once with 401; only the attempt after them is held
  // back.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(web.TryLogin("alice", "guess").status, 401);
  WebResponse r = web.TryLogin("alice", kPassword);  // even the right password waits
  EXPECT_EQ(r.status, 429);
  EXPECT_EQ(WebFixture::HeaderValue(r, "Retry-After"), "1");
  // Moves the app's clock and does not sleep. With the one second over, the next guess is checked
  // again and fails with 401, and that fourth failure raises the wait from 1 second to 2.
  web.Advance(std::chrono::seconds(1));
  EXPECT_EQ(web.TryLogin("alice", "guess").status, 401);
  r = web.TryLogin("alice", "guess");
  EXPECT_EQ(r.status, 429);
  EXPECT_EQ(WebFixture::HeaderValue(r, "Retry-After"), "2");  // it doubles
  web.Advance(std::chrono::seconds(2));
  EXPECT_EQ(web.TryLogin("alice", kPassword).status, 303);  // a success clears it
  // One failure after the success is a plain 401 and brings no wait, which shows that the earlier
  // failures no longer count.
  EXPECT_EQ(web.TryLogin("alice", "guess").status, 401);

  // Another address trying many names is held up by its address.
  web.peer = "192.0.2.7";
  // Each name fails only once here, so no name comes near three failures; the address has all
  // three. That is why user9, never tried before, gets 429 on its first attempt.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(web.TryLogin("user" + std::to_string(i), "x").status, 401);
  EXPECT_EQ(web.TryLogin("user9", "x").status, 429);
  web.peer = "192.0.2.8";
  // A third address gets in at once: the wait belongs to the address that failed, and alice's
  // single failure above is too few to hold up her name.
  EXPECT_EQ(web.TryLogin("alice", kPassword).status, 303);
}

TEST_F(WebAppTest, HistoryTextsAreEscapedOnEveryPageAndDownload) {
  const std::string script = "<script>alert(1)</script>";
  const std::string note = "\"'><img src=x onerror=alert(2)>";
  // Filled in by hand because Record sets only place and note, while this test needs a different
  // piece of markup or formula in each of five fields.
  history::HistoryEntry e = LiveEntry(1);
  e.place = script;
  e.product = "=HYPERLINK(\"http://evil\")";
  e.note = note;
  e.sampleId = "S<1>";
  e.instrumentId = "<b>id</b>";
  web.Store().Record(e);
  const std::string session = web.Login();
  // The pages that show history text, some of them also repeating the filter from the query.
  // Encode keeps characters such as "<" and "=" from breaking the query itself.
  for (const std::string& target : std::vector<std::string>{
           "/", "/overview/part", "/results", "/results?place=" + WebFixture::Encode(script),
           "/sample?id=" + WebFixture::Encode("S<1>"), "/instruments",
           "/trend?place=" + WebFixture::Encode(script) + "&product=x"}) {
    const WebResponse r = web.Get(target, session);
    EXPECT_EQ(r.status, 200) << target;
    // These look for the raw opening bracket, so escaped text such as "&lt;img" does not match.
    // They also mean that none of these pages may hold an image tag of its own.
    EXPECT_EQ(r.body.find("<script>alert"), std::string::npos) << target;
    EXPECT_EQ(r.body.find("<img"), std::string::npos) << target;
    EXPECT_EQ(r.body.find("<b>id"), std::string::npos) << target;
  }
  // Finding no raw tag would also be true of a page that left the place out, so this checks that
  // the text is really there in its escaped form.
  EXPECT_NE(web.Get("/results", session).body.find("&lt;script&gt;alert(1)&lt;/script&gt;"),
            std::string::npos);

  // The live data carries the text exactly, to be set as text by the page.
  const auto live = nlohmann::json::parse(web.App().LiveSummary());
  EXPECT_EQ(live["latest"][0]["place"], script);

  const std::string csv = web.Get("/results.csv", session).body;
  // Two rules meet in this cell. A leading apostrophe keeps a spreadsheet from running text that
  // starts with "=" as a formula, and CSV quoting doubles the inner quotes, so =F("x") is written
  // as "'=F(""x"")".
  EXPECT_NE(csv.find("\"'=HYPERLINK(\"\"http://evil\"\")\""), std::string::npos);
  const auto json = nlohmann::json::parse(web.Get("/results.json", session).body);
  // JSON carries no formula guard: parsing the download gives the note back character for
  // character.
  EXPECT_EQ(json[0]["note"], note);
}

TEST_F(WebAppTest, FiltersAreValuesNotSql) {
  for (int n = 0; n < 5; ++n) Record(n);
  const std::string session = web.Login();
  // The quote would close a string literal if a filter were pasted into the SQL text; bound as a
  // value, it is just a place or product that nobody recorded.
  const std::string drop = WebFixture::Encode("'; DROP TABLE results;--");
  // sort, dir and page are not free text, yet an unknown value there must also give a normal page
  // and not an error.
  for (const char* field :
       {"place", "product", "text", "instrument", "mode", "sort", "dir", "page"}) {
    const WebResponse r = web.Get(std::string("/results?") + field + "=" + drop, session);
    EXPECT_TRUE(r.status == 200) << field << " " << r.status;
  }
  EXPECT_EQ(web.Get("/results.csv?text=" + drop, session).status, 200);
  // All five results are still counted after the eight page requests and the download, so none of
  // the values ran as SQL.
  EXPECT_EQ(web.Store().Count({}), 5u);
  EXPECT_EQ(Count(web.Get("/results.csv?place=" + drop, session).body, "\n"), 1u);  // header only
}

TEST_F(WebAppTest, ResultsPageThroughAnySizeSortedAndFiltered) {
  std::vector<history::HistoryEntry> entries;
  // LiveEntry cycles through three places and two products, so 120 entries hold each of the six
  // pairs 20 times.
  for (int n = 0; n < 120; ++n) entries.push_back(LiveEntry(n));
  web.Store().RecordMany(entries);
  const std::string session = web.Login();

  const std::string first = web.Get("/results", session).body;
  EXPECT_NE(first.find("120 results"), std::string::npos);
  EXPECT_NE(first.find("Page 1 of 3"), std::string::npos);
  // Only a bare "<tr>" is counted. A marked row such as <tr class="amended"> would be missed, so
  // this works because none of these results is withdrawn or amended.
  EXPECT_EQ(Count(first, "<tr>") - 1, 50u);  // the header row besides
  const std::string third = web.Get("/results?page=3", session).body;
  // 120 results at 50 a page leave 20 for page 3, and as the last page it must offer no link to a
  // next one.
  EXPECT_EQ(Count(third, "<tr>") - 1, 20u);
  EXPECT_EQ(third.find("rel=\"next\""), std::string::npos);

  // Newest first by default; ascending by time on request.
  const std::string asc = web.Get("/results?sort=time&dir=asc", session).body;
  // A missing time would make find return npos, the largest size_t, and the comparison below would
  // then pass for the wrong reason, so the later time must be present first.
  ASSERT_NE(asc.find("2024-02-01 00:01:00"), std::string::npos);
  EXPECT_LT(asc.find("2024-02-01 00:00:00"), asc.find("2024-02-01 00:01:00"));
  const std::string byPlace = web.Get("/results?sort=place&dir=asc", session).body;
  EXPECT_LT(byPlace.find("Lab 0"), byPlace.find("Lab 1"));

  // The filters of the command line: place and product, text, verdict.
  EXPECT_NE(web.Get("/results?place=Lab+1&product=AI-95", session).body.find("20 results"),
            std::string::npos);
  // The download applies the same filters as the page but is not split into pages: 20 matching
  // rows and the header make 21 line ends.
  const auto csv = web.Get("/results.csv?place=Lab+1&product=AI-95", session);
  EXPECT_EQ(csv.contentType, "text/csv; charset=utf-8");
  EXPECT_EQ(Count(csv.body, "\n"), 21u);
  // The verdicts split the results: each filtered download holds only its verdict, the page
  // counts the same, and together they are all.
  size_t all = 0;
  for (const char* verdict : {"pass", "borderline", "fail", "not-judged"}) {
    const auto json = nlohmann::json::parse(
        web.Get(std::string("/results.json?verdict=") + verdict, session).body);
    const auto page = web.Get(std::string("/results?verdict=") + verdict, session).body;
    EXPECT_NE(page.find(std::to_string(json.size()) + " results"), std::string::npos) << verdict;
    // The expected word comes from turning the query's word into an outcome and back, so the JSON
    // may spell a verdict differently from the query. Each word in the list has to be a known one
    // for that.
    for (const auto& row : json)
      EXPECT_EQ(row["verdict"], quality::OutcomeWord(*quality::OutcomeOfWord(verdict)));
    all += json.size();
  }
  // With each row already checked to hold its own verdict, a sum of 120 shows that no result falls
  // outside the four filters.
  EXPECT_EQ(all, 120u);
}

TEST_F(WebAppTest, DownloadsTooLargeAreRefusedWithTheCount) {
  TempDir other;
  web::WebAppOptions options;
  options.maxDownloadRows = 10;
  WebFixture small(FreshTarget(Db::kSqlite, other), options);
  std::vector<history::HistoryEntry> entries;
  // Eleven results against a limit of ten: one too many, and a number the refusal must name.
  for (int n = 0; n < 11; ++n) entries.push_back(LiveEntry(n));
  small.Store().RecordMany(entries);
  const std::string session = small.Login();
  const WebResponse r = small.Get("/results.csv", session);
  EXPECT_EQ(r.status, 413);
  EXPECT_NE(r.body.find("11"), std::string::npos);
  EXPECT_EQ(small.Get("/results.csv?verdict=pass", session).status == 200 ||
                small.Get("/results.csv?verdict=pass", session).status == 413,
            true);
  // The limit applies to the filtered rows and not to the whole history: of n = 0 to 10 only 0, 3,
  // 6 and 9 are at Lab 0, so four rows are allowed.
  EXPECT_EQ(small.Get("/results.csv?place=Lab+0", session).status, 200);
}

TEST_F(WebAppTest, OverviewSumsTodayAndTheWeekPerPlaceAndProduct) {
  // n = 0 to 5 gives each of the six pairs of place and product one result, all dated 2024-02-01,
  // inside the week but not today.
  for (int n = 0; n < 6; ++n) Record(n);
  for (int n : {6, 12}) {  // two more at Lab 0 for AI-92, today
    history::HistoryEntry e = LiveEntry(n);
    // n % 10 gives the minutes: 09:06 for 6 and 09:02 for 12. The newer one is thus recorded
    // first, so the overview has to find the newest by time and not by order of recording.
    e.instrumentTime = e.pcTime = "2024-02-05 09:0" + std::to_string(n % 10) + ":00";
    web.Store().Record(e);
  }
  history::HistoryEntry old = LiveEntry(7);
  old.instrumentTime = old.pcTime = "2024-01-20 10:00:00";  // before the week
  web.Store().Record(old);
  const std::string session = web.Login();
  const std::string page = web.Get("/", session).body;
  // Six from the loop and the two of today make 8; the January one would make it 9. The brackets
  // on both sides keep 18 or 80 from matching.
  EXPECT_NE(page.find("id=\"week\">8<"), std::string::npos);  // the old one is not of the week
  EXPECT_NE(page.find("id=\"today\">2<"), std::string::npos);
  // Today 2, the week 3 (the old one left out), the newest time of the three.
  EXPECT_NE(page.find("<td>Lab 0</td><td>AI-92</td><td class=\"num\">2</td><td "
                      "class=\"num\">3</td><td>2024-02-05 09:06:00</td>"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("Lab 0"), std::string::npos);
  EXPECT_NE(page.find("04173"), std::string::npos);  // the instrument
  // A verdict shows as a sign and a word, not by colour alone.
  EXPECT_TRUE(page.find("\u2713</span> pass") != std::string::npos ||
              page.find("\u2717</span> fail") != std::string::npos);
  EXPECT_NE(page.find("src=\"/static/app.js\""), std::string::npos);
  // Asked for without a session cookie: the static script is served without a login, unlike the
  // pages.
  EXPECT_EQ(web.Get("/static/app.js").status, 200);
}

TEST_F(WebAppTest, RussianByTheBrowsersLanguageAndByTheSwitch) {
  Record(1);
  const std::string session = web.Login();
  const WebResponse ru = web.Get("/", session, "ru-RU,ru;q=0.9,en;q=0.5");
  EXPECT_NE(ru.body.find("lang=\"ru\""), std::string::npos);
  EXPECT_NE(ru.body.find("\u041e\u0431\u0437\u043e\u0440"), std::string::npos);  // "Обзор"
  // The brackets limit the search to the title as an element's own text, so the same word inside
  // an attribute would not fail the test.
  EXPECT_EQ(ru.body.find(">Overview<"), std::string::npos);
  // The lang parameter wins over the browser's Russian, and the answer sets it as a cookie so that
  // the choice lasts beyond this request.
  const WebResponse en = web.Get("/?lang=en", session, "ru");
  EXPECT_NE(en.body.find(">Overview<"), std::string::npos);
  EXPECT_EQ(WebFixture::HeaderValue(en, "Set-Cookie").rfind("vantrel_lang=en", 0), 0u);
  // Here the cookie alone asks for Russian while the browser asks for English: a choice made
  // earlier beats the browser's language.
  EXPECT_NE(web.Get("/", session + "; vantrel_lang=ru", "en").body.find("lang=\"ru\""),
            std::string::npos);
}

// A withdrawn result is struck through behind the filter, with its word and reason, and left
// out of the overview's counts, the sample's statistics and the trend; an amended one shows
// its current value, its mark and the amendment.
TEST_F(WebAppTest, WithdrawnAndAmendedResultsAreMarkedAndWithdrawnOnesLeftOut) {
  std::vector<int64_t> ids;
  for (int n = 0; n < 3; ++n) {
    // n = 1, 3 and 5 are all AI-95 but come from three different places, so the place is set to
    // one; otherwise they would not share a trend or an overview row.
    history::HistoryEntry e = LiveEntry(n * 2 + 1);  // AI-95
    e.sampleId = "S-9";
    e.place = "Lab 1";
    web.Store().Record(e);
    // Read after Record, since the id names the stored result for Withdraw and Amend below.
    ids.push_back(e.id);
  }
  web.Store().Withdraw(ids[0], "2024-02-05 10:00:00", "Ирина", "air in the cell");
  web.Store().Amend(ids[1], {{history::AmendableField::kNote, "re-measured <b>"}},
                    "2024-02-05 10:05:00", "Ирина", "typed on the wrong line");
  const std::string session = web.Login();

  const std::string listed = web.Get("/results", session).body;
  // Three recorded less the withdrawn one; the amended one still counts as a full result.
  EXPECT_NE(listed.find("2 results"), std::string::npos);
  EXPECT_EQ(listed.find("class=\"withdrawn\""), std::string::npos) << "left out by default";
  EXPECT_NE(listed.find("<tr class=\"amended\">"), std::string::npos);
  EXPECT_NE(listed.find("<td>re-measured &lt;b&gt;</td>"), std::string::npos) << "the value now";
  // The old note was empty, hence the two spaces between "note:" and the arrow. Both the new value
  // and the reason stand beside the time and the name of whoever made the change.
  EXPECT_NE(listed.find("<span class=\"mark\">amended</span><ul><li>note:  \u2192 re-measured "
                        "&lt;b&gt; (2024-02-05 10:05:00, Ирина: typed on the wrong line)</li>"),
            std::string::npos)
      << listed;
  const std::string also = web.Get("/results?withdrawn=also", session).body;
  EXPECT_NE(also.find("3 results"), std::string::npos);
  EXPECT_NE(also.find("<tr class=\"withdrawn\">"), std::string::npos);
  EXPECT_NE(also.find("<span class=\"mark\">withdrawn</span> 2024-02-05 10:00:00, Ирина: air in "
                      "the cell"),
            std::string::npos);
  // The three settings must agree: 2 by default, 3 with "also", and the withdrawn one alone with
  // "only".
  EXPECT_NE(web.Get("/results?withdrawn=only", session).body.find("1 results"), std::string::npos);
  EXPECT_NE(web.Get("/results?withdrawn=also&lang=ru", session).body.find("отозван"),
            std::string::npos);

  // Left out of what the pages count and judge.
  EXPECT_NE(web.Get("/sample?id=S-9", session).body.find("<td class=\"num\">2</td>"),
            std::string::npos);
  const std::string svg =
      web.Get("/trend.svg?place=Lab+1&product=AI-95&quantity=RON&from=2024-01-01&to=2024-02-05",
              session)
          .body;
  // The trend draws one circle for each result, so two circles mean the withdrawn one is not
  // plotted.
  EXPECT_EQ(Count(svg, "<circle"), 2u);
  // This matches the week's count: in an overview row it is followed by the plain cell of the
  // newest time, while today's count is followed by another "num" cell.
  EXPECT_NE(web.Get("/", session).body.find("<td class=\"num\">2</td><td>"), std::string::npos);
  EXPECT_EQ(Count(web.Get("/results.csv", session).body, "\n"), 3u);  // the header and two
}

TEST(WebAppFaults, ADatabaseFaultIsSaidWithoutNamingTheDatabase) {
  TempDir dir;
  const std::string path = dir.File("history.sqlite");
  // A directory in the file's place makes every attempt to open the history fail, without needing
  // a broken file or changed permissions.
  std::filesystem::create_directory(path);  // no database can be opened there
  WebFixture web(history::ParseTarget(path));
  const std::string session = web.Login();  // the users live beside it, and still answer
  ASSERT_FALSE(session.empty());
  for (const char* target : {"/", "/results", "/results.csv", "/instruments"}) {
    const web::WebResponse r = web.Get(target, session);
    EXPECT_EQ(r.status, 503) << target;
    EXPECT_EQ(r.body.find(path), std::string::npos) << target << ": " << r.body;
    // The reply and the log note are kept apart: the user reads only that the history cannot be
    // reached, while the path goes to whoever reads the log.
    EXPECT_NE(r.logNote.find(path), std::string::npos) << target;  // the log says where
  }
}

// The sample page's PDF is a protocol made like any other: kept in the history, by the user.
TEST(WebAppProtocol, ThePdfOfASampleIsKeptInTheHistory) {
  TempDir dir;
  // The last argument turns a protocol into the PDF's bytes. This one writes the number and the
  // digest into a short text, so the body depends on the protocol and its hash can be compared
  // below.
  WebFixture web(FreshTarget(Db::kSqlite, dir), {}, [](const report::Protocol& p) {
    return "%PDF-1.4 " + p.protocolNumber + " " + p.resultsDigest;
  });
  for (int n : {1, 3}) {
    history::HistoryEntry e = LiveEntry(n);
    e.sampleId = "S-17";
    web.Store().Record(e);
  }
  const std::string session = web.Login();
  const WebResponse pdf = web.Get("/sample.pdf?id=S-17", session);
  ASSERT_EQ(pdf.status, 200) << pdf.body;
  const std::vector<history::KeptProtocol> kept = web.Store().KeptProtocols();
  // One download keeps exactly one protocol. The test stops otherwise, because kept[0] is read
  // next.
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].number, "S-17");
  EXPECT_EQ(kept[0].madeBy, "alice");
  EXPECT_EQ(kept[0].results.size(), 2u);
  // The kept hash is that of the exact bytes sent, so a PDF in someone's hands can be matched to
  // its protocol.
  EXPECT_EQ(kept[0].pdfSha256, history::Sha256Hex(pdf.body));
}

TEST_F(WebAppTest, SampleTrendAndInstrumentsShowTheirData) {
  for (int n = 0; n < 4; ++n) {
    // Odd numbers keep the product at AI-95, and the common place below puts all four results into
    // one trend.
    history::HistoryEntry e = LiveEntry(n * 2 + 1);  // AI-95 at Lab 1, 0, 2, 1
    e.sampleId = "S-17";
    e.place = "Lab 1";
    web.Store().Record(e);
  }
  const std::string session = web.Login();
  const WebResponse sample = web.Get("/sample?id=S-17", session);
  EXPECT_EQ(sample.status, 200);
  EXPECT_NE(sample.body.find("href=\"/sample.pdf?id=S-17\""), std::string::npos);
  EXPECT_NE(sample.body.find("<td class=\"num\">4</td>"), std::string::npos);  // n of the mean
  // An unknown sample is a 404, unlike a results filter that matches nothing, which gives a normal
  // page with no rows.
  EXPECT_EQ(web.Get("/sample?id=none", session).status, 404);
  EXPECT_EQ(web.Get("/sample.pdf?id=S-17", session).status, 501);  // no renderer in this test

  const WebResponse svg = web.Get(
      "/trend.svg?place=Lab+1&product=AI-95&quantity=RON&from=2024-01-01&to=2024-02-05", session);
  EXPECT_EQ(svg.contentType, "image/svg+xml");
  EXPECT_EQ(Count(svg.body, "<circle"), 4u);
  EXPECT_NE(svg.body.find("class=\"limit\""), std::string::npos);  // AI-95 has a RON limit
  // The trend page holds the drawing inline, besides the separate trend.svg address.
  EXPECT_NE(web.Get("/trend?place=Lab+1&product=AI-95", session).body.find("<svg"),
            std::string::npos);

  const std::string instruments = web.Get("/instruments", session).body;
  EXPECT_NE(instruments.find("Ver. 3.21"), std::string::npos);
  EXPECT_NE(instruments.find("H:Rivelgon FX-20 SN 04173"), std::string::npos);
}

}  // namespace
}  // namespace vantrel::test
