// The shared parent descriptors: the budget is never passed, a closed
// descriptor cannot be pinned, and a reopen level by level leaves open only
// what its caller keeps.
#include "engine/parent_descriptors.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include "scan_doubles.h"
#include "support/fixture_tree.h"

namespace dw {
namespace {

using testing::FaultyReader;
using testing::FixtureTree;

TEST(ParentBudget, ThreadsKeepingAndReleasingNeverPassIt) {
  ParentBudget parents;
  constexpr int kBudget = 3;
  parents.Set(kBudget);
  // The start directory takes one of the three places, which leaves two for the eight threads to
  // compete for.
  parents.KeepStart();
  std::atomic<bool> done{false};
  std::atomic<int> most{0};
  // Only this thread writes the maximum, so a separate load and store lose no update.
  std::thread watcher([&] {
    while (!done.load()) most.store(std::max(most.load(), parents.open()));
  });
  std::atomic<int> kept{0};
  std::vector<std::thread> threads;
  for (int k = 0; k < 8; ++k) {
    threads.emplace_back([&] {
      for (int round = 0; round < 60000; ++round) {
        // A refused attempt takes no place, so it must not be followed by a Release.
        if (!parents.TryKeep()) continue;
        ++kept;
        // Held a moment, so that the budget is often full while others try.
        for (int spin = 0; spin < 50; ++spin) std::atomic_signal_fence(std::memory_order_seq_cst);
        parents.Release();
      }
    });
  }
  for (std::thread& th : threads) th.join();
  // Set after the workers are joined, so sampling covers all their rounds, and before the watcher
  // is joined, as its loop ends only on this flag.
  done.store(true);
  watcher.join();
  EXPECT_LE(most.load(), kBudget);
  EXPECT_GT(kept.load(), 0);
  EXPECT_EQ(parents.open(), 1) << "the start directory's";
  parents.Forget();
  EXPECT_EQ(parents.open(), 0);
  parents.Set(0);
  EXPECT_EQ(parents.budget(), 1) << "room for the start directory at least";
}

TEST(SharedFd, APinHoldsOnlyWhileAHoldIsLeft) {
  SharedFd d;
  EXPECT_FALSE(Pin(d)) << "never kept";
  d.refs.store(2);
  ASSERT_TRUE(Pin(d));
  EXPECT_EQ(d.refs.load(), 3);
  d.refs.store(0);  // its last hold went: closed
  // A refused pin must also leave the count at 0, or a closed descriptor would look held again.
  EXPECT_FALSE(Pin(d));
  EXPECT_EQ(d.refs.load(), 0);
}

TEST(OpenDown, LeavesOpenOnlyWhatTheCallerKeeps) {
  FixtureTree t;
  t.File("a/b/c/f", 1);
  struct Case {
    const char* what;
    std::vector<std::string> names;
    bool keepAll;
    int result;                // 0: a descriptor; otherwise this -errno
    int leftOpen;              // besides the base, the result included
    const char* inside = "f";  // a name in the deepest level
  };
  // The count covers what stays open besides the base. With a, b and c all kept it is 3, because
  // the result is one of them; with none kept, only the result remains. When x is missing, a kept
  // a stays open for the caller to close.
  for (const Case& c : {Case{"three levels, none kept", {"a", "b", "c"}, false, 0, 1},
                        Case{"three levels, all kept", {"a", "b", "c"}, true, 0, 3},
                        Case{"one level", {"a"}, false, 0, 1, "b"},
                        Case{"no level: the base itself", {}, false, 0, 0, "a"},
                        Case{"a missing middle level", {"a", "x", "c"}, false, -ENOENT, 0},
                        Case{"a missing middle level, kept", {"a", "x", "c"}, true, -ENOENT, 1},
                        Case{"a missing last level", {"a", "b", "y"}, false, -ENOENT, 0}}) {
    FaultyReader reader;
    const int base = reader.Open(AT_FDCWD, t.root().c_str(), true);
    ASSERT_GE(base, 0);
    std::vector<int> kept;
    const int fd = OpenDown(
        reader, base, c.names.size(), [&](std::size_t k) { return c.names[k].c_str(); },
        [&](std::size_t, int level) {
          if (c.keepAll) kept.push_back(level);
          return c.keepAll;
        });
    if (c.result == 0) {
      ASSERT_GE(fd, 0) << c.what;
      // Looking up a name relative to the descriptor shows which directory it really refers to.
      EXPECT_EQ(::faccessat(fd, c.inside, F_OK, 0), 0) << c.what << ": not the deepest level";
    } else {
      EXPECT_EQ(fd, c.result) << c.what;
    }
    EXPECT_EQ(reader.open - 1, c.leftOpen) << c.what;
    for (int k : kept) reader.Close(k);
    // The result can be the base itself, when there are no names, or a level already closed
    // through the kept list. Closing it again would upset the reader's count.
    if (fd >= 0 && fd != base && std::find(kept.begin(), kept.end(), fd) == kept.end()) {
      reader.Close(fd);
    }
    reader.Close(base);
    EXPECT_EQ(reader.open, 0) << c.what;
  }
}

}  // namespace
}  // namespace dw
