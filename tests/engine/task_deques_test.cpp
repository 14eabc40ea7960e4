// The per-thread deques, the queue of stat batches and the sleep words:
// every task taken exactly once, in the order each end promises, tasks no
// longer wanted passed by, and no sleeper left asleep once what it waits for has
// changed.
#include "engine/task_deques.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace dw {
namespace {

// A run of items as the read-ahead keeps a listing's subdirectories:
// handed out in order, passing by those no longer wanted (read by another
// thread), its place kept in the run itself.
struct ListRun {
  std::vector<int> items;
  std::size_t next = 0;
  const std::vector<bool>* unwanted = nullptr;  // by item value
};

bool Wanted(const ListRun& r, std::size_t k) {
  return !r.unwanted || !(*r.unwanted)[static_cast<std::size_t>(r.items[k])];
}

int* NextOf(ListRun* r) {
  while (r->next < r->items.size()) {
    const std::size_t k = r->next++;
    if (Wanted(*r, k)) return &r->items[k];
  }
  return nullptr;
}

bool HasLeft(ListRun* r) {
  while (r->next < r->items.size() && !Wanted(*r, r->next)) ++r->next;
  return r->next < r->items.size();
}

TEST(TaskDeque, TheOwnerTakesFromTheNewestRunAndThievesFromTheOldestInOrder) {
  struct Case {
    std::vector<int> unwanted;
    std::vector<int> owner, thief;  // what each takes, turn by turn
    int spentRuns;                  // met with nothing left
  };
  const Case cases[] = {
      {{}, {10, 11, 12, 1, 2}, {0, -1, -1, -1, -1}, 2},
      // Items read elsewhere are passed by, and so is a run of nothing but those.
      {{0, 11, 12}, {10, 2, -1}, {1, -1, -1}, 2},
      {{0, 1, 2, 10, 11, 12}, {-1}, {-1}, 2},
  };
  for (const Case& c : cases) {
    std::vector<bool> unwanted(13, false);
    for (int u : c.unwanted) unwanted[static_cast<std::size_t>(u)] = true;
    ListRun older{{0, 1, 2}, 0, &unwanted};
    ListRun newer{{10, 11, 12}, 0, &unwanted};
    TaskDeque<ListRun, int> q;
    ASSERT_TRUE(q.Push(&older));
    ASSERT_TRUE(q.Push(&newer));
    std::vector<ListRun*> spent;
    for (std::size_t turn = 0; turn < c.owner.size(); ++turn) {
      int* t = nullptr;
      EXPECT_EQ(q.PopNewest(t, NextOf, spent) ? *t : -1, c.owner[turn]) << turn;
      if (turn == 0) {
        EXPECT_EQ(q.StealOldest(t, NextOf, spent) ? *t : -1, c.thief[turn]) << turn;
      }
    }
    int* t = nullptr;
    EXPECT_FALSE(q.StealOldest(t, NextOf, spent));
    EXPECT_TRUE(q.Empty());
    EXPECT_EQ(static_cast<int>(spent.size()), c.spentRuns);
  }
}

TEST(TaskDeque, OwnerAndThievesTakeEveryTaskOnce) {
  constexpr int kTasks = 20000;
  constexpr int kRun = 100;
  std::vector<ListRun> runs(kTasks / kRun);
  for (int k = 0; k < kTasks; ++k) runs[static_cast<std::size_t>(k / kRun)].items.push_back(k);
  std::vector<std::atomic<int>> taken(kTasks);
  TaskDeque<ListRun, int> q;
  std::atomic<bool> pushed{false};
  std::vector<std::thread> thieves;
  std::atomic<int> spentRuns{0};
  for (int k = 0; k < 3; ++k) {
    thieves.emplace_back([&] {
      std::vector<ListRun*> spent;
      int* t = nullptr;
      while (!pushed.load() || !q.Empty()) {
        if (q.StealOldest(t, NextOf, spent)) ++taken[static_cast<std::size_t>(*t)];
      }
      spentRuns += static_cast<int>(spent.size());
    });
  }
  std::vector<ListRun*> spent;
  int* t = nullptr;
  for (ListRun& r : runs) {
    q.Push(&r);
    if (q.PopNewest(t, NextOf, spent)) ++taken[static_cast<std::size_t>(*t)];
  }
  pushed.store(true);
  while (q.PopNewest(t, NextOf, spent)) ++taken[static_cast<std::size_t>(*t)];
  for (std::thread& th : thieves) th.join();
  for (int k = 0; k < kTasks; ++k) ASSERT_EQ(taken[static_cast<std::size_t>(k)].load(), 1) << k;
  EXPECT_EQ(spentRuns.load() + static_cast<int>(spent.size()), kTasks / kRun);
}

TEST(TaskDeque, TrimTakesOutTheSpentRunsAtBothEndsUpToOneWithSomethingLeft) {
  std::vector<bool> unwanted(50, false);
  for (int u : {0, 1, 10, 20, 21, 30, 40}) unwanted[static_cast<std::size_t>(u)] = true;
  // Spent, one with 11 left, spent, one with 31 left, spent.
  ListRun runs[] = {{{0, 1}, 0, &unwanted},
                {{10, 11}, 0, &unwanted},
                {{20, 21}, 0, &unwanted},
                {{30, 31}, 0, &unwanted},
                {{40}, 0, &unwanted}};
  TaskDeque<ListRun, int> q;
  for (ListRun& r : runs) q.Push(&r);
  std::vector<ListRun*> spent;
  q.Trim(HasLeft, spent);
  ASSERT_EQ(spent.size(), 2u);
  EXPECT_EQ(spent[0], &runs[4]);  // the back first
  EXPECT_EQ(spent[1], &runs[0]);
  EXPECT_EQ(q.Size(), 3u);  // the spent run between stays until it is met
  int* t = nullptr;
  ASSERT_TRUE(q.StealOldest(t, NextOf, spent));
  EXPECT_EQ(*t, 11);
  ASSERT_TRUE(q.PopNewest(t, NextOf, spent));
  EXPECT_EQ(*t, 31);
  EXPECT_FALSE(q.StealOldest(t, NextOf, spent));
  EXPECT_EQ(spent.size(), 5u);
  q.Trim(HasLeft, spent);  // empty: nothing
  EXPECT_EQ(spent.size(), 5u);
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
