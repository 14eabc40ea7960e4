#include "engine/sort_array.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace dw {
namespace {

ResultRow Row(std::string path, std::int64_t files, double mb, float pct) {
  return ResultRow{std::move(path), files, mb, pct};
}

std::vector<std::string> Paths(const ResultTable& t) {
  std::vector<std::string> out;
  for (const ResultRow& r : t) out.push_back(r.path);
  return out;
}

TEST(CombGaps, ShrinkByOnePointThreeAndSkipNineAndTen) {
  EXPECT_EQ(CombGapSequence(20), (std::vector<int>{15, 11, 8, 6, 4, 3, 2, 1}));
  EXPECT_EQ(CombGapSequence(13), (std::vector<int>{11, 8, 6, 4, 3, 2, 1}));
  EXPECT_EQ(CombGapSequence(2), (std::vector<int>{1}));
  EXPECT_EQ(CombGapSequence(1), (std::vector<int>{}));
  struct Case {
    int gap, next;
  };
  for (Case c : {Case{12, 11}, Case{14, 11}, Case{15, 11}, Case{16, 12}, Case{1, 1}, Case{2, 1},
                 Case{100, 76}}) {
    EXPECT_EQ(NextCombGap(c.gap), c.next) << c.gap;
  }
}

TEST(SortArray, OrdersByEachColumnInEitherDirection) {
  const ResultTable table = {
      Row("/t/b", 3, 2.50, 25.0f),        Row("/t/B", 10, 0.75, 7.5f), Row("/t/a", 1, 5.00, 50.0f),
      Row("/t/\xc3\xa4", 7, 1.75, 17.5f), Row("/t", 0, 0.00, 0.0f),
  };
  struct Case {
    SortField column;
    SortOrder order;
    std::vector<std::string> paths;
  };
  for (const Case& c : {
           // Character codes: upper case before lower case, non-ASCII bytes last.
           Case{SortField::Path,
                SortOrder::Ascending,
                {"/t", "/t/B", "/t/a", "/t/b", "/t/\xc3\xa4"}},
           Case{SortField::Path,
                SortOrder::Descending,
                {"/t/\xc3\xa4", "/t/b", "/t/a", "/t/B", "/t"}},
           Case{SortField::Files,
                SortOrder::Ascending,
                {"/t", "/t/a", "/t/b", "/t/\xc3\xa4", "/t/B"}},
           Case{SortField::Megabytes,
                SortOrder::Descending,
                {"/t/a", "/t/b", "/t/\xc3\xa4", "/t/B", "/t"}},
           Case{SortField::Percent,
                SortOrder::Descending,
                {"/t/a", "/t/b", "/t/\xc3\xa4", "/t/B", "/t"}},
       }) {
    ResultTable t = table;
    SortArray(t, c.column, c.order);
    EXPECT_EQ(Paths(t), c.paths) << static_cast<int>(c.column) << "/" << static_cast<int>(c.order);
  }
}

TEST(SortArray, LeavesAloneWhatItMustNotTouch) {
  const ResultTable single = {Row("/only", 5, 1.5, 100.0f), ResultRow{}};
  const ResultTable sorted = {Row("/a", 1, 0.5, 10.0f), Row("/b", 2, 1.0, 20.0f),
                              Row("/c", 3, 3.5, 70.0f)};
  const ResultTable unsorted = {Row("/c", 3, 3.5, 70.0f), Row("/a", 1, 0.5, 10.0f)};
  struct Case {
    const char* what;
    const ResultTable* table;
    SortField column;
    SortOrder order;
  };
  for (const Case& c : {
           Case{"single row, ascending", &single, SortField::Percent, SortOrder::Ascending},
           Case{"single row, by path", &single, SortField::Path, SortOrder::Ascending},
           Case{"single row, descending", &single, SortField::Files, SortOrder::Descending},
           Case{"already in order", &sorted, SortField::Megabytes, SortOrder::Ascending},
           Case{"order 0", &unsorted, SortField::Path, static_cast<SortOrder>(0)},
           Case{"order 3", &unsorted, SortField::Path, static_cast<SortOrder>(3)},
           Case{"column 4", &unsorted, static_cast<SortField>(4), SortOrder::Ascending},
       }) {
    ResultTable t = *c.table;
    SortArray(t, c.column, c.order);
    EXPECT_EQ(Paths(t), Paths(*c.table)) << c.what;
  }
}

TEST(SortArray, EqualKeysEndWhereThePassesPutThem) {
  // The first pass (gap 2) swaps 1a with 0; gap 1 then never swaps equal keys,
  // so the two ones end reversed, unlike a stable sort.
  ResultTable t = {Row("/1a", 1, 0, 0), Row("/1b", 1, 0, 0), Row("/0", 0, 0, 0)};
  SortArray(t, SortField::Files, SortOrder::Ascending);
  EXPECT_EQ(Paths(t), (std::vector<std::string>{"/0", "/1b", "/1a"}));

  // Two megabyte values shown as 1.00 count as equal and are not swapped.
  ResultTable mb = {Row("/x", 0, 1.00, 0), Row("/y", 0, 1.00, 0)};
  SortArray(mb, SortField::Megabytes, SortOrder::Descending);
  EXPECT_EQ(Paths(mb), (std::vector<std::string>{"/x", "/y"}));

  // Thirteen rows: the gaps are 11 (13 / 1.3 = 10, raised), 8, 6, ... The
  // gap-6 pass moves the big row from the middle to the end and the last row
  // into its place. Gaps 10, 7, 5, ... would move it in two steps and leave
  // "/l" there instead.
  ResultTable thirteen;
  for (char name = 'a'; name <= 'm'; ++name) {
    thirteen.push_back(Row(std::string("/") + name, name == 'g' ? 2 : 1, 0, 0));
  }
  SortArray(thirteen, SortField::Files, SortOrder::Ascending);
  EXPECT_EQ(Paths(thirteen), (std::vector<std::string>{"/a", "/b", "/c", "/d", "/e", "/f", "/m",
                                                       "/h", "/i", "/j", "/k", "/l", "/g"}));

  // Two rows: ordered by the first gap-1 pass.
  ResultTable two = {Row("/small", 1, 0.1, 1.0f), Row("/big", 9, 9.9, 99.0f)};
  SortArray(two, SortField::Percent, SortOrder::Descending);
  EXPECT_EQ(Paths(two), (std::vector<std::string>{"/big", "/small"}));
}

TEST(SortArray, RowsMoveWholeWhateverTheirPlacesBefore) {
  // One long cycle of places (a rotation) and short ones (a reversal): every
  // row arrives once, with its own path, count, megabytes and share.
  const std::vector<ResultRow> rows = {Row("/a", 1, 0.25, 5.0f), Row("/b", 2, 0.5, 10.0f),
                                       Row("/c", 3, 0.75, 15.0f), Row("/d", 4, 1.0, 20.0f),
                                       Row("/e", 5, 1.25, 25.0f), Row("/f", 6, 1.5, 25.0f)};
  const auto same = [](const ResultTable& got, const std::vector<ResultRow>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
      EXPECT_EQ(got[k].path, want[k].path) << k;
      EXPECT_EQ(got[k].files, want[k].files) << k;
      EXPECT_EQ(got[k].megabytes, want[k].megabytes) << k;
      EXPECT_EQ(got[k].percent, want[k].percent) << k;
    }
  };
  ResultTable rotated = {rows[3], rows[4], rows[5], rows[0], rows[1], rows[2]};
  SortArray(rotated, SortField::Megabytes, SortOrder::Ascending);
  same(rotated, rows);
  ResultTable reversed(rows.rbegin(), rows.rend());
  SortArray(reversed, SortField::Files, SortOrder::Ascending);
  same(reversed, rows);
}

