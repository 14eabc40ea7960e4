// Where the walk gets its answers from: for each directory it reaches, the
// number and byte sum of its files, its subdirectories' names in listing
// order, and what went wrong. The walk asks in depth-first preorder; a source
// may read on the spot or have read ahead.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/dir_reader.h"
#include "engine/scan_options.h"

namespace dw {

// A listing's subdirectory names, one after another in one buffer, each
// ended by a NUL: 4 bytes a name beside the name itself, where a vector of
// strings took 32 and an allocation for every name of 16 bytes or more.
// Copies share the names, which never change once listed (a copy made
// while names are still added gets its own).
class NameList {
 public:
  std::size_t size() const { return store_ ? store_->ends.size() : 0; }
  bool empty() const { return size() == 0; }
  std::string_view operator[](std::size_t k) const {
    const std::uint32_t from = k == 0 ? 0 : store_->ends[k - 1] + 1;
    return {store_->bytes.data() + from, store_->ends[k] - from};
  }
  // The name ended by its NUL, for the system's calls.
  const char* c_str(std::size_t k) const {
    return store_->bytes.data() + (k == 0 ? 0 : store_->ends[k - 1] + 1);
  }
  // Throws bad_alloc, also for names beyond 4 GB in all.
  void push_back(std::string_view name);
  // What the names take: their bytes, their ends and the buffers' headers.
  std::size_t bytes() const {
    return store_ ? store_->bytes.capacity() + 4 * store_->ends.capacity() + sizeof(Store) : 0;
  }
  bool operator==(const NameList& o) const;

 private:
  struct Store {
    std::string bytes;
    std::vector<std::uint32_t> ends;  // where each name's NUL is
  };
  std::shared_ptr<Store> store_;
};

struct DirListing {
  enum class Outcome : std::uint8_t {
    Read,        // files, bytes and subdirectories as listed
    Unreadable,  // cannot be opened or listed, or a system directory: 0, no descent
    Failed,      // reported as "GetFileSpace": 0 files and bytes, subdirectories kept
  };
  Outcome outcome = Outcome::Read;
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  NameList subdirs;
  // For Unreadable: the errno of the open or listing that failed; 0 for a
  // directory left out on purpose (a system directory, another file system,
  // a walk that is stopping).
  int unreadError = 0;
  // Entries whose length could not be read (each counted with 0 bytes).
  std::int64_t unreadEntries = 0;
  // For Failed: what the walk reports when it reaches the directory.
  int number = 0;
  long statement = 0;
  std::string text;
  // With hard links counted once: the files of several names it counted,
  // for the walk to take out again those it has met before.
  std::vector<LinkedFile> linked;
};

class DirectorySource {
 public:
  virtual ~DirectorySource() = default;
  // The start directory (a symbolic link given as the start is followed).
  virtual DirListing ReadStart(const std::string& path) = 0;
  // The subdirectory `name` of the directory the walk reached last at
  // depth - 1 (depth >= 1).
  virtual DirListing ReadChild(int depth, std::string_view name) = 0;
  // The walk is over (complete or stopped): end any helpers and let go of
  // every descriptor. A later ReadStart begins afresh.
  virtual void Close() {}
  // How many of the start directory's subdirectories have been read with
  // everything below them, for a source that reads ahead of the walk (-1:
  // it does not tell). Any thread may count; the walk only reads.
  virtual int TopLevelDone() const { return -1; }
  // What a source that waits for a listing read on another thread calls
  // every few milliseconds meanwhile; true: stop waiting (the walk is
  // stopping; the listing then reads as unreadable).
  void SetWaitHook(std::function<bool()> hook) { waitHook_ = std::move(hook); }

  // What the next scan leaves out (nullptr: nothing); the walk sets it
  // before ReadStart and clears it after Close.
  void SetFilter(const ScanFilter* filter) { filter_ = filter; }
  const ScanFilter* filter() const { return filter_; }

 protected:
  std::function<bool()> waitHook_;

