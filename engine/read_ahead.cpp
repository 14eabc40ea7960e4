#include "engine/read_ahead.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/failure.h"
#include "engine/scanner.h"

namespace dw {

namespace {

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

// How often the walk looks at a slot being read before it sleeps on it: a
// longer spin only takes a core from the workers where cores are few.
constexpr int kSpins = 200;
// Slots a worker that keeps reading above the look-ahead bound looks at, in
// the walk's order from where the walk is, to find a directory nobody reads
// yet: what it reads there is what the walk needs next.
constexpr int kNearVisits = 4096;
// Sectors of 512 bytes read from the disk by one worker in eight of its
// reads that call in a disk worker.
constexpr long kDiskSectors = 32;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// A directory's descriptor, kept for its subdirectories to open from.
struct SharedFd {
  std::atomic<int> refs{0};  // subdirectories yet to open it, plus pins; 0: closed
  int fd = -1;
  DirReader* owner = nullptr;  // the reader that opened it
};

// A directory the walk will reach: known from its parent's listing. Slots
// stay until the scan ends, so they are kept small: 136 bytes and the name
// (a whole listing in each, and a vector of pointers to the children, took
// twice that: 11 MB more on a scan of / with 121,000 directories).
struct Slot {
  std::atomic<unsigned> state{kPending};
  // Owes one release to parent->dir; whoever moves the slot out of pending
  // (its reader or the walk dropping it) pays it.
  bool holdsRef = false;
  // Written by its reader before the slot is marked done.
  bool readAhead = false;  // read by a worker: counted in the look-ahead
  // The listing but for its subdirectory names, which are the children's,
  // and its failure text, which is that of its number.
  DirListing::Outcome outcome = DirListing::Outcome::Read;
  int number = 0;
  long statement = 0;
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  std::int64_t nameBytes = 0;
  Slot* parent = nullptr;
  std::string name;
  SharedFd dir;
  // Its subdirectories in listing order; never changed once the slot is done.
  Slot* children = nullptr;
  std::size_t childCount = 0;
  // The next child the walk will hand over; written by the walk only.
  std::atomic<std::size_t> cursor{0};
  // Every child before this one is settled or dropped: where searches for
  // unread directories start among the children.
  std::atomic<std::size_t> searchFrom{0};
  // Files of several names, while hard links are counted once.
  std::unique_ptr<std::vector<LinkedFile>> linked;
};

// The path of slot s as the walk names it, for a filter that matches paths.
std::string SlotPath(const Slot* s) {
  std::vector<const std::string*> names;
  for (; s->parent; s = s->parent) names.push_back(&s->name);
  std::string path = s->name;
  for (auto it = names.rbegin(); it != names.rend(); ++it) AppendName(path, **it);
  return path;
}

// One thread's directories to read: the owner works at the back, thieves at
// the front.
class TaskDeque {
 public:
  // Never throws: a directory that cannot be queued stays pending for the walk.
  void Push(Slot* slots, std::size_t n, bool reversed) {
    std::lock_guard lock(mu_);
    try {
      for (std::size_t k = 0; k < n; ++k) q_.push_back(&slots[reversed ? n - 1 - k : k]);
    } catch (const std::bad_alloc&) {
    }
    size_.store(q_.size());
  }
  bool PopNewest(Slot*& t) { return Take(t, true); }
  bool StealOldest(Slot*& t) { return Take(t, false); }
  bool Empty() const { return size_.load() == 0; }

 private:
  bool Take(Slot*& t, bool newest) {
    if (size_.load(std::memory_order_relaxed) == 0) return false;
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
  std::deque<Slot*> q_;
  std::atomic<std::size_t> size_{0};
};

DirListing OutOfMemory() {
  DirListing out;
  out.outcome = DirListing::Outcome::Failed;
  out.number = err::kOutOfMemory;
  out.statement = 3060;
  out.text = ErrorText(err::kOutOfMemory);
  return out;
}

std::int64_t NameBytes(const DirListing& listing) {
  std::size_t bytes = 0;
  for (const std::string& s : listing.subdirs) bytes += s.size() + sizeof(std::string);
  return static_cast<std::int64_t>(bytes);
}

bool Pin(SharedFd& d) {
  int r = d.refs.load(std::memory_order_acquire);
  while (r > 0 && !d.refs.compare_exchange_weak(r, r + 1, std::memory_order_acquire)) {
  }
  return r > 0;
}

}  // namespace

struct ReadAheadSource::Impl {
  struct Context;

