// The results page (the command line's filters, sorting and paging) and its CSV and JSON
// downloads.
#include <algorithm>
#include <nlohmann/json.hpp>

#include "base/csv.h"
#include "history/history_format.h"
#include "history/recording.h"
#include "measure/result_columns.h"
#include "report/history_protocol.h"
#include "web/escape.h"
#include "web/web_page_parts.h"

namespace vantrel::web {

using history::HistoryEntry;
using history::HistoryFilter;
using quality::Outcome;

namespace {

// A request's filters in the form the store and the pages need. The verdict stands apart from the
// filter because it is worked out for each entry and cannot be asked of the store.
struct ResultQuery {
  HistoryFilter filter;
  std::optional<Outcome> verdict;
  // Order, direction, offset and count for one page. A download and a verdict search take the
  // order and direction from it but read in slices of their own.
  history::ResultPage page;
  // One of the names in kSorts once parsed, so the page can compare it with its column names.
  std::string sort = "time";
  std::string error;  // a filter that cannot be used, shown on the page
};

// The names are what the sort links carry in the URL; the header calls in Results must use the
// same ones, or a click falls back to sorting by time.
constexpr std::pair<const char*, history::ResultOrder> kSorts[] = {
    {"time", history::ResultOrder::kTime},
    {"place", history::ResultOrder::kPlace},
    {"product", history::ResultOrder::kProduct},
    {"mode", history::ResultOrder::kMode},
    {"instrument", history::ResultOrder::kInstrument},
    {"sample", history::ResultOrder::kSample},
};

// Takes a mode by its name or, failing that, by its numeric code from 0 to 255. The result is
// empty when the text is neither.
std::optional<int> ModeOfText(const std::string& text) {
  if (auto code = history::ModeOfCell(text)) return *code;
  if (text.empty() || text.size() > 6) return std::nullopt;
  char* end = nullptr;
  // Base 0 lets the prefix choose the base: "31" is 31, "0x1F" is also 31, but "031" is octal and
  // gives 25.
  const long code = std::strtol(text.c_str(), &end, 0);
  // The end pointer must have reached the end of the text, so "12a" is refused and not read as 12.
  if (*end == '\0' && code >= 0 && code <= 0xFF) return static_cast<int>(code);
  return std::nullopt;
}

// Reads the filters without giving up on a bad one: it is left out and noted in error. Results
// shows the note above the rows, while Download refuses the request. With several bad values the
// last message stands.
ResultQuery ParseResultQuery(const Fields& q, Language lang, size_t pageSize) {
  ResultQuery r;
  auto get = [&](const char* name) {
    auto it = q.find(name);
    return it == q.end() ? std::string() : it->second;
  };
  r.filter.from = get("from");
  r.filter.to = get("to");
  // A text that is no date is cleared after it is quoted in the message, so it does not reach the
  // store as a bound.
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
    // The mode filter is empty here, so the query runs over all modes and the message tells the
    // reader why.
    if (!r.filter.mode) r.error = std::string(Tr(lang, "not a mode name or code:")) + " " + mode;
  }
  if (const std::string v = get("verdict"); !v.empty()) r.verdict = quality::OutcomeOfWord(v);
  // Other words, the empty one among them, leave the filter's own default in place.
  if (const std::string w = get("withdrawn"); w == "also")
    r.filter.withdrawn = HistoryFilter::Withdrawn::kAlso;
  else if (w == "only")
    r.filter.withdrawn = HistoryFilter::Withdrawn::kOnly;
  r.sort = get("sort");
  r.page.order = history::ResultOrder::kTime;
  bool known = false;
  for (auto [name, order] : kSorts)
    if (r.sort == name) r.page.order = order, known = true;
  // An unknown or missing name is replaced, so that the hidden form field and the column mark
  // agree with the order really used.
  if (!known) r.sort = "time";
  // Descending unless asked otherwise, so a plain visit starts with the newest results.
  r.page.descending = get("dir") != "asc";
  long pageNo = std::strtol(get("page").c_str(), nullptr, 10);
  // strtol gives 0 for an empty or non-numeric text, which lands on page 1. The upper bound keeps
  // the product below far from overflow in a 64-bit size.
  if (pageNo < 1 || pageNo > 100000000) pageNo = 1;
  r.page.count = pageSize;
  // Pages count from 1 and offsets from 0: page 3 with 50 rows a page starts at offset 100.
  r.page.offset = static_cast<size_t>(pageNo - 1) * pageSize;
  return r;
}

// The query text of a filter, for links that keep it.
std::string FilterQuery(const Fields& q, std::initializer_list<const char*> drop) {
  // The separators are plain ampersands, so callers pass the text through Html before it goes into
  // an attribute. The language and empty fields are always left out: place=North, page=2 and
  // lang=en with page dropped give "place=North".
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
  // The copy keeps the order and direction of the request; its offset and count are replaced,
  // since the page's own offset counts matches and not rows read.
  history::ResultPage slice = q.page;
  slice.offset = 0;
  slice.count = 2000;
  for (;;) {
    const auto rows = store.QueryPage(q.filter, slice);
    for (const HistoryEntry& e : rows) {
      const auto v = report::JudgeEntry(e, catalogue);
      // Without a verdict in the query every entry is passed on, which is how Download uses this
      // for both cases. The callback ends the reading by returning false.
      if (!q.verdict || v.outcome == *q.verdict)
        if (!onEntry(e, v)) return;
    }
    // A slice that is not full is the last one. With exactly 4000 rows the third read comes back
    // empty and ends the loop.
    if (rows.size() < slice.count) return;
    slice.offset += slice.count;
  }
}

}  // namespace

