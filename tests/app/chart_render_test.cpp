// DrawChart on real surfaces: colours at chosen points, order and direction,
// labels, the legend, and what a failure leaves.
#include <gtest/gtest.h>

#include <QFont>
#include <cmath>
#include <string>
#include <vector>

#include "engine/failure.h"
#include "support/recording_reporter.h"
#include "view/chart_painter.h"

namespace {

const QColor kGrey(0xC0, 0xC0, 0xC0);
const QColor kRed(255, 0, 0);
const QColor kWhite(255, 255, 255);

using dw::testing::RecordingReporter;

dw::ResultTable Table(const std::vector<float>& shares) {
  dw::ResultTable table;
  for (std::size_t i = 0; i < shares.size(); ++i) {
    table.push_back({"dir " + std::to_string(i), 1, 1.0, shares[i]});
  }
  if (table.size() < 2) table.resize(2);
  return table;
}

// A list window's chart part: two surfaces and the legend as the calls left it.
struct ChartWindow {
  dw::DrawingSurface pie;
  dw::DrawingSurface bar;
  std::vector<dw::LegendEntry> legend = std::vector<dw::LegendEntry>(10);
  int legendCalls = 0;

  ChartWindow() {
    pie.resize(200, 200);
    bar.resize(40, 200);
  }
  dw::ChartTarget Target(std::function<void()> sort = {}) {
    dw::ChartTarget target;
    target.pie = &pie;
    target.bar = &bar;
    target.sortByShare = std::move(sort);
    target.setLegendEntry = [this](int i, const dw::LegendEntry& e) {
      legend[static_cast<std::size_t>(i)] = e;
      ++legendCalls;
    };
    return target;
  }
  // The pie's pixel at `degrees` counterclockwise from 3 o'clock, `radius`
  // pixels from the centre.
  QColor PieAt(double degrees, double radius = 60) {
    const double a = degrees * 3.141593 / 180;
    return pie.image().pixelColor(static_cast<int>(std::lround(100 + radius * std::cos(a))),
                                  static_cast<int>(std::lround(100 - radius * std::sin(a))));
  }
};

// Text is antialiased: its darkest pixels are near black.
bool HasBlack(const QImage& image, const QRect& area) {
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (qGray(image.pixel(x, y)) < 60) return true;
    }
  }
  return false;
}