  // The pool a thread's GetFileSpace posts its stat batches to.
  class Port : public StatPool {
   public:
    explicit Port(Impl& m) : m_(m) {}
    StatBatch& NewBatch() override {
      std::lock_guard lock(m_.batchMu);
      return m_.batches.emplace_back();
    }
    void Post(StatBatch& batch) override { m_.PostBatch(batch); }

   private:
    Impl& m_;
  };

  // What each thread (the workers and the walk) owns.
  struct Context {
    Context(Impl& m, int i) : index(i), port(m) {}
    int index;
    std::unique_ptr<DirReader> reader;
    // The slots this thread created, a directory's subdirectories together;
    // freed when the scan ends.
    struct Block {
      std::unique_ptr<Slot[]> slots;
      std::size_t count;
    };
    std::vector<Block> arena;
    Slot* NewSlots(std::size_t n) {  // throws bad_alloc
      arena.push_back({std::make_unique<Slot[]>(n), n});
      return arena.back().slots.get();
    }
    TaskDeque tasks;
    Port port;
    std::vector<Slot*> scratch;
    struct SearchStep {
      Slot* at;
      std::size_t next;  // the child to look at next
      bool whole;        // no child before `next` is unsettled
      bool settled;      // every child looked at so far is settled or dropped
    };
    std::vector<SearchStep> search;
    long diskReads = 0;  // block reads this thread had done at its last look
    unsigned readsSinceLook = 0;
  };

  int workers = 0;  // reading from the start; the disk workers follow
  const ScanFilter* filter = nullptr;  // of the scan under way
  ReaderFactory makeReader;
  Limits limits;
  int budget = 0;
  int keepReading = 1;  // workers that never park

  std::vector<std::unique_ptr<Context>> contexts;  // the workers', then the walk's
  std::vector<std::thread> threads;
  std::atomic<int> running{0};
  std::atomic<bool> cancel{false};

  std::atomic<int> ahead{0};
  std::atomic<std::int64_t> aheadBytes{0};
  std::atomic<int> openParents{0};

  // Idle workers wait for tasks on idleWord; workers above the look-ahead
  // bound on parkWord; those that keep reading near the walk on nearWord.
  std::atomic<unsigned> idleWord{0};
  std::atomic<int> idle{0};
  std::atomic<unsigned> parkWord{0};
  std::atomic<int> parked{0};
  std::atomic<unsigned> nearWord{0};
  std::atomic<int> nearWaiting{0};
  std::atomic<Slot*> walkAt{nullptr};  // the slot handed over last
  // Disk workers started so far; each is started when it is called in.
  std::atomic<int> diskActive{0};
  std::mutex threadsMu;         // guards `threads` once the scan has begun
  std::atomic<int> started{0};  // workers started so far

  std::mutex batchMu;
  std::deque<StatBatch> batches;  // every batch of the scan, until it ends
  // Batches posted and not yet taken: every thread serves them first, since
  // the directory they belong to holds up whoever waits for it.
  std::deque<StatBatch*> postedBatches;
  std::atomic<int> postedCount{0};

  void PostBatch(StatBatch& batch) {
    {
      std::lock_guard lock(batchMu);
      try {
        postedBatches.push_back(&batch);
      } catch (const std::bad_alloc&) {
        return;  // its lister runs it
      }
      postedCount.fetch_add(1);
    }
    WakeIdle(1);
  }

  // Runs one posted batch on this thread; false when there was none.
  bool RunPostedBatch(DirReader& reader) {
    if (postedCount.load() <= 0) return false;
    StatBatch* b = nullptr;
    {
      std::lock_guard lock(batchMu);
      if (postedBatches.empty()) return false;
      b = postedBatches.front();
      postedBatches.pop_front();
      postedCount.fetch_sub(1);
    }
    int expected = 0;
    if (b->state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
      RunStatBatch(reader, *b, &cancel);
    }
    return true;
  }

  std::vector<Slot*> chain;  // the walk's: the slot handed over last at each depth

  Context& walk() { return *contexts.back(); }

  std::unique_ptr<DirReader> NewReader() {
    return makeReader ? makeReader() : std::make_unique<DirReader>();
  }

