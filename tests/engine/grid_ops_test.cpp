/*
 * Checks how results move between the text grid and the numeric table. GridToArray parses the
 * shown texts into a ResultTable, and ShowGrid sorts that table and writes it back with fixed
 * formats. ShowWrittenGrid does both from the numbers already known, so the last test runs it
 * beside the other two and demands the same outcome. Throughout, the grid has a header in row 0,
 * data from row 1 on and one empty row at the end. Unreadable text is thrown as a Failure, while
 * ShowGrid reports its own errors to the host and returns false.
 */
#include "engine/grid_ops.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "scan_doubles.h"
#include "support/grid_rows.h"

namespace dw {
namespace {

using namespace testing;

// A grid holding the header, `rows` (path, files, MB, %) and the empty row.
GridStore GridWith(const std::vector<std::vector<std::string>>& rows) {
  GridStore g;
  ClearGrid(g, Language::English);
  for (const auto& r : rows) {
    // The last row is the empty one. Inserting at its index pushes it down, so rows keep the order
    // given and the empty row stays last.
    const int at = g.rowCount() - 1;
    g.insertRow(at, r[0]);
    for (int c = 1; c < 4; ++c) g.setText(at, c, r[static_cast<std::size_t>(c)]);
  }
  return g;
}

TEST(ClearGrid, LeavesTheHeaderOfThisMomentAndOneEmptyRow) {
  struct Case {
    Language language;
    const char* first;
  };
  // The grid starts with an English header and two data rows, so the German round shows that the
  // header is written anew and not just kept.
  for (Case c : {Case{Language::German, "Pfadname"}, Case{Language::English, "directory"}}) {
    GridStore g = GridWith({{"/a", "1", "1.00", "50.00"}, {"/b", "2", "1.00", "50.00"}});
    ClearGrid(g, c.language);
    ASSERT_EQ(g.rowCount(), 2);
    EXPECT_EQ(RowTexts(g, 0), (std::vector<std::string>{c.first, "#Files", "MB", "%"}));
    EXPECT_EQ(RowTexts(g, 1), (std::vector<std::string>{"", "", "", ""}));
  }
}

// The table never has fewer than two rows: none or one data row is filled up with default rows,
// and from two on there is one entry for each data row.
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
    // Starts with an entry that must not survive a successful read.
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
  // The path "/a" is readable and the count "x" is not. That the old path is still there
  // afterwards shows that a failed read does not leave a half-filled table.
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
  // The cases sit on doubles next to the 64-bit limits: 2^63 - 1024 is the largest double below
  // 2^63 and must be read exactly, while 2^63 itself is one too many. On the negative side,
  // -9223372036854777856 is the first double below -2^63.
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
      // Reached when nothing was thrown, which is wrong for a count that does not fit; the message
      // then shows what it was read as.
      EXPECT_TRUE(c.fits) << c.files << " read as " << table[0].files;
      EXPECT_EQ(table[0].files, c.read) << c.files;
    } catch (const Failure& f) {
      EXPECT_FALSE(c.fits) << c.files;
      // Digits that are too large must give 6, unlike text that is no number, which gives 13.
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
  // The grid was read with English separators and is written with German ones, so "1,234.50"
  // returns as "1.234,50". This also shows that the texts are made from the table and not carried
  // over.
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
  // A single data row gives a table of two, the second a default row with 0 percent. If that
  // filler took part in the ascending sort, it would come before "/only" and push it out of row 1.
  EXPECT_TRUE(ShowGrid(table, one, SortOptions{SortField::Percent, SortOrder::Ascending},
                       EnglishNumbers(), host));
  EXPECT_EQ(RowTexts(one, 1), (std::vector<std::string>{"/only", "2", "3.00", "100.00"}));
  EXPECT_EQ(RowTexts(one, 2), (std::vector<std::string>{"", "", "", ""}));

  // No data rows: nothing written.
  GridStore none = GridWith({});
  // The table holds two default rows here although the grid has no data row, so the writing has to
  // go by the grid's rows and not by the table's size.
  GridToArray(table, none, EnglishNumbers());
  EXPECT_TRUE(ShowGrid(table, none, SortOptions{}, EnglishNumbers(), host));
  EXPECT_EQ(none.rowCount(), 2);
  EXPECT_EQ(RowTexts(none, 1), (std::vector<std::string>{"", "", "", ""}));
}

// A failure part way leaves the rows finished so far in the grid; nothing is rolled back. Each
// case expects exactly one report, with the error number and the step at which it happened.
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
    // Tells how far row 2 got. With the infinite size its path was written before the megabytes
    // failed, so it shows "/b"; with the short table there was no entry to take, so the old "/y"
    // remains.
    EXPECT_EQ(g.text(2, 0), c.table.size() > 1 ? "/b" : "/y") << c.what;
  }
}

