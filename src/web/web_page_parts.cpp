/*
 * Turns history entries, verdicts and form values into the HTML pieces that the web pages are put
 * together from, and does the date arithmetic for their ranges. The functions keep no state and
 * hand back finished text, so they can be called in any order. Texts from the history and from
 * requests are escaped here, so callers pass them raw; escaping them beforehand would show the
 * entities to the reader. The look of a verdict comes from one switch, which keeps its class and
 * its sign together.
 */
#include "web/web_page_parts.h"

#include <chrono>
#include <cstdio>

#include "history/recording.h"
#include "measure/result_columns.h"
#include "report/history_protocol.h"
#include "web/escape.h"

namespace vantrel::web {

using history::HistoryEntry;
using quality::Outcome;

namespace {

// How a verdict shows: a class for its colour, and a sign and a word so that it never rests on
// colour alone.
struct OutcomeLook {
  const char* cssClass;
  const char* sign;
};
// The switch has no default, so a compiler that warns about unhandled enumerators can point here
// when an outcome is added. Until it has a case, it looks like one that was not judged.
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

}  // namespace

std::string DateOffset(const std::string& day, int days) {
  int y = 0, m = 0, d = 0;
  if (std::sscanf(day.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3) return day;
  using namespace std::chrono;
  // Counting in days since the epoch carries the sum over month ends and leap days: 2024-03-01
  // with -1 gives 2024-02-29.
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

const char* OutcomeClass(Outcome o) { return LookOf(o).cssClass; }

// The verdict's reasons go into the title. The sign is hidden from screen readers, which read the
// translated word instead.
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
  // Without quantities, up to three filled cells are shown, each as its column name and text.
  // Empty cells do not use up one of the three places.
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

// A result that is not as it was recorded: withdrawn (its row struck through, and the word,
// never colour alone) or amended (each change: old -> new, when, who, why).
std::string RowStart(const HistoryEntry& e) {
  // Withdrawn wins when a result is both withdrawn and amended; ChangesCell still tells of both.
  if (e.withdrawn()) return "<tr class=\"withdrawn\">";
  return e.amended() ? "<tr class=\"amended\">" : "<tr>";
}
// Who and why of a withdrawal are left out with their punctuation when empty. An unchanged result
// still gets its empty cell, so that the table's columns stay in line.
std::string ChangesCell(const HistoryEntry& e, Language lang) {
  std::string out = "<td class=\"changes\">";
  if (e.withdrawn()) {
    out += "<span class=\"mark\">" + Html(Tr(lang, "withdrawn")) + "</span> " +
           Html(e.withdrawnAt) + (e.withdrawnBy.empty() ? "" : ", " + Html(e.withdrawnBy)) +
           (e.withdrawnWhy.empty() ? "" : ": " + Html(e.withdrawnWhy));
  }
  if (e.amended()) {
    out += "<span class=\"mark\">" + Html(Tr(lang, "amended")) + "</span><ul>";
    for (const history::Amendment& a : e.amendments)
      out += "<li>" + Html(Tr(lang, history::AmendableFieldName(a.field))) + ": " + Html(a.from) +
             " \u2192 " + Html(a.to) + " (" + Html(a.when) +
             (a.who.empty() ? "" : ", " + Html(a.who)) + ": " + Html(a.why) + ")</li>";
    out += "</ul>";
  }
  return out + "</td>";
}

std::string SampleLink(const std::string& sampleId) {
  if (sampleId.empty()) return "<td></td>";
  // The id is encoded once for each place it stands in: as part of a URL in the link, as HTML in
  // the text.
  return "<td><a href=\"/sample?id=" + UrlEncode(sampleId) + "\">" + Html(sampleId) + "</a></td>";
}

// Label and value are escaped, but name and type go in as they are, so callers must pass fixed
// words for these two.
std::string Field(const std::string& name, std::string_view label, const std::string& value,
                  const char* type) {
  return "<label>" + Html(label) + " <input type=\"" + type + "\" name=\"" + name + "\" value=\"" +
         Html(value) + "\"></label> ";
}

}  // namespace vantrel::web
