// The plain parallel walk that bench/run holds our scan against: getdents64
// and fstatat on a pool of threads, nothing else. No rows, no order, no
// progress; only what every scanner of a tree must do, so its time is the
// limit.
//
//   pool-walker [--threads N] [--queue] [--xdev] [--split-stats] DIR
//
// Prints "files=N bytes=N" as dirweigh-scan does: every entry that is not a
// directory counts with its st_size. --xdev does not enter other devices;
// without it, pseudo file systems (proc, sysfs, ...) are left out as the
// program leaves them out, so both count the same entries. --split-stats
// makes every name a task of its own, so that on a file system whose every
// request waits (a share, FUSE) N requests are in flight, not one per
// directory being read.
//
// Work is batches of names: the subdirectories to open, or the files to
// stat, of one directory. Every thread has a deque of its own (newest
// last, taken from the back), and an idle thread steals the older half of
// another's; with --queue all threads share one stack of batches under one
// lock instead (the plainest pool: which of the two is faster depends on
// the tree and the threads, and bench/run takes the faster as the limit). A directory is listed by one thread, which hands out its
// subdirectories and files in batches while it lists, so a folder of very
// many entries is stat'ed and entered by all threads at once; a directory
// is opened relative to its parent's descriptor, kept open while batches
// of its names are pending. A subdirectory that opens without crossing a
// mount point (openat2 with RESOLVE_NO_XDEV) is on its parent's file system
// and needs no fstat, as in the program; without --xdev only a mount point
// is looked at.
#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

struct linux_dirent64 {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[256];  // as long as the record says; a view into the buffer
};

// An open directory, closed when the last batch of its names is done.
struct Dir {
  int fd;
  dev_t device;
  std::atomic<int> refs{1};  // the lister's own, and one per batch
};

void Release(Dir* d) {
  if (d && d->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) {
    close(d->fd);
    delete d;
  }
}

// Names of one directory, NUL-terminated one after another behind the
// header, in a single allocation of the size they take.
struct Batch {
  Dir* dir;  // nullptr: the one name is the starting path
  bool subdirs;
  std::uint32_t count;
  const char* names() const { return reinterpret_cast<const char*>(this + 1); }
};

// Where a lister gathers names before they go out as a batch.
constexpr std::size_t kNameMax = 256;
struct Staging {
  std::uint32_t limit;  // names in a batch
  std::uint32_t count = 0;
  std::size_t used = 0;
  std::vector<char> bytes;
  explicit Staging(std::uint32_t l) : limit(l), bytes(l * kNameMax) {}
  void Add(const char* name) {
    const std::size_t n = std::strlen(name) + 1;
    std::memcpy(bytes.data() + used, name, n);
    used += n;
    ++count;
  }
  bool full() const { return count == limit; }
};

// The devices of the devtmpfs mounts (their statfs type is tmpfs's).
std::vector<dev_t> DevtmpfsDevices() {
  std::vector<dev_t> devices;
  std::FILE* f = std::fopen("/proc/self/mountinfo", "re");
  if (!f) return devices;
  char line[4096];
  while (std::fgets(line, sizeof line, f)) {
    unsigned major = 0, minor = 0;
    if (std::sscanf(line, "%*s %*s %u:%u", &major, &minor) == 2 && std::strstr(line, " - devtmpfs "))
      devices.push_back(makedev(major, minor));
  }
  std::fclose(f);
  return devices;
}

// The file systems the program does not enter, by statfs type.
bool IsPseudo(int fd, dev_t device, const std::vector<dev_t>& devtmpfs) {
  static const unsigned long kTypes[] = {
      0x9fa0,     0x62656572, 0x1cd1,     0x27e0eb,   0x63677270, 0x64626720, 0x74726163,
      0x73636673, 0x6165676c, 0xcafe4a11, 0x62656570, 0x65735543, 0x19800202, 0x958458f6,
      0x0187,     0x42494e4d, 0xde5e81e4, 0xf97cff8c, 0x6e736673, 0x67596969};
  struct statfs fs;
  if (fstatfs(fd, &fs) != 0) return false;
  const auto type = static_cast<unsigned long>(static_cast<unsigned>(fs.f_type));
  if (type == 0x01021994) {
    for (dev_t d : devtmpfs)
      if (d == device) return true;
    return false;
  }
  for (unsigned long t : kTypes)
    if (t == type) return true;
  return false;
}