// Without a verdict the store counts and pages by itself. With one, the matching entries are found
// by judging each result, so the count and the page are worked out here. Both ways fill the same
// rows and total, from which the rest of the page is drawn.
WebResponse WebApp::Results(Context& c) {
  const ResultQuery q = ParseResultQuery(c.target.query, c.language, options_.pageSize);
  auto store = stores_.Acquire();
  try {
    std::vector<std::pair<HistoryEntry, quality::Verdict>> rows;
    size_t total = 0;
    if (q.verdict) {
      ForEachJudged(*store, q, catalogue_, [&](const HistoryEntry& e, const quality::Verdict& v) {
        // Before it is raised, total is the index of this match. With offset 50 and count 50,
        // matches 50 to 99 are kept; the others are just counted. The callback must go on to the
        // end, because the page shows the full number.
        if (total >= q.page.offset && rows.size() < q.page.count) rows.emplace_back(e, v);
        ++total;
        return true;
      });
    } else {
      // The total ignores paging, so it is counted apart from the one page that is read.
      total = store->Count(q.filter);
      for (auto& e : store->QueryPage(q.filter, q.page)) {
        auto v = report::JudgeEntry(e, catalogue_);
        rows.emplace_back(std::move(e), std::move(v));
      }
    }
    const Fields& f = c.target.query;
    // The form is filled from the request's own texts and not from the parsed query, so that a
    // refused mode stays in its field for the reader to correct.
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
    // The option's value is the English word the parser reads back; the label alone is translated.
    // An empty verdict equals none of the four, which leaves "any" chosen.
    for (Outcome o : {Outcome::kPass, Outcome::kBorderline, Outcome::kFail, Outcome::kNotJudged}) {
      const std::string word(quality::OutcomeWord(o));
      content += "<option value=\"" + Html(word) + "\"" + (q.verdict == o ? " selected" : "") +
                 ">" + Html(c.T(word)) + "</option>";
    }
    content +=
        "</select></label> <label>" + Html(c.T("Withdrawn")) + " <select name=\"withdrawn\">";
    for (auto [value, label] : {std::pair{"", "left out"}, std::pair{"also", "shown too"},
                                std::pair{"only", "only they"}})
      content += "<option value=\"" + std::string(value) + "\"" +
                 (get("withdrawn") == value ? " selected" : "") + ">" + Html(c.T(label)) +
                 "</option>";
    // The hidden fields keep the sorting when the filter is sent again. The page number is not
    // among them, so a new filter starts on page 1.
    content += "</select></label> " + Field("text", c.T("Text"), get("text")) +
               "<input type=\"hidden\" name=\"sort\" value=\"" + Html(q.sort) +
               "\"><input type=\"hidden\" name=\"dir\" value=\"" +
               (q.page.descending ? "desc" : "asc") + "\"><button type=\"submit\">" +
               Html(c.T("Show")) + "</button></form>";
    const std::string keep = FilterQuery(f, {"page"});
    // The downloads leave out sorting as well, since Download sets its own order.
    const std::string filterOnly = FilterQuery(f, {"page", "sort", "dir"});
    content += "<p class=\"downloads\"><a href=\"/results.csv?" + Html(filterOnly) +
               "\" download>" + Html(c.T("Download CSV")) + "</a> <a href=\"/results.json?" +
               Html(filterOnly) + "\" download>" + Html(c.T("Download JSON")) +
               "</a> <span class=\"count\">" + std::to_string(total) + " " + Html(c.T("results")) +
               "</span></p>";
    auto header = [&](const char* sort, std::string_view label) {
      const bool current = q.sort == sort;
      // The current column's link turns its direction round, and the other columns start
      // descending. Sorted by time descending, the time link asks for asc and the place link for
      // desc. The page number is dropped, as it means nothing in another order.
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
                 Html(c.T("Verdict")) + "</th><th>" + Html(c.T("Changes")) +
                 "</th></tr></thead><tbody>";
      for (const auto& [e, v] : rows)
        content += RowStart(e) + Td(e.ResultTime()) + Td(e.place) + Td(e.product) + Td(e.modeName) +
                   Td(ValuesText(e)) + SampleLink(e.sampleId) + Td(e.serial) + Td(e.operatorName) +
                   Td(e.note) + VerdictCell(v, c.language) + ChangesCell(e, c.language) + "</tr>";
      content += "</tbody></table>";
    }
    // Rounds up, so 101 results at 50 a page make 3 pages, and no results still make one. The page
    // size must be above zero, or this divides by zero.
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

// Gives all the results of a filter as one file, built in memory and therefore bounded by
// maxDownloadRows. The page's sorting and paging play no part.
WebResponse WebApp::Download(Context& c, bool json) {
  ResultQuery q = ParseResultQuery(c.target.query, c.language, options_.pageSize);
  // A page can show a message beside its rows, but a file cannot, so a bad filter is refused and
  // does not yield more rows than were asked for.
  if (!q.error.empty()) return Text(400, q.error + "\n");
  auto store = stores_.Acquire();
  try {
    // Counting first saves reading rows that would be thrown away. With a verdict the number is
    // not known until the entries are judged, so the limit is then met in the loop below.
    if (!q.verdict) {
      const size_t n = store->Count(q.filter);
      if (n > options_.maxDownloadRows)
        return Text(413, std::string(c.T("Too many results for one download; narrow the filter:")) +
                             " " + std::to_string(n) + " (" + std::string(c.T("at most")) + " " +
                             std::to_string(options_.maxDownloadRows) + ")\n");
    }
    // Files run from the oldest result to the newest, whatever the page was sorted by.
    q.page.order = history::ResultOrder::kTime;
    q.page.descending = false;
    std::string out;
    if (json) {
      out = "[";
    } else {
      std::vector<std::string> names(kResultColumns.begin(), kResultColumns.end());
      // These names must keep the order in which the row is filled below, or the headings stand
      // over the wrong columns.
      for (const char* extra : {"Sample", "Operator", "Note", "Serial", "Instrument",
                                "Program version", "Result time", "Verdict"})
        names.emplace_back(extra);
      out = CsvLine(names);
    }
    size_t n = 0;
    bool tooMany = false;
    ForEachJudged(*store, q, catalogue_, [&](const HistoryEntry& e, const quality::Verdict& v) {
      // With a limit of 1000, the 1000th entry is still written and the 1001st stops the reading.
      // What was written so far is then dropped for the message.
      if (++n > options_.maxDownloadRows) {
        tooMany = true;
        return false;
      }
      if (json) {
        // The entry's own JSON is parsed again so that the verdict can be added as one more key.
        nlohmann::json j = nlohmann::json::parse(history::ToJson(e));
        j["verdict"] = std::string(quality::OutcomeWord(v.outcome));
        // The comma stands before each entry but the first, so the last one has none after it. No
        // entries at all give a valid empty array.
        out += (n > 1 ? ",\n" : "\n") +
               j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
      } else {
        const history::Cells cells = history::CellsOf(e);
        std::vector<std::string> row(cells.begin(), cells.end());
        for (const std::string* s :
             {&e.sampleId, &e.operatorName, &e.note, &e.serial, &e.instrumentId, &e.programVersion})
          row.push_back(*s);
        row.push_back(e.ResultTime());
        // The CSV carries the verdict's full text, where the JSON has just the outcome's word.
        row.push_back(v.Text());
        // The sample and the serial stay texts ("04173") in a spreadsheet.
        static constexpr size_t kSample = kResultColumnCount;
        // Indexes into the row: the extra columns start right after the result columns with the
        // sample, and the serial is three further on, past the operator and the note. Adding or
        // moving a column means changing these too.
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

}  // namespace vantrel::web