// A row as a run writes it: the walk's counts and the share it worked out.
struct WrittenRow {
  std::string path;
  std::int64_t files;
  std::int64_t bytes;
  float share;
};

// Everything GridToArray and ShowGrid leave behind.
struct Outcome {
  int thrown = 0;  // the Failure number, 0 for none
  // Stays false when a Failure is thrown, because no result is assigned then.
  bool shown = false;
  std::vector<Reported> reports;
  std::vector<std::vector<std::string>> texts;
  ResultTable table;
};

// Compares the two ways field by field. Plain equality would accept 0.0 for -0.0 and reject a NaN
// against the same NaN, hence the comparison of bits for the floating values.
void ExpectSameOutcome(const Outcome& got, const Outcome& want, const std::string& what) {
  EXPECT_EQ(got.thrown, want.thrown) << what;
  EXPECT_EQ(got.shown, want.shown) << what;
  EXPECT_EQ(got.reports, want.reports) << what;
  EXPECT_EQ(got.texts, want.texts) << what;
  // Must stop the function here, since the loop indexes both tables by the wanted size.
  ASSERT_EQ(got.table.size(), want.table.size()) << what;
  for (std::size_t k = 0; k < want.table.size(); ++k) {
    const ResultRow& g = got.table[k];
    const ResultRow& w = want.table[k];
    EXPECT_EQ(g.path, w.path) << what << " row " << k;
    EXPECT_EQ(g.files, w.files) << what << " row " << k;
    // Bit for bit: the chart and a later sort see these very values.
    EXPECT_EQ(std::bit_cast<std::uint64_t>(g.megabytes), std::bit_cast<std::uint64_t>(w.megabytes))
        << what << " row " << k << ": " << g.megabytes << " against " << w.megabytes;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(g.percent), std::bit_cast<std::uint32_t>(w.percent))
        << what << " row " << k << ": " << g.percent << " against " << w.percent;
  }
}

// Shares as a run works them out: of the total, the last row taking the rest.
std::vector<WrittenRow> WithShares(std::vector<WrittenRow> rows) {
  // Starting at 1 keeps the divisor above zero when no row has any bytes.
  double whole = 1;
  for (const WrittenRow& r : rows) whole += static_cast<double>(r.bytes);
  float sum = 0;
  for (std::size_t k = 0; k < rows.size(); ++k) {
    float p = static_cast<float>(static_cast<double>(rows[k].bytes) * 100.0 / whole);
    // The last row gets what the rounded shares before it leave of 100. For sizes 0 and 12345678
    // the first share is 0 and the last exactly 100, although its own division by 12345679 would
    // come out slightly lower.
    if (k + 1 == rows.size()) p = 100.0f - sum;
    sum += p;
    rows[k].share = p;
  }
  return rows;
}

