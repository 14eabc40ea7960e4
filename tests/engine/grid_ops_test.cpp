#include "engine/grid_ops.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "scan_doubles.h"

namespace dw {
namespace {

using testing::RecordingHost;
using testing::Reported;

// A grid holding the header, `rows` (path, files, MB, %) and the empty row.
GridStore GridWith(const std::vector<std::vector<std::string>>& rows) {
  GridStore g;
  ClearGrid(g, Language::English);
  for (const auto& r : rows) {
    const int at = g.rowCount() - 1;
    g.insertRow(at, r[0]);
    for (int c = 1; c < 4; ++c) g.setText(at, c, r[static_cast<std::size_t>(c)]);
  }
  return g;
}

std::vector<std::string> RowTexts(const GridStore& g, int row) {
  std::vector<std::string> out;
  for (int c = 0; c < GridStore::kColumns; ++c) out.push_back(g.text(row, c));
  return out;
}

TEST(ClearGrid, LeavesTheHeaderOfThisMomentAndOneEmptyRow) {
  struct Case {
    Language language;
    const char* first;
  };
  for (Case c : {Case{Language::German, "Pfadname"}, Case{Language::English, "directory"}}) {
    GridStore g = GridWith({{"/a", "1", "1.00", "50.00"}, {"/b", "2", "1.00", "50.00"}});
    ClearGrid(g, c.language);
    ASSERT_EQ(g.rowCount(), 2);
    EXPECT_EQ(RowTexts(g, 0), (std::vector<std::string>{c.first, "#Files", "MB", "%"}));
    EXPECT_EQ(RowTexts(g, 1), (std::vector<std::string>{"", "", "", ""}));
  }
}

TEST(GridToArray, ReadsTheShownTextsBackAsNumbers) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::string>> rows;
    NumberFormat fmt;
    ResultTable table;
  };
  for (const Case& c : {
           Case{"no data rows", {}, EnglishNumbers(), {ResultRow{}, ResultRow{}}},
           Case{"one data row",
                {{"/a", "3", "1.50", "100.00"}},
                EnglishNumbers(),
                {ResultRow{"/a", 3, 1.5, 100.0f}, ResultRow{}}},
           Case{"German separators and a big branch",
                {{"/a", "40000", "1.234,56", "99,50"},
                 {"/b", "1", "6,21", "0,50"},
                 {"/c", "0", "0,00", "0,00"}},
                GermanNumbers(),
                {ResultRow{"/a", 40000, 1234.56, 99.5f}, ResultRow{"/b", 1, 6.21, 0.5f},
                 ResultRow{"/c", 0, 0, 0}}},
           Case{"a percentage not yet written",
                {{"/a", "2", "0.01", ""}, {"/b", "2", "0.02", ""}},
                EnglishNumbers(),
                {ResultRow{"/a", 2, 0.01, 0}, ResultRow{"/b", 2, 0.02, 0}}},
       }) {
    ResultTable table = {ResultRow{"stale", 1, 1, 1}};
    GridToArray(table, GridWith(c.rows), c.fmt);
    ASSERT_EQ(table.size(), c.table.size()) << c.what;
    for (std::size_t k = 0; k < table.size(); ++k) {
      EXPECT_EQ(table[k].path, c.table[k].path) << c.what << k;
      EXPECT_EQ(table[k].files, c.table[k].files) << c.what << k;
      EXPECT_DOUBLE_EQ(table[k].megabytes, c.table[k].megabytes) << c.what << k;
      EXPECT_FLOAT_EQ(table[k].percent, c.table[k].percent) << c.what << k;
    }
  }
}

TEST(GridToArray, TextThatIsNoNumberIsATypeMismatch) {
  ResultTable table = {ResultRow{"kept", 1, 1, 1}, ResultRow{}};
  try {
    GridToArray(table, GridWith({{"/a", "x", "1.00", "1.00"}}), EnglishNumbers());
    ADD_FAILURE() << "no failure";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number(), 13);
  }
  EXPECT_EQ(table[0].path, "kept");
}

