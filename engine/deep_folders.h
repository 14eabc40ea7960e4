// The folders below the rows that hold a good part of an analysis, kept so
// that the history can say which folder grew, not only which row: every
// folder two or more levels below the start directory whose subtree holds
// at least 0.1 % of the analysed bytes and at least 1 MB, at most
// kMaxFolders of the largest. The walk offers each folder as it leaves it
// (its subtree then whole); memory stays within kMaxFolders entries.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace dw {

struct FolderTotal {
  std::string path;
  std::int64_t files = 0;
  std::int64_t bytes = 0;
};

class DeepFolders {
 public:
  static constexpr std::int64_t kMinBytes = 1'000'000;
  static constexpr std::int64_t kShareDivisor = 1000;  // 0.1 %
  static constexpr std::size_t kMaxFolders = 2000;

  // The least a folder holds to be kept in an analysis of totalBytes.
  static std::int64_t LimitFor(std::int64_t totalBytes);

  // Whether a folder of `bytes` is to be kept (then Add it), with
  // `analysedSoFar` bytes counted by the walk (never more than the total):
  // cheap, so that the walk makes a folder's path only for the ones that
  // count.
  bool Offer(std::int64_t bytes, std::int64_t analysedSoFar);
  // Keeps the folder, dropping the smallest kept one when there are
  // kMaxFolders already.
  void Add(std::string path, std::int64_t files, std::int64_t bytes);
  // A folder that was to be kept could not be (no memory for its path).
  void Forgo(std::int64_t bytes) { largestDropped_ = std::max(largestDropped_, bytes); }

  // The folders of the finished analysis of totalBytes, by path, and the
  // limit they were kept with: every folder two or more levels down that
  // holds at least limit bytes is among them (above LimitFor when there
  // were more than kMaxFolders). Empties the object.
  std::vector<FolderTotal> Take(std::int64_t totalBytes, std::int64_t& limit);

 private:
  std::vector<FolderTotal> kept_;  // a min-heap by bytes while adding
  std::int64_t largestDropped_ = -1;
};

}  // namespace dw
