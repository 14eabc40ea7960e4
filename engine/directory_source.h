// Where the walk gets its answers from: for each directory it reaches, the
// number and byte sum of its files, its subdirectories' names in listing
// order, and what went wrong. The walk asks in depth-first preorder; a source
// may read on the spot or have read ahead.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/dir_reader.h"

namespace dw {

struct DirListing {
  enum class Outcome {
    Read,        // files, bytes and subdirectories as listed
    Unreadable,  // cannot be opened or listed, or a system directory: 0, no descent
    Failed,      // reported as "GetFileSpace": 0 files and bytes, subdirectories kept
  };
  Outcome outcome = Outcome::Read;
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  std::vector<std::string> subdirs;
  // For Failed: what the walk reports when it reaches the directory.
  int number = 0;
  long statement = 0;
  std::string text;
};

class DirectorySource {
 public:
  virtual ~DirectorySource() = default;
  // The start directory (a symbolic link given as the start is followed).
  virtual DirListing ReadStart(const std::string& path) = 0;
  // The subdirectory `name` of the directory the walk reached last at
  // depth - 1 (depth >= 1).
  virtual DirListing ReadChild(int depth, const std::string& name) = 0;
  // The walk is over (complete or stopped): end any helpers and let go of
  // every descriptor. A later ReadStart begins afresh.
  virtual void Close() {}
};

// Sums the files directly in the open directory fd, counting files whose
// length cannot be read with 0 bytes, and names its subdirectories. Never
// throws; failures are described in the result. When `cancel` becomes true
// it gives up early (the result is then of no use).
DirListing GetFileSpace(DirReader& reader, int fd, const std::atomic<bool>* cancel = nullptr);

// The listing for a directory that could not be opened (errno).
DirListing OpenFailure(int errnoValue);

// Reads each directory when the walk asks for it. Keeps the start directory
// and the last few levels open and reopens an ancestor from the nearest open
// one by its stored name, so a tree of any depth needs a bounded number of
// descriptors and no long path.
class LocalDirectorySource : public DirectorySource {
 public:
  static constexpr int kDefaultOpenLevels = 16;
  // Reads through the system's directory reader.
  LocalDirectorySource();
  // Reads through `reader`, which must outlive the source.
  explicit LocalDirectorySource(DirReader& reader, int maxOpenLevels = kDefaultOpenLevels);
  ~LocalDirectorySource() override;

  DirListing ReadStart(const std::string& path) override;
  DirListing ReadChild(int depth, const std::string& name) override;
  void Close() override { Truncate(0); }

  int openDescriptors() const { return open_; }

 private:
  struct Level {
    std::string name;
    int fd = -1;
  };
  void Truncate(std::size_t levels);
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
