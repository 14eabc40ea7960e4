#include "engine/directory_source.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <new>
#include <optional>

#include "engine/failure.h"
#include "engine/parent_descriptors.h"
#include "engine/scanner.h"

namespace dw {

void NameList::push_back(std::string_view name) {
  if (!store_ || store_.use_count() > 1) {
    auto fresh = std::make_shared<Store>();
    if (store_) *fresh = *store_;
    store_ = std::move(fresh);
  }
  Store& s = *store_;
  if (s.bytes.size() + name.size() + 1 > UINT32_MAX) throw std::bad_alloc();
  // Room first, so that a failure leaves the list as it was.
  if (s.ends.size() == s.ends.capacity()) s.ends.reserve(2 * s.ends.size() + 16);
  s.bytes.reserve(s.bytes.size() + name.size() + 1);  // grows by doubling
  s.bytes.append(name);
  s.bytes.push_back('\0');
  s.ends.push_back(static_cast<std::uint32_t>(s.bytes.size() - 1));
}

bool NameList::operator==(const NameList& o) const {
  if (size() != o.size()) return false;
  return size() == 0 || store_ == o.store_ || store_->bytes == o.store_->bytes;
}

namespace {

// A directory that cannot be opened or listed for one of these reasons is a
// silent 0 with no descent.
bool IsDirectoryLevel(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
    case ESTALE:
    case ELOOP:
    case ENAMETOOLONG:
      return true;
    default:
      return false;
  }
}

// A file whose length cannot be read for one of these reasons (it vanished,
// its name is unusable) still counts, with 0 bytes. Permission and device
// errors concern the whole directory instead.
bool IsFileLevel(int e) {
  switch (e) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case EBADF:
    case EINVAL:
    case ELOOP:
    case EOVERFLOW:
      return true;
    default:
      return false;
  }
}

// error: why it could not be read (0: left out on purpose).
DirListing Unreadable(int error = 0) {
  DirListing out;
  out.outcome = DirListing::Outcome::Unreadable;
  out.unreadError = error;
  return out;
}

// Counts one file in listing order; returns the errno that makes the whole
// directory unreadable, else 0. After a reported failure later files no
// longer count. A file of several names (links > 1) is noted for the walk
// to count once.
int CountFile(DirListing& out, int statError, std::int64_t length, std::uint64_t links = 1,
              std::uint64_t device = 0, std::uint64_t inode = 0) {
  if (out.outcome == DirListing::Outcome::Failed) return 0;
  ++out.files;
  if (statError == 0) {
    out.bytes += length;
    if (links > 1) out.linked.push_back({device, inode, length});
  } else if (IsFileLevel(statError)) {
    ++out.unreadEntries;  // counted with 0 bytes
  } else if (IsDirectoryLevel(statError)) {
    return statError;
  } else {
    MarkFailed(out, ErrorNumberFromErrno(statError), 3060);
  }
  return 0;
}

// Below this many files a directory is stat'ed by the thread that lists it;
// past it the rest goes out in batches of kBatchFiles.
constexpr std::int64_t kSplitAfterFiles = 1024;
constexpr std::size_t kBatchFiles = 512;
// Batches posted and not yet counted, at most: beyond it the lister stats
// them too instead of listing on. Listing outruns the stats by far, so
// without a bound every batch of a big directory was held at once.
constexpr std::size_t kBatchesInFlight = 64;

// The batches of the directory being listed; waits for all of them on every
// way out, since they use its descriptor. Batches done at the front are
// counted into the listing while it goes on and let go of their buffers at
// once: a huge directory's would otherwise be held until the scan ends.
class Batches {
 public:
  Batches(DirReader& reader, StatPool& pool, int fd, const std::atomic<bool>* cancel,
          DirListing& out, bool countLinks, std::size_t batchFiles = kBatchFiles)
      : reader_(reader),
        pool_(pool),
        fd_(fd),
        cancel_(cancel),
        out_(out),
        countLinks_(countLinks),
        batchFiles_(batchFiles) {}
  Batches(const Batches&) = delete;
  Batches& operator=(const Batches&) = delete;
  ~Batches() {
    try {
      Wait();
    } catch (const std::bad_alloc&) {
      // The batch that could not be listed was never posted: nobody uses it.
      current_ = nullptr;
      Wait();
    }
    reader_.DeferStats(false);
    for (StatBatch* b : posted_) Free(*b);
  }

