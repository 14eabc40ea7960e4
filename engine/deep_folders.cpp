/*
 * Collects the largest folders in a bounded heap while a walk runs, then cuts them to a final
 * limit. Offer decides cheaply, Add stores, and both record the largest size turned away, from
 * which Take derives a limit with no gaps above it.
 */
#include "engine/deep_folders.h"

#include <algorithm>

namespace dw {

namespace {

// Ordering by larger first makes the standard heap keep its smallest entry at the front.
bool Larger(const FolderTotal& a, const FolderTotal& b) {
  return a.bytes > b.bytes;
}

}  // namespace

std::int64_t DeepFolders::LimitFor(std::int64_t totalBytes) {
  return std::max(kMinBytes, totalBytes / kShareDivisor);
}

bool DeepFolders::Offer(std::int64_t bytes, std::int64_t analysedSoFar) {
  // Needs no record in largestDropped_, as the final limit is at least this high.
  if (bytes < LimitFor(analysedSoFar)) return false;
  if (kept_.size() < kMaxFolders || bytes > kept_.front().bytes) return true;
  largestDropped_ = std::max(largestDropped_, bytes);
  return false;
}

void DeepFolders::Add(std::string path, std::int64_t files, std::int64_t bytes) {
  if (kept_.size() >= kMaxFolders) {
    if (bytes <= kept_.front().bytes) {
      largestDropped_ = std::max(largestDropped_, bytes);
      return;
    }
    std::pop_heap(kept_.begin(), kept_.end(), Larger);
    largestDropped_ = std::max(largestDropped_, kept_.back().bytes);
    kept_.pop_back();
  }
  kept_.push_back({std::move(path), files, bytes});
  std::push_heap(kept_.begin(), kept_.end(), Larger);
}

std::vector<FolderTotal> DeepFolders::Take(std::int64_t totalBytes, std::int64_t& limit) {
  // After dropping 7,000,000 bytes the limit is at least 7,000,001.
  limit = std::max(LimitFor(totalBytes), largestDropped_ + 1);
  std::vector<FolderTotal> folders;
  folders.swap(kept_);
  largestDropped_ = -1;
  // Kept against a smaller running total: the whole one may ask for more.
  std::erase_if(folders, [limit](const FolderTotal& f) { return f.bytes < limit; });
  std::sort(folders.begin(), folders.end(),
            [](const FolderTotal& a, const FolderTotal& b) { return a.path < b.path; });
  return folders;
}

}  // namespace dw