// One thread's deque; its owner pushes and pops at the back, thieves take
// from the front, where the batches nearest the root wait.
struct alignas(64) Queue {
  std::mutex mutex;
  std::deque<Batch*> batches;
  std::atomic<std::size_t> size{0};
};

class Pool {
 public:
  Pool(int threads, bool shared, bool xdev, bool splitStats, dev_t rootDev, const char* root)
      : shared_(shared),
        xdev_(xdev),
        dirLimit_(splitStats ? 1 : 8),
        fileLimit_(splitStats ? 1 : 256),
        rootDev_(rootDev),
        devtmpfs_(DevtmpfsDevices()),
        queues_(static_cast<std::size_t>(threads)) {
    Staging start(1);
    start.bytes.resize(std::strlen(root) + 1);
    start.Add(root);
    pending_ = 1;
    if (shared_) {
      stack_.push_back(Make(start, nullptr, true));
    } else {
      queues_[0].batches.push_back(Make(start, nullptr, true));
      queues_[0].size = 1;
    }
    threads_.reserve(static_cast<std::size_t>(threads));
    for (int i = 0; i < threads; ++i) threads_.emplace_back([this, i] { Work(static_cast<std::size_t>(i)); });
  }
  void Wait() {
    for (auto& t : threads_) t.join();
  }
  long long files() const { return files_; }
  long long bytes() const { return bytes_; }

 private:
  struct Local {
    std::size_t self;
    long long files = 0, bytes = 0;
    Staging dirs, names;  // a directory's subdirectories and files as it is listed
    Staging found;        // directories a file batch's fstatat turned up
    std::vector<Batch*> stolen;
    Local(std::size_t s, std::uint32_t dirLimit, std::uint32_t fileLimit)
        : self(s), dirs(dirLimit), names(fileLimit), found(dirLimit) {}
  };

  static Batch* Make(Staging& s, Dir* dir, bool subdirs) {
    void* memory = ::operator new(sizeof(Batch) + s.used);
    auto* b = new (memory) Batch{dir, subdirs, s.count};
    std::memcpy(b + 1, s.bytes.data(), s.used);
    s.count = 0;
    s.used = 0;
    if (dir) dir->refs.fetch_add(1, std::memory_order_relaxed);
    return b;
  }
  static void Free(Batch* b) {
    Release(b->dir);
    b->~Batch();
    ::operator delete(b);
  }

  void Push(Local& local, Staging& s, Dir* dir, bool subdirs) {
    Batch* b = Make(s, dir, subdirs);
    pending_.fetch_add(1, std::memory_order_relaxed);
    if (shared_) {
      bool wake;
      {
        std::lock_guard lock(stackMu_);
        stack_.push_back(b);
        wake = idle_ > 0;
      }
      if (wake) stackWake_.notify_one();
      return;
    }
    Queue& q = queues_[local.self];
    std::size_t queued;
    {
      std::lock_guard lock(q.mutex);
      q.batches.push_back(b);
      q.size.store(q.batches.size());
      queued = q.batches.size();
    }
    // One batch is ours to take next; a sleeper is woken for a second. A
    // thread always empties its own deque before it sleeps, so every batch
    // is taken.
    if (queued > 1) Wake();
  }

  void Wake() {
    if (sleepers_.load() == 0) return;
    std::lock_guard lock(sleep_);
    ++epoch_;
    wake_.notify_one();
  }

  Batch* PopOwn(Local& local) {
    Queue& q = queues_[local.self];
    if (q.size.load(std::memory_order_relaxed) == 0) return nullptr;
    std::lock_guard lock(q.mutex);
    if (q.batches.empty()) return nullptr;
    Batch* b = q.batches.back();
    q.batches.pop_back();
    q.size.store(q.batches.size());
    return b;
  }

