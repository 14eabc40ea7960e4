// What the read-ahead's threads take work from and wait on: each thread's
// deque of directories to read, the stat batches any thread may run, and
// the words idle threads sleep on.
//
// Who calls what:
//   TaskDeque   Push, PopNewest, TakeStale: its owner; StealOldest, Empty,
//               Size: any thread.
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

// One thread's tasks: the owner works at the back (the newest, so that it
// reads depth first), thieves at the front (the oldest, nearest the walk).
template <typename T>
class TaskDeque {
 public:
  // Queues items[0..n) (from the last with `reversed`); returns how many.
  std::size_t Push(T* items, std::size_t n, bool reversed) {
    std::lock_guard lock(mu_);
    std::size_t k = 0;
    try {
      for (; k < n; ++k) q_.push_back(&items[reversed ? n - 1 - k : k]);
    } catch (const std::bad_alloc&) {
    }
    size_.store(q_.size());
    return k;
  }
  bool PopNewest(T*& t) { return Take(t, true); }
  bool StealOldest(T*& t) { return Take(t, false); }
  bool Empty() const { return size_.load() == 0; }
  // Relaxed: a hint for when to look for stale tasks, never for whether
  // one is there.
  std::size_t Size() const { return size_.load(std::memory_order_relaxed); }
  // Takes out every task that `stale` says nobody will read any more, into
  // `out`; one that cannot be moved there stays queued. Each task is looked
  // at once: a task may turn stale meanwhile, never back.
  template <typename Stale>
  void TakeStale(Stale stale, std::vector<T*>& out) {
    if (Size() == 0) return;
    std::lock_guard lock(mu_);
    auto kept = q_.begin();
    for (auto it = q_.begin(); it != q_.end(); ++it) {
      if (stale(*it)) {
        try {
          out.push_back(*it);
          continue;
        } catch (const std::bad_alloc&) {
        }
      }
      *kept++ = *it;
    }
    q_.erase(kept, q_.end());
    size_.store(q_.size());
  }

 private:
  bool Take(T*& t, bool newest) {
    // Relaxed: it only spares an empty deque the lock. A task pushed just
    // now and missed here is its pusher's to announce (it wakes idle
    // threads, which look again).
    if (Size() == 0) return false;
    std::lock_guard lock(mu_);
    if (q_.empty()) return false;
    if (newest) {
      t = q_.back();
      q_.pop_back();
    } else {
      t = q_.front();
      q_.pop_front();
    }
    size_.store(q_.size());
    return true;
  }

  std::mutex mu_;
  std::deque<T*> q_;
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
