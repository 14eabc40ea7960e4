#include "engine/read_ahead.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <linux/openat2.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <mutex>
#include <new>
#include <optional>
#include <shared_mutex>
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
// Pending again: a worker ran out of descriptors or memory on it, so only
// the front reader (the walk's own) reads it, as the one-thread scan would.
constexpr unsigned kFallback = 32;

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
// Tasks a worker that reads near the walk may queue beyond twice what it
// kept at its last look for stale ones before it looks again.
constexpr std::size_t kSweepSlack = 64;
// Descriptors a worker may hold at once besides the shared parents.
constexpr int kWorkerDescriptors = 3;

// The walk sleeps on a slot's state word with a timeout, which the
// standard library's wait does not offer; the futex is the same word.
void FutexWait(const void* word, unsigned seen, int ms) {
  struct timespec ts {
    ms / 1000, (ms % 1000) * 1000000L
  };
  ::syscall(SYS_futex, word, FUTEX_WAIT_PRIVATE, seen, &ts, nullptr, 0);
}

void FutexWakeAll(const void* word) {
  ::syscall(SYS_futex, word, FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

std::int64_t NowNs() {
  struct timespec ts;
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// The descriptor table the calling thread opens in: 0 for the process's
// own, which most threads share; a reading thread of a scan gets one of its
// own, copied from the table it was started on, so that its opens and
// closes take no lock the other threads wait for (a quarter of all CPU
// time at 15 cores, on the process's table). A number means something
// only in its own table.
thread_local int tTable = 0;
std::atomic<int> lastTable{0};
// ThreadSanitizer keeps one table of descriptors for the process: the same
// number in two threads' own tables would look like a race to it.
#if defined(__SANITIZE_THREAD__)
constexpr bool kOwnTables = false;
#else
constexpr bool kOwnTables = true;
#endif

// The thread that opened a shared descriptor: only its table has it, so
// only it closes it. Others post the descriptors they let go of last.
struct FdOwner {
  DirReader* reader = nullptr;
  int table = 0;
  std::mutex mu;
  std::vector<int> mail;  // to close, posted by threads of other tables
  std::atomic<bool> hasMail{false};
};

// A directory's descriptor, kept for its subdirectories to open from.
struct SharedFd {
  std::atomic<int> refs{0};  // subdirectories yet to open it, plus pins; 0: closed
  int fd = -1;
  FdOwner* owner = nullptr;  // the thread that opened it
};

struct Slot;

// A directory's subdirectories, made together from its listing and freed
// together once nothing can reach them: the walk has left the directory for
// good and no thread or task holds one of them.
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
};

// A directory the walk will reach: known from its parent's listing. Kept
// small, since the look-ahead holds many: a whole listing in each, and a
// vector of pointers to the children, took twice as much.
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
  Block* home = nullptr;  // the block this slot is in
  std::string name;
  SharedFd dir;
  // Its subdirectories in listing order; never changed once the slot is
  // done, until their block is freed.
  Slot* children = nullptr;
  std::size_t childCount = 0;
  Block* kids = nullptr;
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

// Appends the path of slot s below its ancestor `above` (nullptr: the start
// directory), names joined by '/', to out; nothing for above itself.
void AppendPathBelow(const Slot* s, const Slot* above, std::string& out) {
  std::vector<const std::string*> names;
  for (; s && s != above && s->parent; s = s->parent) names.push_back(&s->name);
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += **it;
  }
}

// One thread's directories to read: the owner works at the back, thieves at
// the front.
class TaskDeque {
 public:
  // Never throws: a directory that cannot be queued stays pending for the
  // walk. Returns how many were queued.
  std::size_t Push(Slot* slots, std::size_t n, bool reversed) {
    std::lock_guard lock(mu_);
    std::size_t k = 0;
    try {
      for (; k < n; ++k) q_.push_back(&slots[reversed ? n - 1 - k : k]);
    } catch (const std::bad_alloc&) {
    }
    size_.store(q_.size());
    return k;
  }
  bool PopNewest(Slot*& t) { return Take(t, true); }
  bool StealOldest(Slot*& t) { return Take(t, false); }
  bool Empty() const { return size_.load() == 0; }
  std::size_t Size() const { return size_.load(std::memory_order_relaxed); }
  // Takes out every task that `stale` says nobody will read any more,
  // into `out`.
  template <typename Stale>
  void TakeStale(Stale stale, std::vector<Slot*>& out) {
    if (size_.load(std::memory_order_relaxed) == 0) return;
    std::lock_guard lock(mu_);
    // Each task looked at once: a task may turn stale meanwhile, never back.
    auto kept = q_.begin();
    for (auto it = q_.begin(); it != q_.end(); ++it) {
      if (stale(*it)) {
        try {
          out.push_back(*it);
          continue;
        } catch (const std::bad_alloc&) {
          // kept: let go of when it is popped
        }
      }
      *kept++ = *it;
    }
    q_.erase(kept, q_.end());
    size_.store(q_.size());
  }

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

// What the slots of a listing's subdirectories take, their names included.
std::int64_t NameBytes(const DirListing& listing) {
  std::size_t bytes = 0;
  for (const std::string& s : listing.subdirs) {
    bytes += sizeof(Slot) + (s.size() >= sizeof(std::string) / 2 ? s.size() + 1 : 0);
  }
  return static_cast<std::int64_t>(bytes);
}

// Threads the address space left can hold: each reserves its stack and, in
// the C library, an arena of its own for what it allocates (64 MB on 64-bit
// systems). Half of what is left stays for the scan's data and the program.
int ThreadsForAddressSpace() {
  struct rlimit as;
  if (getrlimit(RLIMIT_AS, &as) != 0 || as.rlim_cur == RLIM_INFINITY) return INT_MAX;
  long pages = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "re")) {
    if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
    std::fclose(f);
  }
  const double used = static_cast<double>(pages) * static_cast<double>(sysconf(_SC_PAGESIZE));
  struct rlimit stack;
  double perThread = 8.0 * 1024 * 1024;
  if (getrlimit(RLIMIT_STACK, &stack) == 0 && stack.rlim_cur != RLIM_INFINITY) {
    perThread = static_cast<double>(stack.rlim_cur);
  }
  perThread += 64.0 * 1024 * 1024;
  const double left = static_cast<double>(as.rlim_cur) - used;
  if (left <= 0) return 0;
  return static_cast<int>(std::min(left / 2 / perThread, 1e6));
}

