// The read-ahead's record of a directory the walk will reach (a slot), the
// block its siblings share, and the state word through which the threads
// hand a slot on. A slot is made from its parent's listing, claimed by one
// reading thread, filled in, marked done, and taken by the walk, which may
// also drop it (skip it and everything below) at any point. A slot holds
// only what every directory needs (48 bytes); what a directory with
// subdirectories needs besides (their names, its descriptor, the walk's
// place among them) is in the block of its subdirectories, and what only a
// failed or unusual one needs, in an extra record.
//
// Who writes what, and how the others come to see it:
//
//   field                       written by                  seen by others through
//   home, Block::names, up, of  the parent's reader, while  the parent's done mark
//                               it makes the block (a lone  (or the deque's lock,
//                               fixed slot: the walk)       or the walk's request)
//   holdsRef                    the parent's reader; then   the same; LeaveToFront
//                               whoever moves the slot      (release) to the front
//                               out of pending              reader's ClaimForWalk
//   outcome .. kids, extra,     the slot's reader, before   the done mark (release),
//   readAhead, Block::dir,      the done mark               loaded with acquire
//   Block::charge, Block::top
//   Block::cursor               the walk only               relaxed loads: a search
//                                                           only starts there
//   Block::searchFrom, kSettled searches, under the lock    the lock they all hold
//                               that frees blocks (alone);  (a leaf's comes with
//                               a leaf's reader with done   its done mark)
//   state                       any thread, by a read-      see the transitions
//                               modify-write                below
//   Block::next                 takers of the block's run   the lock of the deque
//                               (task_deques.h)             the run is in
//
// The state word: kPending -> kReading (Claim, ClaimForWalk: one thread
// wins) -> kDone (its reader, release). kDropped, kWalkWaits and kSettled
// are marks beside the phase; kFallback comes with pending again when a
// worker leaves a slot to the front reader.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <string>
#include <vector>

#include "engine/directory_source.h"
#include "engine/parent_descriptors.h"
#include "engine/scanner.h"

namespace dw {

// A slot's state word: its phase, and two marks.
constexpr unsigned kPending = 0;
constexpr unsigned kReading = 1;
constexpr unsigned kDone = 2;
constexpr unsigned kPhase = 3;
constexpr unsigned kWalkWaits = 4;  // the walk sleeps on this slot
constexpr unsigned kDropped = 8;    // the walk will never ask for it
// Done, and so is everything below it: a search for unread directories can
// pass it by. Done slots never change their children, so this stays true.
constexpr unsigned kSettled = 16;
// Pending again: a worker ran out of descriptors or memory on it, so only
// the front reader (the walk's own) reads it, as the one-thread scan would.
constexpr unsigned kFallback = 32;

struct Slot;

inline constexpr std::size_t kNoTop = static_cast<std::size_t>(-1);

// A directory's subdirectories, made together from its listing and freed
// together once nothing can reach them: the walk has left the directory for
// good and no thread or task holds one of them. With them, what only a
// directory with subdirectories needs: their names, its descriptor for
// them to open from, and the walk's place among them.
struct Block {
  // The walk's hold (let go when it leaves the directory for good), one per
  // task, request or thread that may still look at one of the slots, and
  // one per block of their subdirectories, which find their way up by
  // their parents.
  std::atomic<int> refs{0};
  Block* up = nullptr;  // the block of the directory's own slot
  Slot* of = nullptr;   // the directory's slot
  std::unique_ptr<Slot[]> slots;
  std::size_t count = 0;
  NameList names;  // of the slots, in listing order
  // The next slot a taker of the block's run looks at, while the run is
  // queued: only under the lock of the deque it is in.
  std::size_t next = 0;
  // The directory's descriptor, kept for its subdirectories to open from.
  SharedFd dir;
  // The next slot the walk will hand over; written by the walk only.
  std::atomic<std::size_t> cursor{0};
  // Every slot before this one is settled or dropped: where searches for
  // unread directories start.
  std::atomic<std::size_t> searchFrom{0};
  // What the slots count against the look-ahead's name budget while their
  // directory is read ahead.
  std::int64_t charge = 0;
  // The top-level subdirectory the slots lie below (kNoTop: the start
  // directory's own, or none).
  std::size_t top = kNoTop;
};

// What only a failed or unusual directory needs.
struct SlotExtra {
  // The listing's failure, but for its text, which is that of its number.
  int number = 0;
  long statement = 0;
  int unreadError = 0;
  std::int64_t unreadEntries = 0;
  // Files of several names, while hard links are counted once.
  std::vector<LinkedFile> linked;
};

// A directory the walk will reach: known from its parent's listing. Kept
// small, since a big folder has one for each of its subdirectories.
struct Slot {
  std::atomic<unsigned> state{kPending};
  // Written by its reader before the slot is marked done.
  DirListing::Outcome outcome = DirListing::Outcome::Read;
  // Owes one release to its parent's descriptor; whoever moves the slot
  // out of pending (its reader or the walk dropping it) pays it.
  bool holdsRef = false;
  bool readAhead = false;  // read by a worker, with subdirectories: counted in the look-ahead
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  Block* home = nullptr;  // the block this slot is in
  // Its subdirectories in listing order; never changed once the slot is
  // done, until their block is freed.
  Block* kids = nullptr;
  std::unique_ptr<SlotExtra> extra;