  // The older half of the first other deque that has any; the rest of what
  // was taken goes to our own deque, where others may steal it again.
  Batch* Steal(Local& local) {
    const std::size_t n = queues_.size();
    for (std::size_t k = 1; k < n; ++k) {
      Queue& q = queues_[(local.self + k) % n];
      if (q.size.load(std::memory_order_relaxed) == 0) continue;
      local.stolen.clear();
      {
        std::lock_guard lock(q.mutex);
        const std::size_t take = (q.batches.size() + 1) / 2;
        for (std::size_t i = 0; i < take; ++i) {
          local.stolen.push_back(q.batches.front());
          q.batches.pop_front();
        }
        q.size.store(q.batches.size());
      }
      if (local.stolen.empty()) continue;
      if (local.stolen.size() > 1) {
        Queue& own = queues_[local.self];
        std::lock_guard lock(own.mutex);
        // At our front, where the others steal.
        own.batches.insert(own.batches.begin(), local.stolen.begin() + 1, local.stolen.end());
        own.size.store(own.batches.size());
      }
      if (local.stolen.size() > 1) Wake();
      return local.stolen.front();
    }
    return nullptr;
  }

  bool AnyQueued() const {
    for (const Queue& q : queues_)
      if (q.size.load() > 0) return true;
    return false;
  }

  // The newest batch of the shared stack (depth first, as few directories
  // open as may be), waiting while it is empty; nullptr once all is done.
  Batch* TakeShared() {
    std::unique_lock lock(stackMu_);
    for (;;) {
      if (!stack_.empty()) {
        Batch* b = stack_.back();
        stack_.pop_back();
        return b;
      }
      if (done_) return nullptr;
      ++idle_;
      stackWake_.wait(lock);
      --idle_;
    }
  }