// Network file systems and FUSE, by their statfs type.
bool OnRemoteFileSystem(int fd) {
  struct statfs fs;
  if (::fstatfs(fd, &fs) != 0) return false;
  switch (static_cast<std::uint32_t>(fs.f_type)) {
    case 0x65735546:  // fuse
    case 0x6969:      // nfs
    case 0xff534d42:  // cifs
    case 0xfe534d42:  // smb2
    case 0x517b:      // smb
    case 0x01021997:  // 9p
    case 0x00c36400:  // ceph
    case 0x5346414f:  // afs
    case 0x73757245:  // coda
      return true;
    default:
      return false;
  }
}

// Whether a network file system or FUSE is mounted below the open directory
// fd (by the mount table, without touching the mounts themselves).
bool RemoteMountBelow(int fd) {
  char link[64];
  // The calling thread's table, which need not be the process's.
  std::snprintf(link, sizeof link, "/proc/thread-self/fd/%d", fd);
  char target[PATH_MAX];
  const ssize_t n = ::readlink(link, target, sizeof target - 1);
  if (n <= 0 || target[0] != '/') return false;
  std::string start(target, static_cast<std::size_t>(n));
  if (start.back() != '/') start += '/';
  for (const MountEntry& m : ReadMounts()) {
    if (m.point.size() + 1 <= start.size() || (m.point + '/').compare(0, start.size(), start) != 0) {
      continue;
    }
    for (const std::string_view remote : {"fuse", "nfs", "cifs", "smb", "9p", "ceph", "afs", "coda"}) {
      if (std::string_view(m.type).substr(0, remote.size()) == remote) return true;
    }
  }
  return false;
}