  bool OverBound() const {
    return ahead.load() >= limits.directories ||
           aheadBytes.load() >= static_cast<std::int64_t>(limits.nameBytes);
  }

  // Wakes as many idle workers as there are new tasks, never more, and
  // starts workers not started yet for the tasks that no sleeper takes: a
  // small tree never starts them all.
  void WakeIdle(std::size_t tasks) {
    const int sleeping = std::max(0, idle.load());
    const std::size_t n = std::min(tasks, static_cast<std::size_t>(sleeping));
    if (n > 0) {
      idleWord.fetch_add(1);
      for (std::size_t k = 0; k < n; ++k) idleWord.notify_one();
    }
    for (std::size_t k = n; k < tasks; ++k) {
      int index = started.load();
      while (index < workers && !started.compare_exchange_weak(index, index + 1)) {
      }
      if (index >= workers || !StartWorker(index)) break;
    }
  }

  void Release(SharedFd& d) {
    if (d.refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
      d.owner->Close(d.fd);
      openParents.fetch_sub(1);
    }
  }

  // The descriptor of s, or -errno: from its parent's shared descriptor, or
  // reopened by name from the nearest ancestor that still has one open.
  int OpenSlot(Context& c, Slot* s) {
    DirReader& r = *c.reader;
    Slot* p = s->parent;
    if (s->holdsRef) {
      const int fd = r.Open(p->dir.fd, s->name.c_str(), false);
      s->holdsRef = false;
      Release(p->dir);
      return fd;
    }
    std::vector<Slot*>& path = c.scratch;
    path.clear();
    Slot* a = p;
    while (!Pin(a->dir)) {  // the start directory's stays open until the scan ends
      path.push_back(a);
      a = a->parent;
    }
    const int base = a->dir.fd;
    int at = base;
    for (auto it = path.rbegin(); it != path.rend() && at >= 0; ++it) {
      const int next = r.Open(at, (*it)->name.c_str(), false);
      if (at != base) r.Close(at);
      at = next;
    }
    int fd = at;
    if (at >= 0) {
      fd = r.Open(at, s->name.c_str(), false);
      if (at != base) r.Close(at);
    }
    Release(a->dir);
    return fd;
  }

  // The walk has skipped a slot that was fresh and never queued.
  void DropFresh(Slot* s) {
    const unsigned old = s->state.fetch_or(kDropped, std::memory_order_acq_rel);
    if ((old & (kPhase | kDropped)) == kPending && s->holdsRef) {
      s->holdsRef = false;
      Release(s->parent->dir);
    }
  }

