// Test double for the directory lists' source: listings from a table, and
// failures for the paths that should fail.
#pragma once

#include <map>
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

}  // namespace dw::testing