  void Add(const DirEntry& entry) {
    if (!current_) {
      current_ = &pool_.NewBatch();
      current_->dirFd = fd_;
      current_->countLinks = countLinks_;
      // The lister is what a big directory waits for: no regrowing on its way.
      current_->at.reserve(batchFiles_);
      current_->names.reserve(batchFiles_ * 16);
      current_->length.reserve(batchFiles_);
      current_->statError.reserve(batchFiles_);
      current_->isDirectory.reserve(batchFiles_);
      current_->known.reserve(batchFiles_);
    }
    StatBatch& b = *current_;
    b.at.push_back(static_cast<std::uint32_t>(b.names.size()));
    b.names.append(entry.name);
    b.names.push_back('\0');
    b.length.push_back(entry.length);
    b.statError.push_back(entry.statError);
    b.isDirectory.push_back(0);
    b.known.push_back(entry.statDeferred ? 0 : 1);
    if (entry.links > 1) b.linked.push_back({b.at.size() - 1, entry.device, entry.inode});
    if (b.at.size() >= batchFiles_) Flush();
  }

  // Waits for every batch and counts the rest of their files in listing
  // order; the errno of a file that made the directory unreadable, else 0.
  int Replay() {
    Wait();
    Count();
    for (const std::string& name : late_) out_.subdirs.push_back(name);
    return unreadable_;
  }

 private:
  // The pool keeps the batches until it ends; their buffers go as soon as
  // they are counted (swapped out: assigning empty ones keeps the capacity).
  static void Free(StatBatch& b) {
    std::string().swap(b.names);
    std::vector<std::uint32_t>().swap(b.at);
    std::vector<std::int64_t>().swap(b.length);
    std::vector<int>().swap(b.statError);
    std::vector<unsigned char>().swap(b.isDirectory);
    std::vector<unsigned char>().swap(b.known);
    std::vector<StatBatch::Linked>().swap(b.linked);
  }

  // Counts the batches at the front that are done, in listing order.
  void Count() {
    for (; counted_ < posted_.size(); ++counted_) {
      StatBatch& b = *posted_[counted_];
      if (b.state.load(std::memory_order_acquire) != 2) return;
      // The lister's and the stat threads' notes of files with several names.
      std::sort(
          b.linked.begin(), b.linked.end(),
          [](const StatBatch::Linked& x, const StatBatch::Linked& y) { return x.index < y.index; });
      std::size_t next = 0;
      for (std::size_t k = 0; k < b.at.size() && !unreadable_; ++k) {
        const StatBatch::Linked* link = nullptr;
        if (next < b.linked.size() && b.linked[next].index == k) link = &b.linked[next++];
        if (b.isDirectory[k]) {
          // Became a directory after it was listed as a file: named after
          // the directories the listing found.
          late_.emplace_back(b.names.data() + b.at[k]);
        } else {
          unreadable_ = CountFile(out_, b.statError[k], b.length[k], link ? 2 : 1,
                                  link ? link->device : 0, link ? link->inode : 0);
        }
      }
      Free(b);
    }
  }

  void Flush() {
    if (!current_) return;
    posted_.push_back(current_);
    pool_.Post(*current_);
    current_ = nullptr;
    Count();
    while (posted_.size() - counted_ > kBatchesInFlight) {
      RunOldestUntaken();
      Count();
    }
  }

  // Stats the oldest batch nobody has taken, or waits for the front one.
  void RunOldestUntaken() {
    for (std::size_t k = counted_; k < posted_.size(); ++k) {
      StatBatch& b = *posted_[k];
      int expected = 0;
      if (b.state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
        RunStatBatch(reader_, b, cancel_);
        return;
      }
    }
    StatBatch& front = *posted_[counted_];
    for (int st = front.state.load(std::memory_order_acquire); st != 2;
         st = front.state.load(std::memory_order_acquire)) {
      front.state.wait(st, std::memory_order_acquire);
    }
  }

  void Wait() {
    Flush();
    // The newest first: the other threads take the oldest.
    for (auto it = posted_.rbegin(); it != posted_.rend(); ++it) {
      StatBatch& b = **it;
      int expected = 0;
      if (b.state.compare_exchange_strong(expected, 1, std::memory_order_acquire)) {
        RunStatBatch(reader_, b, cancel_);
      }
    }
    for (StatBatch* b : posted_) {
      for (int s = b->state.load(std::memory_order_acquire); s != 2;
           s = b->state.load(std::memory_order_acquire)) {
        b->state.wait(s, std::memory_order_acquire);
      }
    }
  }

  DirReader& reader_;
  StatPool& pool_;
  int fd_;
  const std::atomic<bool>* cancel_;
  DirListing& out_;
  bool countLinks_;
  std::size_t batchFiles_;
  StatBatch* current_ = nullptr;
  std::vector<StatBatch*> posted_;
  std::size_t counted_ = 0;  // posted_ before this are counted and freed
  std::vector<std::string> late_;
  int unreadable_ = 0;  // the errno that made the directory unreadable
};

}  // namespace

