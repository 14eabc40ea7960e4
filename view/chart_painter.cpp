/*
 * Paints finished chart geometry with QPainter: shapes first, then the labels over them. DrawChart
 * runs the whole sequence: it sorts the table, computes the geometry inside Guarded, paints both
 * surface images, requests their repaint and hands over the legend. Each painter maps user
 * coordinates to the device's logical size, and the bar switches to raw device pixels for its
 * boxes.
 */
#include "view/chart_painter.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "view/colors.h"

namespace dw {

namespace {

constexpr double kDegreesPerRadian = 180.0 / chart::kPi;

// An image's width and height count device pixels, while a painter on it works in logical units:
// 400 pixels at ratio 2 give 200.
QSizeF LogicalSize(const QPaintDevice& device) {
  const double ratio = device.devicePixelRatioF();
  return {device.width() / ratio, device.height() / ratio};
}

void PaintLabels(QPainter& painter, const std::vector<ChartLabel>& labels,
                 const std::function<QPointF(double, double)>& toDevice) {
  painter.setPen(Qt::black);
  for (const ChartLabel& label : labels) {
    const QPointF corner = toDevice(label.x, label.y);
    // Qt places text by its baseline; the label's point is its top-left corner.
    painter.drawText(corner + QPointF(0, painter.fontMetrics().ascent()),
                     QString::fromStdString(label.text));
  }
}

QColor SliceColor(int slice) {
  return ColorFromBgr(ChartColor(slice));
}

}  // namespace

void PaintPie(QPaintDevice& device, const ChartGeometry& chart, const QFont& font) {
  const QSizeF size = LogicalSize(device);
  const QRectF circle(QPointF(0, 0), size);
  const auto toDevice = [&](double x, double y) {
    return QPointF((x + 1) / 2 * size.width(), (y + 1) / 2 * size.height());
  };
  QPainter painter(&device);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  for (const Wedge& wedge : chart.wedges) {
    // The path starts at the centre, so arcTo first adds the line to the arc's start. Qt also
    // measures angles counterclockwise from 3 o'clock, so only the unit changes.
    QPainterPath path(circle.center());
    path.arcTo(circle, wedge.start * kDegreesPerRadian,
               (wedge.end - wedge.start) * kDegreesPerRadian);
    path.closeSubpath();
    painter.fillPath(path, SliceColor(wedge.slice));
  }
  // Labels go on top of every wedge, so a later wedge never covers one.
  painter.setFont(font);
  PaintLabels(painter, chart.pieLabels, toDevice);
}

void PaintBar(QPaintDevice& device, const ChartGeometry& chart, const QFont& font) {
  const QSizeF size = LogicalSize(device);
  const double ratio = device.devicePixelRatioF();
  const auto toDevice = [&](double x, double y) {
    return QPointF(x * size.width(), (y + 1) * size.height());
  };
  QPainter painter(&device);
  // Whole device pixels, so neighbouring segments neither overlap nor leave seams.
  const auto row = [&](double y) {
    return static_cast<int>(std::lround((y + 1) * size.height() * ratio));
  };
  const int pixelWidth = device.width();
  // The painter applies the device's pixel ratio by itself; scaling by its inverse makes one unit
  // one device pixel, as row() returns.
  painter.resetTransform();
  painter.scale(1 / ratio, 1 / ratio);
  for (const BarSegment& segment : chart.segments) {
    if (!(segment.bottom > segment.top)) continue;  // after the chart has closed
    const int top = row(segment.top);
    // With 200 pixel rows, a segment from -0.5 up to -0.501 rounds to row 100 at both ends; the
    // minimum makes it cover row 100.
    const int bottom = std::max(row(segment.bottom), top + 1);
    painter.fillRect(QRect(0, top, pixelWidth, bottom - top), SliceColor(segment.slice));
  }
  painter.resetTransform();
  painter.setFont(font);
  PaintLabels(painter, chart.barLabels, toDevice);
}

bool DrawChart(ResultTable& table, const ChartTarget& target, ErrorReporter& reporter) {
  // Declared outside the guarded step so that a partly computed chart survives a failure and can
  // still be painted.
  ChartGeometry chart;
  const bool ok = Guarded(reporter, "DrawChart", [&](long& statement) {
    // Must come first, because ComputeChart takes the rows in the order they have.
    if (target.sortByShare) target.sortByShare();
    ComputeChart(table, target.language, chart, statement);
  });
  // A failure before the main part leaves the old chart and legend together.
  if (!chart.legendReset) return ok;
  if (target.pie != nullptr) PaintPie(target.pie->image(), chart, target.pie->font());
  if (target.bar != nullptr) PaintBar(target.bar->image(), chart, target.bar->font());
  for (DrawingSurface* surface : {target.pie, target.bar}) {
    if (surface != nullptr) surface->update();
  }
  if (target.setLegendEntry) {
    // Entries that are not visible are passed on too, so the receiver can hide those of an earlier
    // chart.
    for (int i = 0; i < chart::kSlices; ++i) {
      target.setLegendEntry(i, chart.legend[static_cast<std::size_t>(i)]);
    }
  }
  return ok;
}

}  // namespace dw
