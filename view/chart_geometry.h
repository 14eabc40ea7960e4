// The chart of one analysis as plain data: the pie's wedges, the stacked bar's
// segments, the percent labels of both and the ten legend entries. Computing
// it needs no widget; chart_painter.h paints it.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "engine/language.h"
#include "engine/number_format.h"
#include "engine/result_table.h"

namespace dw {

namespace chart {
inline constexpr double kPi = 3.141593;
inline constexpr double kFullTurn = 2 * kPi;
// One hundred percent of share spans 99.9 percent of the circle; only the
// slice that closes the chart reaches the full turn.
inline constexpr double kAnglePerPercent = 0.999 * kFullTurn / 100;
inline constexpr double kStartAngle = 1e-08;
inline constexpr double kSmallestWedge = 0.007385;  // radians; smaller wedges are not painted
inline constexpr double kLabelRadius = 0.8;
inline constexpr double kSmallestRemainder = 0.117;  // percent
inline constexpr double kBarLabelX = 0.15;
inline constexpr int kSlices = 10;
inline constexpr unsigned kBackColor = 0x00C0C0C0;  // &H00BBGGRR&
}  // namespace chart

// Colour of slice i (0..9) as &H00BBGGRR&.
unsigned ChartColor(int slice);

// A filled wedge of the unit circle around (0, 0), angles in radians growing
// counterclockwise from 3 o'clock.
struct Wedge {
  int slice;
  double start, end;
};

// A filled box of the bar from y = bottom up to y = top (user coordinates:
// x 0..1, y -1 at the top edge to 0 at the bottom edge).
struct BarSegment {
  int slice;
  double bottom, top;
};

// A percent label; (x, y) is the text's top-left corner in user coordinates.
struct ChartLabel {
  double x, y;
  std::string text;
};

struct LegendEntry {
  bool visible = false;
  unsigned color = chart::kBackColor;
  std::string text;
  double share = 0;  // percent of the slice as drawn
};

struct ChartGeometry {
  std::vector<Wedge> wedges;
  std::vector<ChartLabel> pieLabels;  // pie coordinates: x, y from -1 to 1, y downward
  std::vector<BarSegment> segments;
  std::vector<ChartLabel> barLabels;
  std::array<LegendEntry, chart::kSlices> legend;
  bool legendReset = false;  // the legend has been reset and now follows `legend`
};

// Turns the first rows of table (already in order of share, largest first)
// into at most ten slices; with more rows the last slice is the remainder,
// named "restliche Verzeichnisse" / "others". Stops at the first share that
// is not above 0. Stores the number of each step it reaches in `statement`;
// should anything throw, `out` holds what was computed until then.
void ComputeChart(const ResultTable& table, Language language, ChartGeometry& out, long& statement);
ChartGeometry ComputeChart(const ResultTable& table, Language language);

// The chart in words, for a screen reader: each visible entry with its
// share, "/usr/share: 45.00 %; others: 5.00 %"; "" when none is visible.
std::string ChartDescription(const std::array<LegendEntry, chart::kSlices>& legend,
                             const NumberFormat& numbers);

}  // namespace dw
