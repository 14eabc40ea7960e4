#include "engine/read_ahead.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "engine/failure.h"
#include "engine/parent_descriptors.h"
#include "engine/read_ahead_slot.h"
#include "engine/scanner.h"
#include "engine/task_deques.h"

// The threads of a scan and what they do: the front reader and the workers
// reading, the walk taking what they read. Their data are the parts this
// file works over: the slots and their blocks (read_ahead_slot.h), the
// parent descriptors, the threads' descriptor tables and the budget
// (parent_descriptors.h), and the deques, batches and sleep words
// (task_deques.h).
namespace dw {

namespace {

// How often the walk looks at a slot being read before it sleeps on it: a
// longer spin only takes a core from the workers where cores are few.
constexpr int kSpins = 200;
// Cores at least where the walk spins longer, while its waits stay short:
// a reader following a chain of lone subdirectories finishes one every
// 15 us or so, and waking a sleeping walk for each costs more than the
// read (a system call on the reader's side, an idle core to wake up).
// Where cores are fewer the spin takes one from a reader.
constexpr int kSpinCores = 4;
// How long it spins there: a dozen small directories' reads. A longer wait
// (a big directory, a slow disk) sleeps after it, and the next wait spins
// only kSpins.
constexpr std::int64_t kSpinNs = 200'000;
// Cores below which the walk's long spin yields its core between looks:
// there the reading threads outnumber the cores, and a walk that only
// spins takes one from them (a folder of 300,000 empty folders at four
// cores: 0.96 of the time).
constexpr int kYieldBelowCores = 8;
// Slots a worker that keeps reading above the look-ahead bound looks at, in
// the walk's order from where the walk is, to find a directory nobody reads
// yet: what it reads there is what the walk needs next.
constexpr int kNearVisits = 4096;
// Sectors of 512 bytes read from the disk by one worker in eight of its
// reads that call in a disk worker.
constexpr long kDiskSectors = 32;
// Disk workers at least, however few the cores.
constexpr int kColdDiskReads = 16;
// Opening directories that takes this long (a network share, FUSE: a
// request or two to a server each; a cached local one takes microseconds)
// calls in more workers: such file systems serve many requests at once.
constexpr std::int64_t kSlowOpenNs = 1'000'000;
// Opens in a row of one thread that must be slow for that: a local disk
// too is slow now and then, while it reads a block.
constexpr int kSlowStreak = 4;
// The same where the start directory lies on a file system that sends every
// request to a server or a daemon: there the first slow open tells.
constexpr int kRemoteSlowStreak = 1;
// The longest the walk waits without asking its host whether to stop: its
// thread is the window's, which must answer within a frame.
constexpr int kPollMs = 2;
// Cores at most where the walk is not woken for each directory it waits
// for: every wake takes a core from a reader, for the few directories the
// walk then hands over at once.
constexpr int kFewCores = 2;
// Descriptors kept back for the front reader, which reads what the workers
// could not: one for its directory and two while it reopens one by name.
constexpr int kFrontDescriptors = 4;
// Directories the walk takes before the workers that read near it, asleep
// since they found nothing to read there, look again: each look is a search
// and each wake a system call, too much for every directory.
constexpr int kNearWakeMoves = 64;
// Descriptors a worker may hold at once besides the shared parents.
constexpr int kWorkerDescriptors = 3;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

DirListing OutOfMemory() {
  DirListing out;
  MarkFailed(out, err::kOutOfMemory, 3060);
  return out;
}

}  // namespace

// One scan's threads and slots. Shared with its threads: a thread still
// inside a system call when the scan is stopped is left to finish on its
// own, and whichever lets go of the scan last frees it.
struct ReadAheadSource::Impl : std::enable_shared_from_this<Impl> {
  struct Context;

  // The pool a thread's GetFileSpace posts its stat batches to.
  class Port : public StatPool {
   public:
    Port(Impl& m, Context& c) : m_(m), c_(c) {}
    StatBatch& NewBatch() override { return m_.batches.NewBatch(); }
    void Post(StatBatch& batch) override {
      // Only where other threads open in other tables. (Relaxed: the front
      // reader settles it before it starts a worker, which orders it.)
      if (c_.fds.table != 0 && !m_.oneTable.load(std::memory_order_relaxed)) {
        m_.Describe(c_, batch);
      }
      m_.PostBatch(batch);
    }
    // Relaxed: a hint; seen late, one more directory's lengths go out in
    // batches.
    bool Slow() const override { return m_.slowFs.load(std::memory_order_relaxed); }

   private:
    Impl& m_;
    Context& c_;
  };

  // What each thread (the workers and the walk) owns.
  struct Context {
    Context(Impl& m, int i) : index(i), victim(i), port(m, *this) {}
    int index;
    int victim;  // whose deque it took a task from last
    std::unique_ptr<DirReader> reader;
    FdOwner fds;  // what it opened, and what others let go of
    const Slot* listing = nullptr;  // the directory it lists
    int startedOn = 0;              // the table of the thread that started it
    // The directory its batches were described for last (path below the
    // start, device, inode).
    const Slot* described = nullptr;
    std::string describedBelow;
    std::uint64_t describedDevice = 0;
    std::uint64_t describedInode = 0;
    std::string below;              // a path it reopens
    // The directory it reopened last in its own table, kept for the next
    // of its subdirectories it reads (a thief takes siblings one after
    // another), with a hold on the block of its slot.
    Slot* reopened = nullptr;
    int reopenedFd = -1;
    TaskDeque<Block, Slot> tasks;
    std::vector<Block*> spent;  // runs it met with nothing left
    Port port;
    std::vector<Slot*> scratch;
    std::vector<Block*> retired;  // the walk's, while it drops a subtree
    std::vector<SearchStep> search;
    long diskReads = 0;  // block reads this thread had done at its last look
    long preempted = 0;  // and the times it had been preempted
    int slowStreak = 0;  // its last reads that waited on a slow file system
    unsigned readsSinceLook = 0;
    std::atomic<bool> exited{false};  // its thread has done with the scan
  };

  int workers = 0;                     // reading from the start; the disk workers follow
  const ScanFilter* filter = nullptr;  // of the scan under way: ownFilter
  std::optional<ScanFilter> ownFilter;
  ReaderFactory makeReader;
  Limits limits;
  ParentBudget parents;
  // Threads beside the front reader that the limits in force allow.
  std::atomic<int> threadCap{0};
  int keepReading = 1;  // workers that never park
  bool sized = false;   // parents' budget and threadCap follow the limits
  // Each reading thread opens in a descriptor table of its own, unless
  // the system refuses one to the front reader; the start directory's
  // descriptor, copied into each one. Not with readers of a caller's
  // making (a test's), which count every descriptor they close: a table's
  // last ones are closed by the system when its thread ends.
  std::atomic<bool> ownTables{false};
  std::atomic<int> rootFd{-1};
  // A start on a network file system or FUSE, or one with such a mount
  // below it: the workers read in the front reader's table, with it. There
  // every open and stat is a request to a server, and reopening a directory
  // another thread opened, or a big one's for each batch of its files,
  // doubled them.
  std::atomic<bool> oneTable{false};

