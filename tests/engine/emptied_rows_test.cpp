// A list after folders went to the trash: what an analysis without their
// contents gives, row by row, whatever the list's order.
#include "engine/emptied_rows.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/run.h"
#include "scan_doubles.h"
#include "support/grid_rows.h"

namespace dw {
namespace {

using namespace testing;

// Keeps the rows as the run writes them, in the scan's order.
class RowsHost : public RecordingHost {
 public:
  std::vector<HistoryRow> rows;
  void RowWritten(const std::string& path, std::int64_t files, std::int64_t bytes) override {
    rows.push_back({path, files, bytes});
  }
};

struct Analysed {
  GridStore grid;
  ResultTable table;
  RowsHost host;
  ScanTotals totals;
  explicit Analysed(FakeDir root) {
    host.start = "/r";
    FakeSource source(std::move(root));
    totals = Run(host, RunTarget{grid, SortOptions{}, table, Language::English, EnglishNumbers()},
                 source);
  }
  // Each data row's texts by path.
  std::map<std::string, std::vector<std::string>> ByPath() const {
    std::map<std::string, std::vector<std::string>> rows;
    for (int r = 1; r + 1 < grid.rowCount(); ++r) rows[grid.text(r, 0)] = RowTexts(grid, r);
    return rows;
  }
};

FakeDir Tree(const std::set<std::string>& without) {
  std::vector<FakeDir> folders;
  // Odd sizes, so that the shares need the rounding the last row takes.
  const std::pair<const char*, std::int64_t> sizes[] = {
      {"a", 1'234'567}, {"b", 3'333'333}, {"c", 777'777}, {"d", 10}};
  for (const auto& [name, bytes] : sizes) {
    if (without.count(name) == 0) folders.push_back(Dir(name, 3, bytes));
  }
  return Dir("r", 2, 5'000, std::move(folders));
}

TEST(EmptyRows, GiveTheRowsOfAnAnalysisWithoutTheFoldersContents) {
  // The last folder in the scan's order ("d") takes the rounding when it is
  // kept, the last kept one when it is not.
  for (const std::set<std::string>& moved :
       {std::set<std::string>{"b"}, {"d"}, {"a", "d"}, {"a", "b", "c", "d"}}) {
    Analysed list(Tree({}));
    std::unordered_set<std::string> paths;
    for (const std::string& name : moved) paths.insert("/r/" + name);
    const std::optional<ListTotals> totals =
        EmptyRows(list.grid, list.host.rows, paths, EnglishNumbers());
    ASSERT_TRUE(totals);

    const Analysed without(Tree(moved));
    EXPECT_EQ(totals->bytes, without.totals.totalBytes);
    EXPECT_EQ(totals->files, without.totals.totalFiles);
    std::map<std::string, std::vector<std::string>> expected = without.ByPath();
    for (const std::string& path : paths) expected[path] = {path, "0", "0.00", "0.00"};
    EXPECT_EQ(list.ByPath(), expected) << *moved.begin();
    // The exact figures follow too, for the next folder that goes.
    for (const HistoryRow& row : list.host.rows) {
      if (paths.count(row.path) > 0) {
        EXPECT_EQ(row.bytes, 0) << row.path;
      }
    }
  }
}

TEST(EmptyRows, ChangeNothingWhenTheGridDoesNotShowTheRows) {
  Analysed list(Tree({}));
  const Rows before = AllRows(list.grid);
  std::vector<HistoryRow> shorter(list.host.rows.begin(), list.host.rows.end() - 1);
  std::vector<HistoryRow> renamed = list.host.rows;
  renamed[1].path = "/r/elsewhere";
  for (std::vector<HistoryRow>* rows : {&shorter, &renamed}) {
    EXPECT_FALSE(EmptyRows(list.grid, *rows, {"/r/b"}, EnglishNumbers()));
    EXPECT_EQ(AllRows(list.grid), before);
  }
}

}  // namespace
}  // namespace dw
