/*
 * Builds a chart as one SVG string, appended in painting order so that later pieces lie over
 * earlier ones. Time texts become seconds through SecondsOf, points without a readable time or a
 * finite value are dropped, and the rest set the ranges that two local mappings turn into pixel
 * positions. The limits widen the value range before the mappings are used, so a limit line stays
 * inside the plot. No state outlives a call.
 */
#include "web/trend_svg.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "web/escape.h"

namespace vantrel::web {
namespace {

// Counts years from March, so a leap day comes last in its year, and groups them in 400-year eras
// of 146097 days. For 1970-01-01 the year becomes 1969, era 4, yoe 369, doy 306 and doe 135080;
// 584388 + 135080 - 719468 gives day 0.
long long DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  // Integer division cuts towards zero, so negative years are shifted first: -1 has to land in era
  // -1, not 0.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy =
      (153 * static_cast<unsigned>(m + (m > 2 ? -3 : 9)) + 2) / 5 + static_cast<unsigned>(d) - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

std::string Num(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.1f", v);
  return buf;
}

std::string Value(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  std::string s = buf;
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  // The point stops the stripping of zeros, so 100.00 becomes "100." and then "100", and 2.50
  // becomes "2.5".
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

}  // namespace

// Three parsed fields are enough: a bare date counts as midnight, so "1970-01-02" gives 86400.
// Second 60 is taken too and equals second 0 of the next minute.
std::optional<long long> SecondsOf(const std::string& time) {
  int y, mo, d, h = 0, mi = 0, s = 0;
  // sscanf alone would also take short forms such as "2024-1-2"; the length check turns them away.
  if (time.size() < 10) return std::nullopt;
  if (std::sscanf(time.c_str(), "%4d-%2d-%2d %2d:%2d:%2d", &y, &mo, &d, &h, &mi, &s) < 3)
    return std::nullopt;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 || s < 0 ||
      s > 60)
    return std::nullopt;
  return DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

std::string TrendSvg(const TrendChart& chart, int width, int height) {
  const double left = 70, right = 20, top = 40, bottom = 50;
  const double plotW = width - left - right, plotH = height - top - bottom;
  std::string svg =
      "<svg xmlns=\"http://www.w3.org/2000/svg\" class=\"trend\" role=\"img\" width=\"" +
      std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" viewBox=\"0 0 " +
      std::to_string(width) + " " + std::to_string(height) + "\"><title>" + Html(chart.title) +
      "</title>";
  svg += "<rect x=\"0\" y=\"0\" width=\"" + std::to_string(width) + "\" height=\"" +
         std::to_string(height) + "\" fill=\"#fff\"/>";
  svg += "<text x=\"" + Num(left) + "\" y=\"22\" font-size=\"15\" font-family=\"sans-serif\">" +
         Html(chart.title) + "</text>";

  // Keeps the order of chart.points without sorting, and the line below joins the points in that
  // order.
  std::vector<std::pair<long long, double>> pts;
  for (const TrendPoint& p : chart.points)
    if (auto t = SecondsOf(p.time); t && std::isfinite(p.value)) pts.emplace_back(*t, p.value);
  // With no usable points these ranges stay, so the mappings and the value grid still work.
  double lo = 0, hi = 1;
  long long t0 = 0, t1 = 1;
  if (!pts.empty()) {
    lo = hi = pts.front().second;
    t0 = t1 = pts.front().first;
    for (auto& [t, v] : pts) {
      lo = std::min(lo, v), hi = std::max(hi, v);
      t0 = std::min(t0, t), t1 = std::max(t1, t);
    }
  }
  for (const auto& l : {chart.min, chart.max})
    if (l && std::isfinite(*l)) lo = std::min(lo, *l), hi = std::max(hi, *l);
  // A flat range would make toY divide by zero. A single value of 5 gets 4 to 6, and the padding
  // then makes it 3.84 to 6.16.
  if (hi - lo < 1e-9) lo -= 1, hi += 1;
  const double pad = (hi - lo) * 0.08;
  lo -= pad, hi += pad;
  // One moment gets half a day on each side, which centres its point and keeps toX from dividing
  // by zero.
  if (t1 == t0) t0 -= 43200, t1 += 43200;
  auto toX = [&](long long t) {
    return left + plotW * static_cast<double>(t - t0) / static_cast<double>(t1 - t0);
  };
  // SVG's y grows downwards, so hi maps to the top edge. At height 360 hi sits at 40 and lo at
  // 310.
  auto toY = [&](double v) { return top + plotH * (hi - v) / (hi - lo); };

  // Axes and value grid.
  svg += "<g font-size=\"11\" font-family=\"sans-serif\" fill=\"#333\">";
  svg += "<line x1=\"" + Num(left) + "\" y1=\"" + Num(top) + "\" x2=\"" + Num(left) + "\" y2=\"" +
         Num(top + plotH) + "\" stroke=\"#333\"/>";
  svg += "<line x1=\"" + Num(left) + "\" y1=\"" + Num(top + plotH) + "\" x2=\"" +
         Num(left + plotW) + "\" y2=\"" + Num(top + plotH) + "\" stroke=\"#333\"/>";
  for (int i = 0; i <= 4; ++i) {
    const double v = lo + (hi - lo) * i / 4;
    svg += "<line x1=\"" + Num(left) + "\" y1=\"" + Num(toY(v)) + "\" x2=\"" + Num(left + plotW) +
           "\" y2=\"" + Num(toY(v)) + "\" stroke=\"#ddd\"/>";
    svg += "<text x=\"" + Num(left - 6) + "\" y=\"" + Num(toY(v) + 4) + "\" text-anchor=\"end\">" +
           Value(v) + "</text>";
  }
  if (!pts.empty()) {
    for (int i = 0; i <= 4; ++i) {
      const long long t = t0 + (t1 - t0) * i / 4;
      // Rounds down for times before 1970 as well: t = -1 gives day -1, which leaves 86399 seconds
      // for the hour below.
      const long long days = t / 86400 - (t % 86400 < 0);
      // Civil date back from days (the inverse of DaysFromCivil).
      const long long z = days + 719468;
      const long long era = (z >= 0 ? z : z - 146096) / 146097;
      const unsigned doe = static_cast<unsigned>(z - era * 146097);
      // Takes out the leap days gathered so far, so that dividing by 365 gives the year within the
      // era, 0 to 399.
      const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
      const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
      // Months count from March as 0. Day 0 has doy 306, so mp is 10, which gives d = 1 and m = 1,
      // and the year goes up by one for January and February.
      const unsigned mp = (5 * doy + 2) / 153;
      const unsigned d = doy - (153 * mp + 2) / 5 + 1;
      const unsigned m = mp < 10 ? mp + 3 : mp - 9;
      const long long y = static_cast<long long>(yoe) + era * 400 + (m <= 2);
      char buf[64];
      if (t1 - t0 < 3 * 86400) {  // within a few days the hour tells the ticks apart
        const long long secs = t - days * 86400;
        std::snprintf(buf, sizeof buf, "%02u-%02u %02lld:%02lld", m, d, secs / 3600,
                      secs / 60 % 60);
      } else {
        std::snprintf(buf, sizeof buf, "%04lld-%02u-%02u", y, m, d);
      }
      // The outer labels grow inwards from their ticks, so they do not run past the ends of the
      // axis.
      const char* anchor = i == 0 ? "start" : i == 4 ? "end" : "middle";
      svg += "<text x=\"" + Num(toX(t)) + "\" y=\"" + Num(top + plotH + 18) + "\" text-anchor=\"" +
             anchor + "\">" + buf + "</text>";
    }
  }
  svg += "</g>";

  // Limits: dashed, labelled, so they read without colour.
  for (const auto& l : {chart.min, chart.max}) {
    // The same test as for the range above: a limit that was left out there has no usable position
    // here.
    if (!l || !std::isfinite(*l)) continue;
    svg += "<line class=\"limit\" x1=\"" + Num(left) + "\" y1=\"" + Num(toY(*l)) + "\" x2=\"" +
           Num(left + plotW) + "\" y2=\"" + Num(toY(*l)) +
           "\" stroke=\"#b00\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"/>";
    svg += "<text x=\"" + Num(left + plotW - 4) + "\" y=\"" + Num(toY(*l) - 4) +
           "\" text-anchor=\"end\" font-size=\"11\" font-family=\"sans-serif\" fill=\"#b00\">" +
           Html(chart.limitWord) + " " + Value(*l) + "</text>";
  }

  if (!pts.empty()) {
    std::string line;
    for (auto& [t, v] : pts) line += (line.empty() ? "" : " ") + Num(toX(t)) + "," + Num(toY(v));
    svg +=
        "<polyline fill=\"none\" stroke=\"#1f5fa8\" stroke-width=\"1.5\" points=\"" + line + "\"/>";
    // Each circle is an element of its own, so beyond 2000 points the line stands alone and the
    // drawing stays smaller. With a single point the circle is what shows.
    if (pts.size() <= 2000) {
      for (auto& [t, v] : pts)
        svg += "<circle cx=\"" + Num(toX(t)) + "\" cy=\"" + Num(toY(v)) +
               "\" r=\"2.5\" fill=\"#1f5fa8\"/>";
    }
  }
  if (!chart.unit.empty())
    svg += "<text x=\"14\" y=\"" + Num(top + plotH / 2) +
           "\" font-size=\"11\" font-family=\"sans-serif\" transform=\"rotate(-90 14 " +
           Num(top + plotH / 2) + ")\" text-anchor=\"middle\">" + Html(chart.unit) + "</text>";
  svg += "</svg>";
  return svg;
}

}  // namespace vantrel::web
