// The folders below the rows that an analysis keeps for the history: taken
// from the same walk over a real tree, and bounded in number.
#include "engine/deep_folders.h"

#include <gtest/gtest.h>

#include "engine/directory_source.h"
#include "engine/grid_ops.h"
#include "engine/scanner.h"
#include "scan_doubles.h"
#include "support/fixture_tree.h"

namespace dw {
namespace {

using namespace testing;

// "path files bytes" of each folder kept, below the tree's root.
std::vector<std::string> Kept(const FixtureTree& tree, DirectorySource* source) {
  GridStore grid;
  ClearGrid(grid, Language::English);
  RecordingHost host;
  ScanTotals totals;
  if (source != nullptr) {
    GetDirSpace(tree.root(), totals, grid, host, EnglishNumbers(), *source);
  } else {
    GetDirSpace(tree.root(), totals, grid, host, EnglishNumbers());
  }
  std::int64_t limit = 0;
  std::vector<std::string> kept;
  for (const FolderTotal& f : totals.deep.Take(totals.totalBytes, limit)) {
    kept.push_back(f.path.substr(tree.root().size() + 1) + ' ' + std::to_string(f.files) + ' ' +
                   std::to_string(f.bytes));
  }
  EXPECT_EQ(limit, DeepFolders::kMinBytes);
  return kept;
}

TEST(DeepFolders, AreTheSubtreesBelowTheRowsThatHoldAtLeastTheLimit) {
  const FixtureTree tree;
  tree.File("own", 3'000'000);
  tree.File("a/b/c/big", 5'000'000);
  tree.File("a/b/small", 100);
  tree.File("a/other/x", 400'000);
  tree.File("d/e/f/g", 1'500'000);
  tree.File("d/tiny", 10);
  tree.Dir("d/e/empty");
  // The rows (a, d) hold the first level; below them, what holds 1 MB.
  const std::vector<std::string> expected = {"a/b 2 5000100", "a/b/c 1 5000000", "d/e 1 1500000",
                                             "d/e/f 1 1500000"};
  EXPECT_EQ(Kept(tree, nullptr), expected);
  DirReader reader;
  LocalDirectorySource plain(reader);
  EXPECT_EQ(Kept(tree, &plain), expected);
}

TEST(DeepFolders, KeepTheLargestWithinTheirNumberAndRaiseTheLimitToSayItTrue) {
  DeepFolders deep;
  const std::int64_t total = std::int64_t{100} << 30;  // 0.1 %: about 107 MB
  const std::int64_t base = 200'000'000;
  for (std::size_t i = 0; i <= DeepFolders::kMaxFolders; ++i) {
    const std::int64_t bytes = base + static_cast<std::int64_t>(i);
    if (deep.Offer(bytes, total)) deep.Add("/f" + std::to_string(i), 1, bytes);
  }
  std::int64_t limit = 0;
  const std::vector<FolderTotal> kept = deep.Take(total, limit);
  ASSERT_EQ(kept.size(), DeepFolders::kMaxFolders);
  // The smallest went; every folder from the limit up is among those kept.
  EXPECT_EQ(limit, base + 1);
  EXPECT_TRUE(
      std::none_of(kept.begin(), kept.end(), [](const FolderTotal& f) { return f.path == "/f0"; }));
  EXPECT_TRUE(
      std::is_sorted(kept.begin(), kept.end(),
                     [](const FolderTotal& a, const FolderTotal& b) { return a.path < b.path; }));

  // Kept against the bytes counted so far, dropped when the whole analysis
  // asks for more; below a megabyte, never.
  DeepFolders early;
  EXPECT_FALSE(early.Offer(999'999, 0));
  ASSERT_TRUE(early.Offer(2'000'000, 500'000'000));
  early.Add("/early", 1, 2'000'000);
  EXPECT_TRUE(early.Take(5'000'000'000, limit).empty());
  EXPECT_EQ(limit, 5'000'000);
}

}  // namespace
}  // namespace dw