  // The workers', the front reader's, then the walk's own (which reads
  // nothing while the front reader runs).
  std::vector<std::unique_ptr<Context>> contexts;
  std::vector<std::pair<std::thread, Context*>> threads;
  std::atomic<int> running{0};  // threads, the front reader's included
  // The same, but falls before the last one out lets go of what the scan
  // holds: `running` falls only after that.
  std::atomic<int> alive{0};
  std::atomic<bool> cancel{false};
  std::atomic<bool> slowFs{false};  // its files' lengths go out one by one
  // Slow opens in a row that tell a slow file system: fewer on one whose
  // every request goes to a server.
  std::atomic<int> slowStreak{kSlowStreak};
  std::atomic<bool> cleaned{false};
  std::atomic<bool> detached{false};  // a thread was left to end on its own
  // Cores are few: the walk is woken only by a reader that has nothing
  // left to do, or after kPollMs; otherwise as soon as its slot is done,
  // after a spin (a longer one on many cores).
  bool fewCores = false;
  bool manyCores = false;  // kSpinCores or more
  bool yieldInSpin = false;  // below kYieldBelowCores
  // The walk's last wait was over within kSpinNs: it spins that long next time.
  bool shortWaits = true;
  std::atomic<Slot*> walkSleepsOn{nullptr};
  std::atomic<bool> walkOwed{false};  // its slot is done, the wake put off

  // The front reader reads what the walk asks for, so that the walk's
  // thread never waits inside a system call: one slot at a time, handed
  // over in `request`. Without workers it also reads ahead in the walk's
  // order; it is the thread of the one-thread scan.
  int front = 0;  // its context
  bool frontRunning = false;
  std::atomic<Slot*> request{nullptr};
  std::atomic<unsigned> frontWord{0};
  std::atomic<bool> frontSleeps{false};

  std::atomic<int> ahead{0};
  std::atomic<std::int64_t> aheadBytes{0};

  // For the progress: each top-level subdirectory's directories not yet
  // read (it counts itself until it is read, then its subdirectories), and
  // how many have reached 0. Made by the start directory's reader before
  // it hands a subdirectory out (so the task or the done mark brings it);
  // then counted by every reader, and read by the walk for display alone:
  // relaxed throughout.
  std::unique_ptr<std::atomic<std::int64_t>[]> unreadBelow;
  std::atomic<int> topDone{0};

  // The top-level subdirectory s lies in or is, or kNoTop (the start
  // directory, or a directory no listing named).
  static std::size_t TopOf(const Slot* s) {
    const Slot* p = s->parent();
    if (!p || p->kids != s->home) return kNoTop;
    return p->parent() ? s->home->top : s->index();
  }

  // s has been read with n subdirectories.
  void CountRead(const Slot* s, std::size_t n) {
    const std::size_t t = TopOf(s);
    if (t == kNoTop || !unreadBelow) return;
    const auto change = static_cast<std::int64_t>(n) - 1;
    if (unreadBelow[t].fetch_add(change, std::memory_order_relaxed) + change == 0) {
      topDone.fetch_add(1, std::memory_order_relaxed);
    }
  }

  // Idle workers wait for tasks on idle; workers above the look-ahead
  // bound on park; those that keep reading near the walk on near.
  SleepWord idle, park, near;
  std::atomic<Slot*> walkAt{nullptr};  // the slot handed over last
  int movesSinceNearWake = 0;          // the walk's own
  // Disk workers started so far; each is started when it is called in.
  std::atomic<int> diskActive{0};
  std::mutex threadsMu;         // guards `threads` once the scan has begun
  std::atomic<int> started{0};  // workers started so far

  BatchQueue batches;

  void PostBatch(StatBatch& batch) {
    if (batches.Post(batch)) WakeIdle(1);
  }

  // Where a thread of another table finds the directory of a batch.
  void Describe(Context& c, StatBatch& batch) {
    batch.table = c.fds.table;
    try {
      // A big directory's batches come one after another: it is described once.
      if (c.described != c.listing) {
        c.described = nullptr;
        struct stat st;
        if (::fstat(batch.dirFd, &st) != 0) return;
        c.describedBelow.clear();
        AppendPathBelow(c.listing, nullptr, c.describedBelow);
        if (c.describedBelow.empty()) c.describedBelow.push_back('.');  // the start itself
        c.describedDevice = st.st_dev;
        c.describedInode = st.st_ino;
        c.described = c.listing;
      }
      batch.below = c.describedBelow;
    } catch (const std::bad_alloc&) {
      return;  // no inode: nobody else takes it
    }
    batch.device = c.describedDevice;
    batch.inode = c.describedInode;
  }

  // Whether slot s, open as fd, is a bind mount of the start directory or
  // of one of s's ancestors (see DirReader::LoopsBack).
  bool LoopsBack(DirReader& r, const Slot* s, int fd) {
    if (!s->parent() || !r.MayBeMountRoot(fd)) return false;
    // Relaxed: stored before any worker started (see OpenSlot).
    const int root = rootFd.load(std::memory_order_relaxed);
    if (root < 0) return false;
    std::string above;
    AppendPathBelow(s->parent(), nullptr, above);
    return r.LoopsBack(fd, root, above);
  }

  // The directory of a batch listed on another table, opened here from
  // the start directory without following a symbolic link or leaving it,
  // if it is still the one listed; or -1.
  int OpenBatchDirectory(DirReader& r, const StatBatch& b) {
    // Relaxed: stored before any worker started (see OpenSlot).
    const int root = rootFd.load(std::memory_order_relaxed);
    if (root < 0 || b.inode == 0) return -1;
    const int fd = r.OpenBelow(root, b.below.c_str(), true);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_dev != b.device || st.st_ino != b.inode) {
      r.Close(fd);
      return -1;
    }
    return fd;
  }

  // Runs one posted batch on this thread; false when there was none.
  bool RunPostedBatch(Context& c) {
    DirReader& reader = *c.reader;
    StatBatch* b = batches.TakeOne();
    if (!b) return false;
    int fd = -1;
    if (b->table != c.fds.table) {
      fd = OpenBatchDirectory(reader, *b);
      if (fd < 0) return true;  // left to its lister
    }
    int expected = 0;
    if (b->state.compare_exchange_strong(expected, 1)) {
      RunStatBatch(reader, *b, &cancel, fd);
    }
    if (fd >= 0) reader.Close(fd);
    return true;
  }

  std::vector<Slot*> chain;  // the walk's: the slot handed over last at each depth

  SlotBlocks blocks{[this](Block& b, bool atEnd) { CloseLeftOpen(b, atEnd); }};

  void Unref(Block* b, const Context& c, int n = 1) { blocks.Unref(b, &c == &walk(), n); }

  // The descriptor of b's directory if it is still open: the start
  // directory's, or a parent of subdirectories nobody opened. At the end of
  // the scan the threads are gone, and with them their own tables'
  // descriptors.
  void CloseLeftOpen(Block& b, bool atEnd = false) {
    SharedFd& d = b.dir;
    if (d.refs.load() > 0) {
      if (!atEnd || d.owner->table == tTable) {
        LetGo(d);
      } else {
        parents.Release();
      }
    }
    d.refs.store(0);
  }

  // The descriptor a's subdirectories open from, while a has them.
  static SharedFd* DirOf(const Slot* a) { return a->kids ? &a->kids->dir : nullptr; }

  Context& walk() { return *contexts.back(); }
  bool IsFront(const Context& c) const { return c.index == front; }

  std::unique_ptr<DirReader> NewReader() {
    return makeReader ? makeReader() : std::make_unique<DirReader>();
  }

  bool OverBound(int times = 1) const {
    return ahead.load() >= times * limits.directories ||
           aheadBytes.load() >= times * static_cast<std::int64_t>(limits.nameBytes);
  }

