// The chart of a Result table as data: wedges, bar segments, labels, legend.
#include "view/chart_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using dw::Language;

// Two pi rounded up in the sixth decimal. A chart that closes ends its last wedge here, whereas
// shares alone reach at most 100 * kPerCent.
constexpr double kTurn = 6.283186;
// The factor 0.999 makes 100 percent of share stop a thousandth of a turn short of the full
// circle. With shares 60 and 40 the first wedge ends at 60 * kPerCent, about 3.766, and the
// second, closing the chart, runs on to kTurn instead of about 6.277.
constexpr double kPerCent = 0.999 * kTurn / 100;  // angle of one percent of share
// Used alike for angles in radians, bar heights and label coordinates; wide enough for the
// rounding of float shares.
constexpr double kTol = 1e-5;

// Rows "d0", "d1", ... with the given shares; a single row gets the padding
// row that follows it in every table.
dw::ResultTable Table(const std::vector<float>& shares) {
  dw::ResultTable table;
  for (std::size_t i = 0; i < shares.size(); ++i) {
    // Only the path and the share differ between rows; the path carries the row's index, so a
    // legend text tells which row it came from.
    table.push_back({"d" + std::to_string(i), 1, 1.0, shares[i]});
  }
  // The added row is value-initialised, so its share is 0. The case with the single share 100
  // therefore also shows that this row gets no slice and no legend entry.
  if (table.size() < 2) table.resize(2);
  return table;
}

// Angles are in radians, counterclockwise from 3 o'clock. The slice is stored because it can
// differ from the position in the list: the sliver case expects slices 0 and 2 only.
struct WedgeWant {
  int slice;
  double start, end;
};
// Heights run from 0 at the foot of the bar to -1 at its upper end, so top is never greater than
// bottom. Shares 60 and 40 give 0 to -0.6 and -0.6 to -1.
struct SegmentWant {
  int slice;
  double bottom, top;
};

struct Case {
  const char* name;
  // Percentages, not fractions, and in every case already in descending order, since the chart is
  // computed from the rows as they stand.
  std::vector<float> shares;
  Language language;
  std::vector<WedgeWant> wedges;
  std::vector<SegmentWant> segments;
  // Whole percents, so 99.85 reads "100%" and 39.95 reads "40%". Shares below 3 get no label.
  std::vector<std::string> pieLabels;
  // Stricter than the pie: a share of exactly 3 gets none here. In the twelve-row case the pie
  // therefore has ten labels and the bar nine, the "3%" being left out before the gathered 2.5 +
  // 2.5 + 2 = "7%".
  std::vector<std::string> barLabels;
  // Texts of the visible legend entries; entries past the end stay hidden.
  std::vector<std::string> legend;
};

