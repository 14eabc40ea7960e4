// The small chart of a size over the analyses: where its dots and lines go,
// and what it says along its sides.
#include "view/size_chart.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>

namespace dw::testing {
namespace {

TEST(SizeChart, DotsFollowTimeAndSizeAndTheLineBreaksWhereASizeIsMissing) {
  const std::int64_t t = 1'800'000'000;
  const std::vector<SizeChartPoint> points = {{t, 2'000'000},
                                              {t + 86400, 6'000'000},
                                              {t + 2 * 86400, std::nullopt},
                                              {t + 4 * 86400, 4'000'000},
                                              {t + 5 * 86400, 4'500'000}};
  QFont font("Liberation Sans", 9);
  const QRectF area(0, 0, 300, 100);
  const SizeChartGeometry g = LayOutSizeChart(points, area, QFontMetricsF(font),
                                              NumberFormat{".", ","}, QLocale(QLocale::English));
  ASSERT_EQ(g.dots.size(), 4u);
  // Along the bottom by time, the first at the left edge and the last at the right.
  EXPECT_DOUBLE_EQ(g.dots[0].x(), g.plot.left());
  EXPECT_DOUBLE_EQ(g.dots[3].x(), g.plot.right());
  EXPECT_NEAR(g.dots[2].x() - g.plot.left(), g.plot.width() * 4 / 5, 1e-9);
  // Up the side by size: the most at the top, the least at the bottom.
  EXPECT_DOUBLE_EQ(g.dots[1].y(), g.plot.top());
  EXPECT_DOUBLE_EQ(g.dots[0].y(), g.plot.bottom());
  // Two lines: none through the analysis that kept no size.
  ASSERT_EQ(g.lines.size(), 2u);
  EXPECT_EQ(g.lines[0].size(), 2u);
  EXPECT_EQ(g.lines[1].size(), 2u);
  EXPECT_EQ(g.most, "6.00 MB");
  EXPECT_EQ(g.least, "2.00 MB");
  EXPECT_FALSE(g.first.isEmpty());
  EXPECT_NE(g.first, g.last);
  EXPECT_TRUE(area.contains(g.plot));
  EXPECT_GE(g.plot.left(), QFontMetricsF(font).horizontalAdvance(g.most));

  // One analysis, or one size: a dot in the middle, no line.
  const SizeChartGeometry one =
      LayOutSizeChart({{t, 5}}, area, QFontMetricsF(font), NumberFormat{".", ","}, QLocale());
  ASSERT_EQ(one.dots.size(), 1u);
  EXPECT_EQ(one.dots[0], one.plot.center());
  EXPECT_TRUE(one.lines.empty());
  EXPECT_EQ(one.most, "0.00 MB");
  EXPECT_TRUE(one.least.isEmpty());
  EXPECT_TRUE(LayOutSizeChart({{t, std::nullopt}}, area, QFontMetricsF(font),
                              NumberFormat{".", ","}, QLocale())
                  .dots.empty());

  // Painted, it draws something.
  SizeChart chart;
  chart.resize(300, 100);
  chart.SetPoints(points, NumberFormat{".", ","});
  QImage picture(chart.size(), QImage::Format_ARGB32);
  picture.fill(Qt::white);
  chart.render(&picture);
  EXPECT_NE(picture.pixelColor(static_cast<int>(g.dots[1].x()), static_cast<int>(g.dots[1].y())),
            QColor(Qt::white));
}

}  // namespace
}  // namespace dw::testing
