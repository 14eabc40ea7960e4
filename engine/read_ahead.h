// Reads directories ahead of the walk on worker threads and hands each
// listing over when the walk gets there. The walk itself, its rows, yields,
// stop polls and failure reports stay on the calling thread, which never
// waits inside a system call: what it needs and nobody reads yet, it asks
// of the front reader, a thread of its own, and while it waits it asks its
// host every few milliseconds whether to stop.
//
// Every directory the walk will reach has a slot (pending, being read, done)
// that the walk finds from its parent's slot by a cursor, without a lock. A
// worker takes the newest task of its own deque (so it reads depth first),
// otherwise steals the oldest of another's. Each directory is opened once,
// relative to its parent's descriptor, which is shared by its subdirectories
// until the last of them is open. The front reader reads a directory
// nobody has started yet when the walk gets there, and one that a worker
// could not (no descriptor or memory left) as the one-thread scan would; the
// files of a big directory are stat'ed in batches by every reading thread
// that is free. A directory's subdirectories' slots are freed once the walk
// has left it for good and no thread or task holds one of them, so what a
// scan holds is bounded by the look-ahead and the depth, not by the tree.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/directory_source.h"

namespace dw {

// At most this many workers.
inline constexpr int kMaxReadAheadWorkers = 32;
// At most this many threads in all, those called in for a slow file system
// included: about what a network share or FUSE mount serves at once.
inline constexpr int kMaxReadAheadThreads = 63;
// The workers for this process: 0 when it may run on one core only,
// otherwise one and a half per core it may run on. More workers than cores
// keep the cores busy while some of them wait for the disk or for a task.
int ReadAheadWorkerCount();

// How far the read-ahead may run ahead of the walk.
struct ReadAheadLimits {
  // Directories with subdirectories read but not yet handed over (those
  // without hold nothing beyond the slot their parent's listing made):
  // above this most workers stop until the walk has taken half of them.
  // What their subdirectories take (slots, names) is bounded by nameBytes
  // as well, each listing counting with at most a quarter of it; a lower
  // count parked the workers too often on real trees (/ took twice as long
  // with 4,096). 8 MB of slots of 48 bytes reach further than 16 MB of the
  // 200-byte ones before them: 10^6 directories held 27 MB with 16, 21-26
  // with 8, in the same time.
  int directories = 65536;
  std::size_t nameBytes = 8u << 20;
  // Parent descriptors kept open for their subdirectories; 0: the smaller
  // of half the process's descriptor limit and 4,096. Beyond it a
  // directory is reopened by name from its nearest open ancestor.
  int descriptors = 0;
  // Workers beyond `workers` that start reading only once a read has had to
  // wait for the disk: a cold scan needs more reads in flight than cores.
  int diskWorkers = 0;
  // More workers that start only once reads mostly wait (a network share,
  // a FUSE mount), which serve many requests at once.
  int slowWorkers = 0;
  // How long Close waits for threads still inside a system call before it
  // leaves them to finish on their own (their results dropped).
  int stopWaitMs = 20;
};

class ReadAheadSource : public DirectorySource {
 public:
  using ReaderFactory = std::function<std::unique_ptr<DirReader>()>;
  using Limits = ReadAheadLimits;

  // `makeReader` gives each thread its own reader (the system's by default);
  // it is called on the thread that uses the reader (the front reader's on
  // the walk's). With 0 workers one thread, the front reader, reads it all.
  explicit ReadAheadSource(int workers, ReaderFactory makeReader = nullptr, Limits limits = {});
  ~ReadAheadSource() override;

  DirListing ReadStart(const std::string& path) override;
  DirListing ReadChild(int depth, std::string_view name) override;
  // Cancels the threads and closes every descriptor; a thread still inside
  // a system call after stopWaitMs is left to end on its own, and the last
  // one out closes what is left. A new scan never waits for them.
  void Close() override;
  int TopLevelDone() const override;

  // What the scan under way is doing, for tests: on the walk's thread (a
  // host's callback) or between scans, since each scan has its own.
  // Reading threads still running, those of earlier scans included.
  int runningWorkers() const;
  // Directories with subdirectories read ahead and not yet handed over or
  // dropped.
  int aheadDirectories() const;
  // The parent descriptor budget in force.
  int descriptorBudget() const;
  // Parent descriptors kept open now; never above the budget.
  int openParents() const;
  // Slots alive in the scan under way.
  long long aliveSlots() const;

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
  std::vector<std::weak_ptr<Impl>> earlier_;  // scans whose threads may still run
};

// The source a scan uses: the read-ahead where more than one core is
// available (with as many disk workers again as workers), otherwise (or
// when singleThread) reading on the spot.
std::unique_ptr<DirectorySource> NewDirectorySource(bool singleThread = false);

}  // namespace dw
