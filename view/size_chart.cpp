/*
 * Turns sizes over time into a small line chart in two stages. LayOutSizeChart computes the texts,
 * their positions, the dots and the line runs; paintEvent calls it afresh on each repaint with the
 * widget's current rectangle and font, then draws the result. SetPoints only stores the data and
 * schedules a repaint. No geometry is kept in between, so a resize cannot leave an outdated layout
 * behind.
 */
#include "view/size_chart.h"

#include <QDateTime>
#include <QPainter>
#include <algorithm>

namespace dw {

namespace {

QString DateOf(std::int64_t time, const QLocale& dates) {
  return dates.toString(QDateTime::fromSecsSinceEpoch(time).date(), QLocale::ShortFormat);
}

QString Megabytes(std::int64_t bytes, const NumberFormat& fmt) {
  return QString::fromStdString(FormatMegabytes(bytes, fmt)) + " MB";
}

}  // namespace

SizeChartGeometry LayOutSizeChart(const std::vector<SizeChartPoint>& points, const QRectF& area,
                                  const QFontMetricsF& metrics, const NumberFormat& fmt,
                                  const QLocale& dates) {
  SizeChartGeometry g;
  std::optional<std::int64_t> least, most;
  for (const SizeChartPoint& p : points) {
    if (!p.bytes) continue;
    least = std::min(least.value_or(*p.bytes), *p.bytes);
    most = std::max(most.value_or(*p.bytes), *p.bytes);
  }
  // Without a single size the geometry stays empty, which paintEvent recognises by the missing
  // dots.
  if (points.empty() || !least) return g;
  g.most = Megabytes(*most, fmt);
  g.least = Megabytes(*least, fmt);
  g.first = DateOf(points.front().time, dates);
  g.last = DateOf(points.back().time, dates);
  const double side =
      std::max(metrics.horizontalAdvance(g.most), metrics.horizontalAdvance(g.least));
  const double line = metrics.height();
  g.plot =
      QRectF(area.left() + side + line / 2, area.top() + line / 2,
             std::max(1.0, area.width() - side - line), std::max(1.0, area.height() - 2 * line));
  g.mostAt = QPointF(area.left(), g.plot.top() + metrics.ascent() / 2);
  g.leastAt = QPointF(area.left(), g.plot.bottom() + metrics.ascent() / 2);
  // One size all along: said once, beside its line in the middle.
  if (*most == *least) {
    g.least.clear();
    g.mostAt.setY(g.plot.center().y() + metrics.ascent() / 2);
  }
  g.firstAt = QPointF(g.plot.left(), area.bottom() - metrics.descent());
  // Ends at the plot's right edge, but a date wider than the plot starts at its left edge instead.
  g.lastAt = QPointF(std::max(g.plot.left(), g.plot.right() - metrics.horizontalAdvance(g.last)),
                     area.bottom() - metrics.descent());
  const double span = static_cast<double>(points.back().time - points.front().time);
  const double range = static_cast<double>(*most - *least);
  std::vector<QPointF> run;
  for (const SizeChartPoint& p : points) {
    if (!p.bytes) {
      // A lone size between two gaps keeps its dot but makes no line.
      if (run.size() > 1) g.lines.push_back(run);
      run.clear();
      continue;
    }
    // Spaced by time, not by position in the list: of points at days 0, 1 and 4 the middle one
    // sits a quarter along. A zero span would divide by zero, so it centres the dot.
    const double x =
        span > 0 ? g.plot.left() +
                       g.plot.width() * static_cast<double>(p.time - points.front().time) / span
                 : g.plot.center().x();
    // Widget y grows downward, hence the subtraction: with sizes 100, 150 and 300, the 150 lies a
    // quarter of the height above the bottom.
    const double y =
        range > 0
            ? g.plot.bottom() - g.plot.height() * static_cast<double>(*p.bytes - *least) / range
            : g.plot.center().y();
    g.dots.emplace_back(x, y);
    run.push_back(g.dots.back());
  }
  // The last run has no gap after it to store it.
  if (run.size() > 1) g.lines.push_back(run);
  return g;
}

SizeChart::SizeChart(QWidget* parent) : QWidget(parent) {
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void SizeChart::SetPoints(std::vector<SizeChartPoint> points, NumberFormat fmt) {
  points_ = std::move(points);
  fmt_ = std::move(fmt);
  update();
}

QSize SizeChart::sizeHint() const {
  return {320, 6 * fontMetrics().height()};
}

void SizeChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const SizeChartGeometry g =
      LayOutSizeChart(points_, QRectF(rect()), QFontMetricsF(font()), fmt_, QLocale::system());
  if (g.dots.empty()) return;
  const QPalette& colors = palette();
  painter.setPen(QPen(colors.color(QPalette::Mid), 1));
  painter.drawLine(g.plot.bottomLeft(), g.plot.bottomRight());
  painter.drawLine(g.plot.bottomLeft(), g.plot.topLeft());
  painter.setPen(QPen(colors.color(QPalette::Highlight), 2));
  for (const std::vector<QPointF>& run : g.lines) {
    painter.drawPolyline(run.data(), static_cast<int>(run.size()));
  }
  painter.setBrush(colors.color(QPalette::Highlight));
  for (const QPointF& dot : g.dots) painter.drawEllipse(dot, 2.5, 2.5);
  painter.setPen(colors.color(QPalette::WindowText));
  painter.drawText(g.mostAt, g.most);
  if (!g.least.isEmpty()) painter.drawText(g.leastAt, g.least);
  painter.drawText(g.firstAt, g.first);
  if (g.last != g.first) painter.drawText(g.lastAt, g.last);
}

}  // namespace dw