TEST(SortArray, CountsBeyondSixteenBitsSortAsNumbers) {
  ResultTable t = {Row("/a", 40000, 0, 0), Row("/b", 32767, 0, 0), Row("/c", 5000000000, 0, 0),
                   Row("/d", 0, 0, 0)};
  SortArray(t, SortField::Files, SortOrder::Descending);
  EXPECT_EQ(Paths(t), (std::vector<std::string>{"/c", "/a", "/b", "/d"}));
}

// The order given without moving the table names, for every place, the row
// the sort itself puts there, ties included, and is the rows as they are
// wherever the sort leaves them alone.
TEST(SortedOrder, NamesTheRowsTheSortPutsInEachPlace) {
  ResultTable mixed;
  // Each column repeats its values in its own rhythm, so every column has
  // ties and no two rows are alike.
  for (int i = 0; i < 40; ++i) {
    mixed.push_back(Row("/p" + std::to_string(i % 7), i % 5, 0.25 * (i % 3),
                        static_cast<float>(i % 4) / 3.0f));
  }
  const std::vector<ResultTable> tables = {
      mixed,
      {Row("/b", 1, 1, 1), Row("/a", 2, 2, 2)},
      {Row("/only", 3, 3, 100), ResultRow{}},
      {ResultRow{}, ResultRow{}},
      {Row("/x", 0, 0, 0)},
  };
  const auto same = [](const ResultRow& a, const ResultRow& b) {
    return a.path == b.path && a.files == b.files && a.megabytes == b.megabytes &&
           a.percent == b.percent;
  };
  for (const ResultTable& table : tables) {
    for (int field = -1; field <= 4; ++field) {
      for (int order = 0; order <= 3; ++order) {
        const auto f = static_cast<SortField>(field);
        const auto o = static_cast<SortOrder>(order);
        const std::vector<std::size_t> places = SortedOrder(table, f, o);
        ResultTable sorted = table;
        SortArray(sorted, f, o);
        ASSERT_EQ(places.size(), table.size());
        for (std::size_t k = 0; k < table.size(); ++k) {
          ASSERT_LT(places[k], table.size());
          EXPECT_TRUE(same(sorted[k], table[places[k]]))
              << table.size() << " rows, field " << field << " order " << order << " place " << k;
        }
      }
    }
  }
}

}  // namespace
}  // namespace dw