void MarkFailed(DirListing& out, int number, long statement) {
  out.outcome = DirListing::Outcome::Failed;
  out.files = 0;
  out.bytes = 0;
  out.unreadEntries = 0;
  out.linked.clear();
  out.number = number;
  out.statement = statement;
  out.text = ErrorText(number);
}

void RunStatBatch(DirReader& reader, StatBatch& batch, const std::atomic<bool>* cancel, int fd) {
  const int dirFd = fd >= 0 ? fd : batch.dirFd;
  for (std::size_t k = 0; k < batch.at.size(); ++k) {
    if (batch.known[k]) continue;
    if (cancel && (k & 127) == 0 && cancel->load(std::memory_order_relaxed)) break;
    if (batch.countLinks) {
      FileLinks file;
      batch.statError[k] = reader.StatLinks(dirFd, batch.names.data() + batch.at[k], file);
      batch.length[k] = file.length;
      batch.isDirectory[k] = file.isDirectory && batch.statError[k] == 0 ? 1 : 0;
      if (batch.statError[k] == 0 && file.links > 1) {
        batch.linked.push_back({k, file.device, file.inode});
      }
      continue;
    }
    bool isDirectory = false;
    std::int64_t length = 0;
    batch.statError[k] =
        reader.Stat(dirFd, batch.names.data() + batch.at[k], length, isDirectory);
    batch.length[k] = length;
    batch.isDirectory[k] = isDirectory && batch.statError[k] == 0 ? 1 : 0;
  }
  batch.state.store(2, std::memory_order_release);
  batch.state.notify_all();
}

DirListing AncestorLoop() {
  return Unreadable(kUnreadLoop);
}

DirListing OpenFailure(int errnoValue) {
  if (IsDirectoryLevel(errnoValue)) return Unreadable(errnoValue);
  DirListing out;
  MarkFailed(out, ErrorNumberFromErrno(errnoValue), 3010);
  return out;
}

DirListing GetFileSpace(DirReader& reader, int fd, const std::atomic<bool>* cancel, StatPool* pool,
                        const ScanFilter* filter, std::string_view dirPath) {
  DirListing out;
  unsigned entries = 0;
  const bool excluding = filter && filter->excludes();
  try {
    if (reader.IsSystemDirectory(fd)) return Unreadable();
    if (filter && filter->oneFileSystem()) {
      std::uint64_t device = 0;
      if (DirReader::DeviceOf(fd, device) == 0 && filter->Outside(device)) return Unreadable();
    }
    // Reset for every directory: the reader serves scans with and without.
    reader.CountLinks(filter && filter->countLinksOnce());
    reader.Begin(fd);
    std::optional<Batches> batches;
    if (pool && pool->Slow()) {
      batches.emplace(reader, *pool, fd, cancel, out, filter && filter->countLinksOnce(), 1);
      reader.DeferStats(true);
    }
    DirEntry entry;
    bool listedAny = false;
    int listError = 0;
    // A folder that can be listed but not searched (mode 0600): its entries
    // cannot be looked at. It reads as unreadable, and every entry it lists
    // is one not read; the listing goes on only to count them.
    int unsearchable = 0;
    std::int64_t names = 0;
    for (;;) {
      const int rc = reader.Next(entry);
      if (rc == 0) break;
      if (rc < 0) {
        listError = -rc;
        break;
      }
      listedAny = true;
      if (cancel && (++entries & 1023) == 0 && cancel->load(std::memory_order_relaxed)) {
        return Unreadable();
      }
      if (excluding && filter->Excluded(entry.name, dirPath)) continue;
      ++names;
      if (unsearchable != 0) continue;
      if (entry.isDirectory) {
        out.subdirs.push_back(entry.name);
        continue;
      }
      if (batches) {
        batches->Add(entry);
        continue;
      }
      if (const int e = CountFile(out, entry.statError, entry.length, entry.links, entry.device,
                                  entry.inode)) {
        unsearchable = e;
        continue;
      }
      if (pool && out.files >= kSplitAfterFiles) {
        batches.emplace(reader, *pool, fd, cancel, out, filter && filter->countLinksOnce());
        reader.DeferStats(true);
      }
    }
    if (batches) {
      if (const int e = batches->Replay()) unsearchable = e;
    }
    if (unsearchable != 0) {
      DirListing unread = Unreadable(unsearchable);
      unread.unreadEntries = names;
      return unread;
    }
    if (listError != 0) {
      if (IsDirectoryLevel(listError)) return Unreadable(listError);
      // Before the first entry the listing failed; after it, the file loop.
      MarkFailed(out, ErrorNumberFromErrno(listError), listedAny ? 3060 : 3050);
    }
  } catch (const std::bad_alloc&) {
    MarkFailed(out, err::kOutOfMemory, 3060);
  }
  return out;
}