bool Pin(SharedFd& d) {
  int r = d.refs.load(std::memory_order_acquire);
  while (r > 0 && !d.refs.compare_exchange_weak(r, r + 1, std::memory_order_acquire)) {
  }
  return r > 0;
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
    StatBatch& NewBatch() override {
      std::lock_guard lock(m_.batchMu);
      return m_.batches.emplace_back();
    }
    void Post(StatBatch& batch) override {
      // Only where other threads open in other tables.
      if (c_.fds.table != 0 && !m_.oneTable.load(std::memory_order_relaxed)) {
        m_.Describe(c_, batch);
      }
      m_.PostBatch(batch);
    }
    bool Slow() const override { return m_.slowFs.load(std::memory_order_relaxed); }

   private:
    Impl& m_;
    Context& c_;
  };

  // What each thread (the workers and the walk) owns.
  struct Context {
    Context(Impl& m, int i) : index(i), port(m, *this) {}
    int index;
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
    TaskDeque tasks;
    Port port;
    std::vector<Slot*> scratch;
    std::vector<Block*> retired;  // the walk's, while it drops a subtree
    struct SearchStep {
      Slot* at;
      std::size_t next;  // the child to look at next
      bool whole;        // no child before `next` is unsettled
      bool settled;      // every child looked at so far is settled or dropped
    };
    std::vector<SearchStep> search;
    long diskReads = 0;  // block reads this thread had done at its last look
    long preempted = 0;  // and the times it had been preempted
    int slowStreak = 0;  // its last reads that waited on a slow file system
    unsigned readsSinceLook = 0;
    std::size_t keptAtSweep = 0;  // its tasks after it last let go of stale ones
    std::atomic<bool> exited{false};  // its thread has done with the scan
  };

  int workers = 0;                     // reading from the start; the disk workers follow
  const ScanFilter* filter = nullptr;  // of the scan under way: ownFilter
  std::optional<ScanFilter> ownFilter;
  ReaderFactory makeReader;
  Limits limits;
  std::atomic<int> budget{1};
  // Threads beside the front reader that the limits in force allow.
  std::atomic<int> threadCap{0};
  int keepReading = 1;  // workers that never park
  bool sized = false;   // budget and threadCap follow the limits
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

  // The directory of a batch listed on another table, opened here from
  // the start directory without following a symbolic link or leaving it,
  // if it is still the one listed; or -1.
  int OpenBatchDirectory(DirReader& r, const StatBatch& b) {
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
    if (postedCount.load() <= 0) return false;
    StatBatch* b = nullptr;
    {
      std::lock_guard lock(batchMu);
      if (postedBatches.empty()) return false;
      b = postedBatches.front();
      postedBatches.pop_front();
      postedCount.fetch_sub(1);
    }
    int fd = -1;
    if (b->table != c.fds.table) {
      fd = OpenBatchDirectory(reader, *b);
      if (fd < 0) return true;  // left to its lister
    }
    int expected = 0;
    if (b->state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
      RunStatBatch(reader, *b, &cancel, fd);
    }
    if (fd >= 0) reader.Close(fd);
    return true;
  }

  std::vector<Slot*> chain;  // the walk's: the slot handed over last at each depth

  // The start directory's block and those of directories the walk met that
  // no listing named: held until the scan ends.
  std::vector<std::unique_ptr<Block>> fixedBlocks;
  std::atomic<std::int64_t> liveSlots{0};
  // Blocks are freed under it shared; a search through the slots near the
  // walk holds it alone, since it goes down into blocks it holds no part of.
  std::shared_mutex freeMu;
  std::vector<Block*> walkDeferred;  // blocks the walk could not free at once

  // A block for n slots under `of`, with `refs` holds; throws bad_alloc.
  Block* NewBlock(std::size_t n, Slot* of, int refs) {
    auto b = std::make_unique<Block>();
    b->slots = std::make_unique<Slot[]>(n);
    b->count = n;
    b->of = of;
    b->refs.store(refs, std::memory_order_relaxed);
    for (std::size_t k = 0; k < n; ++k) {
      b->slots[k].parent = of;
      b->slots[k].home = b.get();
    }
    if (of) {
      b->up = of->home;
      b->up->refs.fetch_add(1, std::memory_order_relaxed);
    }
    liveSlots.fetch_add(static_cast<std::int64_t>(n), std::memory_order_relaxed);
    return b.release();
  }

  // Only while the caller holds the block some other way.
  static void Hold(Block* b, int n = 1) { b->refs.fetch_add(n, std::memory_order_relaxed); }

  void Unref(Block* b, const Context& c, int n = 1) {
    if (b->refs.fetch_sub(n, std::memory_order_acq_rel) == n) Free(b, &c == &walk());
  }

  // Frees b and every block above it that nothing holds any more. The walk
  // never waits for the lock: what it cannot free now it frees later.
  void Free(Block* b, bool onWalk) {
    std::shared_lock lock(freeMu, std::defer_lock);
    if (!onWalk) {
      lock.lock();
    } else if (!lock.try_lock()) {
      try {
        walkDeferred.push_back(b);
      } catch (const std::bad_alloc&) {
        // Freed when the scan ends.
      }
      return;
    }
    while (b) {
      Block* up = b->up;
      CloseLeftOpen(*b);
      b->of->children = nullptr;
      b->of->childCount = 0;
      b->of->kids = nullptr;
      liveSlots.fetch_sub(static_cast<std::int64_t>(b->count), std::memory_order_relaxed);
      delete b;
      b = up && up->refs.fetch_sub(1, std::memory_order_acq_rel) == 1 ? up : nullptr;
    }
  }

  void FreeDeferred() {
    if (walkDeferred.empty()) return;
    std::vector<Block*> again;
    again.swap(walkDeferred);
    for (Block* b : again) Free(b, true);
  }

  // Descriptors still open in b: the start directory's, and parents of
  // subdirectories nobody opened. At the end of the scan the threads are
  // gone, and with them their own tables' descriptors.
  void CloseLeftOpen(Block& b, bool atEnd = false) {
    for (std::size_t k = 0; k < b.count; ++k) {
      SharedFd& d = b.slots[k].dir;
      if (d.refs.load() > 0) {
        if (!atEnd || d.owner->table == tTable) {
          LetGo(d);
        } else {
          openParents.fetch_sub(1);
        }
      }
      d.refs.store(0);
    }
  }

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
    const int sleeping = std::max(0, idle.load());
    const std::size_t n = std::min(tasks, static_cast<std::size_t>(sleeping));
    if (n > 0) {
      idleWord.fetch_add(1);
      for (std::size_t k = 0; k < n; ++k) idleWord.notify_one();
    }
    const int most = std::min(workers, threadCap.load(std::memory_order_relaxed));
    for (std::size_t k = n; k < tasks; ++k) {
      int index = started.load();
      while (index < most && !started.compare_exchange_weak(index, index + 1)) {
      }
      if (index >= most || !StartWorker(index)) break;
    }
  }

  void Release(SharedFd& d) {
    if (d.refs.fetch_sub(1, std::memory_order_acq_rel) == 1) LetGo(d);
  }

  // Closes d, whose last reference is gone, or has its owner close it.
  void LetGo(SharedFd& d) {
    openParents.fetch_sub(1);
    FdOwner& o = *d.owner;
    if (o.table == tTable) {
      o.reader->Close(d.fd);
      return;
    }
    std::lock_guard lock(o.mu);
    try {
      o.mail.push_back(d.fd);
    } catch (const std::bad_alloc&) {
      return;  // closed with its thread's table
    }
    o.hasMail.store(true, std::memory_order_release);
  }

  // Closes what other threads let go of of this one's descriptors.
  void CloseMail(Context& c) {
    if (!c.fds.hasMail.load(std::memory_order_acquire)) return;
    std::vector<int> fds;
    {
      std::lock_guard lock(c.fds.mu);
      fds.swap(c.fds.mail);
      c.fds.hasMail.store(false, std::memory_order_relaxed);
    }
    for (const int fd : fds) c.reader->Close(fd);
  }

  // A signal sent to the process goes to a thread that does not block it,
  // and its handler may use a descriptor of the process's table (a pipe
  // that wakes a window system): never a thread on another table.
  static void BlockSignals() {
    sigset_t all;
    sigfillset(&all);
    for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&all, fault);
    ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
  }

  // Whether c may open below a's descriptor: one of its own table, or the
  // start directory's, which every reading thread has.
  bool Usable(const Slot* a, const Context& c) const {
    if (!a->parent) return !ownTables.load(std::memory_order_relaxed) || c.fds.table != 0;
    return a->dir.owner && a->dir.owner->table == c.fds.table;
  }

  // Gives the calling thread a descriptor table of its own, keeping only
  // the standard streams and `keep` (-1: none) of the copy it starts with.
  bool OwnTable(Context& c, int keep) {
    BlockSignals();
    if (::unshare(CLONE_FILES) != 0) return false;
#ifdef SYS_close_range
    if (keep >= 3) {
      if (keep > 3) ::syscall(SYS_close_range, 3u, static_cast<unsigned>(keep - 1), 0u);
      ::syscall(SYS_close_range, static_cast<unsigned>(keep + 1), ~0u, 0u);
    } else {
      ::syscall(SYS_close_range, 3u, ~0u, 0u);
    }
#endif
    tTable = lastTable.fetch_add(1, std::memory_order_relaxed) + 1;
    c.reader->OwnDescriptorTable();
    return true;
  }

  // The descriptor of s, or -errno: from its parent's shared descriptor, or
  // reopened by name from the nearest ancestor that still has one open.
  int OpenSlot(Context& c, Slot* s) {
    DirReader& r = *c.reader;
    Slot* p = s->parent;
    if (!p) {  // the start directory
      const int fd = r.Open(AT_FDCWD, s->name.c_str(), true);
      // Before any worker starts on its table (a big start directory's
      // batches start them while it is listed).
      if (fd >= 0) rootFd.store(fd, std::memory_order_release);
      return fd;
    }
    if (s->holdsRef) {
      s->holdsRef = false;
      if (Usable(p, c)) {
        const int fd = r.Open(p->dir.fd, s->name.c_str(), false);
        Release(p->dir);
        return fd;
      }
      Release(p->dir);
    }
    if (c.reopened == p) return r.Open(c.reopenedFd, s->name.c_str(), false);
    std::vector<Slot*>& path = c.scratch;
    path.clear();
    Slot* a = p;
    // The start directory's stays open until the scan ends.
    while (!(Usable(a, c) && Pin(a->dir))) {
      if (!a->parent) return -EBADF;  // never: every reading thread has it
      path.push_back(a);
      a = a->parent;
    }
    const int base = a->dir.fd;
    int at = base;
    // Several levels in one call where it can: a thread of its own table
    // often reads below a directory another opened.
    if (path.size() > 1 && BelowInOneCall(c, r, a, p, at)) path.clear();
    for (auto it = path.rbegin(); it != path.rend() && at >= 0; ++it) {
      const int next = r.Open(at, (*it)->name.c_str(), false);
      if (at != base) r.Close(at);
      at = next;
    }
    int fd = at;
    if (at >= 0) {
      fd = r.Open(at, s->name.c_str(), false);
      if (at != base) {
        if (ownTables.load(std::memory_order_relaxed) && &c != &walk() && !IsFront(c)) {
          // Held through s's block, which holds its parent's.
          ForgetReopened(c);
          Hold(p->home);
          c.reopened = p;
          c.reopenedFd = at;
        } else {
          r.Close(at);
        }
      }
    }
    Release(a->dir);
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

  // Opens p below its ancestor a, open in this thread's table, in one call;
  // false where that did not work (a mount point or a link on the way, a
  // path too long), to be opened a name at a time.
  bool BelowInOneCall(Context& c, DirReader& r, const Slot* a, const Slot* p, int& at) {
    std::string& below = c.below;
    below.clear();
    try {
      AppendPathBelow(p, a, below);
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (below.size() >= PATH_MAX) return false;
    const int fd = r.OpenBelow(a->dir.fd, below.c_str());
    if (fd < 0) return false;
    at = fd;
    return true;
  }

  // The walk has skipped a slot that was fresh and never queued.
  void DropFresh(Slot* s) {
    const unsigned old = s->state.fetch_or(kDropped, std::memory_order_acq_rel);
    if ((old & (kPhase | kDropped)) == kPending && s->holdsRef) {
      s->holdsRef = false;
      Release(s->parent->dir);
    }
  }

  // A worker short of descriptors or memory leaves s to the front reader,
  // which reads it as the one-thread scan would, instead of reporting a
  // failure that scan would not have met.
  void LeaveToFront(Slot* s) {
    unsigned old = s->state.load(std::memory_order_relaxed);
    while (!s->state.compare_exchange_weak(
        old, kPending | kFallback | (old & (kDropped | kWalkWaits)), std::memory_order_acq_rel)) {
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
    if (!fewCores || !walkOwed.load(std::memory_order_relaxed) || !walkOwed.exchange(false)) return;
    // A futex wake touches no memory: the slot may be gone by now.
    if (Slot* w = walkSleepsOn.load()) FutexWakeAll(&w->state);
  }

  static bool IsShortage(int e) { return e == EMFILE || e == ENFILE || e == ENOMEM; }

  // Lists the open directory fd for slot s, makes its children's slots and
  // marks it done. Returns a lone child for the thread to go on with.
  Slot* ListSlot(Context& c, Slot* s, int fd, bool counted) {
    const bool isWorker = !IsFront(c) && &c != &walk();
    c.listing = s;
    c.described = nullptr;
    DirListing l = fd < 0
                       ? OpenFailure(-fd)
                       : GetFileSpace(*c.reader, fd, &cancel, &c.port, filter,
                                      filter && filter->needsPaths() ? SlotPath(s) : std::string());
    if (isWorker && l.outcome == DirListing::Outcome::Failed && l.number == err::kOutOfMemory) {
      if (fd >= 0) c.reader->Close(fd);
      LeaveToFront(s);
      return nullptr;
    }
    Slot* kids = nullptr;
    Block* block = nullptr;
    std::size_t n = 0;
    std::int64_t nameBytes = NameBytes(l);
    if (l.outcome != DirListing::Outcome::Unreadable && !l.subdirs.empty()) {
      try {
        n = l.subdirs.size();
        // The walk's hold and this thread's, until it has queued them.
        block = NewBlock(n, s, 2);
        kids = block->slots.get();
        for (std::size_t k = 0; k < n; ++k) kids[k].name = std::move(l.subdirs[k]);
      } catch (const std::bad_alloc&) {
        if (isWorker) {
          if (fd >= 0) c.reader->Close(fd);
          LeaveToFront(s);
          return nullptr;
        }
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
      if (fd >= 0) {
        s->dir.fd = fd;
        s->dir.owner = &c.fds;
        openParents.store(1);
        s->dir.refs.store(static_cast<int>(n) + 1);
        for (std::size_t k = 0; k < n; ++k) kids[k].holdsRef = true;
      }
    } else if (fd >= 0 && n > 0 &&
               openParents.fetch_add(1) < budget.load(std::memory_order_relaxed)) {
      s->dir.fd = fd;
      s->dir.owner = &c.fds;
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
    s->kids = block;
    s->readAhead = counted;
    if (counted) {
      ahead.fetch_add(1);
      aheadBytes.fetch_add(s->nameBytes);
    }
    unsigned old = s->state.load(std::memory_order_relaxed);
    const unsigned done = kDone | (n == 0 ? kSettled : 0);
    while (
        !s->state.compare_exchange_weak(old, done | (old & kDropped), std::memory_order_acq_rel)) {
    }
    if (old & kWalkWaits) WakeWalk(s);
    if (old & kDropped) {
      // Skipped by the walk while it was being read: so is everything below.
      if (counted) {
        ahead.fetch_sub(1);
        aheadBytes.fetch_sub(s->nameBytes);
      }
      for (std::size_t k = 0; k < n; ++k) DropFresh(&kids[k]);
      if (block) Unref(block, c, 2);  // nobody else knew of them
      return nullptr;
    }
    // From here on only kids, block and n: the walk may have taken s already.
    if (n == 0) return nullptr;
    const bool reader = &c != &walk();
    // A lone subdirectory stays with this thread (with this thread's hold):
    // a chain never changes hands.
    if (n == 1 && reader) return kids;
    if (n > 1) {
      // The owner takes its newest task first, so the first subdirectory
      // goes last; thieves take the oldest, the walk's next directory
      // first. The front reader, while workers help, leaves its tasks to
      // them. Each task holds the block.
      Hold(block, static_cast<int>(n));
      const std::size_t queued = c.tasks.Push(kids, n, reader && (!IsFront(c) || workers == 0));
      if (queued < n) block->refs.fetch_sub(static_cast<int>(n - queued));
      WakeIdle(n);
    }
    Unref(block, c);
    return nullptr;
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
    if (!s->parent && !sized) SizeFromLimits();
    // Whether this read waits on a slow file system, while more workers
    // could still be called in for one.
    const bool watch =
        counted && limits.slowWorkers > 0 &&
        diskActive.load(std::memory_order_relaxed) < limits.diskWorkers + limits.slowWorkers;
    const std::int64_t began = watch ? NowNs() : 0;
    const int fd = OpenSlot(c, s);
    if (!s->parent && fd >= 0 && OnRemoteFileSystem(fd)) {
      slowStreak.store(kRemoteSlowStreak, std::memory_order_relaxed);
      oneTable.store(true, std::memory_order_relaxed);
    } else if (!s->parent && fd >= 0 && ownTables.load() && RemoteMountBelow(fd)) {
      oneTable.store(true, std::memory_order_relaxed);
    }
    // The open alone: a whole read also waits for the threads that stat a
    // big directory's batches, and a local one now and then for a lock.
    const bool slow = watch && NowNs() - began >= kSlowOpenNs;
    if (fd < 0 && IsShortage(-fd) && !IsFront(c) && &c != &walk()) {
      LeaveToFront(s);
      return nullptr;
    }
    Slot* next = ListSlot(c, s, fd, counted);
    // Only a run of slow opens tells a slow file system (one, where every
    // request goes to a server).
    c.slowStreak = slow ? c.slowStreak + 1 : 0;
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
    int parents = limits.descriptors;
    int cap = static_cast<int>(contexts.size()) - 2;
    if (parents <= 0) {
      parents = std::min(room / 2, 4096);
      cap = std::min(cap, std::max(0, room - parents) / kWorkerDescriptors);
    }
    budget.store(std::max(1, parents));
    threadCap.store(std::min(cap, ThreadsForAddressSpace()));
  }

  // A worker whose reads wait for the disk brings in one more disk worker.
  // (The walk reads a chain, which more threads would not speed up.) Looked
  // at after every eighth read: asking after each one was a hundredth of a
  // warm scan on two cores. A cold /usr reads 18 sectors a directory; a warm
  // one now and then a few blocks the cache had let go, and calling in a
  // disk worker for each (22 once, 90 ms instead of 63) only crowded the
  // cores: so it takes 16 KB in 8 reads. A read that took over a
  // millisecond, most of it asleep, calls in one more at once, up to
  // kMaxReadAheadThreads in all: a network share or a FUSE mount answers
  // many requests at once, and a short scan must not wait for eight.
  void NoteDiskReads(Context& c, bool slowRead) {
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
    if (slow) slowFs.store(true, std::memory_order_relaxed);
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

  static bool Claim(Slot* s) {
    unsigned expected = kPending;
    return s->state.compare_exchange_strong(expected, kReading, std::memory_order_acquire);
  }

  // For the reader of the walk's requests: also a slot the walk waits for,
  // or one a worker left to it.
  static bool ClaimForWalk(Slot* s) {
    unsigned st = s->state.load(std::memory_order_relaxed);
    while ((st & (kPhase | kDropped)) == kPending) {
      if (s->state.compare_exchange_weak(st, (st & kWalkWaits) | kReading,
                                         std::memory_order_acquire)) {
        return true;
      }
    }
    return false;
  }

  void WakeFront() {
    frontWord.fetch_add(1, std::memory_order_release);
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
    Slot* next = nullptr;
    while (!cancel.load(std::memory_order_acquire)) {
      CloseMail(c);
      if (Slot* r = request.exchange(nullptr, std::memory_order_acq_rel)) {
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
      if (workers == 0 && !OverBound() && c.tasks.PopNewest(t)) {
        next = ReadHeld(c, t, true);
        continue;
      }
      // Parked workers steal nothing from it: the tasks of what it has read
      // for the walk would go on holding their blocks.
      if (workers > 0 && OverBound()) DropStaleTasks(c);
      const unsigned seen = frontWord.load(std::memory_order_acquire);
      frontSleeps.store(true);
      WakeSleepingWalk();
      if (!cancel.load() && request.load() == nullptr &&
          (OverBound() || (!next && (workers > 0 || c.tasks.Empty())))) {
        frontWord.wait(seen);
      }
      frontSleeps.store(false);
    }
  }

  // A directory nobody reads yet, close ahead of the walk in its order (for
  // the workers that go on reading above the look-ahead bound). The
  // first such one is left to the walk, which gets there sooner than a
  // worker could hand it over; so is a lone subdirectory, which stays with
  // the thread that found it.
  Slot* NearWalk(Context& c) {
    std::unique_lock lock(freeMu);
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
            Hold(k->home);  // as a task would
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

  // Lets go of the tasks in c's deque that somebody else has read (near
  // the walk, or for it) or that the walk dropped: each holds its block,
  // which a thread that stops for a while would otherwise keep alive behind
  // the walk.
  void DropStaleTasks(Context& c) {
    std::vector<Slot*>& stale = c.scratch;
    stale.clear();
    c.tasks.TakeStale(
        [](const Slot* t) { return t->state.load(std::memory_order_relaxed) != kPending; }, stale);
    for (Slot* t : stale) Unref(t->home, c);
    stale.clear();
    c.keptAtSweep = c.tasks.Size();
  }

  // Sleeps on `word` with `count` raised, unless `stay` says otherwise by then.
  template <typename Stay>
  void Sleep(std::atomic<unsigned>& word, std::atomic<int>& count, Stay stay) {
    const unsigned seen = word.load();
    count.fetch_add(1);
    WakeSleepingWalk();
    if (!cancel.load() && stay()) word.wait(seen);
    count.fetch_sub(1);
  }

  void Work(Context& c) {
    try {
      c.reader = NewReader();
    } catch (const std::exception&) {
      return;  // one helper fewer; the others read what it does not
    }
    if (ownTables.load()) {
      // Started by a reading thread, whose table has the start directory
      // open; one that cannot have a table of its own reads nothing.
      const int root = rootFd.load(std::memory_order_acquire);
      const DirReader& frontReader = *contexts[static_cast<std::size_t>(front)]->reader;
      if (c.startedOn == 0 || root < 0) return;
      if (oneTable.load(std::memory_order_relaxed)) {
        // Started on the front reader's table (by it or a worker on it).
        BlockSignals();
        tTable = c.startedOn;
        c.reader->ShareTableWith(frontReader);
      } else {
        if (!OwnTable(c, root)) return;
        c.reader->ShareKnown(frontReader, root);
      }
    }
    c.fds.reader = c.reader.get();
    c.fds.table = tTable;
    Slot* next = nullptr;
    while (!cancel.load(std::memory_order_acquire)) {
      CloseMail(c);
      if (RunPostedBatch(c)) {
        NoteDiskReads(c, false);
        continue;
      }
      if (OverBound()) {
        if (next) {
          if (c.tasks.Push(next, 1, false) == 0) Unref(next->home, c);
          next = nullptr;
        }
        if (c.index < keepReading) {
          // Never all of them stop: these read just ahead of the walk, up
          // to twice the bound, which holds what the scan keeps.
          if (OverBound(2)) {
            DropStaleTasks(c);
            ForgetReopened(c);
            Sleep(nearWord, nearWaiting, [this] { return OverBound(2); });
          } else if (Slot* s = NearWalk(c)) {
            Block* home = s->home;
            next = ReadSlot(c, s, true);
            Unref(home, c);
            // It queues what it reads below itself, and much of that others
            // then read for the walk: looked through each time it has doubled.
            if (c.tasks.Size() >= 2 * c.keptAtSweep + kSweepSlack) DropStaleTasks(c);
          } else {
            DropStaleTasks(c);
            ForgetReopened(c);
            Sleep(nearWord, nearWaiting, [this] { return OverBound(); });
          }
        } else {
          DropStaleTasks(c);
          ForgetReopened(c);
          Sleep(parkWord, parked, [this] { return OverBound(); });
        }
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
      // for the first unread directory ahead of the walk instead cost a
      // tenth of all CPU time on /usr at 15 cores, mostly in searches that
      // found nothing, and made no directory ready sooner: the walk had
      // waited for 4 to 14 directories of 17,000 either way.
      Slot* t = nullptr;
      if (c.tasks.PopNewest(t) || Steal(c, t)) {
        next = ReadHeld(c, t, true);
        continue;
      }
      ForgetReopened(c);
      Sleep(idleWord, idle, [this] { return !AnyTasks(); });
    }
    ForgetReopened(c);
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
    const std::size_t n = s->childCount;
    for (std::size_t k = s->cursor.load(std::memory_order_relaxed); k < n; ++k) {
      Drop(&s->children[k]);
    }
    s->cursor.store(n, std::memory_order_relaxed);
  }

  // Takes back the walk's request for s if the front reader has not taken it.
  void Withdraw(Slot* s) {
    Slot* expected = s;
    if (request.compare_exchange_strong(expected, nullptr, std::memory_order_acq_rel)) {
      Unref(s->home, walk());
    }
  }

  // Hands slot s over to the walk: asked of the front reader when nobody
  // has started it, waited for when somebody is reading it. The walk's
  // thread never waits inside a system call, and asks `stop` every few
  // milliseconds while it waits; when that says so, s is given up (and
  // reads as unreadable: the walk is stopping).
  DirListing Take(Slot* s, const std::function<bool()>& stop) {
    std::int64_t polled = 0;
    std::int64_t waitFrom = 0;
    int spins = fewCores ? kSpins : 0;
    for (unsigned st = s->state.load(std::memory_order_acquire); (st & kPhase) != kDone;
         st = s->state.load(std::memory_order_acquire)) {
      if (manyCores && waitFrom == 0) waitFrom = NowNs();
      if ((st & kPhase) == kPending) {
        if (!frontRunning) {
          // No thread for it (none could be started): read here, as before.
          if (!walk().reader) {
            walk().reader = NewReader();
            walk().fds.reader = walk().reader.get();
          }
          if (ClaimForWalk(s)) ReadSlot(walk(), s, false);
          continue;
        }
        if (request.load(std::memory_order_relaxed) != s) {
          Hold(s->home);  // let go of by whoever takes it out of `request`
          if (Slot* old = request.exchange(s)) Unref(old->home, walk());
          WakeFront();
        }
      }
      if (spins < kSpins) {
        ++spins;
        CpuRelax();
        continue;
      }
      if (manyCores && shortWaits && NowNs() - waitFrom < kSpinNs) {
        for (int k = 0; k < 32; ++k) CpuRelax();
        continue;
      }
      if (!(st & kWalkWaits)) {
        if (!s->state.compare_exchange_weak(st, st | kWalkWaits, std::memory_order_acquire)) {
          continue;
        }
        st |= kWalkWaits;
      }
      if (polled == 0) polled = NowNs();
      walkSleepsOn.store(s);
      FutexWait(&s->state, st, kPollMs);
      walkSleepsOn.store(nullptr, std::memory_order_relaxed);
      const std::int64_t now = NowNs();
      if (now - polled >= kPollMs * 1'000'000LL && stop) {
        polled = now;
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
          DirListing given;
          given.outcome = DirListing::Outcome::Unreadable;
          return given;
        }
      }
    }
    if (waitFrom != 0) shortWaits = NowNs() - waitFrom < kSpinNs;
    Withdraw(s);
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

  // Cancels the scan and waits up to graceMs for its threads to end; those
  // still inside a system call then are left to end on their own. True
  // when every thread has ended: then everything is let go here, otherwise
  // by the last thread out.
  bool Stop(int graceMs) {
    cancel.store(true);
    for (std::atomic<unsigned>* word : {&idleWord, &parkWord, &nearWord, &frontWord}) {
      word->fetch_add(1);
      word->notify_all();
    }
    const std::int64_t until = NowNs() + static_cast<std::int64_t>(graceMs) * 1'000'000;
    for (int r = running.load(); r > 0; r = running.load()) {
      const std::int64_t left = until - NowNs();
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
    // Every block still there is reached from the fixed ones, through the
    // slots' children; freed without recursion.
    std::vector<Block*> live;
    for (const std::unique_ptr<Block>& b : fixedBlocks) live.push_back(b.get());
    for (std::size_t i = 0; i < live.size(); ++i) {
      Block& b = *live[i];
      CloseLeftOpen(b, true);
      for (std::size_t k = 0; k < b.count; ++k) {
        if (b.slots[k].kids) live.push_back(b.slots[k].kids);
      }
    }
    for (std::size_t i = fixedBlocks.size(); i < live.size(); ++i) delete live[i];
    fixedBlocks.clear();
    walkDeferred.clear();
    liveSlots.store(0);
    chain.clear();
    walkAt.store(nullptr);
    contexts.clear();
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

int ReadAheadSource::aheadDirectories() const {
  return impl_->ahead.load();
}

int ReadAheadSource::descriptorBudget() const {
  return impl_->budget.load();
}

long long ReadAheadSource::aliveSlots() const {
  return impl_->liveSlots.load();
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
  m.fixedBlocks.emplace_back(m.NewBlock(1, nullptr, 1));
  Slot* root = m.fixedBlocks.back()->slots.get();
  root->name = path;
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

DirListing ReadAheadSource::ReadChild(int depth, const std::string& name) {
  Impl& m = *impl_;
  if (depth < 1 || static_cast<std::size_t>(depth) > m.chain.size()) return OpenFailure(EINVAL);
  const auto level = static_cast<std::size_t>(depth);
  // Whatever is left below the level the walk goes on at, it has skipped;
  // it has left those directories for good, and lets go of their
  // subdirectories' slots.
  Slot* parent = m.chain[level - 1];
  if (m.chain.size() > level) {
    m.walkAt.store(parent, std::memory_order_release);
    for (std::size_t k = m.chain.size(); k-- > level;) {
      m.DropRest(m.chain[k]);
      if (Block* b = m.chain[k]->kids) m.Unref(b, m.walk());
    }
    m.chain.resize(level);
    m.FreeDeferred();
  }
  const std::size_t n = parent->childCount;
  const std::size_t from = parent->cursor.load(std::memory_order_relaxed);
  std::size_t at = from;
  while (at < n && parent->children[at].name != name) ++at;
  if (at == n) {
    // Not a directory the parent's listing named: read it on the spot.
    m.fixedBlocks.emplace_back(m.NewBlock(1, parent, 1));
    Slot* s = m.fixedBlocks.back()->slots.get();
    s->name = name;
    return m.Take(s, waitHook_);
  }
  for (std::size_t k = from; k < at; ++k) m.Drop(&parent->children[k]);
  parent->cursor.store(at + 1, std::memory_order_relaxed);
  if (at > from) m.AfterWalkMoved();
  return m.Take(&parent->children[at], waitHook_);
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
  // A cold disk answers many reads at once however few the cores: with 16
  // in flight a cold /usr took 0.75 of the time on two cores (3 before),
  // 0.85 on one (the front reader alone before).
  limits.diskWorkers = std::min(std::max(workers, kColdDiskReads), kMaxReadAheadWorkers);
  limits.slowWorkers = std::max(0, kMaxReadAheadThreads - workers - limits.diskWorkers);
  // Alone, the reader needs to be only a little ahead: what it reads is
  // then still in the cache when the walk takes it.
  if (workers == 0) limits.directories = 1024;
  return std::make_unique<ReadAheadSource>(workers, nullptr, limits);
}

}  // namespace dw
