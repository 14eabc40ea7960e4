// What the read-ahead's threads take work from and wait on: each thread's
// deque of directories to read, the stat batches any thread may run, and
// the words idle threads sleep on.
//
// Who calls what:
//   TaskDeque   Push, PopNewest, Trim: its owner; StealOldest, Empty, Size:
//               any thread.
//   BatchQueue  any thread; Clear only once no thread can post or take.
//   SleepWord   Sleep: the threads of the one kind it is for (idle workers,
//               parked ones, ...); Wake, WakeAll, sleepers: any thread.
//   FutexWait, FutexWakeAll: any thread, on any 32-bit atomic word.
// Nothing here throws: a task that cannot be queued stays pending for the
// walk to ask for, a batch that cannot be posted is run by its lister.
#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <deque>
#include <mutex>
#include <new>
#include <vector>

#include "engine/directory_source.h"

namespace dw {

// Sleeps on `word` while it holds `seen`, for ms at most: the standard
// library's wait offers no timeout. A wake touches no memory, so the word
// may be gone by the time it is woken.
inline void FutexWait(const void* word, unsigned seen, int ms) {
  struct timespec ts {
    ms / 1000, (ms % 1000) * 1000000L
  };
  ::syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, seen, &ts, nullptr, 0);
}

inline void FutexWakeAll(const void* word) {
  ::syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

inline std::int64_t MonotonicNs() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// One thread's tasks, kept as runs: a run is the items of one listing,
// handed out one per take in listing order (the walk's). The owner takes
// from its newest run, so that it reads depth first; thieves from the
// oldest, nearest the top of the tree. A run is one entry however many
// items it has, and an item that is no longer wanted (read by another
// thread, dropped by the walk) is passed by when it is met: each item
// costs the same however long the deque is.
//
// `next(run)` gives the run's next item or nullptr once it has none left,
// `left(run)` whether it has any left (passing by those not wanted); both
// are called under the deque's lock, and keep their place in the run
// themselves (a run is in one deque at most, so its place is guarded by
// that deque's lock). A run with nothing left is taken out into `spent`,
// for the caller to let go of outside the lock; one that cannot be moved
// there stays, and is met again.
template <typename Run, typename Item>
class TaskDeque {
 public:
  // False when it could not be queued.
  bool Push(Run* run) {
    std::lock_guard lock(mu_);
    try {
      q_.push_back(run);
    } catch (const std::bad_alloc&) {
      return false;
    }
    size_.store(q_.size());
    return true;
  }
  template <typename Next>
  bool PopNewest(Item*& t, Next next, std::vector<Run*>& spent) {
    return Take(t, true, next, spent);
  }
  template <typename Next>
  bool StealOldest(Item*& t, Next next, std::vector<Run*>& spent) {
    return Take(t, false, next, spent);
  }
  // Takes out the runs with nothing left at both ends, up to the first
  // one at each that has: what a thread does before it sleeps, so that its
  // runs do not keep what they hold alive behind the walk.
  template <typename Left>
  void Trim(Left left, std::vector<Run*>& spent) {
    if (Size() == 0) return;
    std::lock_guard lock(mu_);
    while (!q_.empty() && !left(q_.back()) && Spend(q_.back(), spent)) q_.pop_back();
    while (!q_.empty() && !left(q_.front()) && Spend(q_.front(), spent)) q_.pop_front();
    size_.store(q_.size());
  }
  // Runs, not items; a run counts until it is met with nothing left.
  bool Empty() const { return size_.load() == 0; }
  // Relaxed: a hint, never for whether a task is there.
  std::size_t Size() const { return size_.load(std::memory_order_relaxed); }

 private:
  static bool Spend(Run* run, std::vector<Run*>& spent) {
    try {
      spent.push_back(run);
    } catch (const std::bad_alloc&) {
      return false;
    }
    return true;
  }

  template <typename Next>
  bool Take(Item*& t, bool newest, Next next, std::vector<Run*>& spent) {
    // Relaxed: it only spares an empty deque the lock. A run pushed just
    // now and missed here is its pusher's to announce (it wakes idle
    // threads, which look again).
    if (Size() == 0) return false;
    std::lock_guard lock(mu_);
    bool found = false;
    const std::size_t had = q_.size();
    while (!q_.empty()) {
      Run* run = newest ? q_.back() : q_.front();
      if (Item* item = next(run)) {
        t = item;
        found = true;
        break;
      }
      if (!Spend(run, spent)) break;
      if (newest) {
        q_.pop_back();
      } else {
        q_.pop_front();
      }
    }
    // Only when it changed: every thread that looks for work reads it.
    if (q_.size() != had) size_.store(q_.size());
    return found;
  }

  std::mutex mu_;
  std::deque<Run*> q_;
  std::atomic<std::size_t> size_{0};
};

// The stat batches of one scan: every one kept until the scan ends, and
// those posted and not yet taken, which every thread serves first, since
// the directory they belong to holds up whoever waits for it.
class BatchQueue {
 public:
  // A fresh batch, valid until Clear; throws bad_alloc.
  StatBatch& NewBatch() {
    std::lock_guard lock(mu_);
    return all_.emplace_back();
  }
  // False when it could not be queued: its lister runs it.
  bool Post(StatBatch& batch) {
    std::lock_guard lock(mu_);
    try {
      posted_.push_back(&batch);
    } catch (const std::bad_alloc&) {
      return false;
    }
    count_.fetch_add(1);
    return true;
  }
  bool Any() const { return count_.load() > 0; }
  // The oldest posted batch, or nullptr. Its lister may be running it
  // already: whoever wins the batch's state runs it.
  StatBatch* TakeOne() {
    if (!Any()) return nullptr;
    std::lock_guard lock(mu_);
    if (posted_.empty()) return nullptr;
    StatBatch* b = posted_.front();
    posted_.pop_front();
    count_.fetch_sub(1);
    return b;
  }
  void Clear() {
    std::lock_guard lock(mu_);
    posted_.clear();
    count_.store(0);
    all_.clear();
  }

 private:
  std::mutex mu_;
  std::deque<StatBatch> all_;
  std::deque<StatBatch*> posted_;
  std::atomic<int> count_{0};
};

// A word threads of one kind sleep on, and how many sleep there.
class SleepWord {
 public:
  // Counts itself in, calls before() (a sleeper may be the last thread to
  // run, and someone may wait for that), and sleeps unless stay() says
  // otherwise by then. Whatever stay() looks at, a waker changes before it
  // wakes.
  template <typename Before, typename Stay>
  void Sleep(Before before, Stay stay) {
    const unsigned seen = word_.load();
    sleepers_.fetch_add(1);
    before();
    if (stay()) word_.wait(seen);
    sleepers_.fetch_sub(1);
  }
  int sleepers() const { return sleepers_.load(); }
  // Wakes up to n sleepers.
  void Wake(std::size_t n) {
    if (n == 0) return;
    word_.fetch_add(1);
    for (std::size_t k = 0; k < n; ++k) word_.notify_one();
  }
  void WakeAll() {
    word_.fetch_add(1);
    word_.notify_all();
  }

 private:
  std::atomic<unsigned> word_{0};
  std::atomic<int> sleepers_{0};
};

}  // namespace dw
