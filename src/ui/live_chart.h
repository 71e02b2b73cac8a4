#pragma once
// A small chart of the last results of the selected mode on the measurement page: its two main
// values and the sample temperature, so the operator sees a reading settle.

#include <QChartView>
#include <deque>

class QLineSeries;
class QValueAxis;

namespace vantrel {

class LiveChart : public QChartView {
  Q_OBJECT
 public:
  static constexpr size_t kPoints = 30;

  explicit LiveChart(QWidget* parent = nullptr);
  // A new result; a change of mode starts the chart afresh. Captions name the two values.
  void AddResult(int mode, const QString& firstCaption, double first, const QString& secondCaption,
                 double second, double temperature);
  void Clear();
  size_t pointCount() const { return points_.size(); }

 private:
  struct Point {
    double first, second, temperature;
  };
  void Redraw();

  std::deque<Point> points_;
  int mode_ = -1;
  QLineSeries* first_;
  QLineSeries* second_;
  QLineSeries* temperature_;
  QValueAxis* x_;
  QValueAxis* values_;
  QValueAxis* degrees_;
};

}  // namespace vantrel