int DescriptorsLeft() {
  struct rlimit rl;
  if (getrlimit(RLIMIT_NOFILE, &rl) != 0 || rl.rlim_cur == RLIM_INFINITY) return INT_MAX;
  int open = 16;  // a guess where /proc is not mounted
  if (DIR* d = ::opendir("/proc/self/fd")) {
    open = -1;  // its own descriptor
    while (const dirent* e = ::readdir(d)) {
      if (e->d_name[0] != '.') ++open;
    }
    ::closedir(d);
  }
  return static_cast<int>(std::min<rlim_t>(rl.rlim_cur, INT_MAX)) - std::max(0, open);
}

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

LocalDirectorySource::LocalDirectorySource()
    : ownReader_(std::make_unique<DirReader>()),
      reader_(*ownReader_),
      // Two more while one is reopened from its nearest open ancestor.
      maxOpen_(std::clamp(DescriptorsLeft() - 3, 4, kDefaultOpenLevels)) {}

LocalDirectorySource::LocalDirectorySource(DirReader& reader, int maxOpenLevels)
    : reader_(reader), maxOpen_(std::max(4, maxOpenLevels)) {}

LocalDirectorySource::~LocalDirectorySource() {
  Truncate(0);
}

void LocalDirectorySource::Truncate(std::size_t levels) {
  while (levels_.size() > levels) {
    if (levels_.back().fd >= 0) {
      reader_.Close(levels_.back().fd);
      --open_;
    }
    levels_.pop_back();
  }
  lowestOpen_ = std::min(lowestOpen_, std::max<std::size_t>(1, levels));
}

void LocalDirectorySource::Limit() {
  // The start directory stays open; the shallowest of the others go first.
  for (std::size_t k = lowestOpen_; open_ > maxOpen_ && k < levels_.size(); ++k) {
    if (levels_[k].fd >= 0) {
      reader_.Close(levels_[k].fd);
      levels_[k].fd = -1;
      --open_;
    }
    lowestOpen_ = k + 1;
  }
}

int LocalDirectorySource::EnsureOpen(std::size_t level) {
  if (levels_[level].fd >= 0) return levels_[level].fd;
  std::size_t open = level;
  while (open > 0 && levels_[open].fd < 0) --open;
  if (levels_[open].fd < 0) return -EBADF;
  const int fd = OpenDown(
      reader_, levels_[open].fd, level - open,
      [&](std::size_t k) { return levels_[open + 1 + k].name.c_str(); },
      [&](std::size_t k, int opened) {
        levels_[open + 1 + k].fd = opened;
        ++open_;
        lowestOpen_ = std::min(lowestOpen_, open + 1 + k);
        Limit();
        return true;
      });
  return fd < 0 ? fd : levels_[level].fd;
}

DirListing LocalDirectorySource::ReadStart(const std::string& path) {
  Truncate(0);
  const int fd = reader_.Open(AT_FDCWD, path.c_str(), true);
  levels_.push_back({path, fd});
  if (fd < 0) return OpenFailure(-fd);
  ++open_;
  return GetFileSpace(reader_, fd, nullptr, nullptr, filter(), PathForFilter());
}

DirListing LocalDirectorySource::ReadChild(int depth, std::string_view name) {
  if (depth < 1 || static_cast<std::size_t>(depth) > levels_.size()) return OpenFailure(EINVAL);
  const auto level = static_cast<std::size_t>(depth);
  Truncate(level);
  const int parent = EnsureOpen(level - 1);
  levels_.push_back({std::string(name), -1});
  if (parent < 0) return OpenFailure(-parent);
  const int fd = reader_.Open(parent, levels_.back().name.c_str(), false);
  if (fd < 0) return OpenFailure(-fd);
  levels_.back().fd = fd;
  ++open_;
  Limit();
  if (reader_.MayBeMountRoot(fd) && reader_.LoopsBack(fd, levels_[0].fd, PathBelowStart(level))) {
    return AncestorLoop();
  }
  return GetFileSpace(reader_, fd, nullptr, nullptr, filter(), PathForFilter());
}

std::string LocalDirectorySource::PathBelowStart(std::size_t level) const {
  std::string path;
  for (std::size_t k = 1; k < level && k < levels_.size(); ++k) {
    if (!path.empty()) path += '/';
    path += levels_[k].name;
  }
  return path;
}

std::string LocalDirectorySource::PathForFilter() const {
  if (!filter() || !filter()->needsPaths()) return {};
  std::string path;
  for (const Level& level : levels_) {
    if (path.empty()) {
      path = level.name;
    } else {
      AppendName(path, level.name);
    }
  }
  return path;
}

}  // namespace dw