  void WorkShared() {
    Local local(0, dirLimit_, fileLimit_);
    while (Batch* b = TakeShared()) {
      Run(local, b);
      Free(b);
      if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        std::lock_guard lock(stackMu_);
        done_ = true;
        stackWake_.notify_all();
      }
    }
    files_ += local.files;
    bytes_ += local.bytes;
  }

  void Work(std::size_t self) {
    if (shared_) {
      WorkShared();
      return;
    }
    Local local(self, dirLimit_, fileLimit_);
    for (;;) {
      Batch* b = PopOwn(local);
      for (int spin = 0; !b && spin < 64 && !done_.load(std::memory_order_relaxed); ++spin) {
        b = Steal(local);
        if (!b && spin >= 32) sched_yield();
      }
      if (b) {
        Run(local, b);
        Free(b);
        if (pending_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
          std::lock_guard lock(sleep_);
          done_ = true;
          wake_.notify_all();
        }
        continue;
      }
      if (done_) break;
      // Sleep until something is pushed: a pusher that finds no sleeper has
      // made its batch visible before we look at the deques.
      std::unique_lock lock(sleep_);
      sleepers_.fetch_add(1);
      const unsigned long seen = epoch_;
      lock.unlock();
      if (!AnyQueued() && !done_) {
        lock.lock();
        wake_.wait(lock, [&] { return epoch_ != seen || done_; });
        lock.unlock();
      }
      sleepers_.fetch_sub(1);
    }
    files_ += local.files;
    bytes_ += local.bytes;
  }

  void Run(Local& local, Batch* b) {
    const int at = b->dir ? b->dir->fd : AT_FDCWD;
    const dev_t parentDevice = b->dir ? b->dir->device : 0;
    const char* name = b->names();
    for (std::uint32_t i = 0; i < b->count; ++i, name += std::strlen(name) + 1) {
      if (b->subdirs) {
        List(local, at, name, parentDevice);
        continue;
      }
      struct stat st;
      if (fstatat(at, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        local.found.Add(name);
        if (local.found.full()) Push(local, local.found, b->dir, true);
      } else {
        ++local.files;
        local.bytes += st.st_size;
      }
    }
    if (local.found.count) Push(local, local.found, b->dir, true);
  }

  // getdents64 into a buffer of its own (readdir's fdopendir adds an fstat
  // and an fcntl per directory); an fstat for its device, as the program's
  // rules need, only at a mount point, with --xdev and for the start. Full batches go out as the listing goes on;
  // the last files are stat'ed here, after the last subdirectories went out.
  void List(Local& local, int at, const char* path, dev_t parentDevice) {
    const int flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    int fd = -1;
    if (!xdev_ && at != AT_FDCWD) {
      open_how how{};
      how.flags = flags;
      how.resolve = RESOLVE_NO_XDEV;
      fd = static_cast<int>(syscall(SYS_openat2, at, path, &how, sizeof how));
    }
    dev_t device = parentDevice;
    if (fd < 0) {
      fd = openat(at, path, flags);
      if (fd < 0) return;
      struct stat st;
      if (fstat(fd, &st) != 0 || (xdev_ ? st.st_dev != rootDev_
                                        : st.st_dev != parentDevice && IsPseudo(fd, st.st_dev, devtmpfs_))) {
        close(fd);
        return;
      }
      device = st.st_dev;
    }
    auto* dir = new Dir{fd, device};
    alignas(8) static thread_local char buffer[64 * 1024];
    for (;;) {
      const long n = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
      if (n <= 0) break;
      for (long pos = 0; pos < n;) {
        const auto* e = reinterpret_cast<const linux_dirent64*>(buffer + pos);
        pos += e->d_reclen;
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        Staging& s = e->d_type == DT_DIR ? local.dirs : local.names;
        s.Add(name);
        if (s.full()) Push(local, s, dir, &s == &local.dirs);
      }
    }
    if (local.dirs.count) Push(local, local.dirs, dir, true);
    // The rest of the files: a batch that stays here, no allocation.
    const char* name = local.names.bytes.data();
    const std::uint32_t count = local.names.count;
    local.names.count = 0;
    local.names.used = 0;
    for (std::uint32_t i = 0; i < count; ++i, name += std::strlen(name) + 1) {
      struct stat st;
      if (fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
      if (S_ISDIR(st.st_mode)) {
        local.found.Add(name);
        if (local.found.full()) Push(local, local.found, dir, true);
      } else {
        ++local.files;
        local.bytes += st.st_size;
      }
    }
    if (local.found.count) Push(local, local.found, dir, true);
    Release(dir);
  }

  const bool shared_;
  const bool xdev_;
  const std::uint32_t dirLimit_, fileLimit_;
  const dev_t rootDev_;
  const std::vector<dev_t> devtmpfs_;
  std::vector<Queue> queues_;
  std::atomic<long> pending_{0};  // batches pushed and not yet done
  std::mutex sleep_;
  std::condition_variable wake_;
  unsigned long epoch_ = 0;  // under sleep_: bumped by a push that found a sleeper
  std::atomic<int> sleepers_{0};
  std::atomic<bool> done_{false};
  // --queue: the one stack every thread takes from, and its idle threads.
  std::mutex stackMu_;
  std::condition_variable stackWake_;
  std::vector<Batch*> stack_;
  int idle_ = 0;  // under stackMu_
  std::atomic<long long> files_{0}, bytes_{0};
  std::vector<std::thread> threads_;
};

int Usage() {
  std::fprintf(stderr, "usage: pool-walker [--threads N] [--queue] [--xdev] [--split-stats] DIR\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int threads = static_cast<int>(std::thread::hardware_concurrency());
  bool shared = false;
  bool xdev = false;
  bool splitStats = false;
  const char* dir = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--threads") && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
    } else if (!std::strcmp(argv[i], "--queue")) {
      shared = true;
    } else if (!std::strcmp(argv[i], "--xdev")) {
      xdev = true;
    } else if (!std::strcmp(argv[i], "--split-stats")) {
      splitStats = true;
    } else if (argv[i][0] == '-' || dir) {
      return Usage();
    } else {
      dir = argv[i];
    }
  }
  if (!dir || threads < 1) return Usage();
  // A bushy tree keeps many parents open at once.
  rlimit lim;
  if (getrlimit(RLIMIT_NOFILE, &lim) == 0) {
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);
  }
  struct stat root;
  if (stat(dir, &root) != 0) {
    std::perror(dir);
    return 1;
  }
  Pool pool(threads, shared, xdev, splitStats, root.st_dev, dir);
  pool.Wait();
  std::printf("files=%lld bytes=%lld\n", pool.files(), pool.bytes());
  return 0;
}
