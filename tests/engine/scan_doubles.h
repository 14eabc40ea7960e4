// Test doubles for the scan and the run: a host that records what the walk
// and the run ask of it, an in-memory directory source, and a directory
// reader that injects failures and counts descriptors.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/directory_source.h"
#include "engine/run.h"

namespace dw {

inline void PrintTo(const Unread& u, std::ostream* os) {
  *os << "{folders " << u.folders << ", entries " << u.entries << ", first:";
  for (const UnreadFolder& f : u.first) *os << " " << f.path << " (" << f.error << ")";
  *os << ", rows:";
  for (const std::string& r : u.rows) *os << " " << r;
  *os << "}";
}

}  // namespace dw

namespace dw::testing {

struct Reported {
  std::string procedure;
  int number;
  long statement;
  std::string text;
  bool operator==(const Reported&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const Reported& r) {
  return os << r.procedure << " " << r.number << " " << r.statement << " " << r.text;
}

class RecordingHost : public RunHost {
 public:
  std::string start;
  std::vector<std::string> log;  // "yield", "poll", "read X", run steps
  std::vector<Reported> reports;
  std::vector<int> progress;
  int yields = 0;
  int stopAtYield = 0;  // the stop flag is set during this yield (1-based); 0: never
  int failAtYield = 0;  // this yield throws, as a failing event handler would
  bool chartVisible = false;
  std::string caption, totals, lastPath;
  bool progressMode = false, gridHidden = false;
  int charts = 0;
  ResultTable chartTable;
  std::function<void()> onStoreLastPath;
  std::function<void()> onYield;  // called at each yield before it is counted
  // Waits: the calls while the walk waits for a directory still being read,
  // which depend on the threads' timing and so are kept apart from yields.
  int waits = 0;
  int stopAtWait = 0;            // the stop flag is set during this wait (1-based); 0: never
  std::function<void()> onWait;  // called at each wait before it is counted

  void ReportError(std::string_view procedure, int number, long statement,
                   std::string_view text) override {
    reports.push_back({std::string(procedure), number, statement, std::string(text)});
    log.push_back("report " + std::string(procedure));
  }
  std::vector<std::string> failedIn;  // the folder of each walk failure
  void ReportFailureIn(const std::string& folder, std::string_view procedure, int number,
                       long statement, std::string_view text) override {
    failedIn.push_back(folder);
    ReportError(procedure, number, statement, text);
  }
  std::vector<UnreadFolder> unread;  // each folder told as the walk met it
  void FolderUnread(const std::string& path, int error) override {
    unread.push_back({path, error});
  }
  void Yield() override {
    if (onYield) onYield();
    ++yields;
    log.push_back("yield");
    if (yields == stopAtYield) stop_ = true;
    if (yields == failAtYield) throw Failure(err::kDeviceUnavailable);
  }
  bool StopRequested() override {
    log.push_back("poll");
    return stop_;
  }
  bool Waiting() override {
    if (onWait) onWait();
    if (++waits == stopAtWait) stop_ = true;
    return stop_;
  }
  void SetProgress(int percent) override { progress.push_back(percent); }
  std::string StartDirectory() override { return start; }
  void SetListCaption(const std::string& path) override {
    caption = path;
    log.push_back("caption");
  }
  void SetProgressMode(bool on) override {
    progressMode = on;
    log.push_back(on ? "progress on" : "progress off");
  }
  void StoreLastPath(const std::string& path) override {
    if (onStoreLastPath) onStoreLastPath();
    lastPath = path;
    log.push_back("store");
  }
  void HideGrid() override {
    gridHidden = true;
    log.push_back("hide");
  }
  void SetTotalsLine(const std::string& line) override {
    totals = line;
    log.push_back("totals");
  }
  void ShowGridControls() override {
    gridHidden = false;
    log.push_back("show");
  }
  bool ChartVisible() override { return chartVisible; }
  void DrawChart(ResultTable& table) override {
    ++charts;
    chartTable = table;
    log.push_back("chart");
  }

 private:
  bool stop_ = false;
};

// An in-memory tree, read in whatever order the walk asks.
struct FakeDir {
  std::string name;
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  std::vector<FakeDir> subdirs;
  DirListing::Outcome outcome = DirListing::Outcome::Read;
  int number = 0;  // for Failed
  long statement = 0;
  int unreadError = 0;  // for Unreadable: the errno (0: left out on purpose)
  std::int64_t unreadEntries = 0;
  bool throws = false;  // reading it runs out of memory
};

inline FakeDir Dir(std::string name, std::int64_t files, std::int64_t bytes,
                   std::vector<FakeDir> subdirs = {}) {
  FakeDir d;
  d.name = std::move(name);
  d.files = files;
  d.bytes = bytes;
  d.subdirs = std::move(subdirs);
  return d;
}

class FakeSource : public DirectorySource {
 public:
  explicit FakeSource(FakeDir root, std::vector<std::string>* log = nullptr)
      : root_(std::move(root)), log_(log) {}

  std::vector<std::string> reads;  // relative paths in the order asked

  DirListing ReadStart(const std::string&) override {
    chain_ = {&root_};
    reads.push_back("");
    return ListingOf(root_);
  }
  DirListing ReadChild(int depth, std::string_view name) override {
    EXPECT_GE(depth, 1);
    EXPECT_LE(static_cast<std::size_t>(depth), chain_.size());
    chain_.resize(static_cast<std::size_t>(depth));
    const FakeDir* found = nullptr;
    for (const FakeDir& d : chain_.back()->subdirs) {
      if (d.name == name) found = &d;
    }
    EXPECT_NE(found, nullptr) << name;
    if (!found) return {};
    chain_.push_back(found);
    std::string rel;
    for (std::size_t k = 1; k < chain_.size(); ++k) rel += (k > 1 ? "/" : "") + chain_[k]->name;
    reads.push_back(rel);
    if (log_) log_->push_back("read " + rel);
    return ListingOf(*found);
  }

