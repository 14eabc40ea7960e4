// The size of one row or folder over the recorded analyses, as the changes
// window shows it: a small line chart, megabytes up the side (the least and
// the most), dates along the bottom (the first and the last analysis), a
// dot per analysis and the line broken where an analysis kept no size of it.
// The geometry is plain data, so that it can be checked without painting.
#pragma once

#include <QFontMetricsF>
#include <QLocale>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/number_format.h"

namespace dw {

struct SizeChartPoint {
  std::int64_t time = 0;              // seconds since the epoch
  std::optional<std::int64_t> bytes;  // none: not kept by that analysis
};

struct SizeChartGeometry {
  QRectF plot;                              // where the line goes
  std::vector<QPointF> dots;                // one per point with a size, in time order
  std::vector<std::vector<QPointF>> lines;  // through the dots, broken at a missing size
  QString most, least;  // "837.90 MB", at the top and the bottom ("" least: one size)
  QString first, last;  // the first and the last analysis's date
  QPointF mostAt, leastAt, firstAt, lastAt;  // the texts' base lines' left ends
};

// Lays out points (in time order) in `area` with the texts' font metrics.
SizeChartGeometry LayOutSizeChart(const std::vector<SizeChartPoint>& points, const QRectF& area,
                                  const QFontMetricsF& metrics, const NumberFormat& fmt,
                                  const QLocale& dates);

class SizeChart : public QWidget {
 public:
  explicit SizeChart(QWidget* parent = nullptr);

  // Shows points; none shows nothing.
  void SetPoints(std::vector<SizeChartPoint> points, NumberFormat fmt);
  const std::vector<SizeChartPoint>& points() const { return points_; }

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<SizeChartPoint> points_;
  NumberFormat fmt_;
};

}  // namespace dw
