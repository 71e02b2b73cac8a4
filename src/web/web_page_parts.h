#pragma once
// What the web view's pages share: the request being answered (its target, cookies, language
// and session) and the cells, links and fields every page draws its tables and forms with.
// Only the pages' own sources include it.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "history/history_entry.h"
#include "quality/verdict.h"
#include "web/request_parts.h"
#include "web/sessions.h"
#include "web/texts.h"
#include "web/web_app.h"

namespace vantrel::web {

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

// The day `days` after an ISO date ("YYYY-MM-DD"); the text as it is when it is no date.
std::string DateOffset(const std::string& day, int days);
// A plain text response.
WebResponse Text(int status, std::string body);

// A verdict's class for its colour ("v-pass", "v-fail", ...).
const char* OutcomeClass(quality::Outcome o);
// A table cell with a verdict's sign, word and, as its title, its reasons.
std::string VerdictCell(const quality::Verdict& v, Language lang);
// The main values of a result: its quantities ("RON 95.1, MON 85.0"), else its first value
// cells.
std::string ValuesText(const history::HistoryEntry& e);
// A table cell holding a text.
std::string Td(const std::string& text);
// A result's row start: struck through when withdrawn, marked when amended.
std::string RowStart(const history::HistoryEntry& e);
// What changed of a result: its withdrawal and each amendment.
std::string ChangesCell(const history::HistoryEntry& e, Language lang);
// A cell linking to the sample's page (empty without a sample id).
std::string SampleLink(const std::string& sampleId);
// A labelled input field of a form.
std::string Field(const std::string& name, std::string_view label, const std::string& value,
                  const char* type = "text");

}  // namespace vantrel::web