// The cases separate the ways a chart can end. A last slice that closes it runs to kTurn, as with
// 50, 30, 20. A following share of 0 or a sum cut back at 100 ends it at 100 * kPerCent. With
// 60.01 and 40 the second slice keeps 39.99, and the third row still gets a segment of no height
// and a legend entry, but no wedge. The last row takes the collective text only from three rows
// on; with two, both keep their paths.
const Case kCases[] = {
    {"one directory: 99.9 percent of the circle, the whole bar",
     {100},
     Language::English,
     {{0, 1e-08, 100 * kPerCent}},
     {{0, 0, -1}},
     {"100%"},
     {"100%"},
     {"d0"}},
    {"two rows keep their paths",
     {60, 40},
     Language::English,
     {{0, 1e-08, 60 * kPerCent}, {1, 60 * kPerCent, kTurn}},
     {{0, 0, -0.6}, {1, -0.6, -1}},
     {"60%", "40%"},
     {"60%", "40%"},
     {"d0", "d1"}},
    {"three rows: the last slice is the rest",
     {50, 30, 20},
     Language::German,
     {{0, 1e-08, 50 * kPerCent}, {1, 50 * kPerCent, 80 * kPerCent}, {2, 80 * kPerCent, kTurn}},
     {{0, 0, -0.5}, {1, -0.5, -0.8}, {2, -0.8, -1}},
     {"50%", "30%", "20%"},
     {"50%", "30%", "20%"},
     {"d0", "d1", "restliche Verzeichnisse"}},
    {"exactly ten rows: the tenth closes the chart",
     {20, 15, 12, 10, 10, 9, 8, 7, 5, 4},
     Language::English,
     {{0, 1e-08, 20 * kPerCent},
      {1, 20 * kPerCent, 35 * kPerCent},
      {2, 35 * kPerCent, 47 * kPerCent},
      {3, 47 * kPerCent, 57 * kPerCent},
      {4, 57 * kPerCent, 67 * kPerCent},
      {5, 67 * kPerCent, 76 * kPerCent},
      {6, 76 * kPerCent, 84 * kPerCent},
      {7, 84 * kPerCent, 91 * kPerCent},
      {8, 91 * kPerCent, 96 * kPerCent},
      {9, 96 * kPerCent, kTurn}},
     {{0, 0, -0.2},
      {1, -0.2, -0.35},
      {2, -0.35, -0.47},
      {3, -0.47, -0.57},
      {4, -0.57, -0.67},
      {5, -0.67, -0.76},
      {6, -0.76, -0.84},
      {7, -0.84, -0.91},
      {8, -0.91, -0.96},
      {9, -0.96, -1}},
     {"20%", "15%", "12%", "10%", "10%", "9%", "8%", "7%", "5%", "4%"},
     {"20%", "15%", "12%", "10%", "10%", "9%", "8%", "7%", "5%", "4%"},
     {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "others"}},
    {"twelve rows: the tenth slice gathers the last three",
     {30, 20, 10, 8, 7, 6, 5, 4, 3, 2.5f, 2.5f, 2},
     Language::German,
     {{0, 1e-08, 30 * kPerCent},
      {1, 30 * kPerCent, 50 * kPerCent},
      {2, 50 * kPerCent, 60 * kPerCent},
      {3, 60 * kPerCent, 68 * kPerCent},
      {4, 68 * kPerCent, 75 * kPerCent},
      {5, 75 * kPerCent, 81 * kPerCent},
      {6, 81 * kPerCent, 86 * kPerCent},
      {7, 86 * kPerCent, 90 * kPerCent},
      {8, 90 * kPerCent, 93 * kPerCent},
      {9, 93 * kPerCent, kTurn}},
     {{0, 0, -0.3},
      {1, -0.3, -0.5},
      {2, -0.5, -0.6},
      {3, -0.6, -0.68},
      {4, -0.68, -0.75},
      {5, -0.75, -0.81},
      {6, -0.81, -0.86},
      {7, -0.86, -0.9},
      {8, -0.9, -0.93},
      {9, -0.93, -1}},
     {"30%", "20%", "10%", "8%", "7%", "6%", "5%", "4%", "3%", "7%"},
     {"30%", "20%", "10%", "8%", "7%", "6%", "5%", "4%", "7%"},
     {"d0", "d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8", "restliche Verzeichnisse"}},
    {"a share of 0.00 stops the chart short of the full turn",
     {70, 30, 0, 0},
     Language::English,
     {{0, 1e-08, 70 * kPerCent}, {1, 70 * kPerCent, 100 * kPerCent}},
     {{0, 0, -0.7}, {1, -0.7, -1}},
     {"70%", "30%"},
     {"70%", "30%"},
     {"d0", "d1"}},
    {"a first share of 0 draws nothing", {0, 0}, Language::English, {}, {}, {}, {}, {}},
    {"a share of exactly 3 is labelled on the pie only",
     {60, 34, 3, 2, 1},
     Language::English,
     {{0, 1e-08, 60 * kPerCent},
      {1, 60 * kPerCent, 94 * kPerCent},
      {2, 94 * kPerCent, 97 * kPerCent},
      {3, 97 * kPerCent, 99 * kPerCent},
      {4, 99 * kPerCent, kTurn}},
     {{0, 0, -0.6}, {1, -0.6, -0.94}, {2, -0.94, -0.97}, {3, -0.97, -0.99}, {4, -0.99, -1}},
     {"60%", "34%", "3%"},
     {"60%", "34%"},
     {"d0", "d1", "d2", "d3", "others"}},
    {"a sliver gets no wedge but its segment and legend entry",
     {99.85f, 0.1f, 0.05f},
     Language::English,
     {{0, 1e-08, 99.85 * kPerCent}, {2, 99.95 * kPerCent, kTurn}},
     {{0, 0, -0.9985}, {1, -0.9985, -0.9995}, {2, -0.9995, -1}},
     {"100%"},
     {"100%"},
     {"d0", "d1", "others"}},
    {"shares over 100: the slice reaching 100 is cut back, the rest gets nothing",
     {60.01f, 40.0f, 0.02f},
     Language::English,
     {{0, 1e-08, 60.01 * kPerCent}, {1, 60.01 * kPerCent, 100 * kPerCent}},
     {{0, 0, -0.6001}, {1, -0.6001, -1}, {2, -1, -1}},
     {"60%", "40%"},
     {"60%", "40%"},
     {"d0", "d1", "others"}},
    {"a remainder below 0.117 closes the chart where it is cut",
     {60, 39.95f, 0.1f, 0.05f},
     Language::English,
     {{0, 1e-08, 60 * kPerCent},
      {1, 60 * kPerCent, 99.95 * kPerCent},
      {2, 99.95 * kPerCent, kTurn}},
     {{0, 0, -0.6}, {1, -0.6, -0.9995}, {2, -0.9995, -1}, {3, -1, -1}},
     {"60%", "40%"},
     {"60%", "40%"},
     {"d0", "d1", "others", "others"}},
};