 private:
  static DirListing ListingOf(const FakeDir& d) {
    if (d.throws) throw std::bad_alloc();
    DirListing l;
    l.outcome = d.outcome;
    l.unreadError = d.unreadError;
    l.unreadEntries = d.unreadEntries;
    if (d.outcome == DirListing::Outcome::Unreadable) return l;
    for (const FakeDir& s : d.subdirs) l.subdirs.push_back(s.name);
    if (d.outcome == DirListing::Outcome::Failed) {
      l.number = d.number;
      l.statement = d.statement;
      l.text = ErrorText(d.number);
      return l;
    }
    l.files = d.files;
    l.bytes = d.bytes;
    return l;
  }

  FakeDir root_;
  std::vector<const FakeDir*> chain_;
  std::vector<std::string>* log_;
};

// The system's reader with failures injected by name, counting descriptors.
class FaultyReader : public DirReader {
 public:
  std::map<std::string, int> openErrors;      // folder name -> errno of its open
  std::map<std::string, int> statErrors;      // file name -> errno of its length
  std::map<std::string, int> listErrorAfter;  // folder name -> entries before EIO
  int open = 0;
  int maxOpen = 0;
  int opens = 0;
  // Shared by the readers of several threads: descriptors open right now,
  // and the most that were open at once.
  std::atomic<int>* liveDescriptors = nullptr;
  std::atomic<int>* peakDescriptors = nullptr;

  int Open(int parentFd, const char* name, bool followLinks) override {
    const auto it = openErrors.find(name);
    if (it != openErrors.end()) return -it->second;
    const int fd = DirReader::Open(parentFd, name, followLinks);
    if (fd >= 0) {
      std::lock_guard lock(mu_);
      ++opens;
      maxOpen = std::max(maxOpen, ++open);
      names_[fd] = name;
      if (liveDescriptors) {
        const int now = ++*liveDescriptors;
        if (peakDescriptors) {
          int peak = peakDescriptors->load();
          while (now > peak && !peakDescriptors->compare_exchange_weak(peak, now)) {
          }
        }
      }
    }
    return fd;
  }
  // The read-ahead may close a descriptor on another thread than the one
  // that opened it.
  void Close(int fd) override {
    std::lock_guard lock(mu_);
    if (names_.erase(fd)) {
      --open;
      if (liveDescriptors) --*liveDescriptors;
    }
    DirReader::Close(fd);
  }
  void Begin(int fd) override {
    std::string name;
    {
      std::lock_guard lock(mu_);
      name = names_[fd];
    }
    const auto it = listErrorAfter.find(name.substr(name.rfind('/') + 1));
    left_ = it == listErrorAfter.end() ? -1 : it->second;
    DirReader::Begin(fd);
  }
  int Next(DirEntry& entry) override {
    if (left_ == 0) return -EIO;
    const int rc = DirReader::Next(entry);
    if (rc == 1 && left_ > 0) --left_;
    return rc;
  }
  // Every length is read here, also those of a big directory's batches.
  int Stat(int dirFd, const char* name, std::int64_t& length, bool& isDirectory) override {
    const auto it = statErrors.find(name);
    if (it != statErrors.end()) return it->second;
    return DirReader::Stat(dirFd, name, length, isDirectory);
  }

 private:
  std::mutex mu_;
  std::map<int, std::string> names_;
  int left_ = -1;
};

// A reader of a slow or hung file system: every listing and every length
// read takes its delay, and opening the folder named `stuck` waits until
// the latch opens. Notes which threads called it.
class SlowReader : public DirReader {
 public:
  // What the readers of all threads share; kept alive by them, so that a
  // reader left behind by a stop may finish after the test's scan.
  struct Shared {
    std::chrono::milliseconds openDelay{0};
    std::chrono::milliseconds listDelay{0};
    std::chrono::milliseconds statDelay{0};
    std::string stuck;
    std::atomic<int> held{0};  // opens waiting at the latch now
    std::mutex mu;
    std::condition_variable opened;
    bool open = false;
    std::set<std::thread::id> callers;

    void Release() {
      {
        std::lock_guard lock(mu);
        open = true;
      }
      opened.notify_all();
    }
    bool Called(std::thread::id id) {
      std::lock_guard lock(mu);
      return callers.count(id) > 0;
    }
  };

  explicit SlowReader(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  int Open(int parentFd, const char* name, bool followLinks) override {
    Note();
    std::this_thread::sleep_for(shared_->openDelay);
    if (name == shared_->stuck) {
      ++shared_->held;
      std::unique_lock lock(shared_->mu);
      shared_->opened.wait(lock, [&] { return shared_->open; });
      --shared_->held;
    }
    return DirReader::Open(parentFd, name, followLinks);
  }
  void Begin(int fd) override {
    Note();
    std::this_thread::sleep_for(shared_->listDelay);
    DirReader::Begin(fd);
  }
  int Stat(int dirFd, const char* name, std::int64_t& length, bool& isDirectory) override {
    Note();
    std::this_thread::sleep_for(shared_->statDelay);
    return DirReader::Stat(dirFd, name, length, isDirectory);
  }
  bool IsSystemDirectory(int fd) override {
    Note();
    return DirReader::IsSystemDirectory(fd);
  }

 private:
  void Note() {
    std::lock_guard lock(shared_->mu);
    shared_->callers.insert(std::this_thread::get_id());
  }
  std::shared_ptr<Shared> shared_;
};

}  // namespace dw::testing