// A count beyond 64 bits cannot come back as a number of files: it is an
// overflow, not a wrapped or clamped count, and the table stays as it was.
TEST(GridToArray, ACountBeyondSixtyFourBitsIsAnOverflow) {
  struct Case {
    const char* files;
    bool fits;
    std::int64_t read;
  };
  for (const Case& c : {
           Case{"9223372036854774784", true, 9223372036854774784},  // 2^63 - 1024
           Case{"-9223372036854774784", true, -9223372036854774784},
           Case{"9223372036854775808", false, 0},  // 2^63
           Case{"9,223,372,036,854,775,808", false, 0},
           Case{"-9223372036854777856", false, 0},
           Case{"123456789012345678901234567890", false, 0},
       }) {
    ResultTable table = {ResultRow{"kept", 1, 1, 1}, ResultRow{}};
    try {
      GridToArray(table, GridWith({{"/a", c.files, "1.00", "100.00"}}), EnglishNumbers());
      EXPECT_TRUE(c.fits) << c.files << " read as " << table[0].files;
      EXPECT_EQ(table[0].files, c.read) << c.files;
    } catch (const Failure& f) {
      EXPECT_FALSE(c.fits) << c.files;
      EXPECT_EQ(f.number(), 6) << c.files;
      EXPECT_EQ(table[0].path, "kept") << c.files;
    }
  }
}

TEST(ShowGrid, WritesTheSortedTableBackWithFixedFormats) {
  GridStore g = GridWith({{"/s", "1", "0.00", "0.00"},
                          {"/big", "40000", "1,234.50", "90.00"},
                          {"/mid", "5", "137.17", "10.00"}});
  ResultTable table;
  GridToArray(table, g, EnglishNumbers());
  RecordingHost host;
  EXPECT_TRUE(ShowGrid(table, g, SortOptions{}, GermanNumbers(), host));
  EXPECT_TRUE(host.reports.empty());
  ASSERT_EQ(g.rowCount(), 5);
  EXPECT_EQ(RowTexts(g, 1), (std::vector<std::string>{"/big", "40000", "1.234,50", "90,00"}));
  EXPECT_EQ(RowTexts(g, 2), (std::vector<std::string>{"/mid", "5", "137,17", "10,00"}));
  EXPECT_EQ(RowTexts(g, 3), (std::vector<std::string>{"/s", "1", "0,00", "0,00"}));
  EXPECT_EQ(RowTexts(g, 4), (std::vector<std::string>{"", "", "", ""}));

  // One data row sorted ascending keeps its place in front of the empty row.
  GridStore one = GridWith({{"/only", "2", "3.00", "100.00"}});
  GridToArray(table, one, EnglishNumbers());
  EXPECT_TRUE(ShowGrid(table, one, SortOptions{SortField::Percent, SortOrder::Ascending},
                       EnglishNumbers(), host));
  EXPECT_EQ(RowTexts(one, 1), (std::vector<std::string>{"/only", "2", "3.00", "100.00"}));
  EXPECT_EQ(RowTexts(one, 2), (std::vector<std::string>{"", "", "", ""}));

  // No data rows: nothing written.
  GridStore none = GridWith({});
  GridToArray(table, none, EnglishNumbers());
  EXPECT_TRUE(ShowGrid(table, none, SortOptions{}, EnglishNumbers(), host));
  EXPECT_EQ(none.rowCount(), 2);
  EXPECT_EQ(RowTexts(none, 1), (std::vector<std::string>{"", "", "", ""}));
}

TEST(ShowGrid, ReportsItsOwnFailureWithTheStep) {
  struct Case {
    const char* what;
    ResultTable table;
    Reported report;
    std::vector<std::string> firstRow;  // what row 1 holds afterwards
  };
  const double inf = std::numeric_limits<double>::infinity();
  for (const Case& c : {
           Case{"megabytes that cannot be shown",
                {ResultRow{"/a", 1, 1, 60}, ResultRow{"/b", 1, inf, 40}},
                {"ShowGrid", 6, 8080, "Overflow"},
                {"/a", "1", "1.00", "60.00"}},
           Case{"a table shorter than the grid",
                {ResultRow{"/a", 1, 1, 60}},
                {"ShowGrid", 9, 8030, "Subscript out of range"},
                {"/a", "1", "1.00", "60.00"}},
       }) {
    GridStore g = GridWith({{"/x", "0", "0.00", "0.00"}, {"/y", "0", "0.00", "0.00"}});
    ResultTable table = c.table;
    RecordingHost host;
    EXPECT_FALSE(ShowGrid(table, g, SortOptions{}, EnglishNumbers(), host)) << c.what;
    ASSERT_EQ(host.reports.size(), 1u) << c.what;
    EXPECT_EQ(host.reports[0], c.report) << c.what;
    EXPECT_EQ(RowTexts(g, 1), c.firstRow) << c.what;
    EXPECT_EQ(g.text(2, 0), c.table.size() > 1 ? "/b" : "/y") << c.what;
  }
}

}  // namespace
}  // namespace dw