  // Lists the open directory fd for slot s, makes its children's slots and
  // marks it done. Returns a lone child for a worker to go on with.
  Slot* ListSlot(Context& c, Slot* s, int fd, bool worker) {
    DirListing l =
        fd < 0 ? OpenFailure(-fd)
               : GetFileSpace(*c.reader, fd, &cancel, &c.port, filter,
                              filter && filter->needsPaths() ? SlotPath(s) : std::string());
    Slot* kids = nullptr;
    std::size_t n = 0;
    std::int64_t nameBytes = NameBytes(l);
    if (l.outcome != DirListing::Outcome::Unreadable && !l.subdirs.empty()) {
      try {
        n = l.subdirs.size();
        kids = c.NewSlots(n);
        for (std::size_t k = 0; k < n; ++k) {
          kids[k].parent = s;
          kids[k].name = std::move(l.subdirs[k]);
        }
      } catch (const std::bad_alloc&) {
        kids = nullptr;
        n = 0;
        l = OutOfMemory();
        nameBytes = 0;
      }
    }
    if (!l.linked.empty()) {
      try {
        s->linked = std::make_unique<std::vector<LinkedFile>>(std::move(l.linked));
      } catch (const std::bad_alloc&) {
        l = OutOfMemory();
      }
    }
    const bool root = s->parent == nullptr;
    if (root) {
      // The start directory stays open until the scan ends.
      s->dir.refs.store(static_cast<int>(n) + 1);
      for (std::size_t k = 0; k < n; ++k) kids[k].holdsRef = true;
    } else if (fd >= 0 && n > 0 && openParents.fetch_add(1) < budget) {
      s->dir.fd = fd;
      s->dir.owner = c.reader.get();
      s->dir.refs.store(static_cast<int>(n));
      for (std::size_t k = 0; k < n; ++k) kids[k].holdsRef = true;
    } else {
      if (fd >= 0 && n > 0) openParents.fetch_sub(1);
      if (fd >= 0) c.reader->Close(fd);
    }
    s->nameBytes = nameBytes;
    s->outcome = l.outcome;
    s->number = l.number;
    s->statement = l.statement;
    s->files = l.files;
    s->bytes = l.bytes;
    s->children = kids;
    s->childCount = n;
    s->readAhead = worker;
    if (worker) {
      ahead.fetch_add(1);
      aheadBytes.fetch_add(s->nameBytes);
    }
    unsigned old = s->state.load(std::memory_order_relaxed);
    const unsigned done = kDone | (n == 0 ? kSettled : 0);
    while (
        !s->state.compare_exchange_weak(old, done | (old & kDropped), std::memory_order_acq_rel)) {
    }
    if (old & kWalkWaits) s->state.notify_all();
    if (old & kDropped) {
      // Skipped by the walk while it was being read: so is everything below.
      if (worker) {
        ahead.fetch_sub(1);
        aheadBytes.fetch_sub(s->nameBytes);
      }
      for (std::size_t k = 0; k < n; ++k) DropFresh(&kids[k]);
      return nullptr;
    }
    // From here on only kids and n: the walk may have taken s already.
    if (n == 0) return nullptr;
    // A lone subdirectory stays with this thread: a chain never changes hands.
    if (n == 1) return worker ? kids : nullptr;
    // The owner takes its newest task first, so the first subdirectory goes
    // last; thieves take the walk's oldest, its next directory first.
    c.tasks.Push(kids, n, worker);
    WakeIdle(n);
    return nullptr;
  }

  Slot* ReadSlot(Context& c, Slot* s, bool worker) {
    const int fd = OpenSlot(c, s);
    Slot* next = ListSlot(c, s, fd, worker);
    if (worker) NoteDiskReads(c);
    return next;
  }

  static long DiskReadsNow() {
    struct rusage use;
    return getrusage(RUSAGE_THREAD, &use) == 0 ? use.ru_inblock : 0;
  }

  // A worker whose reads wait for the disk brings in one more disk worker.
  // (The walk reads a chain, which more threads would not speed up.) Looked
  // at after every eighth read: asking after each one was a hundredth of a
  // warm scan on two cores. A cold /usr reads 18 sectors a directory; a warm
  // one now and then a few blocks the cache had let go, and calling in a
  // disk worker for each (22 once, 90 ms instead of 63) only crowded the
  // cores: so it takes 16 KB in 8 reads.
  void NoteDiskReads(Context& c) {
    if (diskActive.load(std::memory_order_relaxed) >= limits.diskWorkers) return;
    if ((++c.readsSinceLook & 7) != 0) return;
    const long before = c.diskReads;
    c.diskReads = DiskReadsNow();
    if (c.diskReads - before < kDiskSectors) return;
    int active = diskActive.load();
    while (active < limits.diskWorkers && !diskActive.compare_exchange_weak(active, active + 1)) {
    }
    if (active < limits.diskWorkers) StartWorker(workers + active);
  }

  // Starts the worker of context `index`; false when no thread could be had.
  bool StartWorker(int index) {
    std::lock_guard lock(threadsMu);
    if (cancel.load()) return false;
    Context& c = *contexts[static_cast<std::size_t>(index)];
    running.fetch_add(1);
    try {
      threads.emplace_back([this, &c] { Work(c); });
    } catch (const std::system_error&) {
      running.fetch_sub(1);  // fewer helpers; the walk reads what they do not
      return false;
    }
    return true;
  }

  static bool Claim(Slot* s) {
    unsigned expected = kPending;
    return s->state.compare_exchange_strong(expected, kReading, std::memory_order_acquire);
  }