TEST(DrawChart, PixelsOfThePie) {
  struct Probe {
    double degrees;
    QColor want;
  };
  struct Case {
    const char* name;
    std::vector<float> shares;
    std::vector<Probe> probes;
    bool overEarlierChart = false;
  };
  const Case cases[] = {
      {"one directory fills the circle from 3 o'clock",
       {100},
       {{2, kRed}, {180, kRed}, {340, kRed}}},
      {"largest first, counterclockwise: red above the centre, white below",
       {60, 40},
       {{3, kRed}, {90, kRed}, {200, kRed}, {230, kWhite}, {270, kWhite}, {357, kWhite}}},
      {"a chart that stops leaves the background in its gap",
       {70, 0, 30},
       {{2, kRed}, {240, kRed}, {270, kGrey}, {330, kGrey}}},
      {"nothing is cleared: over a white circle the gap keeps the white",
       {70, 0, 30},
       {{2, kRed}, {240, kRed}, {270, kWhite}, {330, kWhite}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChartWindow window;
    RecordingReporter reporter;
    if (c.overEarlierChart) {
      dw::ResultTable earlier = Table({0.01f, 99.99f});  // slice 1, white, fills the circle
      dw::DrawChart(earlier, window.Target(), reporter);
    }
    dw::ResultTable table = Table(c.shares);
    EXPECT_TRUE(dw::DrawChart(table, window.Target(), reporter));
    for (const Probe& probe : c.probes) {
      EXPECT_EQ(window.PieAt(probe.degrees), probe.want) << probe.degrees << " degrees";
    }
    EXPECT_EQ(window.pie.image().pixelColor(2, 2), kGrey) << "corner outside the circle";
    EXPECT_TRUE(reporter.reports.empty());
  }
}

TEST(DrawChart, BarStacksFromTheBottom) {
  ChartWindow window;
  RecordingReporter reporter;
  dw::ResultTable table = Table({60, 40});
  dw::DrawChart(table, window.Target(), reporter);
  const QImage& bar = window.bar.image();
  EXPECT_EQ(bar.pixelColor(38, 199), kRed);
  EXPECT_EQ(bar.pixelColor(38, 82), kRed);
  EXPECT_EQ(bar.pixelColor(38, 78), kWhite);
  EXPECT_EQ(bar.pixelColor(38, 0), kWhite);
}

TEST(DrawChart, LabelsAreWrittenInBlack) {
  ChartWindow window;
  RecordingReporter reporter;
  dw::ResultTable table = Table({60, 40});
  dw::DrawChart(table, window.Target(), reporter);
  // Pie: the 60% label starts at 0.8 of the radius on the middle of its wedge
  // (108 degrees), up and left of the centre; the other wedge's middle is at
  // 288 degrees. Nothing is written near 3 o'clock.
  const QImage& pie = window.pie.image();
  EXPECT_TRUE(HasBlack(pie, QRect(75, 24, 20, 12)));
  EXPECT_TRUE(HasBlack(pie, QRect(124, 176, 20, 12)));
  EXPECT_FALSE(HasBlack(pie, QRect(150, 80, 40, 40)));
  // Bar: 0.15 of the width from the left, a quarter of each segment below its top.
  const QImage& bar = window.bar.image();
  EXPECT_TRUE(HasBlack(bar, QRect(6, 110, 14, 12)));
  EXPECT_TRUE(HasBlack(bar, QRect(6, 20, 14, 12)));
}

TEST(DrawChart, FillsInTheLegend) {
  ChartWindow window;
  RecordingReporter reporter;
  dw::ResultTable eleven = Table({30, 20, 10, 8, 7, 6, 5, 4, 3, 4, 3});
  dw::ChartTarget target = window.Target();
  target.language = dw::Language::German;
  dw::DrawChart(eleven, target, reporter);
  EXPECT_EQ(window.legendCalls, 10);
  EXPECT_EQ(window.legend[0].text, "dir 0");
  EXPECT_EQ(window.legend[9].text, "restliche Verzeichnisse");
  EXPECT_TRUE(window.legend[9].visible);

  // A table without shares hides every entry and draws nothing: the surfaces
  // keep what they held.
  dw::ResultTable empty = Table({});
  dw::DrawChart(empty, window.Target(), reporter);
  for (const dw::LegendEntry& entry : window.legend) EXPECT_FALSE(entry.visible);
  EXPECT_EQ(window.PieAt(90), kRed);
  EXPECT_EQ(window.bar.image().pixelColor(20, 190), kRed);
}

// The table is sorted by share before the slices are taken.
TEST(DrawChart, SortsFirst) {
  ChartWindow window;
  RecordingReporter reporter;
  dw::ResultTable table = Table({10, 90});
  dw::DrawChart(table, window.Target([&] { std::swap(table[0], table[1]); }), reporter);
  EXPECT_EQ(window.legend[0].text, "dir 1");
  EXPECT_EQ(window.PieAt(180), kRed);
}

TEST(DrawChart, FailureWhileSortingIsReportedAndKeepsTheOldChart) {
  ChartWindow window;
  RecordingReporter reporter;
  dw::ResultTable table = Table({100});
  dw::DrawChart(table, window.Target(), reporter);
  window.legendCalls = 0;

  EXPECT_FALSE(dw::DrawChart(table, window.Target([] { throw dw::Failure(13); }), reporter));
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].procedure, "DrawChart");
  EXPECT_EQ(reporter.reports[0].number, 13);
  EXPECT_EQ(reporter.reports[0].statement, 0);
  EXPECT_EQ(window.legendCalls, 0);
  EXPECT_TRUE(window.legend[0].visible);
  EXPECT_EQ(window.PieAt(90), kRed);
}

}  // namespace
