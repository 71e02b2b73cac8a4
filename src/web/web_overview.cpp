// The overview (the week's latest verdicts, the instruments, the live counter and its stream)
// and the instruments' page.
#include <nlohmann/json.hpp>
#include <set>

#include "report/history_protocol.h"
#include "web/escape.h"
#include "web/web_page_parts.h"

namespace vantrel::web {

using history::HistoryEntry;
using history::HistoryFilter;

// Gives the live counter's data as one JSON object: the week's count, today's count and the ten
// latest results, newest first. Each verdict is judged here from the catalogue and sent as its
// untranslated word, which the overview page's own word table turns into the reader's language.
std::string WebApp::LiveSummary() {
  auto store = stores_.Acquire();
  try {
    const std::string today = Today();
    nlohmann::json j;
    // Counted over the week's and the day's rows (an index range), never the whole history.
    HistoryFilter week;
    // Both ends of the range count, so six days back makes seven days: with today 2024-05-10 the
    // week starts on 2024-05-04. Overview builds the same range, and the two must stay alike or
    // the page's number jumps when the live one replaces it.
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
    // The query hands its rows over with the newest last, so they are walked backwards to put the
    // newest first.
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
    // With the replace handler, bytes that are not valid UTF-8 become replacement characters; the
    // default handler would throw, and one odd text in the history would cost the whole summary.
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  } catch (...) {
    // Whatever failed, the store is reported as broken before the exception goes on, even when the
    // error came from judging or from the JSON.
    store.Broken();
    throw;
  }
}

// Builds the summary section first, one row for each place and product and one for each
// instrument. With partOnly that section is the whole answer; otherwise the counter, the word
// table and the latest results are put around it and Page makes the full page.
WebResponse WebApp::Overview(Context& c, bool partOnly) {
  auto store = stores_.Acquire();
  try {
    const std::string today = Today();
    HistoryFilter week;
    week.from = DateOffset(today, -6);
    week.to = today;
    // The start of the day as a time text; the groups' since numbers, shown under Today, are
    // counted from it.
    const std::string todayStart = today + " 00:00:00";
    const auto pairs = store->Groups(week, history::GroupBy::kPlaceAndProduct, todayStart);
    const auto instruments = store->Groups(week, history::GroupBy::kInstrument, todayStart);
    HistoryFilter newest;
    newest.limit = 10;
    const auto latest = store->Query(newest);
    size_t todayCount = 0, weekCount = 0;
    // The counter's totals are summed from the place and product groups, so no separate count is
    // asked for. Groups with 2 of 10 and 3 of 7 results from today give 5 for today and 17 for the
    // week.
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
        // The verdict shown for a pair is that of its latest result alone, not a summary of the
        // week.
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
      // The correction has three states: no value means it is not known, and a value says yes or
      // no. Testing for the value first keeps an unknown state from being read as no.
      const std::string corr = !e.correction ? std::string(c.T("unknown"))
                                             : std::string(c.T(*e.correction ? "yes" : "no"));
      part += "<tr>" + Td(serial.empty() ? std::string(c.T("unknown")) : serial) +
              Td(e.instrumentId) + Td(e.ResultTime()) + Td(corr) + "</tr>";
    }
    part += "</tbody></table></section>";

    // The bare section goes out without Page's frame, so that it can take the place of the section
    // already shown.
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
    // The ids week and today match the keys LiveSummary sends. The word table's keys must equal
    // the words OutcomeWord gives, since LiveSummary sends those. The table goes through
    // ScriptJson and not Html because a browser does not decode entities inside a script element.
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

// Writes one section for each serial number in the history: its latest identification and result,
// the program versions seen and its correction log. The corrections are read once, before the
// loop, and sorted out by serial inside it.
WebResponse WebApp::Instruments(Context& c) {
  auto store = stores_.Acquire();
  try {
    std::string content;
    const auto corrections = store->Corrections({});
    for (const std::string& serial : store->Distinct("serial")) {
      HistoryFilter f;
      f.serial = serial;
      // The limit bounds the work for an instrument with a long history. The versions listed are
      // therefore those among at most 500 results, not of the whole history.
      f.limit = 500;
      const auto recent = store->Query(f);
      // A serial whose query gives no rows gets no section; back() below needs at least one row.
      if (recent.empty()) continue;
      const HistoryEntry& last = recent.back();
      // The set drops repeats and sorts as text, not by number: 1.9, 1.10 and 1.9 are shown as
      // "1.10, 1.9".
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
        // Two decimals, or a dash where no value was recorded. A recorded zero is a value and
        // shows as 0.00, so it can be told from a missing one.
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
      // The heading and the table appear just for instruments that have corrections; the section
      // itself is closed either way.
      if (!log.empty())
        content += "<h3>" + Html(c.T("Correction log")) + "</h3><table><thead><tr><th>" +
                   Html(c.T("Time")) + "</th><th>" + Html(c.T("Mode")) + "</th><th>" +
                   Html(c.T("Action")) + "</th><th>" + Html(c.T("Before")) + "</th><th>" +
                   Html(c.T("After")) + "</th><th>" + Html(c.T("Operator")) +
                   "</th></tr></thead><tbody>" + log + "</tbody></table>";
      content += "</section>";
    }
    // Reached with nothing written when the history has no serials or none of them gave rows.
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
