// The per-thread deques, the queue of stat batches and the sleep words:
// every task taken exactly once, in the order each end promises, stale
// tasks taken out, and no sleeper left asleep once what it waits for has
// changed.
#include "engine/task_deques.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace dw {
namespace {

// Pushing 0 to 4 with reversed false leaves 4 as the newest and 0 as the oldest; with true the
// same array goes in the other way round, so the expected ends swap.
TEST(TaskDeque, TheOwnerTakesTheNewestAndThievesTheOldest) {
  struct Case {
    bool reversed;
    int newest, oldest;
  };
  for (const Case& c : {Case{false, 4, 0}, Case{true, 0, 4}}) {
    int items[5] = {0, 1, 2, 3, 4};
    TaskDeque<int> q;
    ASSERT_EQ(q.Push(items, 5, c.reversed), 5u);
    EXPECT_EQ(q.Size(), 5u);
    int* t = nullptr;
    ASSERT_TRUE(q.PopNewest(t));
    EXPECT_EQ(*t, c.newest) << c.reversed;
    ASSERT_TRUE(q.StealOldest(t));
    EXPECT_EQ(*t, c.oldest) << c.reversed;
    int left = 0;
    while (q.StealOldest(t)) ++left;
    EXPECT_EQ(left, 3);
    EXPECT_TRUE(q.Empty());
    EXPECT_FALSE(q.PopNewest(t));
  }
}

TEST(TaskDeque, OwnerAndThievesTakeEveryTaskOnce) {
  constexpr int kTasks = 20000;
  std::vector<int> items(kTasks);
  std::vector<std::atomic<int>> taken(kTasks);
  TaskDeque<int> q;
  std::atomic<bool> pushed{false};
  // A task's index is its pointer's distance from the start of items, so a lost task ends with a
  // count of 0 and one taken twice with 2.
  auto record = [&](int* t) { ++taken[static_cast<std::size_t>(t - items.data())]; };
  std::vector<std::thread> thieves;
  for (int k = 0; k < 3; ++k) {
    thieves.emplace_back([&] {
      int* t = nullptr;
      // The deque may run empty between batches, so a thief stops only when it is empty after the
      // last push. Reading the flag first matters: once it is true, no later push can be missed.
      while (!pushed.load() || !q.Empty()) {
        if (q.StealOldest(t)) record(t);
      }
    });
  }
  int* t = nullptr;
  // 200 batches of 100, every second one reversed, with an owner's pop after each so that both
  // ends are used while the deque grows and shrinks.
  for (int at = 0; at < kTasks; at += 100) {
    q.Push(items.data() + at, 100, (at / 100) % 2 == 1);
    if (q.PopNewest(t)) record(t);
  }
  pushed.store(true);
  while (q.PopNewest(t)) record(t);
  // A thief may hold a task it has not yet recorded, so the counts are final only after the joins.
  for (std::thread& th : thieves) th.join();
  for (int k = 0; k < kTasks; ++k) ASSERT_EQ(taken[static_cast<std::size_t>(k)].load(), 1) << k;
}

TEST(TaskDeque, StaleTasksAreTakenOutAndTheRestKeepTheirOrder) {
  int items[6] = {0, 1, 2, 3, 4, 5};
  TaskDeque<int> q;
  q.Push(items, 6, false);
  std::vector<int*> stale;
  q.TakeStale([](const int* t) { return *t % 2 == 0; }, stale);
  ASSERT_EQ(stale.size(), 3u);
  EXPECT_EQ(*stale[0], 0);
  EXPECT_EQ(*stale[2], 4);
  EXPECT_EQ(q.Size(), 3u);
  int* t = nullptr;
  for (int expected : {1, 3, 5}) {
    ASSERT_TRUE(q.StealOldest(t));
    EXPECT_EQ(*t, expected);
  }
  q.TakeStale([](const int*) { return true; }, stale);  // empty: nothing
  // The three tasks from the first call are still there: the vector is added to, not cleared.
  EXPECT_EQ(stale.size(), 3u);
}

TEST(BatchQueue, PostedBatchesComeOutOldestFirstAndOnce) {
  BatchQueue q;
  EXPECT_FALSE(q.Any());
  EXPECT_EQ(q.TakeOne(), nullptr);
  StatBatch& first = q.NewBatch();
  StatBatch& second = q.NewBatch();
  ASSERT_TRUE(q.Post(first));
  ASSERT_TRUE(q.Post(second));
  EXPECT_TRUE(q.Any());
  // Comparing addresses shows that the posted batch itself comes back, not a copy.
  EXPECT_EQ(q.TakeOne(), &first);
  EXPECT_EQ(q.TakeOne(), &second);
  EXPECT_FALSE(q.Any());
  EXPECT_EQ(q.TakeOne(), nullptr);
  ASSERT_TRUE(q.Post(q.NewBatch()));
  q.Clear();
  EXPECT_FALSE(q.Any());
  EXPECT_EQ(q.TakeOne(), nullptr);
}

TEST(SleepWord, ASleeperWakesOnceWhatItWaitsForChanged) {
  struct Case {
    const char* what;
    void (*wake)(SleepWord&);
  };
  for (const Case& c : {Case{"wake all", [](SleepWord& w) { w.WakeAll(); }},
                        Case{"wake one", [](SleepWord& w) { w.Wake(1); }}}) {
    SleepWord word;
    std::atomic<bool> go{false};
    std::atomic<int> countedIn{0};
    std::thread sleeper(
        [&] { word.Sleep([&] { countedIn.store(word.sleepers()); }, [&] { return !go.load(); }); });
    while (countedIn.load() == 0) std::this_thread::yield();
    EXPECT_EQ(countedIn.load(), 1) << c.what;
    // The condition changes before the wake. The other way round, the sleeper could wake, still
    // find go false and sleep again with no further wake to come.
    go.store(true);
    c.wake(word);
    sleeper.join();  // hangs if the wake was lost
    EXPECT_EQ(word.sleepers(), 0) << c.what;
  }
  // Nothing to wait for: stay() says so, and it never sleeps.
  SleepWord word;
  // No other thread could wake this one, so a sleep here would hang the test.
  word.Sleep([] {}, [] { return false; });
  EXPECT_EQ(word.sleepers(), 0);
}

}  // namespace
}  // namespace dw
