#pragma once
// A trend of one quantity as an SVG drawing made on the server: the values over time as a line
// with points, the product's limits as dashed lines, axes with dates and values. Every text in
// it is escaped; it needs no script and prints as it shows.

#include <optional>
#include <string>
#include <vector>

namespace vantrel::web {

struct TrendPoint {
  std::string time;  // "YYYY-MM-DD HH:MM:SS"
  double value = 0;
};

struct TrendChart {
  std::string title;
  std::string unit;
  std::vector<TrendPoint> points;  // oldest first
  std::optional<double> min;       // the limits, when the product sets them
  std::optional<double> max;
  std::string limitWord = "limit";
};

// Seconds since 1970-01-01 00:00:00 of a "YYYY-MM-DD HH:MM:SS" text, taken as it stands (no
// zone); none when it is not one.
std::optional<long long> SecondsOf(const std::string& time);

std::string TrendSvg(const TrendChart& chart, int width = 800, int height = 360);

}  // namespace vantrel::web