  // A directory nobody reads yet, close ahead of the walk in its order (for
  // the workers that go on reading above the look-ahead bound). The
  // first such one is left to the walk, which gets there sooner than a
  // worker could hand it over; so is a lone subdirectory, which stays with
  // the thread that found it.
  Slot* NearWalk(Context& c) {
    Slot* node = walkAt.load(std::memory_order_acquire);
    if (!node) return nullptr;
    int visits = kNearVisits;
    bool leftOne = false;
    std::size_t from = node->cursor.load(std::memory_order_relaxed);
    while (node && visits > 0) {
      auto& stack = c.search;
      stack.clear();
      stack.push_back(
          {node, std::max(from, node->searchFrom.load(std::memory_order_relaxed)), false, true});
      while (!stack.empty() && visits > 0) {
        Context::SearchStep& top = stack.back();
        if (top.next >= top.at->childCount) {
          // Marked once it is known, so that later searches skip the whole
          // subtree instead of walking the read part ahead of the walk again.
          const bool settled = top.whole && top.settled;
          if (settled) top.at->state.fetch_or(kSettled, std::memory_order_release);
          stack.pop_back();
          if (!settled && !stack.empty()) stack.back().settled = false;
          continue;
        }
        Slot* k = &top.at->children[top.next++];
        --visits;
        const unsigned st = k->state.load(std::memory_order_acquire);
        if (st & (kDropped | kSettled)) {
          // A settled run at the front need not be looked at again.
          if (top.settled) top.at->searchFrom.store(top.next, std::memory_order_relaxed);
          continue;
        }
        if ((st & kPhase) == kDone) {
          stack.push_back({k, k->searchFrom.load(std::memory_order_relaxed), true, true});
          continue;
        }
        top.settled = false;
        if ((st & kPhase) == kPending) {
          if (top.at->childCount == 1) continue;
          if (!leftOne) {
            leftOne = true;
          } else if (Claim(k)) {
            return k;
          }
        }
      }
      Slot* up = node->parent;
      if (up) from = up->cursor.load(std::memory_order_relaxed);
      node = up;
    }
    return nullptr;
  }

  bool Steal(Context& c, Slot*& t) {
    const std::size_t n = contexts.size();
    for (std::size_t k = 1; k < n; ++k) {
      if (contexts[(static_cast<std::size_t>(c.index) + k) % n]->tasks.StealOldest(t)) return true;
    }
    return false;
  }

  bool AnyTasks() const {
    if (postedCount.load() > 0) return true;
    for (const auto& ctx : contexts) {
      if (!ctx->tasks.Empty()) return true;
    }
    return false;
  }

  // Sleeps on `word` with `count` raised, unless `stay` says otherwise by then.
  template <typename Stay>
  void Sleep(std::atomic<unsigned>& word, std::atomic<int>& count, Stay stay) {
    const unsigned seen = word.load();
    count.fetch_add(1);
    if (!cancel.load() && stay()) word.wait(seen);
    count.fetch_sub(1);
  }

  void Work(Context& c) {
    try {
      c.reader = NewReader();
    } catch (const std::exception&) {
      running.fetch_sub(1);  // one helper fewer; the others and the walk read
      return;
    }
    Slot* next = nullptr;
    while (!cancel.load(std::memory_order_acquire)) {
      if (RunPostedBatch(*c.reader)) {
        NoteDiskReads(c);
        continue;
      }
      if (OverBound()) {
        if (next) {
          c.tasks.Push(next, 1, false);
          next = nullptr;
        }
        if (c.index < keepReading) {
          // Never all of them stop: these read just ahead of the walk.
          if (Slot* s = NearWalk(c)) {
            next = ReadSlot(c, s, true);
          } else {
            Sleep(nearWord, nearWaiting, [this] { return OverBound(); });
          }
        } else {
          Sleep(parkWord, parked, [this] { return OverBound(); });
        }
        continue;
      }
      if (next) {
        Slot* s = next;
        next = nullptr;
        if (Claim(s)) next = ReadSlot(c, s, true);
        continue;
      }
      // Depth first in this thread's own part of the tree, then the oldest
      // (the shallowest, and so the nearest the walk) of another's. Looking
      // for the first unread directory ahead of the walk instead cost a
      // tenth of all CPU time on /usr at 15 cores, mostly in searches that
      // found nothing, and made no directory ready sooner: the walk had
      // waited for 4 to 14 directories of 17,000 either way.
      Slot* t = nullptr;
      if (c.tasks.PopNewest(t) || Steal(c, t)) {
        if (Claim(t)) next = ReadSlot(c, t, true);
        continue;
      }
      Sleep(idleWord, idle, [this] { return !AnyTasks(); });
    }
    running.fetch_sub(1);
  }