  // Wakes as many idle workers as there are new tasks, never more, and
  // starts workers not started yet for the tasks that no sleeper takes: a
  // small tree never starts them all.
  void WakeIdle(std::size_t tasks) {
    const int sleeping = std::max(0, idle.sleepers());
    const std::size_t n = std::min(tasks, static_cast<std::size_t>(sleeping));
    idle.Wake(n);
    // Relaxed: set with the limits, before any worker starts.
    const int most = std::min(workers, threadCap.load(std::memory_order_relaxed));
    for (std::size_t k = n; k < tasks; ++k) {
      int index = started.load();
      while (index < most && !started.compare_exchange_weak(index, index + 1)) {
      }
      if (index >= most || !StartWorker(index)) break;
    }
  }

  // acq_rel: every holder's opens below d come before the last one's close.
  void Release(SharedFd& d) {
    if (d.refs.fetch_sub(1, std::memory_order_acq_rel) == 1) LetGo(d);
  }

  // Closes d, whose last reference is gone, or has its owner close it.
  void LetGo(SharedFd& d) {
    parents.Release();
    CloseOrPost(d);
  }


  // Whether c may open below a's descriptor: one of its own table, or the
  // start directory's, which every reading thread has.
  bool Usable(const Slot* a, const Context& c) const {
    // Relaxed: settled before the first worker starts.
    if (!a->parent()) return !ownTables.load(std::memory_order_relaxed) || c.fds.table != 0;
    const SharedFd* d = DirOf(a);
    return d && d->owner && d->owner->table == c.fds.table;
  }

  static bool OwnTable(Context& c, int keep) {
    if (!UnshareDescriptorTable(keep)) return false;
    c.reader->OwnDescriptorTable();
    return true;
  }

  // The descriptor of s, or -errno: from its parent's shared descriptor, or
  // reopened by name from the nearest ancestor that still has one open.
  int OpenSlot(Context& c, Slot* s) {
    DirReader& r = *c.reader;
    Slot* p = s->parent();
    if (!p) {  // the start directory
      const int fd = r.Open(AT_FDCWD, s->cname(), true);
      // Before any worker starts on its table (a big start directory's
      // batches start them while it is listed); release: for Work's acquire.
      if (fd >= 0) rootFd.store(fd, std::memory_order_release);
      return fd;
    }
    if (s->holdsRef) {  // a slot of its parent's listing, which kept its descriptor
      s->holdsRef = false;
      // Held until s is open: should the names lead nowhere any more (a
      // folder renamed), the descriptor still does (see FollowHeld).
      SharedFd& d = s->home->dir;
      const int fd = Usable(p, c)      ? r.Open(d.fd, s->cname(), false)
                     : c.reopened == p ? r.Open(c.reopenedFd, s->cname(), false)
                                       : Reopen(c, s);
      Release(d);
      return fd;
    }
    if (c.reopened == p) return r.Open(c.reopenedFd, s->cname(), false);
    return Reopen(c, s);
  }

  // Opens s from its nearest ancestor open in c's table, levels in one call
  // where it can and one by one where not; keeps its parent open for the
  // next sibling this thread takes.
  int Reopen(Context& c, Slot* s) {
    DirReader& r = *c.reader;
    Slot* p = s->parent();
    std::vector<Slot*>& path = c.scratch;
    path.clear();
    Slot* a = p;
    // The start directory's stays open until the scan ends.
    SharedFd* held = DirOf(a);
    while (!held || !Usable(a, c) || !Pin(*held)) {
      if (!a->parent()) return -EBADF;  // never: every reading thread has it
      path.push_back(a);
      a = a->parent();
      held = DirOf(a);
    }
    const int base = held->fd;
    int at = base;
    // Several levels in one call where it can: a thread of its own table
    // often reads below a directory another opened.
    if (path.size() > 1 && BelowInOneCall(c, r, a, p, at)) path.clear();
    at = OpenDown(
        r, at, path.size(), [&](std::size_t k) { return path[path.size() - 1 - k]->cname(); },
        [](std::size_t, int) { return false; });
    int fd = at;
    if (at >= 0) {
      fd = r.Open(at, s->cname(), false);
      if (at != base) {
        if (ownTables.load(std::memory_order_relaxed) && &c != &walk() && !IsFront(c)) {  // see Usable
          // Held through s's block, which holds its parent's.
          ForgetReopened(c);
          SlotBlocks::Hold(p->home);
          c.reopened = p;
          c.reopenedFd = at;
        } else {
          r.Close(at);
        }
      }
    }
    Release(*held);
    // Not found by the names it had: it, or a folder above it, was renamed
    // or moved since it was listed. A descriptor held of an ancestor still
    // leads to it, wherever it went.
    if (fd == -ENOENT || fd == -ENOTDIR) {
      if (const int followed = FollowHeld(r, s); followed >= 0) fd = followed;
    }
    return fd;
  }

