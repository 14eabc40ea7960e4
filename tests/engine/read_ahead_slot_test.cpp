// The slot's state word, the blocks of slots and the search ahead of the
// walk: one thread claims a slot, the right one; a block goes with its last
// hold, together with the blocks above it that nothing else holds; the
// search finds the next unread directory the walk does not take itself.
#include "engine/read_ahead_slot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dw {
namespace {

TEST(SlotState, OnlyTheRightReaderClaimsASlot) {
  struct Case {
    const char* what;
    unsigned state;
    bool reader, front;  // Claim, ClaimForWalk
    unsigned after;      // the state once the front reader claimed it
  };
  for (const Case& c : {
           Case{"pending", kPending, true, true, kReading},
           Case{"being read", kReading, false, false, kReading},
           Case{"done", kDone, false, false, kDone},
           Case{"dropped while pending", kPending | kDropped, false, false, kPending | kDropped},
           Case{"left to the front reader", kPending | kFallback, false, true, kReading},
           Case{"the walk waits for it", kPending | kWalkWaits, false, true, kReading | kWalkWaits},
       }) {
    Slot a, b;
    a.state.store(c.state);
    b.state.store(c.state);
    EXPECT_EQ(Claim(&a), c.reader) << c.what;
    EXPECT_FALSE(Claim(&a)) << c.what << ": claimed twice";
    EXPECT_EQ(ClaimForWalk(&b), c.front) << c.what;
    EXPECT_EQ(b.state.load(), c.after) << c.what;
  }
}

TEST(SlotState, OfManyThreadsOneClaims) {
  for (int round = 0; round < 200; ++round) {
    Slot s;
    std::atomic<int> winners{0};
    std::thread a([&] { winners += Claim(&s) ? 1 : 0; });
    std::thread b([&] { winners += ClaimForWalk(&s) ? 1 : 0; });
    winners += Claim(&s) ? 1 : 0;
    a.join();
    b.join();
    ASSERT_EQ(winners.load(), 1);
  }
}

// A start directory with `n` subdirectories named d0, d1, ...
Block* Children(SlotBlocks& blocks, Slot* of, std::size_t n, int refs = 1) {
  NameList names;
  for (std::size_t k = 0; k < n; ++k) names.push_back("d" + std::to_string(k));
  Block* b = blocks.New(std::move(names), of, refs);
  of->kids = b;
  return b;
}

TEST(SlotBlocks, ABlockGoesWithItsLastHoldAndTakesFreeBlocksAboveAlong) {
  std::vector<const Block*> closed;
  SlotBlocks blocks([&](Block& b, bool) { closed.push_back(&b); });
  Slot* root = blocks.NewFixed(nullptr, "/start");
  Block* mid = Children(blocks, root, 3);
  Block* low = Children(blocks, &mid->slots[0], 2);
  EXPECT_EQ(blocks.live(), 1 + 3 + 2);
  EXPECT_EQ(SlotPath(&low->slots[1]), "/start/d0/d1");
  std::string below;
  AppendPathBelow(&low->slots[1], nullptr, below);
  EXPECT_EQ(below, "d0/d1");
  below.clear();
  AppendPathBelow(&low->slots[1], &mid->slots[0], below);
  EXPECT_EQ(below, "d1");

  SlotBlocks::Hold(low);
  blocks.Unref(low, false);
  EXPECT_EQ(blocks.live(), 6) << "held once more";
  blocks.Unref(mid, false);  // the walk lets go of mid; low still holds it
  EXPECT_EQ(blocks.live(), 6);
  blocks.Unref(low, false);
  EXPECT_EQ(blocks.live(), 1) << "low and then mid";
  EXPECT_EQ(root->kids, nullptr);
  EXPECT_EQ(root->childCount(), 0u);
  EXPECT_EQ(closed, (std::vector<const Block*>{low, mid})) << "each asked to close what it kept";
}

TEST(SlotBlocks, TheWalkNeverWaitsForASearchAndFreesLater) {
  SlotBlocks blocks([](Block&, bool) {});
  Slot* root = blocks.NewFixed(nullptr, "/start");
  Children(blocks, root, 4);
  {
    std::unique_lock search(blocks.searchLock());
    std::thread walk([&] { blocks.Unref(root->kids, true); });
    walk.join();  // returns although the lock is held
    EXPECT_EQ(blocks.live(), 5);
  }
  blocks.FreeDeferred();
  EXPECT_EQ(blocks.live(), 1);
  EXPECT_EQ(root->kids, nullptr);
}

TEST(SlotBlocks, AtTheEndEveryBlockGoesWhateverHoldsIt) {
  std::vector<bool> atEnd;
  SlotBlocks blocks([&](Block&, bool end) { atEnd.push_back(end); });
  Slot* root = blocks.NewFixed(nullptr, "/start");
  Block* mid = Children(blocks, root, 2, 5);
  Children(blocks, &mid->slots[1], 3, 5);
  blocks.NewFixed(&mid->slots[0], "elsewhere");  // a directory no listing named
  blocks.FreeAll();
  EXPECT_EQ(blocks.live(), 0);
  EXPECT_EQ(atEnd, std::vector<bool>(4, true));
}

TEST(FindUnread, TakesTheNextUnreadDirectoryTheWalkDoesNotTakeItself) {
  SlotBlocks blocks([](Block&, bool) {});
  std::vector<SearchStep> stack;
  struct Case {
    const char* what;
    std::vector<unsigned> states;  // of the start directory's children
    int found;                     // the child claimed, or -1
  };
  for (const Case& c : {
           Case{"the first is the walk's, the second is taken", {kPending, kPending, kPending}, 1},
           Case{"read and dropped ones are passed by",
                {kDone | kSettled, kPending, kPending | kDropped, kReading, kPending},
                4},
           Case{"nothing but the walk's own", {kDone | kSettled, kPending}, -1},
       }) {
    Slot* root = blocks.NewFixed(nullptr, "/start");
    Block* b = Children(blocks, root, c.states.size());
    root->state.store(kDone);
    for (std::size_t k = 0; k < c.states.size(); ++k) b->slots[k].state.store(c.states[k]);
    const int before = b->refs.load();
    Slot* s = FindUnread(root, 4096, stack);
    if (c.found < 0) {
      EXPECT_EQ(s, nullptr) << c.what;
      continue;
    }
    ASSERT_EQ(s, &b->slots[static_cast<std::size_t>(c.found)]) << c.what;
    EXPECT_EQ(s->state.load(), kReading) << c.what << ": claimed";
    EXPECT_EQ(b->refs.load(), before + 1) << c.what << ": held, as a task would be";
  }
  // A lone subdirectory stays with the thread that found it.
  Slot* root = blocks.NewFixed(nullptr, "/start");
  Block* one = Children(blocks, root, 2);
  one->slots[0].state.store(kDone);
  Children(blocks, &one->slots[0], 1);
  EXPECT_EQ(FindUnread(root, 4096, stack), nullptr);
}

}  // namespace
}  // namespace dw
