// Reads directories ahead of the walk on worker threads and hands each
// listing over when the walk gets there. The walk itself, its rows, yields,
// stop polls and failure reports stay on the calling thread.
//
// Every directory the walk will reach has a slot (pending, being read, done)
// that the walk finds from its parent's slot by a cursor, without a lock. A
// worker takes the newest task of its own deque (so it reads depth first),
// otherwise steals the oldest of another's. Each directory is opened once,
// relative to its parent's descriptor, which is shared by its subdirectories
// until the last of them is open. The walk reads a directory nobody has
// started yet itself; the files of a big directory are stat'ed in batches by
// every thread that is free. Slots live until the scan ends (about 150 bytes
// a directory, its name included); what a listing says goes to the walk.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "engine/directory_source.h"

namespace dw {

// At most this many workers.
inline constexpr int kMaxReadAheadWorkers = 32;
// The workers for this process: 0 when it may run on one core only,
// otherwise one and a half per core it may run on. More workers than cores
// keep the cores busy while some of them wait for the disk or for a task.
int ReadAheadWorkerCount();

// How far the read-ahead may run ahead of the walk.
struct ReadAheadLimits {
  // Directories read but not yet handed over: above this most workers
  // stop until the walk has taken half of them. The names they hold are
  // bounded by nameBytes as well; a lower count parked the workers too
  // often on real trees (/ took twice as long with 4,096).
  int directories = 65536;
  std::size_t nameBytes = 16u << 20;  // of the subdirectory names they hold
  // Parent descriptors kept open for their subdirectories; 0: the smaller
  // of half the process's descriptor limit and 4,096. Beyond it a
  // directory is reopened by name from its nearest open ancestor.
  int descriptors = 0;
  // Workers beyond `workers` that start reading only once a read has had to
  // wait for the disk: a cold scan needs more reads in flight than cores.
  int diskWorkers = 0;
};

class ReadAheadSource : public DirectorySource {
 public:
  using ReaderFactory = std::function<std::unique_ptr<DirReader>()>;
  using Limits = ReadAheadLimits;

  // `makeReader` gives each thread its own reader (the system's by default);
  // it is called on the thread that uses the reader.
  explicit ReadAheadSource(int workers, ReaderFactory makeReader = nullptr, Limits limits = {});
  ~ReadAheadSource() override;

  DirListing ReadStart(const std::string& path) override;
  DirListing ReadChild(int depth, const std::string& name) override;
  // Cancels the workers, waits for them to end and closes every descriptor.
  void Close() override;

  // Worker threads still running (0 once Close has returned).
  int runningWorkers() const;
  // Directories read ahead and not yet handed over or dropped.
  int aheadDirectories() const;
  // The parent descriptor budget in force.
  int descriptorBudget() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The source a scan uses: the read-ahead where more than one core is
// available (with as many disk workers again as workers), otherwise (or
// when singleThread) reading on the spot.
std::unique_ptr<DirectorySource> NewDirectorySource(bool singleThread = false);

}  // namespace dw