  // Opens s below the nearest ancestor whose descriptor a thread of the
  // scan holds, in any table: through /proc/self/task/<tid>/fd/<n>, which
  // opens the directory that descriptor is, not a name. -errno where no
  // ancestor but the start is held, or the way down from there is gone.
  int FollowHeld(DirReader& r, const Slot* s) {
    std::vector<const Slot*> path;  // the levels between the held one and s
    const Slot* a = s->parent();
    SharedFd* held = nullptr;
    // The start directory is no help: its name is the one already tried.
    for (; a && a->parent(); a = a->parent()) {
      SharedFd* d = DirOf(a);
      if (d && d->owner && d->owner->tid != 0 && Pin(*d)) {
        held = d;
        break;
      }
      path.push_back(a);
    }
    if (!held) return -ENOENT;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/task/%d/fd/%d", static_cast<int>(held->owner->tid),
                  held->fd);
    const int base = r.Open(AT_FDCWD, link, true);
    Release(*held);
    if (base < 0) return base;
    const int at = OpenDown(
        r, base, path.size(), [&](std::size_t k) { return path[path.size() - 1 - k]->cname(); },
        [](std::size_t, int) { return false; });
    const int fd = at < 0 ? at : r.Open(at, s->cname(), false);
    if (at >= 0 && at != base) r.Close(at);
    r.Close(base);
    return fd;
  }

  // Before the thread waits: the block held for the reopened directory
  // must not outlive the walk's use of it.
  void ForgetReopened(Context& c) {
    if (!c.reopened) return;
    c.reader->Close(c.reopenedFd);
    Block* home = c.reopened->home;
    c.reopened = nullptr;
    c.reopenedFd = -1;
    Unref(home, c);
  }

  // Opens p below its ancestor a, open in this thread's table as `at`, in
  // one call; false where that did not work (a mount point or a link on the
  // way, a path too long), to be opened a name at a time.
  bool BelowInOneCall(Context& c, DirReader& r, const Slot* a, const Slot* p, int& at) {
    std::string& below = c.below;
    below.clear();
    try {
      AppendPathBelow(p, a, below);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (below.size() >= PATH_MAX) return false;
    const int fd = r.OpenBelow(at, below.c_str());
    if (fd < 0) return false;
    at = fd;
    return true;
  }

  // The walk has skipped a slot that was fresh and never queued.
  void DropFresh(Slot* s) {
    const unsigned old = s->state.fetch_or(kDropped);
    if ((old & (kPhase | kDropped)) == kPending && s->holdsRef) {
      s->holdsRef = false;
      Release(s->home->dir);
    }
  }

  // A worker short of descriptors or memory leaves s to the front reader,
  // which reads it as the one-thread scan would, instead of reporting a
  // failure that scan would not have met.
  void LeaveToFront(Slot* s) {
    // Relaxed: a first guess, which the compare-exchange checks.
    unsigned old = s->state.load(std::memory_order_relaxed);
    while (!s->state.compare_exchange_weak(old,
                                           kPending | kFallback | (old & (kDropped | kWalkWaits)))) {
    }
    if (old & kWalkWaits) WakeWalk(s);
  }

  // Where cores are few the walk is not woken for each directory: it
  // would take a core from a reader at once and find the next one unread.
  // It looks again after kPollMs, or when a reader runs out of work.
  void WakeWalk(Slot* s) {
    if (!fewCores) {
      FutexWakeAll(&s->state);
    } else {
      walkOwed.store(true);
    }
  }

  // A reader about to sleep wakes a walk that is not woken for each
  // directory: it may be all that is left to run.
  void WakeSleepingWalk() {
    // Relaxed: a cheap look before the exchange, which decides.
    if (!fewCores || !walkOwed.load(std::memory_order_relaxed) || !walkOwed.exchange(false)) return;
    // A futex wake touches no memory: the slot may be gone by now.
    if (Slot* w = walkSleepsOn.load()) FutexWakeAll(&w->state);
  }

  static bool IsShortage(int e) { return e == EMFILE || e == ENFILE || e == ENOMEM; }

  // A listing's subdirectories, as slots of one block.
  struct Children {
    Slot* kids = nullptr;
    Block* block = nullptr;
    std::size_t n = 0;
  };

  // Lists the open directory fd for slot s, makes its children's slots and
  // marks it done. Returns a lone child for the thread to go on with.
  Slot* ListSlot(Context& c, Slot* s, int fd, bool counted) {
    const bool isWorker = !IsFront(c) && &c != &walk();
    c.listing = s;
    c.described = nullptr;
    DirListing l = fd < 0 ? OpenFailure(-fd)
                   : LoopsBack(*c.reader, s, fd)
                       ? AncestorLoop()
                       : GetFileSpace(*c.reader, fd, &cancel, &c.port, filter,
                                      filter && filter->needsPaths() ? SlotPath(s) : std::string());
    Children ch;
    if ((isWorker && l.outcome == DirListing::Outcome::Failed && l.number == err::kOutOfMemory) ||
        !MakeChildren(s, l, isWorker, ch)) {
      // Short of memory: the front reader reads it as the one-thread scan would.
      if (fd >= 0) c.reader->Close(fd);
      LeaveToFront(s);
      return nullptr;
    }
    KeepOrClose(c, s, fd, ch);
    if (!MarkDone(c, s, l, ch, counted)) return nullptr;
    // From here on only ch: the walk may have taken s already.
    return HandOut(c, ch);
  }

  // The slots of l's subdirectories under s (their names moved there), and
  // its linked files kept in s. False where a worker ran out of memory;
  // elsewhere that makes l a failure of its own.
  bool MakeChildren(Slot* s, DirListing& l, bool isWorker, Children& ch) {
    s->extra.reset();  // a worker's earlier try may have left one
    if (l.number != 0 || l.statement != 0 || l.unreadError != 0 || l.unreadEntries != 0 ||
        !l.linked.empty()) {
      try {
        auto extra = std::make_unique<SlotExtra>();
        extra->number = l.number;
        extra->statement = l.statement;
        extra->unreadError = l.unreadError;
        extra->unreadEntries = l.unreadEntries;
        extra->linked = std::move(l.linked);
        s->extra = std::move(extra);
      } catch (const std::bad_alloc&) {
        if (isWorker) return false;
        l = OutOfMemory();  // which needs no extra record (see HandOver)
      }
    }
    const std::int64_t nameBytes = NameBytes(l);
    if (l.outcome != DirListing::Outcome::Unreadable && !l.subdirs.empty()) {
      try {
        ch.n = l.subdirs.size();
        // The walk's hold and this thread's, until it has queued them.
        ch.block = blocks.New(std::move(l.subdirs), s, 2);
        ch.kids = ch.block->slots.get();
        // At most a quarter of the budget: a big folder alone must not stop
        // the read-ahead, since then the walk would read it all through the
        // front reader, one directory at a time, with its memory spent anyway.
        ch.block->charge = std::min(nameBytes, static_cast<std::int64_t>(limits.nameBytes / 4));
        ch.block->top = TopOf(s);
      } catch (const std::bad_alloc&) {
        if (isWorker) return false;
        ch = Children{};
        l = OutOfMemory();
        s->extra.reset();
      }
    }
    if (!s->parent() && ch.n > 0) {
      try {
        unreadBelow.reset(new std::atomic<std::int64_t>[ch.n]);
        for (std::size_t k = 0; k < ch.n; ++k) unreadBelow[k].store(1, std::memory_order_relaxed);
      } catch (const std::bad_alloc&) {
        // The progress follows the walk alone.
      }
    }
    return true;
  }

  // Keeps s's descriptor for its subdirectories to open from, while the
  // budget allows (the start directory's always, until the scan ends), or
  // closes it.
  void KeepOrClose(Context& c, Slot* s, int fd, const Children& ch) {
    if (fd < 0) return;
    const bool root = s->parent() == nullptr;
    if (ch.n == 0 || (!root && !parents.TryKeep())) {
      // Relaxed: nothing reads it after the start directory's listing when
      // that has no subdirectories (no batch, no worker to start).
      if (root) rootFd.store(-1, std::memory_order_relaxed);
      c.reader->Close(fd);
      return;
    }
    if (root) parents.KeepStart();
    SharedFd& d = ch.block->dir;
    d.fd = fd;
    d.owner = &c.fds;
    d.refs.store(static_cast<int>(ch.n) + (root ? 1 : 0));
    for (std::size_t k = 0; k < ch.n; ++k) ch.kids[k].holdsRef = true;
  }

  // Fills in s from its listing and marks it done. False where the walk
  // had dropped it meanwhile: then so is everything below.
  bool MarkDone(Context& c, Slot* s, const DirListing& l, const Children& ch, bool counted) {
    s->outcome = l.outcome;
    s->files = l.files;
    s->bytes = l.bytes;
    s->kids = ch.block;
    // A directory without subdirectories holds nothing beyond its slot,
    // which its parent's listing made: however many of them are read
    // ahead, they do not count.
    s->readAhead = counted && ch.n > 0;
    if (s->readAhead) {
      ahead.fetch_add(1);
      aheadBytes.fetch_add(ch.block->charge);
    }
    // The first guess relaxed, which the compare-exchange checks; that one
    // releases the slot's fields to whoever sees it done (the walk's and
    // the searches' acquire) and acquires what the walk did before it
    // dropped the slot.
    unsigned old = s->state.load(std::memory_order_relaxed);
    const unsigned done = kDone | (ch.n == 0 ? kSettled : 0);
    while (
        !s->state.compare_exchange_weak(old, done | (old & kDropped), std::memory_order_acq_rel)) {
    }
    if (old & kWalkWaits) WakeWalk(s);
    if (!(old & kDropped)) {
      CountRead(s, ch.n);
      return true;
    }
    if (s->readAhead) {
      ahead.fetch_sub(1);
      aheadBytes.fetch_sub(ch.block->charge);
    }
    for (std::size_t k = 0; k < ch.n; ++k) DropFresh(&ch.kids[k]);
    if (ch.block) Unref(ch.block, c, 2);  // nobody else knew of them
    return false;
  }

  // Queues a done directory's subdirectories, or returns a lone one for the
  // thread to go on with (with the thread's hold): a chain never changes
  // hands.
  Slot* HandOut(Context& c, const Children& ch) {
    if (ch.n == 0) return nullptr;
    const bool reader = &c != &walk();
    if (ch.n == 1 && reader) return ch.kids;
    if (ch.n > 1) {
      // One run of them all, in listing order, which holds the block: the
      // owner goes on with the first (depth first), thieves take the next
      // ones. The front reader, while workers help, leaves its runs to them.
      QueueRun(c, ch.block);
      WakeIdle(ch.n);
    }
    Unref(ch.block, c);
    return nullptr;
  }

  // Queues the subdirectories of block b as a run, with a hold of its own
  // on b; where it cannot, they stay pending for the walk to ask for.
  void QueueRun(Context& c, Block* b) {
    SlotBlocks::Hold(b);
    if (!c.tasks.Push(b)) b->refs.fetch_sub(1);  // the caller still holds it
  }

  // The next slot of b's run that nobody has started, with a hold on b as
  // each task has; under the lock of the deque the run is in.
  static Slot* NextOfRun(Block* b) {
    while (b->next < b->count) {
      Slot* s = &b->slots[b->next++];
      // Relaxed: a slot never goes back to plain pending, and one seen
      // pending late only fails its claim. Its fields came with the push
      // (the deque's lock).
      if (s->state.load(std::memory_order_relaxed) == kPending) {
        SlotBlocks::Hold(b);  // the run holds b meanwhile
        return s;
      }
    }
    return nullptr;
  }

  // Whether b's run has a slot left that nobody has started (passing by
  // the others for good).
  static bool RunHasLeft(Block* b) {
    while (b->next < b->count &&
           b->slots[b->next].state.load(std::memory_order_relaxed) != kPending) {  // as NextOfRun
      ++b->next;
    }
    return b->next < b->count;
  }

  // A task from the newest run of `from` (c's own) or its oldest (a
  // thief's); the runs met with nothing left are let go of.
  bool TakeTask(Context& c, Context& from, Slot*& t) {
    const bool got = &from == &c ? from.tasks.PopNewest(t, NextOfRun, c.spent)
                                 : from.tasks.StealOldest(t, NextOfRun, c.spent);
    LetGoOfSpent(c);
    return got;
  }

  void LetGoOfSpent(Context& c) {
    for (Block* b : c.spent) Unref(b, c);
    c.spent.clear();
  }

  // Reads t unless somebody has, then lets go of the hold on its block that
  // came with it (from a task, a request or its parent's reader).
  Slot* ReadHeld(Context& c, Slot* t, bool counted) {
    Block* home = t->home;
    Slot* next = nullptr;
    if (counted ? Claim(t) : ClaimForWalk(t)) next = ReadSlot(c, t, counted);
    Unref(home, c);
    return next;
  }

  Slot* ReadSlot(Context& c, Slot* s, bool counted) {
    if (!s->parent() && !sized) SizeFromLimits();
    // Whether this read waits on a slow file system, while more workers
    // could still be called in for one.
    // (Relaxed: a hint; NoteDiskReads' compare-exchange decides.)
    const bool watch =
        counted && limits.slowWorkers > 0 &&
        diskActive.load(std::memory_order_relaxed) < limits.diskWorkers + limits.slowWorkers;
    const std::int64_t began = watch ? MonotonicNs() : 0;
    const int fd = OpenSlot(c, s);
    // Relaxed: the front reader's, before it starts the first worker.
    if (!s->parent() && fd >= 0 && OnRemoteFileSystem(fd)) {
      slowStreak.store(kRemoteSlowStreak, std::memory_order_relaxed);
      oneTable.store(true, std::memory_order_relaxed);
    } else if (!s->parent() && fd >= 0 && ownTables.load() && RemoteMountBelow(fd)) {
      oneTable.store(true, std::memory_order_relaxed);
    }
    // The open alone: a whole read also waits for the threads that stat a
    // big directory's batches, and a local one now and then for a lock.
    const bool slow = watch && MonotonicNs() - began >= kSlowOpenNs;
    if (fd < 0 && IsShortage(-fd) && !IsFront(c) && &c != &walk()) {
      LeaveToFront(s);
      return nullptr;
    }
    Slot* next = ListSlot(c, s, fd, counted);
    // Only a run of slow opens tells a slow file system (one, where every
    // request goes to a server).
    c.slowStreak = slow ? c.slowStreak + 1 : 0;
    // Relaxed: set before the first worker started.
    if (counted) NoteDiskReads(c, c.slowStreak >= slowStreak.load(std::memory_order_relaxed));
    return next;
  }

  // Parent descriptors and threads from the limits in force, looked at when
  // the start directory is read: the descriptors left (less what the front
  // reader keeps back), so that no worker meets EMFILE where the one-thread
  // scan would not, and the address space left.
  void SizeFromLimits() {
    sized = true;
    const int room = std::max(0, DescriptorsLeft() - kFrontDescriptors);
    int kept = limits.descriptors;
    int cap = static_cast<int>(contexts.size()) - 2;
    if (kept <= 0) {
      kept = std::min(room / 2, 4096);
      cap = std::min(cap, std::max(0, room - kept) / kWorkerDescriptors);
    }
    parents.Set(kept);
    threadCap.store(std::min(cap, ThreadsForAddressSpace()));
  }

  // A worker whose reads wait for the disk brings in one more disk worker.
  // (The walk reads a chain, which more threads would not speed up.) Looked
  // at after every eighth read, since asking costs a system call. A cold
  // disk reads many sectors a directory; a warm cache now and then reads a
  // few blocks it had let go, which must not call in workers that would
  // only crowd the cores: so it takes kDiskSectors in 8 reads. A read that
  // took over a millisecond, most of it asleep, calls in one more at once,
  // up to kMaxReadAheadThreads in all: a network share or a FUSE mount
  // answers many requests at once, and a short scan must not wait for
  // eight. (docs/benchmarks.md has the measurements.)
  void NoteDiskReads(Context& c, bool slowRead) {
    // Relaxed: threadCap is set before any worker starts; diskActive is a
    // hint here, the compare-exchange below decides.
    const int most = std::min(limits.diskWorkers + limits.slowWorkers,
                              threadCap.load(std::memory_order_relaxed) - workers);
    if (diskActive.load(std::memory_order_relaxed) >= most) return;
    // Without disk workers only a slow read can call anybody in.
    if (!slowRead && ((++c.readsSinceLook & 7) != 0 || limits.diskWorkers == 0)) return;
    const long before = c.diskReads;
    const long preemptedBefore = c.preempted;
    struct rusage use;
    if (getrusage(RUSAGE_THREAD, &use) == 0) {
      c.diskReads = use.ru_inblock;
      c.preempted = use.ru_nivcsw;
    }
    // Asleep, not waiting for a core: on a loaded machine a read is
    // preempted now and then.
    const bool slow = slowRead && c.preempted == preemptedBefore;
    if (slow) slowFs.store(true, std::memory_order_relaxed);  // a hint (see Port::Slow)
    const int allowed = slow ? most : std::min(most, limits.diskWorkers);
    if (!slow && c.diskReads - before < kDiskSectors) return;
    // A slow file system gets a quarter of them at once: a short scan of a
    // share would be over before they had come one by one.
    const int burst = slow ? std::max(1, allowed / 4) : 1;
    for (int k = 0; k < burst; ++k) {
      int active = diskActive.load();
      while (active < allowed && !diskActive.compare_exchange_weak(active, active + 1)) {
      }
      if (active >= allowed || !StartWorker(workers + active)) break;
    }
  }

  // Starts the worker of context `index`; false when no thread could be had.
  bool StartWorker(int index) {
    return StartThread(*contexts[static_cast<std::size_t>(index)], &Impl::Work);
  }

  bool StartThread(Context& c, void (Impl::*body)(Context&)) {
    std::lock_guard lock(threadsMu);
    if (cancel.load()) return false;
    c.startedOn = tTable;
    running.fetch_add(1);
    alive.fetch_add(1);
    try {
      threads.emplace_back(std::thread([self = shared_from_this(), &c, body] {
                             ((*self).*body)(c);
                             // Marked before `running` falls, which Stop waits for.
                             c.exited.store(true);
                             // Left to end on its own: the last one out closes
                             // the descriptors at once, not at the next scan.
                             if (self->alive.fetch_sub(1) == 1 && self->detached.load()) {
                               self->Cleanup();
                             }
                             self->running.fetch_sub(1);
                             FutexWakeAll(&self->running);
                           }),
                           &c);
    } catch (const std::exception&) {
      alive.fetch_sub(1);
      running.fetch_sub(1);  // fewer helpers; the others read what they do not
      return false;
    }
    return true;
  }

  void WakeFront() {
    frontWord.fetch_add(1);
    if (frontSleeps.load()) frontWord.notify_all();
  }

  // The front reader: the walk's requests first, and without workers the
  // rest of the tree in the walk's order (depth first from its own tasks).
  void Front(Context& c) {
    // Before the start directory is opened: the workers' tables are copies
    // of this one, or all share the process's.
    if (ownTables.load() && !OwnTable(c, -1)) ownTables.store(false);
    c.fds.reader = c.reader.get();
    c.fds.table = tTable;
    c.fds.tid = ::gettid();
    Slot* next = nullptr;
    while (!cancel.load()) {
      c.fds.CloseMail();
      // Acquire: what the walk wrote before it asked.
      if (Slot* r = request.exchange(nullptr, std::memory_order_acquire)) {
        if (Slot* lone = ReadHeld(c, r, false)) {
          if (next) Unref(next->home, c);
          next = lone;
        }
        continue;
      }
      if (next && !OverBound()) {
        Slot* s = next;
        next = nullptr;
        next = ReadHeld(c, s, true);
        continue;
      }
      Slot* t = nullptr;
      if (workers == 0 && !OverBound() && TakeTask(c, c, t)) {
        next = ReadHeld(c, t, true);
        continue;
      }
      // Parked workers steal nothing from it: the tasks of what it has read
      // for the walk would go on holding their blocks.
      if (workers > 0 && OverBound()) TrimRuns(c);
      const unsigned seen = frontWord.load();
      frontSleeps.store(true);
      WakeSleepingWalk();
      if (!cancel.load() && request.load() == nullptr &&
          (OverBound() || (!next && (workers > 0 || c.tasks.Empty())))) {
        frontWord.wait(seen);
      }
      frontSleeps.store(false);
    }
  }

  // A directory nobody reads yet, close ahead of the walk in its order, for
  // the workers that go on reading above the look-ahead bound.
  Slot* NearWalk(Context& c) {
    std::unique_lock lock(blocks.searchLock());
    // Acquire: the walk's release when it moved on.
    return FindUnread(walkAt.load(std::memory_order_acquire), kNearVisits, c.search);
  }

  // From the deque it took from last, then from the others in turn: a run
  // stays in its deque until it has nothing left, and so most takes of a
  // big folder's subdirectories find it at once.
  bool Steal(Context& c, Slot*& t) {
    const int n = static_cast<int>(contexts.size());
    const auto at = [&](int v) -> Context& { return *contexts[static_cast<std::size_t>(v)]; };
    if (c.victim != c.index && TakeTask(c, at(c.victim), t)) return true;
    for (int k = 1; k < n; ++k) {
      const int v = (c.index + k) % n;
      if (v != c.victim && TakeTask(c, at(v), t)) {
        c.victim = v;
        return true;
      }
    }
    return false;
  }

  bool AnyTasks() const {
    if (batches.Any()) return true;
    for (const auto& ctx : contexts) {
      if (!ctx->tasks.Empty()) return true;
    }
    return false;
  }

  // Lets go of the runs at the ends of c's deque whose slots somebody else
  // has read (near the walk, or for it) or the walk dropped: each holds its
  // block, which a thread that stops for a while would otherwise keep alive
  // behind the walk. Each slot is looked at once.
  void TrimRuns(Context& c) {
    c.tasks.Trim(RunHasLeft, c.spent);
    LetGoOfSpent(c);
  }

  // Sleeps on `word` unless `stay` says otherwise by then.
  template <typename Stay>
  void Sleep(SleepWord& word, Stay stay) {
    word.Sleep([this] { WakeSleepingWalk(); }, [&] { return !cancel.load() && stay(); });
  }

  void Work(Context& c) {
    if (!JoinTable(c)) return;  // one helper fewer; the others read what it does not
    Slot* next = nullptr;
    while (!cancel.load()) {
      c.fds.CloseMail();
      if (RunPostedBatch(c)) {
        NoteDiskReads(c, false);
        continue;
      }
      if (OverBound()) {
        next = AboveBound(c, next);
        continue;
      }
      if (next) {
        Slot* s = next;
        next = nullptr;
        next = ReadHeld(c, s, true);
        continue;
      }
      // Depth first in this thread's own part of the tree, then the oldest
      // (the shallowest, and so the nearest the walk) of another's. Looking
      // for the first unread directory ahead of the walk instead costs
      // searches that mostly find nothing, and makes no directory ready
      // sooner (see docs/benchmarks.md).
      Slot* t = nullptr;
      if (TakeTask(c, c, t) || Steal(c, t)) {
        next = ReadHeld(c, t, true);
        continue;
      }
      ForgetReopened(c);
      Sleep(idle, [this] { return !AnyTasks(); });
    }
    ForgetReopened(c);
  }

  // A worker's reader, in the descriptor table it reads in: a copy of its
  // own where tables are the threads' own, keeping the start directory;
  // false where it can have neither.
  bool JoinTable(Context& c) {
    try {
      c.reader = NewReader();
    } catch (const std::exception&) {
      return false;
    }
    if (ownTables.load()) {
      // Started by a reading thread, whose table has the start directory
      // open; one that cannot have a table of its own reads nothing.
      const int root = rootFd.load(std::memory_order_acquire);  // OpenSlot's release
      const DirReader& frontReader = *contexts[static_cast<std::size_t>(front)]->reader;
      if (c.startedOn == 0 || root < 0) return false;
      if (oneTable.load(std::memory_order_relaxed)) {  // settled before it started
        // Started on the front reader's table (by it or a worker on it).
        BlockProcessSignals();
        tTable = c.startedOn;
        c.reader->ShareTableWith(frontReader);
      } else {
        if (!OwnTable(c, root)) return false;
        c.reader->ShareKnown(frontReader, root);
      }
    }
    c.fds.reader = c.reader.get();
    c.fds.table = tTable;
    c.fds.tid = ::gettid();
    return true;
  }

  // A worker while the look-ahead is full: it queues the lone subdirectory
  // it was to go on with, and parks, unless it is one of those that never
  // all stop: these read just ahead of the walk, up to twice the bound,
  // which holds what the scan keeps. Returns what it goes on with.
  Slot* AboveBound(Context& c, Slot* next) {
    // Its block has one slot, never queued before: the run takes over the hold.
    if (next && !c.tasks.Push(next->home)) Unref(next->home, c);
    if (c.index >= keepReading) {
      TrimRuns(c);
      ForgetReopened(c);
      Sleep(park, [this] { return OverBound(); });
      return nullptr;
    }
    const int times = OverBound(2) ? 2 : 1;
    if (times == 1) {
      if (Slot* s = NearWalk(c)) {
        Block* home = s->home;
        Slot* lone = ReadSlot(c, s, true);
        Unref(home, c);
        // It queues what it reads below itself, and much of that others
        // then read for the walk.
        TrimRuns(c);
        return lone;
      }
    }
    TrimRuns(c);
    ForgetReopened(c);
    Sleep(near, [this, times] { return OverBound(times); });
    return nullptr;
  }

  // After the walk took or dropped directories: parked workers go back to
  // work once it has drained the look-ahead to half; those near the walk
  // look again every few directories.
  void AfterWalkMoved() {
    if (park.sleepers() > 0 && ahead.load() <= limits.directories / 2 &&
        aheadBytes.load() <= static_cast<std::int64_t>(limits.nameBytes / 2)) {
      park.WakeAll();
    }
    if (near.sleepers() > 0 && ++movesSinceNearWake >= kNearWakeMoves) {
      movesSinceNearWake = 0;
      near.WakeAll();
    }
    if (workers == 0 && frontSleeps.load() && ahead.load() <= limits.directories / 2 &&
        aheadBytes.load() <= static_cast<std::int64_t>(limits.nameBytes / 2)) {
      WakeFront();
    }
  }

  // The walk skips s and everything below it.
  void Drop(Slot* s) {
    std::vector<Slot*>& stack = walk().scratch;
    std::vector<Block*>& retired = walk().retired;
    retired.clear();
    stack.clear();
    stack.push_back(s);
    while (!stack.empty()) {
      Slot* x = stack.back();
      stack.pop_back();
      // Acquire: a done slot's children, which go too; release: its reader,
      // if it is still reading, sees what the walk let go of first.
      const unsigned old = x->state.fetch_or(kDropped, std::memory_order_acq_rel);
      if (old & kDropped) continue;
      switch (old & kPhase) {
        case kPending:
          if (x->holdsRef) {
            x->holdsRef = false;
            Release(x->home->dir);
          }
          break;
        case kDone:
          if (x->readAhead) {
            ahead.fetch_sub(1);
            aheadBytes.fetch_sub(x->kids->charge);
          }
          for (std::size_t k = 0; k < x->childCount(); ++k) stack.push_back(x->child(k));
          if (x->kids) {
            try {
              retired.push_back(x->kids);
            } catch (const std::bad_alloc&) {
              // Freed when the scan ends.
            }
          }
          break;
        default:
          break;  // its reader sees the mark when it is done, and lets go of its subdirectories
      }
    }
    // Below, so that no block is freed while the stack still points into it.
    for (auto it = retired.rbegin(); it != retired.rend(); ++it) Unref(*it, walk());
    retired.clear();
  }

  void DropRest(Slot* s) {
    Block* b = s->kids;
    if (!b) return;
    // Relaxed: the cursor is the walk's own; others only start searches there.
    for (std::size_t k = b->cursor.load(std::memory_order_relaxed); k < b->count; ++k) {
      Drop(&b->slots[k]);
    }
    b->cursor.store(b->count, std::memory_order_relaxed);
  }

  // Takes back the walk's request for s if the front reader has not taken it.
  void Withdraw(Slot* s) {
    Slot* expected = s;
    if (request.compare_exchange_strong(expected, nullptr)) {
      Unref(s->home, walk());
    }
  }

  // Hands slot s over to the walk: asked of the front reader when nobody
  // has started it, waited for when somebody is reading it. The walk's
  // thread never waits inside a system call, and asks `stop` every few
  // milliseconds while it waits; when that says so, s is given up (and
  // reads as unreadable: the walk is stopping).
  DirListing Take(Slot* s, const std::function<bool()>& stop) {
    if (!WaitFor(s, stop)) {
      DirListing given;
      given.outcome = DirListing::Outcome::Unreadable;
      return given;
    }
    return HandOver(s);
  }

  // Until s is done; false when `stop` said so meanwhile (s is dropped).
  bool WaitFor(Slot* s, const std::function<bool()>& stop) {
    std::int64_t polled = 0;
    std::int64_t waitFrom = 0;
    int spins = fewCores ? kSpins : 0;
    // Acquire: the reader's release as it marks the slot done.
    for (unsigned st = s->state.load(std::memory_order_acquire); (st & kPhase) != kDone;
         st = s->state.load(std::memory_order_acquire)) {
      if (manyCores && waitFrom == 0) waitFrom = MonotonicNs();
      if ((st & kPhase) == kPending && ReadOrAsk(s)) continue;
      if (spins < kSpins) {
        ++spins;
        CpuRelax();
        continue;
      }
      if (manyCores && shortWaits && MonotonicNs() - waitFrom < kSpinNs) {
        if (yieldInSpin) {
          sched_yield();
        } else {
          for (int k = 0; k < 32; ++k) CpuRelax();
        }
        continue;
      }
      if (!(st & kWalkWaits)) {
        if (!s->state.compare_exchange_weak(st, st | kWalkWaits)) continue;
        st |= kWalkWaits;
      }
      if (polled == 0) polled = MonotonicNs();
      walkSleepsOn.store(s);
      FutexWait(&s->state, st, kPollMs);
      // Relaxed: a stale pointer only wakes the walk for nothing (a futex
      // wake touches no memory).
      walkSleepsOn.store(nullptr, std::memory_order_relaxed);
      const std::int64_t now = MonotonicNs();
      if (now - polled >= kPollMs * 1'000'000LL && stop) {
        polled = now;
        if (StopAsked(s, stop)) return false;
      }
    }
    if (waitFrom != 0) shortWaits = MonotonicNs() - waitFrom < kSpinNs;
    return true;
  }

  // A pending slot the walk waits for: read here where no thread could be
  // started for it (true), or asked of the front reader.
  bool ReadOrAsk(Slot* s) {
    if (!frontRunning) {
      if (!walk().reader) {
        walk().reader = NewReader();
        walk().fds.reader = walk().reader.get();
        walk().fds.tid = ::gettid();
      }
      if (ClaimForWalk(s)) ReadSlot(walk(), s, false);
      return true;
    }
    if (request.load(std::memory_order_relaxed) != s) {  // the walk's own request
      SlotBlocks::Hold(s->home);  // let go of by whoever takes it out of `request`
      if (Slot* old = request.exchange(s)) Unref(old->home, walk());
      WakeFront();
    }
    return false;
  }

  // Whether the walk's host stops it; then s is dropped and withdrawn, as
  // when the host throws.
  bool StopAsked(Slot* s, const std::function<bool()>& stop) {
    bool stopping = true;
    try {
      stopping = stop();
    } catch (...) {
      Drop(s);
      Withdraw(s);
      throw;
    }
    if (stopping) {
      Drop(s);
      Withdraw(s);
    }
    return stopping;
  }

  // The listing of s, done, for the walk, which goes on below it.
  DirListing HandOver(Slot* s) {
    Withdraw(s);
    DirListing out;
    const SlotExtra* extra = s->extra.get();
    if (s->outcome == DirListing::Outcome::Failed) {
      // Without its extra record: out of memory where it was read.
      if (extra) {
        MarkFailed(out, extra->number, extra->statement);
      } else {
        MarkFailed(out, err::kOutOfMemory, 3060);
      }
    } else {
      out.outcome = s->outcome;
      out.files = s->files;
      out.bytes = s->bytes;
      if (extra) {
        out.unreadError = extra->unreadError;
        out.unreadEntries = extra->unreadEntries;
        out.linked = std::move(s->extra->linked);
      }
    }
    if (s->readAhead) {
      ahead.fetch_sub(1);
      aheadBytes.fetch_sub(s->kids->charge);
    }
    chain.push_back(s);
    walkAt.store(s, std::memory_order_release);  // for the searches' acquire
    AfterWalkMoved();
    if (s->kids) out.subdirs = s->kids->names;  // shared, not copied
    return out;
  }

  // Cancels the scan and waits up to graceMs for its threads to end; those
  // still inside a system call then are left to end on their own. True
  // when every thread has ended: then everything is let go here, otherwise
  // by the last thread out.
  bool Stop(int graceMs) {
    cancel.store(true);
    for (SleepWord* word : {&idle, &park, &near}) word->WakeAll();
    frontWord.fetch_add(1);
    frontWord.notify_all();
    const std::int64_t until = MonotonicNs() + static_cast<std::int64_t>(graceMs) * 1'000'000;
    for (int r = running.load(); r > 0; r = running.load()) {
      const std::int64_t left = until - MonotonicNs();
      if (left <= 0) break;
      FutexWait(&running, static_cast<unsigned>(r),
                static_cast<int>(std::min<std::int64_t>(left / 1'000'000 + 1, kPollMs)));
    }
    std::vector<std::pair<std::thread, Context*>> ending;
    {
      std::lock_guard lock(threadsMu);
      ending.swap(threads);
    }
    bool left = false;
    for (auto& [t, c] : ending) {
      if (c->exited.load()) {
        t.join();
      } else {
        t.detach();
        left = true;
      }
    }
    // Only now: the last thread out frees the contexts looked at above.
    if (left) detached.store(true);
    // It may have ended before it could see it was left.
    if (!detached.load() || alive.load() == 0) Cleanup();
    return !detached.load();
  }

  ~Impl() { Cleanup(); }

  void Cleanup() {
    if (cleaned.exchange(true)) return;
    blocks.FreeAll();
    chain.clear();
    walkAt.store(nullptr);
    contexts.clear();
    batches.Clear();
    ahead.store(0);
    aheadBytes.store(0);
    parents.Forget();
    diskActive.store(0);
    started.store(0);
  }
};

