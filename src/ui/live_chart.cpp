/*
 * Plots a short run of results as up to two value lines on the left axis and a dashed temperature
 * line on the right one. AddResult stores a point and drops the oldest ones, then Redraw rebuilds
 * the three series from points_ and fits both vertical axes to what is drawn. Nothing is appended
 * to a series directly, so points_ is the only data to keep right.
 */
#include "ui/live_chart.h"

#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace vantrel {

namespace {
constexpr int kTicks = 4;
}  // namespace

LiveChart::LiveChart(QWidget* parent) : QChartView(parent) {
  auto* chart = new QChart;
  chart->legend()->setAlignment(Qt::AlignBottom);
  chart->legend()->setFont(QFont(font().family(), 7));
  chart->setMargins(QMargins(2, 2, 2, 2));
  first_ = new QLineSeries(chart);
  second_ = new QLineSeries(chart);
  temperature_ = new QLineSeries(chart);
  temperature_->setName(tr("T°C"));
  QPen dashed = temperature_->pen();
  dashed.setStyle(Qt::DashLine);
  temperature_->setPen(dashed);
  for (QLineSeries* s : {first_, second_, temperature_}) chart->addSeries(s);
  x_ = new QValueAxis(chart);
  x_->setLabelsVisible(false);
  // The x axis is fixed at 0 to 29 for 30 points, so a short run fills the chart from the left
  // instead of being stretched.
  x_->setRange(0, static_cast<double>(kPoints - 1));
  values_ = new QValueAxis(chart);
  degrees_ = new QValueAxis(chart);
  // Few labels, each with the one decimal the values have: in a chart this small the axes
  // would otherwise cut every label down to "...".
  for (QValueAxis* a : {x_, values_, degrees_}) {
    a->setLabelsFont(QFont(font().family(), 7));
    a->setLabelFormat(QStringLiteral("%.1f"));
    a->setTruncateLabels(false);
  }
  for (QValueAxis* a : {values_, degrees_}) a->setTickCount(kTicks);
  chart->addAxis(x_, Qt::AlignBottom);
  chart->addAxis(values_, Qt::AlignLeft);
  chart->addAxis(degrees_, Qt::AlignRight);
  for (QLineSeries* s : {first_, second_}) {
    s->attachAxis(x_);
    s->attachAxis(values_);
  }
  temperature_->attachAxis(x_);
  temperature_->attachAxis(degrees_);
  setChart(chart);
  setRenderHint(QPainter::Antialiasing);
  setMinimumSize(180, 150);
  setToolTip(tr("The last results of this mode"));
}

void LiveChart::Clear() {
  // The mode and the captions stay; only the points go.
  points_.clear();
  Redraw();
}

void LiveChart::AddResult(int mode, const QString& firstCaption, double first,
                          const QString& secondCaption, double second, double temperature) {
  // Values of different modes do not share a line. mode_ starts at -1.
  if (mode != mode_) points_.clear();
  mode_ = mode;
  first_->setName(firstCaption.trimmed());
  second_->setName(secondCaption.trimmed());
  // A blank second caption means a mode with one value: its line is hidden, and Redraw leaves its
  // numbers out of the scale.
  second_->setVisible(!secondCaption.trimmed().isEmpty());
  points_.push_back({first, second, temperature});
  while (points_.size() > kPoints) points_.pop_front();
  Redraw();
}

void LiveChart::Redraw() {
  QList<QPointF> a, b, t;
  // Starting from the infinities, the first finite value sets both ends; if none comes, they stay
  // infinite and range sees that.
  double lo = INFINITY, hi = -INFINITY, tlo = INFINITY, thi = -INFINITY;
  for (size_t i = 0; i < points_.size(); ++i) {
    const Point& p = points_[i];
    // x is the place in the queue, so once it is full each new result moves the line one step to
    // the left. A value that is not finite is skipped, but its place is kept.
    const double x = static_cast<double>(i);
    auto finite = [](double v) { return std::isfinite(v); };
    if (finite(p.first)) {
      a.append({x, p.first});
      lo = std::min(lo, p.first), hi = std::max(hi, p.first);
    }
    if (second_->isVisible() && finite(p.second)) {
      b.append({x, p.second});
      lo = std::min(lo, p.second), hi = std::max(hi, p.second);
    }
    if (finite(p.temperature)) {
      t.append({x, p.temperature});
      tlo = std::min(tlo, p.temperature), thi = std::max(thi, p.temperature);
    }
  }
  first_->replace(a);
  second_->replace(b);
  temperature_->replace(t);
  auto range = [](QValueAxis* axis, double l, double h) {
    // Without a finite value the axis falls back to 0 to 1 before padding.
    if (!std::isfinite(l)) l = 0, h = 1;
    // The pad is a tenth of the span but at least 0.5, so equal values still get a range. For 94.8
    // to 95.2 the tenth is 0.04, so 0.5 is used and the range becomes 94.3 to 95.7 before
    // rounding.
    const double pad = std::max(0.5, (h - l) * 0.1);
    axis->setRange(l - pad, h + pad);
    // Set on every redraw, since applyNiceNumbers may change the tick count as well as the range.
    axis->setTickCount(kTicks);
    axis->applyNiceNumbers();  // labels at round steps (94.5, 95.0, 95.5)
  };
  range(values_, lo, hi);
  range(degrees_, tlo, thi);
}

}  // namespace vantrel