  Slot* parent() const { return home->of; }
  std::size_t index() const { return static_cast<std::size_t>(this - home->slots.get()); }
  std::string_view name() const { return home->names[index()]; }
  const char* cname() const { return home->names.c_str(index()); }
  std::size_t childCount() const { return kids ? kids->count : 0; }
  Slot* child(std::size_t k) const { return &kids->slots[k]; }
};

// The path of slot s as the walk names it, for a filter that matches paths.
inline std::string SlotPath(const Slot* s) {
  std::vector<std::string_view> names;
  for (; s->parent(); s = s->parent()) names.push_back(s->name());
  std::string path(s->name());
  for (auto it = names.rbegin(); it != names.rend(); ++it) AppendName(path, *it);
  return path;
}

// Appends the path of slot s below its ancestor `above` (nullptr: the start
// directory), names joined by '/', to out; nothing for above itself.
inline void AppendPathBelow(const Slot* s, const Slot* above, std::string& out) {
  std::vector<std::string_view> names;
  for (; s && s != above && s->parent(); s = s->parent()) names.push_back(s->name());
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += *it;
  }
}

// What the slots of a listing's subdirectories take, their names included.
inline std::int64_t NameBytes(const DirListing& listing) {
  const std::size_t n = listing.subdirs.size();
  return static_cast<std::int64_t>(n == 0 ? 0 : sizeof(Block) + n * sizeof(Slot) + listing.subdirs.bytes());
}

// A worker's claim on a pending slot; one thread wins. Its fields came
// with the task or the parent's done mark.
inline bool Claim(Slot* s) {
  unsigned expected = kPending;
  return s->state.compare_exchange_strong(expected, kReading);
}

// For the reader of the walk's requests: also a slot the walk waits for,
// or one a worker left to it.
inline bool ClaimForWalk(Slot* s) {
  // The first guess relaxed, which the compare-exchange checks; that one
  // acquires what a worker that left the slot wrote before (holdsRef).
  unsigned st = s->state.load(std::memory_order_relaxed);
  while ((st & (kPhase | kDropped)) == kPending) {
    if (s->state.compare_exchange_weak(st, (st & kWalkWaits) | kReading,
                                       std::memory_order_acquire)) {
      return true;
    }
  }
  return false;
}

// One step of a search through the slots ahead of the walk.
struct SearchStep {
  Slot* at;
  std::size_t next;  // the child to look at next
  bool whole;        // no child before `next` is unsettled
  bool settled;      // every child looked at so far is settled or dropped
};

// A directory nobody reads yet, close ahead of the walk in its order, from
// the slot `walkAt` the walk was handed last, looking at `visits` slots at
// most; claimed, with a hold on its block, as a task would be. The first
// such one is left to the walk, which gets there sooner than another
// thread could hand it over; so is a lone subdirectory, which stays with
// the thread that found it. Only under SlotBlocks::searchLock(), held alone.
Slot* FindUnread(Slot* walkAt, int visits, std::vector<SearchStep>& stack);

// The blocks of one scan: made, held and freed once nothing holds them,
// which also frees every block above that nothing else holds.
//
// Who calls what: New, Hold, Unref: any thread of the scan (Unref with
// onWalk only from the walk's); FreeDeferred, NewFixed: the walk's thread;
// searchLock: a search (alone) against Unref's frees (shared); FreeAll
// (and the destructor): once no thread of the scan is left; live: any
// thread.
class SlotBlocks {
 public:
  // closeLeftOpen(block, atEnd) closes the descriptors still open in a
  // block before it goes (atEnd: the scan's threads are gone).
  explicit SlotBlocks(std::function<void(Block&, bool)> closeLeftOpen)
      : closeLeftOpen_(std::move(closeLeftOpen)) {}
  ~SlotBlocks() { FreeAll(); }
  SlotBlocks(const SlotBlocks&) = delete;
  SlotBlocks& operator=(const SlotBlocks&) = delete;

  // A block of slots for `names` under `of`, with `refs` holds; throws
  // bad_alloc.
  Block* New(NameList names, Slot* of, int refs);
  // The one slot of a block held until the scan ends: the start directory
  // (of nullptr), or a directory the walk met that no listing named.
  // Throws bad_alloc.
  Slot* NewFixed(Slot* of, std::string_view name);
  // Only while the caller holds the block some other way: so relaxed, as
  // a shared pointer's copy.
  static void Hold(Block* b, int n = 1) { b->refs.fetch_add(n, std::memory_order_relaxed); }
  // Lets go of n holds; acq_rel: every holder's use comes before the
  // free. The walk never waits for the lock: what it cannot free now it
  // frees at its next FreeDeferred.
  void Unref(Block* b, bool onWalk, int n = 1) {
    if (b->refs.fetch_sub(n, std::memory_order_acq_rel) == n) Free(b, onWalk);
  }
  void FreeDeferred();
  std::shared_mutex& searchLock() { return freeMu_; }
  // Every block still there, reached from the fixed ones.
  void FreeAll();
  long long live() const { return live_.load(); }

 private:
  void Free(Block* b, bool onWalk);

  std::function<void(Block&, bool)> closeLeftOpen_;
  std::vector<std::unique_ptr<Block>> fixed_;
  std::atomic<std::int64_t> live_{0};
  // Blocks are freed under it shared; a search through the slots near the
  // walk holds it alone, since it goes down into blocks it holds no part of.
  std::shared_mutex freeMu_;
  std::vector<Block*> deferred_;  // blocks the walk could not free at once
};

}  // namespace dw