ReadAheadSource::ReadAheadSource(int workers, ReaderFactory makeReader, Limits limits)
    : impl_(std::make_shared<Impl>()) {
  impl_->workers = std::max(0, workers);
  impl_->makeReader = std::move(makeReader);
  impl_->limits = limits;
  impl_->limits.directories = std::max(2, limits.directories);
  impl_->limits.diskWorkers = std::max(0, limits.diskWorkers);
  impl_->limits.slowWorkers = std::max(0, limits.slowWorkers);
  impl_->limits.stopWaitMs = std::max(0, limits.stopWaitMs);
  impl_->keepReading = std::max(1, impl_->workers / 4);
  cpu_set_t set;
  CPU_ZERO(&set);
  const int cores = sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
  impl_->fewCores = cores > 0 && cores <= kFewCores;
  impl_->manyCores = cores >= kSpinCores;
  impl_->yieldInSpin = cores < kYieldBelowCores;
}

ReadAheadSource::~ReadAheadSource() {
  Close();
}

void ReadAheadSource::Close() {
  const bool wasDetached = impl_->detached.load();
  if (!impl_->Stop(impl_->limits.stopWaitMs) && !wasDetached) earlier_.push_back(impl_);
}

int ReadAheadSource::runningWorkers() const {
  int n = impl_->running.load();
  for (const std::weak_ptr<Impl>& w : earlier_) {
    if (const std::shared_ptr<Impl> m = w.lock()) n += m->running.load();
  }
  return n;
}

