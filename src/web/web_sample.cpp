// A sample's page with its statistics, its PDF protocol, and the trend of a quantity.
#include "quality/quantities.h"
#include "report/history_protocol.h"
#include "report/kept_protocol.h"
#include "web/escape.h"
#include "web/trend_svg.h"
#include "web/web_page_parts.h"

namespace vantrel::web {

using history::HistoryEntry;
using history::HistoryFilter;

// Answers in one of four ways: just the form without an id, 404 for an unknown sample, 409 when
// the results cannot be taken as one sample, and otherwise the full page. The facts and statistics
// come from the same kind of protocol SamplePdf renders, while the list at the end shows the
// single results.
WebResponse WebApp::SamplePage(Context& c) {
  const std::string id = c.Q("id");
  auto store = stores_.Acquire();
  try {
    std::vector<HistoryEntry> results;
    // An empty id is not looked up; it means that the reader has just opened the form.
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
    // A text here is the reason for the refusal. The check stands before the protocol is made, so
    // that no statistics are drawn from results that do not belong together.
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
    // The id is encoded for the URL first and then escaped for the attribute; the other way round,
    // the entities would become part of the id.
    content += "<p><a class=\"pdf\" href=\"/sample.pdf?id=" + Html(UrlEncode(id)) + "\">" +
               Html(c.T("Download the PDF protocol")) + "</a></p>";
    content += "<h2>" + Html(c.T("Statistics")) + "</h2><table><thead><tr><th>" +
               Html(c.T("Quantity")) + "</th><th>" + Html(c.T("Result")) + "</th><th>n</th><th>" +
               Html(c.T("Limit")) + "</th><th>" + Html(c.T("Standard")) + "</th><th>" +
               Html(c.T("Verdict")) + "</th><th>" + Html(c.T("Remark")) +
               "</th></tr></thead><tbody>";
    // One row for each quantity of the protocol. The unit is added with a space just when there is
    // one, and the verdict's word is translated here.
    for (const auto& pr : p.rows)
      content += "<tr>" + Td(pr.quantity) + Td(pr.result + (pr.unit.empty() ? "" : " " + pr.unit)) +
                 "<td class=\"num\">" + std::to_string(pr.n) + "</td>" + Td(pr.limit) +
                 Td(pr.standard) + Td(std::string(c.T(pr.verdict))) + Td(pr.remark) + "</tr>";
    content += "</tbody></table><p class=\"conclusion\"><strong>" + Html(c.T("Conclusion")) +
               ":</strong> " + Html(p.conclusion) + "</p>";
    content += "<h2>" + Html(c.T("Results")) + "</h2><table><thead><tr><th>" + Html(c.T("Time")) +
               "</th><th>" + Html(c.T("Mode")) + "</th><th>" + Html(c.T("Value")) + "</th><th>" +
               Html(c.T("Instrument")) + "</th><th>" + Html(c.T("Verdict")) + "</th><th>" +
               Html(c.T("Changes")) + "</th></tr></thead><tbody>";
    // Each result is judged on its own, so a row's verdict may differ from the one for the sample
    // above.
    for (const HistoryEntry& e : results)
      content += RowStart(e) + Td(e.ResultTime()) + Td(e.modeName) + Td(ValuesText(e)) +
                 Td(e.serial) + VerdictCell(report::JudgeEntry(e, catalogue_), c.language) +
                 ChangesCell(e, c.language) + "</tr>";
    content += "</tbody></table>";
    WebResponse r;
    r.body = Page(c, std::string(c.T("Sample")) + " " + id, "", content);
    return r;
  } catch (...) {
    store.Broken();
    throw;
  }
}

// Reads the results, makes and renders the protocol, keeps it in the history and hands it over.
// The store is taken twice, for reading and for keeping.
WebResponse WebApp::SamplePdf(Context& c) {
  const std::string id = c.Q("id");
  std::vector<HistoryEntry> results;
  {
    // The inner block gives the store back before the PDF is rendered, so a slow rendering does
    // not hold it.
    auto store = stores_.Acquire();
    try {
      if (!id.empty()) results = report::ResultsOfSample(*store, id);
    } catch (...) {
      store.Broken();
      throw;
    }
  }
  // An empty id ends here too, as its results were not looked up.
  if (results.empty()) return Text(404, "no such sample\n");
  // The renderer may not be set; calling an empty one would throw.
  if (!pdf_) return Text(501, "this server makes no PDF protocols\n");
  if (const std::string mixed = report::MixedSampleText(results, catalogue_); !mixed.empty())
    return Text(409, mixed + "\n");
  const report::Protocol protocol = report::ProtocolOfResults(results, catalogue_, {});
  const std::string pdf = pdf_(protocol);
  // An empty result from the renderer counts as a failure, so no blank file is sent or kept.
  if (pdf.empty()) return Text(500, "the protocol could not be rendered\n");
  WebResponse r;
  // Kept in the history as every protocol made is; one that cannot be kept is still handed
  // over, and the log says why.
  {
    auto store = stores_.Acquire();
    try {
      // The user is the session's, or empty when the request has none.
      report::KeepMadeProtocol(*store, protocol, pdf, "", c.session ? c.session->user : "");
    } catch (const std::exception& e) {
      // Unlike in the other handlers the exception ends here: the PDF is already made, and the
      // response still carries it.
      store.Broken();
      r.logNote = std::string("the protocol could not be kept: ") + e.what();
    }
  }
  r.contentType = "application/pdf";
  r.body = pdf;
  // The file name keeps only plain characters of the sample id.
  std::string name;
  // Leaving out quotes and line breaks keeps the id from ending the quoted name or the header.
  // "A/12 b" becomes protocol-A12b.pdf, and an id with none of these characters gives
  // protocol-sample.pdf.
  for (char ch : id)
    if ((ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') ||
        ch == '-' || ch == '_')
      name += ch;
  r.headers.emplace_back("Content-Disposition", "attachment; filename=\"protocol-" +
                                                    (name.empty() ? "sample" : name) + ".pdf\"");
  return r;
}

// Draws one quantity over time for a place, a product or both, either as a bare SVG or as a page
// with the form around it. The chart is made in every case; without a known quantity or without a
// filter it has no points.
WebResponse WebApp::TrendPage(Context& c, bool svgOnly) {
  const std::string place = c.Q("place"), product = c.Q("product");
  std::string quantityKey = c.Q("quantity");
  // No quantity in the request means RON, while an unknown key gives no quantity and skips the
  // reading below.
  const auto quantity = quality::QuantityOfKey(quantityKey.empty() ? "RON" : quantityKey);
  const std::string today = Today();
  std::string from = c.Q("from"), to = c.Q("to");
  // Missing and malformed dates are replaced alike. Both ends included, 89 days back makes 90:
  // with today 2024-03-30 the range starts on 2024-01-01.
  if (!history::IsIsoDate(from)) from = DateOffset(today, -89);
  if (!history::IsIsoDate(to)) to = today;
  TrendChart chart;
  chart.limitWord = std::string(c.T("limit"));
  if (quantity) {
    const auto& info = quality::InfoOf(*quantity);
    // Takes over the catalogue's spelling of the key, so that the list below marks the right
    // option even when the request named none.
    quantityKey = info.key;
    chart.title = std::string(info.key) + " \u2014 " + place + " / " + product + " (" + from +
                  " \u2026 " + to + ")";
    chart.unit = info.unit;
    // Limits belong to a product, so a trend by place alone, or for a product not in the
    // catalogue, is drawn without them.
    if (const auto* spec = catalogue_.Find(product))
      if (const auto* limit = spec->LimitOf(*quantity))
        chart.min = limit->min, chart.max = limit->max;
    // With both fields empty nothing is read, which spares the store a query over all places and
    // products.
    if (!place.empty() || !product.empty()) {
      auto store = stores_.Acquire();
      try {
        HistoryFilter f;
        f.place = place;
        f.product = product;
        f.from = from;
        f.to = to;
        // A result can hold several quantities, so each is looked through and those of the chosen
        // kind become points. The values are rounded before they are drawn.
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
  // The message is left out when neither field was filled, since nothing was searched for then.
  if (chart.points.empty() && (!place.empty() || !product.empty()))
    content += "<p>" + Html(c.T("No values in this range.")) + "</p>";
  // The SVG is markup and goes in as it is; escaping it would show its source and not the picture.
  content += "<figure>" + svg + "</figure>";
  WebResponse r;
  r.body = Page(c, std::string(c.T("Trend")), "Trend", content);
  return r;
}

}  // namespace vantrel::web