// The table made from the walk's numbers and the rows moved whole must come
// out exactly as reading the texts back and writing them again: the same
// values to the bit, texts, order of ties, failures and result, with
// separators that read back plainly and with ones that do not (which read
// back as other numbers or fail).
TEST(ShowWrittenGrid, EndsAsReadingTheTextsBackAndWritingThemAgain) {
  const std::int64_t most = std::numeric_limits<std::int64_t>::max();
  std::vector<WrittenRow> many = {{"/r", 3, 0, 0}};
  // The 45 rows below go through these 15 sizes three times, so each entry returns in several rows
  // and the order of ties is put to the test.
  const std::int64_t sizes[] = {0, 0, 4999, 5000, 15000, 15000, 0, 1234567890123, 999999999,
                                most / 4, 5000, 1, 0, 40000000, 4999};
  for (int i = 0; i < 45; ++i) {
    // The i % 9 in front of the number keeps paths unique but out of alphabetical order: "/r/d88"
    // is followed by "/r/d09". Every fourth row has no files, which adds ties in that column.
    many.push_back({"/r/d" + std::to_string(i % 9) + std::to_string(i), i % 4 == 0 ? 0 : i % 7,
                    sizes[static_cast<std::size_t>(i) % std::size(sizes)], 0});
  }
  // Two sets lie where a double loses whole numbers: 9007199254740993 is 2^53 + 1 and becomes
  // 9007199254740992, and the largest 64-bit count becomes 2^63. Counts handed over directly must
  // still end as their texts do.
  const struct {
    const char* what;
    std::vector<WrittenRow> rows;
  } sets[] = {
      {"no rows", {}},
      {"one row", WithShares({{"/r", 2, 3000000, 0}})},
      {"two rows", WithShares({{"/r", 0, 0, 0}, {"/r/a", 1, 12345678, 0}})},
      {"many rows with ties", WithShares(many)},
      {"a count a double does not hold",
       WithShares({{"/r", 9007199254740993, 10, 0}, {"/r/a", 1, 20, 0}, {"/r/b", 2, 0, 0}})},
      {"a share of seven digits",
       {{"/r", 1, 1, 12345.67f}, {"/r/a", 2, 2, 5.0f}, {"/r/b", 3, 3, 0.25f}}},
      {"a share of too many digits", {{"/r", 1, 1, 3e20f}, {"/r/a", 2, 2, 5.0f}}},
      {"negative shares and bytes", {{"/r", 1, -15000, -0.004f}, {"/r/a", 2, 7, -0.18f}}},
      {"a count that does not fit", WithShares({{"/r", most, 1, 0}, {"/r/a", 1, 2, 0}})},
  };
  // The later entries are meant to be ambiguous. With an empty decimal separator, 12.34 is written
  // as "1234" and reads back as a hundred times the value, and the direct way has to arrive at
  // that same number.
  const NumberFormat formats[] = {
      EnglishNumbers(),
      GermanNumbers(),
      {"\xd9\xab", "\xd9\xac"},  // Arabic
      {".", "\xe2\x80\xaf"},     // a narrow no-break space between groups
      {"..", "."},
      {".", ""},
      {"", ","},   // the decimals join the integer digits
      {",", ","},  // a group separator read as the decimal one
      {".", ".."},
      {".", "1"},
      {"0", ","},
  };
  std::vector<SortOptions> sorts;
  for (int field = 0; field <= 3; ++field) {
    for (int order = 1; order <= 2; ++order) {
      sorts.push_back({static_cast<SortField>(field), static_cast<SortOrder>(order)});
    }
  }
  // An order that is neither 1 nor 2 has to be handled alike by both ways.
  sorts.push_back({SortField::Files, static_cast<SortOrder>(0)});

  for (const auto& set : sets) {
    for (const NumberFormat& fmt : formats) {
      GridStore grid;
      ClearGrid(grid, Language::English);
      // These lists run parallel to the data rows: entry k belongs to grid row k + 1.
      std::vector<std::int64_t> files;
      std::vector<std::int64_t> bytes;
      std::vector<std::int64_t> shares;
      bool sharesKnown = true;
      for (const WrittenRow& r : set.rows) {
        const int at = grid.rowCount() - 1;
        grid.insertRow(at, r.path);
        grid.setText(at, 1, FormatCount(r.files));
        grid.setText(at, 2, FormatMegabytes(r.bytes, fmt));
        // Filled by the formatting call when it can give the share as a whole number of
        // hundredths.
        std::optional<std::int64_t> hundredths;
        grid.setText(at, 3, FormatFixed2Single(r.share, fmt, hundredths));
        files.push_back(r.files);
        bytes.push_back(r.bytes);
        if (hundredths) shares.push_back(*hundredths);
        sharesKnown = sharesKnown && hundredths.has_value();
      }
      // One row without hundredths discards the whole list. Such rows were skipped when filling
      // it, so the remaining entries would stand against the wrong rows; an empty list says that
      // the shares are not known.
      if (!sharesKnown) shares.clear();
      for (const SortOptions& sort : sorts) {
        const auto run = [&](bool fromNumbers) {
          Outcome out;
          // Each run works on its own copy, so both ways and every sort order start from the same
          // unsorted grid.
          GridStore g = grid;
          out.table = {ResultRow{"stale", 1, 1, 1}};
          RecordingHost host;
          try {
            if (fromNumbers) {
              out.shown = ShowWrittenGrid(out.table, g, WrittenNumbers{files, bytes, shares}, sort,
                                          fmt, host);
            } else {
              // When this throws, ShowGrid is not called and the grid keeps its texts. The direct
              // way must then throw the same number and leave the same table.
              GridToArray(out.table, g, fmt);
              out.shown = ShowGrid(out.table, g, sort, fmt, host);
            }
          } catch (const Failure& f) {
            out.thrown = f.number();
          }
          out.reports = host.reports;
          // Collected after a failure as well, with the header and the empty row, so partly
          // written grids are compared too.
          for (int r = 0; r < g.rowCount(); ++r) out.texts.push_back(RowTexts(g, r));
          return out;
        };
        // The direct way is the result under test and the way through the texts sets the
        // expectation. The message names the set, separators, field and order, since one mismatch
        // has to be found among several hundred combinations.
        ExpectSameOutcome(run(true), run(false),
                          std::string(set.what) + ", separators '" + fmt.decimal + "' '" +
                              fmt.group + "', field " +
                              std::to_string(static_cast<int>(sort.field)) + " order " +
                              std::to_string(static_cast<int>(sort.order)));
      }
    }
  }
}

}  // namespace
}  // namespace dw