int ReadAheadSource::TopLevelDone() const {
  return impl_->topDone.load(std::memory_order_relaxed);  // see Impl::unreadBelow
}

int ReadAheadSource::aheadDirectories() const {
  return impl_->ahead.load();
}

int ReadAheadSource::descriptorBudget() const {
  return impl_->parents.budget();
}

int ReadAheadSource::openParents() const {
  return impl_->parents.open();
}

long long ReadAheadSource::aliveSlots() const {
  return impl_->blocks.live();
}

DirListing ReadAheadSource::ReadStart(const std::string& path) {
  Close();
  // A fresh scan: threads of the last one may still be finishing a call.
  std::erase_if(earlier_, [](const std::weak_ptr<Impl>& w) { return w.expired(); });
  auto next = std::make_shared<Impl>();
  next->workers = impl_->workers;
  next->makeReader = impl_->makeReader;
  next->limits = impl_->limits;
  next->keepReading = impl_->keepReading;
  next->fewCores = impl_->fewCores;
  next->manyCores = impl_->manyCores;
  next->yieldInSpin = impl_->yieldInSpin;
  impl_ = std::move(next);
  Impl& m = *impl_;
  const int threads = m.workers + m.limits.diskWorkers + m.limits.slowWorkers;
  for (int i = 0; i < threads + 2; ++i) {
    m.contexts.push_back(std::make_unique<Impl::Context>(m, i));
  }
  m.front = threads;
  m.threadCap.store(threads);
  m.ownTables.store(kOwnTables && !m.makeReader);
  // The scan's own copy: a thread left behind by a stop may still ask it
  // after the caller's is gone.
  if (filter()) {
    m.ownFilter.emplace(*filter());
    m.filter = &*m.ownFilter;
  }
  Slot* root = m.blocks.NewFixed(nullptr, path);
  Impl::Context& front = *m.contexts[static_cast<std::size_t>(threads)];
  try {
    front.reader = m.NewReader();
    m.frontRunning = m.StartThread(front, &Impl::Front);
  } catch (const std::exception&) {
    m.frontRunning = false;  // the walk reads on its own thread, as before
  }
  if (!m.frontRunning) m.ownTables.store(false);
  return m.Take(root, waitHook_);
}

