/*
 * Turns a result table into the wedges, bar segments, labels and legend of a pie and a stacked
 * bar. One loop walks the rows: ShareOf settles a slice's percentage and whether it completes the
 * chart, then the pie and the bar step draw it from the same Progress, so ShareOf has to run
 * first. The statement number is stored before each step and tells the caller how far the work got
 * if something throws.
 */
#include "view/chart_geometry.h"

#include <cmath>

#include "engine/number_format.h"

namespace dw {

namespace {

constexpr std::array<unsigned, chart::kSlices> kColors = {
    0x000000FF, 0x00FFFFFF, 0x0000FF00, 0x0000FFFF, 0x00FF00FF,
    0x00FFFF00, 0x00808080, 0x000000C0, 0x00404000, 0x000080FF,
};

// Running values of one drawing.
struct Progress {
  int last = 0;         // index of the last slice
  double drawn = 0;     // share drawn so far, percent
  bool closed = false;  // a slice has completed the chart
  double a0 = chart::kStartAngle, a1 = 0;
  double barBottom = 0;
};

// The share of slice i in percent.
double ShareOf(const ResultTable& table, int i, Progress& run, long& statement) {
  statement = 1090;
  // The last slice takes what is left, whatever its own percentage: after shares adding up to 95
  // it gets 5, which covers the rows beyond the slice limit too.
  if (i == run.last) {
    statement = 10100;
    run.closed = true;
    return 100 - run.drawn;
  }
  statement = 10150;
  double p = table[static_cast<std::size_t>(i)].percent;
  statement = 10170;
  // Keeps the sum at 100: shares of 60 and 50 are drawn as 60 and 40, and a third slice gets 0.
  if (p + run.drawn >= 100) {
    statement = 10171;
    p = 100 - run.drawn;
    if (p < chart::kSmallestRemainder) run.closed = true;
  }
  // The share cut back to the remainder counts as drawn too: later slices
  // then get nothing, instead of the same remainder once more.
  statement = 10172;
  run.drawn += p;
  statement = 10181;
  return p;
}

void AddPieSlice(const ResultTable& table, Language language, int i, double p, Progress& run,
                 ChartGeometry& out, long& statement) {
  statement = 10270;
  // The closing slice ends exactly at the full turn, so rounding in the sum leaves no gap.
  run.a1 = run.closed ? chart::kFullTurn : run.a1 + p * chart::kAnglePerPercent;
  statement = 10280;
  if (run.a1 - run.a0 > chart::kSmallestWedge) {
    statement = 10290;
    out.wedges.push_back({i, run.a0, run.a1});
  }
  statement = 10300;
  const double middle = run.a1 - (run.a1 - run.a0) / 2;
  statement = 10310;
  const double x = chart::kLabelRadius * std::cos(middle);
  // Negative y is up, as in the bar, whose full height is -1.
  const double y = -chart::kLabelRadius * std::sin(middle);
  statement = 10330;
  run.a0 = run.a1;
  statement = 10360;
  // A share of exactly 3 is labelled here but not in the bar, which asks for more than 3.
  if (p >= 3) out.pieLabels.push_back({x, y, FormatPercentLabel(p)});

  statement = 10370;
  LegendEntry& entry = out.legend[static_cast<std::size_t>(i)];
  entry.visible = true;
  statement = 10390;
  entry.color = ChartColor(i);
  entry.share = p;
  statement = 10400;
  // The first two slices keep their path even when they close the chart.
  entry.text = run.closed && i > 1 ? Tr(language, "restliche Verzeichnisse", "others")
                                   : table[static_cast<std::size_t>(i)].path;
  statement = 10500;
}

void AddBarSegment(int i, double p, Progress& run, ChartGeometry& out, long& statement) {
  statement = 10510;
  // Shares of 61.25 and 27.5 put the tops at -0.6125 and -0.8875; the closing slice ends at -1.
  const double top = run.closed ? -1.0 : run.barBottom - p / 100;
  statement = 10520;
  out.segments.push_back({i, run.barBottom, top});
  statement = 10540;
  const double y = top - (top - run.barBottom) / 4;
  statement = 10550;
  if (p > 3) out.barLabels.push_back({chart::kBarLabelX, y, FormatPercentLabel(p)});
  statement = 10560;
  run.barBottom = top;
  statement = 10570;
}

}  // namespace

unsigned ChartColor(int slice) {
  return kColors.at(static_cast<std::size_t>(slice));
}

void ComputeChart(const ResultTable& table, Language language, ChartGeometry& out,
                  long& statement) {
  Progress run;
  statement = 1010;
  // An empty table gives -1, so the loop does not run and the legend stays blank.
  run.last = static_cast<int>(table.size()) - 1;
  statement = 1020;
  if (run.last > chart::kSlices - 1) run.last = chart::kSlices - 1;
  statement = 1030;
  out.legend = {};
  out.legendReset = true;
  statement = 1061;
  for (int i = 0; i <= run.last; ++i) {
    statement = 1080;
    // Ends the chart at the first row without a positive share, NaN included; later rows are not
    // looked at, so larger shares have to come first.
    if (!(table[static_cast<std::size_t>(i)].percent > 0)) {
      statement = 10230;
      break;
    }
    statement = 1081;
    const double p = ShareOf(table, i, run, statement);
    statement = 10200;
    AddPieSlice(table, language, i, p, run, out, statement);
    statement = 10210;
    AddBarSegment(i, p, run, out, statement);
    statement = 10250;
  }
  statement = 10260;
}

ChartGeometry ComputeChart(const ResultTable& table, Language language) {
  ChartGeometry out;
  long statement = 0;
  ComputeChart(table, language, out, statement);
  return out;
}

std::string ChartDescription(const std::array<LegendEntry, chart::kSlices>& legend,
                             const NumberFormat& numbers) {
  std::string text;
  for (const LegendEntry& entry : legend) {
    if (!entry.visible) continue;
    if (!text.empty()) text += "; ";
    text += entry.text + ": " + FormatFixed2(entry.share, numbers) + " %";
  }
  return text;
}

}  // namespace dw
