// Paints chart geometry onto any paint device, and DrawChart, which computes
// and paints the chart of a list window onto its two surfaces and legend.
#pragma once

#include <QColor>
#include <QFont>
#include <QPaintDevice>
#include <functional>

#include "engine/failure.h"
#include "view/chart_geometry.h"
#include "view/drawing_surface.h"

namespace dw {

// The pie in user coordinates x, y from -1 to 1 (y downward) stretched over
// the whole device; labels in `font`, black, on no background.
void PaintPie(QPaintDevice& device, const ChartGeometry& chart, const QFont& font);
// The stacked bar in user coordinates x 0..1, y -1 (top) to 0 (bottom). A
// segment always covers at least one pixel row, however small its share.
void PaintBar(QPaintDevice& device, const ChartGeometry& chart, const QFont& font);

// What DrawChart draws on: one list window's surfaces and legend.
struct ChartTarget {
  DrawingSurface* pie = nullptr;
  DrawingSurface* bar = nullptr;
  Language language = Language::English;
  // Selects "descending" and "percent" in the window's sort options, which
  // re-reads and re-sorts the table as a click on them does. May be empty.
  std::function<void()> sortByShare;
  // Shows legend entry i as given (visibility, swatch colour, text).
  std::function<void(int, const LegendEntry&)> setLegendEntry;
};

// Brings table into order of share, then draws the pie and the bar over what
// the surfaces already hold (nothing is cleared: a chart that stops early or
// has no shares leaves the earlier drawing around it) and fills in the legend.
// A failure is reported as "DrawChart" with the last step reached (0 during
// the preparation); what was computed until then is still drawn. Returns
// false when a failure was reported.
bool DrawChart(ResultTable& table, const ChartTarget& target, ErrorReporter& reporter);

}  // namespace dw