DirListing ReadAheadSource::ReadChild(int depth, std::string_view name) {
  Impl& m = *impl_;
  if (depth < 1 || static_cast<std::size_t>(depth) > m.chain.size()) return OpenFailure(EINVAL);
  const auto level = static_cast<std::size_t>(depth);
  // Whatever is left below the level the walk goes on at, it has skipped;
  // it has left those directories for good, and lets go of their
  // subdirectories' slots.
  Slot* parent = m.chain[level - 1];
  if (m.chain.size() > level) {
    m.walkAt.store(parent, std::memory_order_release);  // for the searches' acquire
    for (std::size_t k = m.chain.size(); k-- > level;) {
      m.DropRest(m.chain[k]);
      if (Block* b = m.chain[k]->kids) m.Unref(b, m.walk());
    }
    m.chain.resize(level);
    m.blocks.FreeDeferred();
  }
  Block* kids = parent->kids;
  const std::size_t n = kids ? kids->count : 0;
  // Relaxed: the walk's own.
  const std::size_t from = kids ? kids->cursor.load(std::memory_order_relaxed) : 0;
  std::size_t at = from;
  while (at < n && kids->names[at] != name) ++at;
  if (at == n) {
    // Not a directory the parent's listing named: read it on the spot.
    return m.Take(m.blocks.NewFixed(parent, name), waitHook_);
  }
  for (std::size_t k = from; k < at; ++k) m.Drop(&kids->slots[k]);
  kids->cursor.store(at + 1, std::memory_order_relaxed);
  if (at > from) m.AfterWalkMoved();
  return m.Take(&kids->slots[at], waitHook_);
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
  if (singleThread) return std::make_unique<LocalDirectorySource>();
  // One core too reads on a thread of its own: the window's thread must
  // never wait inside a system call.
  const int workers = ReadAheadWorkerCount();
  ReadAheadLimits limits;
  // A cold disk answers many reads at once however few the cores.
  limits.diskWorkers = std::min(std::max(workers, kColdDiskReads), kMaxReadAheadWorkers);
  limits.slowWorkers = std::max(0, kMaxReadAheadThreads - workers - limits.diskWorkers);
  // Alone, the reader needs to be only a little ahead: what it reads is
  // then still in the cache when the walk takes it.
  if (workers == 0) limits.directories = 1024;
  return std::make_unique<ReadAheadSource>(workers, nullptr, limits);
}

}  // namespace dw