// Reduces labels to their texts, so that one comparison covers number, order and wording;
// positions are checked in LabelPoints.
std::vector<std::string> Texts(const std::vector<dw::ChartLabel>& labels) {
  std::vector<std::string> texts;
  for (const auto& label : labels) texts.push_back(label.text);
  return texts;
}

TEST(ChartGeometry, Slices) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Shares are read from single-precision cells, so they are a few
    // millionths off; the angles follow.
    const dw::ChartGeometry chart = dw::ComputeChart(Table(c.shares), c.language);

    // Must be an ASSERT: the loop below indexes the computed wedges by the expected count and
    // would read past their end if there were fewer.
    ASSERT_EQ(chart.wedges.size(), c.wedges.size());
    for (std::size_t i = 0; i < c.wedges.size(); ++i) {
      SCOPED_TRACE("wedge " + std::to_string(i));
      EXPECT_EQ(chart.wedges[i].slice, c.wedges[i].slice);
      EXPECT_NEAR(chart.wedges[i].start, c.wedges[i].start, kTol);
      EXPECT_NEAR(chart.wedges[i].end, c.wedges[i].end, kTol);
    }
    ASSERT_EQ(chart.segments.size(), c.segments.size());
    for (std::size_t i = 0; i < c.segments.size(); ++i) {
      SCOPED_TRACE("segment " + std::to_string(i));
      EXPECT_EQ(chart.segments[i].slice, c.segments[i].slice);
      EXPECT_NEAR(chart.segments[i].bottom, c.segments[i].bottom, kTol);
      EXPECT_NEAR(chart.segments[i].top, c.segments[i].top, kTol);
    }
    EXPECT_EQ(Texts(chart.pieLabels), c.pieLabels);
    EXPECT_EQ(Texts(chart.barLabels), c.barLabels);

    // Holds for every case, including the one with shares of 0 that draws nothing.
    EXPECT_TRUE(chart.legendReset);
    // Runs over all computed entries rather than the expected ones, so entries left over must be
    // found hidden.
    for (std::size_t i = 0; i < chart.legend.size(); ++i) {
      SCOPED_TRACE("legend " + std::to_string(i));
      const dw::LegendEntry& entry = chart.legend[i];
      if (i < c.legend.size()) {
        EXPECT_TRUE(entry.visible);
        EXPECT_EQ(entry.text, c.legend[i]);
        // The colour follows the position, so a collective entry is coloured like any other slice.
        EXPECT_EQ(entry.color, dw::ChartColor(static_cast<int>(i)));
      } else {
        EXPECT_FALSE(entry.visible);
        // Hidden entries are set back to grey as well.
        EXPECT_EQ(entry.color, 0x00C0C0C0u);
      }
    }
  }
}

