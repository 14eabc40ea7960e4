// Test double for the directory lists' source: listings from a table, and
// failures for the paths that should fail.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "dialogs/dir_list.h"
#include "engine/failure.h"

namespace dw::testing {

class FakeDirectories : public FolderSource {
 public:
  std::map<std::string, std::vector<std::string>> folders;  // path -> subfolder names
  std::map<std::string, int> failures;                      // path -> failure number
  std::set<std::string> outOfMemory;                        // paths that throw bad_alloc
  std::vector<std::string> read;                            // every path asked for

  std::vector<std::string> Subdirectories(const std::string& path) override {
    read.push_back(path);
    if (outOfMemory.count(path) != 0) throw std::bad_alloc();
    if (auto f = failures.find(path); f != failures.end()) throw Failure(f->second);
    if (auto d = folders.find(path); d != folders.end()) return d->second;
    throw Failure(err::kPathNotFound);
  }
};

// Another source whose every listing of a held path waits, as on a slow or
// hung volume, until a Release() of its own; the rest it answers at once.
class HeldDirectories : public FolderSource {
 public:
  explicit HeldDirectories(FolderSource& inner) : inner_(inner) {}

  std::set<std::string> held;

  std::vector<std::string> Subdirectories(const std::string& path) override {
    if (held.count(path) != 0) {
      std::unique_lock lock(mutex_);
      const int ticket = ++arrivals_;
      // Bounded, so that a caller that waits on this thread fails the test
      // instead of hanging it.
      if (changed_.wait_for(lock, std::chrono::seconds(2), [&] { return releases_ >= ticket; })) {
        ++released_;
      } else {
        ++timedOut_;
        releases_ = ticket;
      }
    }
    return inner_.Subdirectories(path);
  }
  // True while a listing waits.
  bool Waiting() {
    const std::lock_guard lock(mutex_);
    return releases_ < arrivals_;
  }
  // Lets the waiting listing go.
  void Release() {
    const std::lock_guard lock(mutex_);
    if (releases_ < arrivals_) ++releases_;
    changed_.notify_all();
  }
  // Held listings that went on by Release(), and those that gave up.
  int released() {
    const std::lock_guard lock(mutex_);
    return released_;
  }
  int timedOut() {
    const std::lock_guard lock(mutex_);
    return timedOut_;
  }

 private:
  FolderSource& inner_;
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrivals_ = 0;
  int releases_ = 0;
  int released_ = 0;
  int timedOut_ = 0;
};

}  // namespace dw::testing
