#include "engine/read_ahead_slot.h"

#include <algorithm>
#include <mutex>
#include <new>

namespace dw {

namespace {

// Relaxed: the cursor is the walk's own; a search only starts there.
// searchFrom is only touched under the search lock, held alone. (No
// block can go meanwhile: frees wait for that lock.)
std::size_t CursorOf(const Slot* s) {
  return s->kids ? s->kids->cursor.load(std::memory_order_relaxed) : 0;
}
std::size_t SearchFromOf(const Slot* s) {
  return s->kids ? s->kids->searchFrom.load(std::memory_order_relaxed) : 0;
}

}  // namespace

Slot* FindUnread(Slot* node, int visits, std::vector<SearchStep>& stack) {
  if (!node) return nullptr;
  bool leftOne = false;
  std::size_t from = CursorOf(node);
  while (node && visits > 0) {
    stack.clear();
    stack.push_back({node, std::max(from, SearchFromOf(node)), false, true});
    while (!stack.empty() && visits > 0) {
      SearchStep& top = stack.back();
      if (top.next >= top.at->childCount()) {
        // Marked once it is known, so that later searches skip the whole
        // subtree instead of walking the read part ahead of the walk again.
        const bool settled = top.whole && top.settled;
        if (settled) top.at->state.fetch_or(kSettled);
        stack.pop_back();
        if (!settled && !stack.empty()) stack.back().settled = false;
        continue;
      }
      Slot* k = top.at->child(top.next++);
      --visits;
      // Acquire: a done slot's children, from its reader's release.
      const unsigned st = k->state.load(std::memory_order_acquire);
      if (st & (kDropped | kSettled)) {
        // A settled run at the front need not be looked at again.
        if (top.settled) top.at->kids->searchFrom.store(top.next, std::memory_order_relaxed);
        continue;
      }
      if ((st & kPhase) == kDone) {
        stack.push_back({k, SearchFromOf(k), true, true});
        continue;
      }
      top.settled = false;
      if ((st & kPhase) == kPending) {
        if (top.at->childCount() == 1) continue;
        if (!leftOne) {
          leftOne = true;
        } else if (Claim(k)) {
          SlotBlocks::Hold(k->home);  // as a task would
          return k;
        }
      }
    }
    Slot* up = node->parent();
    if (up) from = CursorOf(up);
    node = up;
  }
  return nullptr;
}

Block* SlotBlocks::New(NameList names, Slot* of, int refs) {
  auto b = std::make_unique<Block>();
  const std::size_t n = names.size();
  b->slots = std::make_unique<Slot[]>(n);
  b->count = n;
  b->names = std::move(names);
  b->of = of;
  // Relaxed: nobody else knows of the block yet, and its parent's block
  // is held by the caller.
  b->refs.store(refs, std::memory_order_relaxed);
  for (std::size_t k = 0; k < n; ++k) b->slots[k].home = b.get();
  if (of) {
    b->up = of->home;
    b->up->refs.fetch_add(1, std::memory_order_relaxed);
  }
  live_.fetch_add(static_cast<std::int64_t>(n), std::memory_order_relaxed);  // a count, no more
  return b.release();
}

Slot* SlotBlocks::NewFixed(Slot* of, std::string_view name) {
  // Room first: the block then never leaks.
  if (fixed_.size() == fixed_.capacity()) fixed_.reserve(2 * fixed_.size() + 4);
  NameList names;
  names.push_back(name);
  fixed_.emplace_back(New(std::move(names), of, 1));
  return fixed_.back()->slots.get();
}

void SlotBlocks::Free(Block* b, bool onWalk) {
  std::shared_lock lock(freeMu_, std::defer_lock);
  if (!onWalk) {
    lock.lock();
  } else if (!lock.try_lock()) {
    try {
      deferred_.push_back(b);
    } catch (const std::bad_alloc&) {
      // Freed when the scan ends.
    }
    return;
  }
  while (b) {
    Block* up = b->up;
    closeLeftOpen_(*b, false);
    b->of->kids = nullptr;
    live_.fetch_sub(static_cast<std::int64_t>(b->count), std::memory_order_relaxed);
    delete b;
    b = up && up->refs.fetch_sub(1, std::memory_order_acq_rel) == 1 ? up : nullptr;  // as Unref
  }
}

void SlotBlocks::FreeDeferred() {
  if (deferred_.empty()) return;
  std::vector<Block*> again;
  again.swap(deferred_);
  for (Block* b : again) Free(b, true);
}

void SlotBlocks::FreeAll() {
  // Reached through the slots' children; freed without recursion.
  std::vector<Block*> live;
  for (const std::unique_ptr<Block>& b : fixed_) live.push_back(b.get());
  for (std::size_t i = 0; i < live.size(); ++i) {
    Block& b = *live[i];
    closeLeftOpen_(b, true);
    for (std::size_t k = 0; k < b.count; ++k) {
      if (b.slots[k].kids) live.push_back(b.slots[k].kids);
    }
  }
  for (std::size_t i = fixed_.size(); i < live.size(); ++i) delete live[i];
  fixed_.clear();
  deferred_.clear();
  live_.store(0);
}

}  // namespace dw