 private:
  const ScanFilter* filter_ = nullptr;
};

// Descriptors this process may still open: its soft limit less those open
// now (a large number without a limit).
int DescriptorsLeft();

// Threads the address space left can hold: each reserves its stack and, in
// the C library, an arena of its own for what it allocates (64 MB on 64-bit
// systems). Half of what is left stays for the scan's data and the program.
int ThreadsForAddressSpace();

// Files of one directory whose lengths are read apart from its listing, so
// that several threads can stat a big directory together.
struct StatBatch {
  int dirFd = -1;
  std::string names;              // each name followed by a NUL
  std::vector<std::uint32_t> at;  // where each name starts in `names`
  std::vector<std::int64_t> length;
  std::vector<int> statError;  // per name: errno, or 0 with length set
  std::vector<unsigned char> isDirectory;
  std::vector<unsigned char> known;  // already stat'ed by the lister
  // With hard links counted once: read with their link counts, and the
  // files of several names among them (index, device, inode).
  bool countLinks = false;
  struct Linked {
    std::size_t index;
    std::uint64_t device;
    std::uint64_t inode;
  };
  std::vector<Linked> linked;
  // 0 posted, 1 taken by a thread, 2 done (and then notified).
  std::atomic<int> state{0};
  // For a pool whose threads do not all share dirFd: whose descriptor it
  // is, and where the others find the directory (its path below the start
  // directory, and its device and inode, which it must still have).
  int table = 0;
  std::string below;
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
};

// Reads the lengths of its files, each through `reader`, then marks it done;
// from dirFd, or from `fd`, the same directory opened on another thread.
void RunStatBatch(DirReader& reader, StatBatch& batch, const std::atomic<bool>* cancel,
                  int fd = -1);

// Threads that help stat a big directory.
class StatPool {
 public:
  virtual ~StatPool() = default;
  // A fresh batch; it stays valid until the pool ends.
  virtual StatBatch& NewBatch() = 0;
  // Offers the batch to the other threads; never throws (a batch it cannot
  // queue is simply left to the caller). The caller still waits for it, and
  // runs it itself if nobody has taken it yet.
  virtual void Post(StatBatch& batch) = 0;
  // True while the file system answers slowly (a network share): then every
  // file's length goes out on its own, so that many are read at once.
  virtual bool Slow() const { return false; }
};

// Sums the files directly in the open directory fd, counting files whose
// length cannot be read with 0 bytes, and names its subdirectories. Never
// throws; failures are described in the result. When `cancel` becomes true
// it gives up early (the result is then of no use). With a pool, the files of
// a big directory are stat'ed in batches by several threads; the result is
// the same as reading them one after the other in listing order. With a
// filter, it decides which entries of the directory dirPath count (dirPath
// is needed only when filter->needsPaths()), and a directory outside the
// start's file system, when that is asked for, reads as unreadable.
DirListing GetFileSpace(DirReader& reader, int fd, const std::atomic<bool>* cancel = nullptr,
                        StatPool* pool = nullptr, const ScanFilter* filter = nullptr,
                        std::string_view dirPath = {});

// The listing for a directory that could not be opened (errno).
DirListing OpenFailure(int errnoValue);

// The listing for a directory not entered because it is one of its own
// ancestors (DirReader::LoopsBack): nothing in it counts, and it is told
// as a folder not read.
DirListing AncestorLoop();

// Makes out the listing of a directory that failed with error `number` at
// `statement`, with that error's text: nothing in it counts.
void MarkFailed(DirListing& out, int number, long statement);

// Reads each directory when the walk asks for it. Keeps the start directory
// and the last few levels open and reopens an ancestor from the nearest open
// one by its stored name, so a tree of any depth needs a bounded number of
// descriptors and no long path.
class LocalDirectorySource : public DirectorySource {
 public:
  static constexpr int kDefaultOpenLevels = 16;
  // Reads through the system's directory reader, with as many levels open
  // as the descriptors left allow, at most kDefaultOpenLevels.
  LocalDirectorySource();
  // Reads through `reader`, which must outlive the source.
  explicit LocalDirectorySource(DirReader& reader, int maxOpenLevels = kDefaultOpenLevels);
  ~LocalDirectorySource() override;

  DirListing ReadStart(const std::string& path) override;
  DirListing ReadChild(int depth, std::string_view name) override;
  void Close() override { Truncate(0); }

  int openDescriptors() const { return open_; }

 private:
  struct Level {
    std::string name;
    int fd = -1;
  };
  void Truncate(std::size_t levels);
  // The directory read last as the walk names it, when the filter needs it.
  std::string PathForFilter() const;
  // The path below the start directory of level's parent ("" for the start).
  std::string PathBelowStart(std::size_t level) const;
  int EnsureOpen(std::size_t level);  // the level's descriptor or -errno
  void Limit();

  std::unique_ptr<DirReader> ownReader_;
  DirReader& reader_;
  int maxOpen_;
  std::vector<Level> levels_;
  int open_ = 0;
  std::size_t lowestOpen_ = 1;  // no level in 1 .. lowestOpen_ - 1 is open
};

}  // namespace dw