  // After the walk took or dropped directories: parked workers go back to
  // work once it has drained the look-ahead to half; those near the walk
  // look again.
  void AfterWalkMoved() {
    if (parked.load() > 0 && ahead.load() <= limits.directories / 2 &&
        aheadBytes.load() <= static_cast<std::int64_t>(limits.nameBytes / 2)) {
      parkWord.fetch_add(1);
      parkWord.notify_all();
    }
    if (nearWaiting.load() > 0) {
      nearWord.fetch_add(1);
      nearWord.notify_all();
    }
  }

  // The walk skips s and everything below it.
  void Drop(Slot* s) {
    std::vector<Slot*>& stack = walk().scratch;
    stack.clear();
    stack.push_back(s);
    while (!stack.empty()) {
      Slot* x = stack.back();
      stack.pop_back();
      const unsigned old = x->state.fetch_or(kDropped, std::memory_order_acq_rel);
      if (old & kDropped) continue;
      switch (old & kPhase) {
        case kPending:
          if (x->holdsRef) {
            x->holdsRef = false;
            Release(x->parent->dir);
          }
          break;
        case kDone:
          if (x->readAhead) {
            ahead.fetch_sub(1);
            aheadBytes.fetch_sub(x->nameBytes);
          }
          for (std::size_t k = 0; k < x->childCount; ++k) stack.push_back(&x->children[k]);
          break;
        default:
          break;  // its reader sees the mark when it is done
      }
    }
  }

  void DropRest(Slot* s) {
    const std::size_t n = s->childCount;
    for (std::size_t k = s->cursor.load(std::memory_order_relaxed); k < n; ++k) {
      Drop(&s->children[k]);
    }
    s->cursor.store(n, std::memory_order_relaxed);
  }

  // Hands slot s over to the walk: read by the walk itself when nobody has
  // started it, waited for when somebody is reading it.
  DirListing Take(Slot* s) {
    if (Claim(s)) ReadSlot(walk(), s, false);
    unsigned st = s->state.load(std::memory_order_acquire);
    for (int spins = 0; (st & kPhase) != kDone; st = s->state.load(std::memory_order_acquire)) {
      // A big directory's batches are what it waits for, most likely.
      if (RunPostedBatch(*walk().reader)) continue;
      if (spins < kSpins) {
        ++spins;
        CpuRelax();
        continue;
      }
      if (!(st & kWalkWaits)) {
        if (!s->state.compare_exchange_weak(st, st | kWalkWaits, std::memory_order_acquire)) {
          continue;
        }
        st |= kWalkWaits;
      }
      s->state.wait(st, std::memory_order_acquire);
    }
    DirListing out;
    out.outcome = s->outcome;
    out.files = s->files;
    out.bytes = s->bytes;
    if (s->linked) out.linked = std::move(*s->linked);
    if (s->outcome == DirListing::Outcome::Failed) {
      out.number = s->number;
      out.statement = s->statement;
      out.text = ErrorText(s->number);
    }
    if (s->readAhead) {
      ahead.fetch_sub(1);
      aheadBytes.fetch_sub(s->nameBytes);
    }
    chain.push_back(s);
    walkAt.store(s, std::memory_order_release);
    AfterWalkMoved();
    out.subdirs.reserve(s->childCount);
    for (std::size_t k = 0; k < s->childCount; ++k) out.subdirs.push_back(s->children[k].name);
    return out;
  }

