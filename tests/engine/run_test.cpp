/*
 * Runs the whole analysis on in-memory trees and compares the grid, the sorted result table and
 * the calls recorded by the host with expected values. Run takes the start path from the host and
 * the listings from a FakeSource, so the paths begin with host.start and the root's own name never
 * shows. A fixture keeps its grid, table and host from one run to the next, which the tests of a
 * repeated and of a failing run rely on. One table of cases checks the wording of the totals line
 * by itself.
 */
#include "engine/run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan_doubles.h"
#include "support/grid_rows.h"

namespace dw {
namespace {

using namespace testing;

// Each Go sets host.start back to "/r" and builds a new source, while grid, table, host log and
// reports carry over. A test that needs another start path has to call Run itself.
struct RunFixture {
  GridStore grid;
  ResultTable table;
  RecordingHost host;
  ScanTotals Go(FakeDir root, Language language = Language::English,
                NumberFormat numbers = EnglishNumbers(), SortOptions sort = {}) {
    host.start = "/r";
    FakeSource source(std::move(root));
    return Run(host, RunTarget{grid, sort, table, language, numbers}, source);
  }
};

// The language picks the words and the number format picks the separators, independently of each
// other. A megabyte is 1,000,000 bytes, so 12345678 bytes read 12,35. The file count gets no
// thousands separator: 40000 stays 40000 even beside 1,234,567.89.
TEST(TotalsLine, BothLanguagesAndBothNumberConventions) {
  struct Case {
    std::int64_t bytes, files;
    Language language;
    NumberFormat numbers;
    const char* text;
  };
  for (const Case& c : {
           Case{1500000, 3, Language::English, EnglishNumbers(), "Total: 1.50 Megabyte in 3 Files"},
           Case{12345678, 321, Language::German, GermanNumbers(),
                "Gesamt: 12,35 Megabyte in 321 Dateien"},
           Case{1500000, 3, Language::English, GermanNumbers(), "Total: 1,50 Megabyte in 3 Files"},
           Case{1234567890123, 40000, Language::German, EnglishNumbers(),
                "Gesamt: 1,234,567.89 Megabyte in 40000 Dateien"},
           Case{0, 0, Language::English, EnglishNumbers(), "Total: 0.00 Megabyte in 0 Files"},
       }) {
    EXPECT_EQ(TotalsLine(c.bytes, c.files, c.language, c.numbers), c.text);
  }
}

// A share is bytes / (total + 1), and the last data row in scan order gets 100 minus the others.
// With two folders of 10 bytes, a gets 10 / 21 = 47.62 and b the remaining 52.38. The extra 1 also
// keeps a tree without bytes from dividing by zero. The rest is taken from unrounded shares:
// thirds end in 33.33, where 100 - 2 * 33.33 would give 33.34.
TEST(Run, PercentagesAddUpWithTheLastDataRowTakingTheRest) {
  struct Case {
    const char* what;
    FakeDir root;
    Rows rows;  // in scan order (sorted by path ascending below)
  };
  for (const Case& c : {
           Case{"a tree without bytes",
                Dir("r", 2, 0, {Dir("a", 1, 0), Dir("b", 0, 0)}),
                {{"/r", "2", "0.00", "0.00"},
                 {"/r/a", "1", "0.00", "0.00"},
                 {"/r/b", "0", "0.00", "100.00"},
                 {"", "", "", ""}}},
           Case{"a single row",
                Dir("r", 4, 2500000),
                {{"/r", "4", "2.50", "100.00"}, {"", "", "", ""}}},
           // Shares come from the exact bytes, not from the rounded megabytes.
           Case{"a directory under 5,000 bytes",
                Dir("r", 1, 4999, {Dir("small", 1, 4000), Dir("big", 1, 3000000)}),
                {{"/r", "1", "0.00", "0.17"},
                 {"/r/big", "1", "3.00", "99.70"},
                 {"/r/small", "1", "0.00", "0.13"},
                 {"", "", "", ""}}},
           Case{"two folders of 10 bytes",
                Dir("r", 0, 0, {Dir("a", 1, 10), Dir("b", 1, 10)}),
                {{"/r", "0", "0.00", "0.00"},
                 {"/r/a", "1", "0.00", "47.62"},
                 {"/r/b", "1", "0.00", "52.38"},
                 {"", "", "", ""}}},
           // The + 1 of the divisor leaves the last, empty row its rest.
           Case{
               "the whole tree in the start directory",
               Dir("r", 1, 10000, {Dir("empty", 0, 0)}),
               {{"/r", "1", "0.01", "99.99"}, {"/r/empty", "0", "0.00", "0.01"}, {"", "", "", ""}}},
           Case{"thirds",
                Dir("r", 0, 0, {Dir("a", 1, 1000000), Dir("b", 1, 1000000), Dir("c", 1, 1000000)}),
                {{"/r", "0", "0.00", "0.00"},
                 {"/r/a", "1", "1.00", "33.33"},
                 {"/r/b", "1", "1.00", "33.33"},
                 {"/r/c", "1", "1.00", "33.33"},
                 {"", "", "", ""}}},
       }) {
    // A new fixture for each case, so that a report from one case can't show up in the next.
    RunFixture f;
    f.Go(c.root, Language::English, EnglishNumbers(),
         SortOptions{SortField::Path, SortOrder::Ascending});
    EXPECT_EQ(AllRows(f.grid), c.rows) << c.what;
    EXPECT_TRUE(f.host.reports.empty()) << c.what;
  }
}

TEST(Run, ManySmallEqualFoldersShareEquallyAndNoneIsNegative) {
  // 200 folders of 15,000 bytes: each 0.015 MB rounds to 0.02 MB, which as
  // a basis would give 199 rows 0.67 % and the last -32.67 %.
  std::vector<FakeDir> folders;
  for (int i = 0; i < 200; ++i) folders.push_back(Dir("d" + std::to_string(1000 + i), 1, 15000));
  RunFixture f;
  f.Go(Dir("r", 0, 0, std::move(folders)));  // sorted by percent, largest first
  // One header row, 201 directories and the blank row at the end. The start directory holds no
  // bytes itself, so its share of 0.00 puts it last, in row 201.
  ASSERT_EQ(f.grid.rowCount(), 203);
  EXPECT_EQ(f.grid.text(201, 0), "/r");
  EXPECT_EQ(f.grid.text(201, 3), "0.00");
  for (int r = 1; r <= 200; ++r) {
    EXPECT_EQ(f.grid.text(r, 2), "0.02") << r;
    EXPECT_EQ(f.grid.text(r, 3), "0.50") << f.grid.text(r, 0);
  }
  // The chart and the sort by share work on the same values.
  ASSERT_EQ(f.table.size(), 201u);
  // The unrounded shares would miss 0.5f: 15000 of 3000001 is 0.4999998 %, and the last folder's
  // rest about 0.50003 %. The table is thus expected to hold the two-decimal values the grid
  // shows.
  for (std::size_t k = 0; k < 200; ++k) EXPECT_FLOAT_EQ(f.table[k].percent, 0.5f) << k;
  EXPECT_TRUE(f.host.reports.empty());
}

TEST(Run, StepsThroughTheWindowInOrderAndSortsLargestFirst) {
  for (bool chart : {false, true}) {
    RunFixture f;
    f.host.chartVisible = chart;
    const ScanTotals totals = f.Go(Dir("r", 1, 500000, {Dir("a", 1, 250000), Dir("b", 2, 1250000)}),
                                   Language::German, GermanNumbers());
    EXPECT_EQ(totals.totalFiles, 4);
    EXPECT_EQ(totals.totalBytes, 2000000);
    EXPECT_EQ(f.host.caption, "/r");
    EXPECT_EQ(f.host.lastPath, "/r");
    EXPECT_EQ(f.host.totals, "Gesamt: 2,00 Megabyte in 4 Dateien");
    EXPECT_FALSE(f.host.progressMode);
    EXPECT_FALSE(f.host.gridHidden);
    std::vector<std::string> steps;
    for (const std::string& s : f.host.log) {
      // How often the walk yields and polls goes with the tree, so only the window steps are
      // compared.
      if (s != "yield" && s != "poll") steps.push_back(s);
    }
    std::vector<std::string> expected = {"caption",      "progress on", "store", "hide",
                                         "progress off", "totals",      "show"};
    // The chart comes last, after the sort, which is why its first entry below is the largest
    // folder.
    if (chart) expected.push_back("chart");
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(f.grid.text(0, 0), "Pfadname");
    EXPECT_EQ(AllRows(f.grid), (Rows{{"/r/b", "2", "1,25", "62,50"},
                                     {"/r", "1", "0,50", "25,00"},
                                     {"/r/a", "1", "0,25", "12,50"},
                                     {"", "", "", ""}}));
    ASSERT_EQ(f.table.size(), 3u);
    EXPECT_EQ(f.table[0].path, "/r/b");
    EXPECT_EQ(f.host.charts, chart ? 1 : 0);
    if (chart) {
      EXPECT_EQ(f.host.chartTable[0].path, "/r/b");
    }
  }
}

TEST(Run, ASecondRunIntoTheSameGridReplacesEverything) {
  RunFixture f;
  f.Go(Dir("r", 1, 1, {Dir("a", 1, 1), Dir("b", 1, 1), Dir("c", 1, 1), Dir("d", 1, 1)}));
  ASSERT_EQ(f.grid.rowCount(), 7);
  f.host.start = "/other";
  FakeSource second(Dir("other", 3, 3000000));
  // Qualified because a TEST body is a member of a class derived from testing::Test, whose own
  // Run() would hide this function.
  dw::Run(f.host, RunTarget{f.grid, SortOptions{}, f.table, Language::English, EnglishNumbers()},
          second);
  EXPECT_EQ(AllRows(f.grid), (Rows{{"/other", "3", "3.00", "100.00"}, {"", "", "", ""}}));
  EXPECT_EQ(f.grid.text(0, 0), "directory");
  EXPECT_EQ(f.host.caption, "/other");
  EXPECT_EQ(f.host.totals, "Total: 3.00 Megabyte in 3 Files");
  // A single data row leaves a second, blank entry in the table, whereas three rows above give
  // exactly three entries.
  ASSERT_EQ(f.table.size(), 2u);
  EXPECT_EQ(f.table[0].path, "/other");
  EXPECT_EQ(f.table[1].path, "");
}

TEST(Run, AStoppedRunStillShowsASortedListOfThePartialTotals) {
  RunFixture f;
  f.host.stopAtYield = 3;  // before the subfolder of the second branch
  f.Go(Dir("r", 0, 0,
           {Dir("a", 1, 1000000), Dir("b", 1, 3000000, {Dir("b1", 5, 5000000)}), Dir("c", 1, 1)}));
  // The 3,000,000 bytes directly in b count, the 5,000,000 of b1 don't, and c gets no row. Shares
  // refer to this partial total of 4,000,000, so b shows 75.00.
  EXPECT_EQ(f.host.totals, "Total: 4.00 Megabyte in 2 Files");
  EXPECT_EQ(AllRows(f.grid), (Rows{{"/r/b", "1", "3.00", "75.00"},
                                   {"/r/a", "1", "1.00", "25.00"},
                                   {"/r", "0", "0.00", "0.00"},
                                   {"", "", "", ""}}));
}

TEST(Run, ABranchOfFortyThousandFilesSortsAndReadsBack) {
  RunFixture f;
  // The counts lie beyond 32767 and 65535, the limits of signed and unsigned 16-bit numbers.
  f.Go(Dir("r", 3, 0, {Dir("few", 2, 1), Dir("many", 40000, 40000000), Dir("most", 70000, 1)}),
       Language::English, EnglishNumbers(), SortOptions{SortField::Files, SortOrder::Descending});
  EXPECT_TRUE(f.host.reports.empty());
  EXPECT_EQ(AllRows(f.grid), (Rows{{"/r/most", "70000", "0.00", "0.00"},
                                   {"/r/many", "40000", "40.00", "100.00"},
                                   {"/r", "3", "0.00", "0.00"},
                                   {"/r/few", "2", "0.00", "0.00"},
                                   {"", "", "", ""}}));
  EXPECT_EQ(f.table[0].files, 70000);
  EXPECT_EQ(f.host.totals, "Total: 40.00 Megabyte in 110005 Files");
}

TEST(Run, AFailureOfTheRunIsReportedAndLeavesTheWindowUsable) {
  RunFixture f;
  f.Go(Dir("r", 1, 1000000));
  // Storing the path comes after progress mode is switched on and before the grid is hidden, so a
  // failure here must still switch progress mode off.
  f.host.onStoreLastPath = [] { throw Failure(err::kDiskFull); };
  f.host.log.clear();
  f.Go(Dir("r", 2, 2000000));
  EXPECT_EQ(f.host.reports, (std::vector<Reported>{{"Run", 61, 13020, "Disk full"}}));
  EXPECT_FALSE(f.host.progressMode);
  // The earlier list is still there: the run ended before it cleared the grid.
  EXPECT_EQ(f.grid.text(1, 0), "/r");
  // The first run had 1 file and the failed one 2, so "1" proves the row is the old one.
  EXPECT_EQ(f.grid.text(1, 1), "1");
}

}  // namespace
}  // namespace dw
