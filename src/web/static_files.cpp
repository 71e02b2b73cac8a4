#include "web/static_files.h"

namespace vantrel::web {
namespace {

// The class names are shared with the script below, which sets 'verdict' together with v-pass,
// v-borderline or v-fail on the rows it builds; rename them in both places. The script's v-none
// has no rule here, so a result not judged keeps the plain colours. Printing hides the header,
// forms, downloads and page links.
constexpr std::string_view kStyle = R"css(
body { font-family: "DejaVu Sans", sans-serif; margin: 0; color: #111; background: #fafafa; }
header { display: flex; flex-wrap: wrap; justify-content: space-between; align-items: center;
  gap: .5em; padding: .5em 1em; background: #1f3f66; color: #fff; }
header a { color: #fff; margin-right: .8em; }
header a[aria-current] { font-weight: bold; text-decoration: underline; }
header form { display: inline; }
main { padding: .5em 1em 2em; }
h1 { font-size: 1.4em; }
h2 { font-size: 1.15em; margin-top: 1.4em; }
table { border-collapse: collapse; margin: .4em 0; background: #fff; }
th, td { border: 1px solid #ccc; padding: .25em .5em; text-align: left; vertical-align: top; }
th a { color: inherit; }
td.num { text-align: right; }
.verdict { white-space: nowrap; font-weight: bold; }
.v-pass .verdict, td.v-pass { color: #176b2c; }
.v-borderline .verdict, td.v-borderline { color: #8a5a00; background: #fff4d6; }
.v-fail .verdict, td.v-fail { color: #a40000; background: #fde3e3; }
tr.withdrawn td:not(.changes) { text-decoration: line-through; color: #555; }
.mark { font-weight: bold; text-transform: uppercase; font-size: 0.8em; }
td.changes ul { margin: 0; padding-left: 1.2em; }
tr.v-fail td { border-left-width: 3px; }
.counter { font-size: 1.1em; }
.counter span { margin-right: 1.5em; }
.error { color: #a40000; font-weight: bold; }
form.filter label, form.login label { display: inline-block; margin: .2em .6em .2em 0; }
.pages { margin-top: .6em; }
svg.trend { max-width: 100%; height: auto; border: 1px solid #ccc; }
@media (max-width: 600px) { table { font-size: .85em; } th, td { padding: .2em .3em; } }
@media print { header, form, .downloads, .pages { display: none; } body { background: #fff; } }
)css";

// Live updates of the overview through Server-Sent Events: the counter and the newest results
// from the event's data (set as text, never as markup), the summary tables fetched again.
constexpr std::string_view kScript = R"js('use strict';
(function () {
  var live = document.getElementById('live');
  if (!live || !window.EventSource) return;
  var words = {};
  try { words = JSON.parse(document.getElementById('words').textContent); } catch (e) {}
  var signs = { 'pass': '\u2713', 'borderline': '!', 'fail': '\u2717', 'not judged': '\u2013' };
  var classes = { 'pass': 'v-pass', 'borderline': 'v-borderline', 'fail': 'v-fail',
                  'not judged': 'v-none' };
  var state = document.getElementById('live-state');
  var source = new EventSource('/events');
  function cell(row, text) { var td = document.createElement('td'); td.textContent = text; row.appendChild(td); return td; }
  source.addEventListener('results', function (ev) {
    var data;
    try { data = JSON.parse(ev.data); } catch (e) { return; }
    document.getElementById('week').textContent = String(data.week);
    document.getElementById('today').textContent = String(data.today);
    var body = document.querySelector('#latest tbody');
    if (body && Array.isArray(data.latest)) {
      var rows = document.createDocumentFragment();
      data.latest.forEach(function (r) {
        var tr = document.createElement('tr');
        [r.time, r.place, r.product, r.mode, r.values, r.serial].forEach(function (t) { cell(tr, t); });
        var v = cell(tr, (signs[r.verdict] || '') + ' ' + (words[r.verdict] || r.verdict));
        v.className = 'verdict ' + (classes[r.verdict] || '');
        rows.appendChild(tr);
      });
      body.replaceChildren(rows);
    }
    fetch('/overview/part', { credentials: 'same-origin' }).then(function (res) {
      return res.ok ? res.text() : null;
    }).then(function (html) {
      var old = document.getElementById('summary');
      if (html && old) {
        var t = document.createElement('template');
        t.innerHTML = html;
        var fresh = t.content.getElementById('summary');
        if (fresh) old.replaceWith(fresh);
      }
    }).catch(function () {});
    if (state) state.textContent = '\u25CF';
  });
  source.onerror = function () { if (state) state.textContent = '\u25CB'; };
})();
)js";

// Adding a file takes one entry here, with the charset in its content type. The entries only view
// the literals above, which last as long as the program, so nothing is copied or freed.
constexpr StaticFile kFiles[] = {
    {"style.css", "text/css; charset=utf-8", kStyle},
    {"app.js", "text/javascript; charset=utf-8", kScript},
};

}  // namespace

// The name must match exactly, case included and without a directory: "app.js" is found,
// "/static/app.js" is not. The pointer leads into the constant table, so it stays valid and the
// caller must not delete it.
const StaticFile* FindStaticFile(std::string_view name) {
  for (const StaticFile& f : kFiles)
    if (f.name == name) return &f;
  return nullptr;
}

}  // namespace vantrel::web