  void Stop() {
    cancel.store(true);
    for (std::atomic<unsigned>* word : {&idleWord, &parkWord, &nearWord}) {
      word->fetch_add(1);
      word->notify_all();
    }
    std::vector<std::thread> ending;
    {
      std::lock_guard lock(threadsMu);
      ending.swap(threads);
    }
    for (std::thread& t : ending) t.join();
    // Still open: the start directory, and parents of skipped subdirectories.
    for (const auto& ctx : contexts) {
      for (const Context::Block& b : ctx->arena) {
        for (std::size_t k = 0; k < b.count; ++k) {
          Slot& s = b.slots[k];
          if (s.dir.refs.load() > 0) s.dir.owner->Close(s.dir.fd);
          s.dir.refs.store(0);
        }
      }
    }
    chain.clear();
    walkAt.store(nullptr);
    contexts.clear();  // frees every slot, read or not, without recursion
    postedBatches.clear();
    postedCount.store(0);
    batches.clear();
    ahead.store(0);
    aheadBytes.store(0);
    openParents.store(0);
    diskActive.store(0);
    started.store(0);
  }
};

ReadAheadSource::ReadAheadSource(int workers, ReaderFactory makeReader, Limits limits)
    : impl_(std::make_unique<Impl>()) {
  impl_->workers = std::max(0, workers);
  impl_->makeReader = std::move(makeReader);
  impl_->limits = limits;
  impl_->limits.directories = std::max(2, limits.directories);
  impl_->limits.diskWorkers = std::max(0, limits.diskWorkers);
  impl_->keepReading = std::max(1, impl_->workers / 4);
  int budget = limits.descriptors;
  if (budget <= 0) {
    budget = 4096;
    struct rlimit rl;
    if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur != RLIM_INFINITY) {
      budget = static_cast<int>(std::min<rlim_t>(rl.rlim_cur / 2, 4096));
    }
  }
  impl_->budget = std::max(1, budget);
}

ReadAheadSource::~ReadAheadSource() {
  Close();
}

void ReadAheadSource::Close() {
  impl_->Stop();
}

int ReadAheadSource::runningWorkers() const {
  return impl_->running.load();
}

int ReadAheadSource::aheadDirectories() const {
  return impl_->ahead.load();
}

int ReadAheadSource::descriptorBudget() const {
  return impl_->budget;
}

DirListing ReadAheadSource::ReadStart(const std::string& path) {
  Impl& m = *impl_;
  m.Stop();
  m.cancel.store(false);
  m.filter = filter();
  const int threads = m.workers + m.limits.diskWorkers;
  for (int i = 0; i <= threads; ++i) m.contexts.push_back(std::make_unique<Impl::Context>(m, i));
  Impl::Context& walk = m.walk();
  walk.reader = m.NewReader();
  const int fd = walk.reader->Open(AT_FDCWD, path.c_str(), true);
  if (fd < 0) return OpenFailure(-fd);
  Slot* root = walk.NewSlots(1);
  root->name = path;
  root->state.store(kReading);
  root->dir.fd = fd;
  root->dir.owner = walk.reader.get();
  m.openParents.store(1);
  m.ListSlot(walk, root, fd, false);
  return m.Take(root);
}

DirListing ReadAheadSource::ReadChild(int depth, const std::string& name) {
  Impl& m = *impl_;
  if (depth < 1 || static_cast<std::size_t>(depth) > m.chain.size()) return OpenFailure(EINVAL);
  const auto level = static_cast<std::size_t>(depth);
  // Whatever is left below the level the walk goes on at, it has skipped.
  for (std::size_t k = m.chain.size(); k-- > level;) m.DropRest(m.chain[k]);
  m.chain.resize(level);
  Slot* parent = m.chain.back();
  const std::size_t n = parent->childCount;
  const std::size_t from = parent->cursor.load(std::memory_order_relaxed);
  std::size_t at = from;
  while (at < n && parent->children[at].name != name) ++at;
  if (at == n) {
    // Not a directory the parent's listing named: read it on the spot.
    Slot* s = m.walk().NewSlots(1);
    s->parent = parent;
    s->name = name;
    return m.Take(s);
  }
  for (std::size_t k = from; k < at; ++k) m.Drop(&parent->children[k]);
  parent->cursor.store(at + 1, std::memory_order_relaxed);
  if (at > from) m.AfterWalkMoved();
  return m.Take(&parent->children[at]);
}

int ReadAheadWorkerCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int cores = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
  if (cores <= 0) cores = static_cast<int>(std::thread::hardware_concurrency());
  if (cores <= 1) return 0;
  return std::min(cores + (cores + 1) / 2, kMaxReadAheadWorkers);
}

std::unique_ptr<DirectorySource> NewDirectorySource(bool singleThread) {
  const int workers = singleThread ? 0 : ReadAheadWorkerCount();
  if (workers == 0) return std::make_unique<LocalDirectorySource>();
  ReadAheadLimits limits;
  limits.diskWorkers = std::min(workers, kMaxReadAheadWorkers);
  return std::make_unique<ReadAheadSource>(workers, nullptr, limits);
}

}  // namespace dw
