// Reads directories ahead of the walk on a few worker threads, in the order
// the walk will ask for them (depth-first preorder), and hands each listing
// over when the walk gets there. The walk itself, its rows, yields, stop
// polls and failure reports stay on the calling thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "engine/directory_source.h"

namespace dw {

// One worker per core the process may run on, at most this many.
inline constexpr int kMaxReadAheadWorkers = 12;
// The workers for this process: 0 when it may run on one core only.
int ReadAheadWorkerCount();

// How far the read-ahead may run ahead of the walk.
struct ReadAheadLimits {
  int directories = 256;             // read but not yet handed over
  std::size_t nameBytes = 8u << 20;  // of the subdirectory names they hold
  int openLevelsPerThread = 8;       // descriptors each thread keeps between reads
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

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The source a scan uses: the read-ahead where more than one core is
// available, otherwise (or when singleThread) reading on the spot.
std::unique_ptr<DirectorySource> NewDirectorySource(bool singleThread = false);

}  // namespace dw