// The words are built from the legend alone, two decimals each, unlike the whole percents of the
// labels. Language settles the collective text and the number format the decimal sign, so the two
// are passed separately. Hidden entries add nothing, which leaves an empty string for shares of 0.
TEST(ChartGeometry, TheDescriptionNamesEachSliceWithItsShare) {
  const struct {
    std::vector<float> shares;
    Language language;
    dw::NumberFormat numbers;
    std::string words;
  } cases[] = {
      {{50, 30, 20}, Language::German, dw::GermanNumbers(),
       "d0: 50,00 %; d1: 30,00 %; restliche Verzeichnisse: 20,00 %"},
      {{62.5f, 37.5f}, Language::English, dw::EnglishNumbers(), "d0: 62.50 %; d1: 37.50 %"},
      {{0, 0}, Language::English, dw::EnglishNumbers(), ""},  // nothing drawn
  };
  for (const auto& c : cases) {
    const dw::ChartGeometry chart = dw::ComputeChart(Table(c.shares), c.language);
    EXPECT_EQ(dw::ChartDescription(chart.legend, c.numbers), c.words);
  }
}

// Where the labels stand: the pie's on the middle of their wedge at 0.8 of
// the radius (y grows downward), the bar's a quarter of the segment below its
// upper edge, 0.15 from the left.
TEST(ChartGeometry, LabelPoints) {
  const dw::ChartGeometry chart = dw::ComputeChart(Table({75, 25}), Language::English);
  ASSERT_EQ(chart.pieLabels.size(), 2u);
  // About 2.354 radians or 135 degrees, which puts the label near (-0.564, -0.567).
  const double middle0 = (1e-08 + 75 * kPerCent) / 2;  // upper left
  // The second wedge closes the chart, so its middle is taken up to kTurn: about 5.495 radians or
  // 315 degrees.
  const double middle1 = (75 * kPerCent + kTurn) / 2;  // lower right
  EXPECT_NEAR(chart.pieLabels[0].x, 0.8 * std::cos(middle0), kTol);
  EXPECT_NEAR(chart.pieLabels[0].y, -0.8 * std::sin(middle0), kTol);
  // The sign checks pin the direction of the y axis without relying on the formula above.
  EXPECT_LT(chart.pieLabels[0].y, 0);
  EXPECT_GT(chart.pieLabels[1].x, 0);
  EXPECT_GT(chart.pieLabels[1].y, 0);
  EXPECT_NEAR(chart.pieLabels[1].x, 0.8 * std::cos(middle1), kTol);

  ASSERT_EQ(chart.barLabels.size(), 2u);
  EXPECT_NEAR(chart.barLabels[0].x, 0.15, kTol);
  // The first segment's upper edge is at -0.75; a quarter of its height back toward 0 gives
  // -0.5625.
  EXPECT_NEAR(chart.barLabels[0].y, -0.75 + 0.75 / 4, kTol);
  // The second segment spans -0.75 to -1, so its label stands at -0.9375.
  EXPECT_NEAR(chart.barLabels[1].y, -1 + 0.25 / 4, kTol);
}

}  // namespace
