#include "engine/read_ahead.h"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <list>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "engine/failure.h"

namespace dw {

namespace {

struct Node;
using NodePtr = std::shared_ptr<Node>;

// A directory the walk will reach: known from its parent's listing.
struct Node {
  enum class State { Pending, Reading, Done };

  // Immutable once the node is in the queue, so a worker may read them
  // without the lock.
  NodePtr parent;
  std::string name;
  int depth = 0;

  // Guarded by the queue's lock.
  State state = State::Pending;
  bool removed = false;  // handed over, skipped by the walk, or dropped
  DirListing listing;
  std::size_t nameBytes = 0;
  std::list<NodePtr>::iterator pos;

  Node() = default;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;
  // Lets go of the ancestors one by one: a chain thousands of levels deep
  // must not be destroyed by as many nested destructor calls.
  ~Node() {
    NodePtr p = std::move(parent);
    while (p && p.use_count() == 1) p = std::move(p->parent);
  }
};

std::size_t NameBytes(const DirListing& listing) {
  std::size_t bytes = 0;
  for (const std::string& s : listing.subdirs) bytes += s.size() + sizeof(std::string);
  return bytes;
}

DirListing OutOfMemory() {
  DirListing out;
  out.outcome = DirListing::Outcome::Failed;
  out.number = err::kOutOfMemory;
  out.statement = 3060;
  out.text = ErrorText(err::kOutOfMemory);
  return out;
}

// One thread's way to the directories: its own reader, and the last few
// levels of the branch it read last kept open, so that the next directory
// is usually one openat away. The start directory's descriptor is shared
// and only ever used as a parent.
class Opener {
 public:
  Opener(std::unique_ptr<DirReader> reader, int rootFd, NodePtr root, int maxOpen)
      : reader_(std::move(reader)), maxOpen_(std::max(2, maxOpen)) {
    levels_.push_back({std::move(root), rootFd});
  }
  ~Opener() {
    for (std::size_t k = 1; k < levels_.size(); ++k) {
      if (levels_[k].fd >= 0) reader_->Close(levels_[k].fd);
    }
  }
  Opener(const Opener&) = delete;
  Opener& operator=(const Opener&) = delete;

  DirReader& reader() { return *reader_; }

  DirListing Read(const NodePtr& node, const std::atomic<bool>* cancel) {
    const int fd = OpenNode(node);
    if (fd < 0) return OpenFailure(-fd);
    return GetFileSpace(*reader_, fd, cancel);
  }

 private:
  struct Level {
    NodePtr node;
    int fd = -1;
  };

  // The descriptor of node (depth >= 1), opened from the deepest open level
  // on its branch; -errno when it or an ancestor cannot be opened.
  int OpenNode(const NodePtr& node) {
    // Walk up to the nearest ancestor this thread still has open; usually
    // the parent. The start directory (level 0) always is.
    path_.clear();
    NodePtr a = node;
    for (;;) {
      const NodePtr& up = a->parent;
      const auto k = static_cast<std::size_t>(up->depth);
      path_.push_back(a);
      if (k < levels_.size() && levels_[k].node == up && levels_[k].fd >= 0) {
        Truncate(k + 1);
        break;
      }
      a = up;
    }
    int fd = -1;
    for (auto it = path_.rbegin(); it != path_.rend(); ++it) {
      fd = reader_->Open(levels_.back().fd, (*it)->name.c_str(), false);
      if (fd < 0) break;
      levels_.push_back({*it, fd});
      ++open_;
      Limit();
    }
    path_.clear();
    return fd;
  }

  void Truncate(std::size_t size) {
    while (levels_.size() > size) {
      if (levels_.back().fd >= 0) {
        reader_->Close(levels_.back().fd);
        --open_;
      }
      levels_.pop_back();
    }
  }

  void Limit() {
    for (std::size_t k = 1; open_ > maxOpen_ && k + 1 < levels_.size(); ++k) {
      if (levels_[k].fd >= 0) {
        reader_->Close(levels_[k].fd);
        levels_[k].fd = -1;
        --open_;
      }
    }
  }

  std::unique_ptr<DirReader> reader_;
  int maxOpen_;
  int open_ = 0;
  std::vector<Level> levels_;
  std::vector<NodePtr> path_;
};

}  // namespace

struct ReadAheadSource::Impl {
  int workers;
  ReaderFactory makeReader;
  Limits limits;

  std::mutex mu;
  std::condition_variable workCv;  // a directory to read, or cancel
  std::condition_variable doneCv;  // a directory has been read
  std::list<NodePtr> queue;        // known, not yet handed over, in preorder
  int reading = 0;                 // queued nodes being read or read
  int pending = 0;                 // queued nodes nobody reads yet
  std::size_t aheadBytes = 0;
  bool cancel = false;
  std::atomic<bool> cancelFlag{false};

  std::vector<std::thread> threads;
  std::atomic<int> running{0};

  int rootFd = -1;
  NodePtr root;
  std::unique_ptr<Opener> walkOpener;  // the calling thread's own
  std::vector<NodePtr> chain;          // the node handed over last at each depth

  std::unique_ptr<DirReader> NewReader() {
    return makeReader ? makeReader() : std::make_unique<DirReader>();
  }

  // Queues the subdirectories of a node just read, right after it: the
  // preorder of the known nodes stays the order of the queue.
  void CompleteLocked(const NodePtr& node, DirListing listing) {
    if (node->removed) return;
    if (listing.outcome != DirListing::Outcome::Unreadable && !listing.subdirs.empty()) {
      const auto at = std::next(node->pos);
      std::vector<std::list<NodePtr>::iterator> added;
      try {
        added.reserve(listing.subdirs.size());
        for (const std::string& name : listing.subdirs) {
          auto child = std::make_shared<Node>();
          child->parent = node;
          child->name = name;
          child->depth = node->depth + 1;
          added.push_back(queue.insert(at, child));
          child->pos = added.back();
          ++pending;
        }
      } catch (const std::bad_alloc&) {
        for (auto it : added) queue.erase(it);
        pending -= static_cast<int>(added.size());
        listing = OutOfMemory();
      }
    }
    node->nameBytes = NameBytes(listing);
    aheadBytes += node->nameBytes;
    node->listing = std::move(listing);
    node->state = Node::State::Done;
    doneCv.notify_all();
    WakeWorkersLocked();
  }

  // Directories a worker may take: every pending one but the walk's own.
  int PickableLocked() const { return pending - (ReservedLocked() != queue.end() ? 1 : 0); }

  // Wakes as many idle workers as there is work for, and no more: waking
  // them all for every directory of a long single chain costs more than
  // reading it.
  void WakeWorkersLocked() {
    if (reading >= limits.directories || aheadBytes >= limits.nameBytes) return;
    const int wake = std::min(PickableLocked(), workers);
    for (int k = 0; k < wake; ++k) workCv.notify_one();
  }

  // Takes a node out of the queue for good.
  void RemoveLocked(NodePtr node) {  // by value: erasing drops the queue's reference
    queue.erase(node->pos);
    node->removed = true;
    if (node->state == Node::State::Pending) --pending;
    if (node->state != Node::State::Pending) --reading;
    if (node->state == Node::State::Done) {
      aheadBytes -= node->nameBytes;
      node->listing = DirListing();
    }
  }

  // The directory the walk will read itself: the only one nobody reads yet,
  // when everything before it has been read. Along a chain of single
  // subdirectories that is every directory, and handing each over between
  // threads would cost more than reading it; anywhere else the workers take
  // it, so that the walk seldom waits.
  std::list<NodePtr>::const_iterator ReservedLocked() const {
    if (pending != 1) return queue.end();
    for (auto it = queue.begin(); it != queue.end(); ++it) {
      if ((*it)->state == Node::State::Pending) return it;
      if ((*it)->state != Node::State::Done) break;
    }
    return queue.end();
  }

  // The first directory in preorder that nobody reads yet, apart from the
  // walk's own, while the read-ahead stays within its limits.
  NodePtr PickLocked() const {
    if (reading >= limits.directories || aheadBytes >= limits.nameBytes) return nullptr;
    const auto reserved = ReservedLocked();
    for (auto it = queue.begin(); it != queue.end(); ++it) {
      if ((*it)->state == Node::State::Pending && it != reserved) return *it;
    }
    return nullptr;
  }

  void Work() {
    try {
      Opener opener(NewReader(), rootFd, root, limits.openLevelsPerThread);
      std::unique_lock lock(mu);
      while (!cancel) {
        NodePtr node = PickLocked();
        if (!node) {
          workCv.wait(lock);
          continue;
        }
        node->state = Node::State::Reading;
        ++reading;
        --pending;
        lock.unlock();
        DirListing listing;
        try {
          listing = opener.Read(node, &cancelFlag);
        } catch (const std::bad_alloc&) {
          listing = OutOfMemory();
        }
        lock.lock();
        if (cancel) break;
        CompleteLocked(node, std::move(listing));
      }
    } catch (const std::exception&) {
      // Out of memory before the loop: the walk reads for itself.
    }
    running.fetch_sub(1);
  }

  void Stop() {
    {
      std::lock_guard lock(mu);
      cancel = true;
      cancelFlag = true;
    }
    workCv.notify_all();
    for (std::thread& t : threads) t.join();
    threads.clear();
    queue.clear();
    chain.clear();
    root.reset();
    if (rootFd >= 0) {
      // The start descriptor came from the walk's reader and goes back to it.
      if (walkOpener) {
        walkOpener->reader().Close(rootFd);
      } else {
        ::close(rootFd);
      }
      rootFd = -1;
    }
    walkOpener.reset();
    reading = 0;
    pending = 0;
    aheadBytes = 0;
  }
};

ReadAheadSource::ReadAheadSource(int workers, ReaderFactory makeReader, Limits limits)
    : impl_(std::make_unique<Impl>()) {
  impl_->workers = std::max(0, workers);
  impl_->makeReader = std::move(makeReader);
  impl_->limits = limits;
}

ReadAheadSource::~ReadAheadSource() {
  Close();
}

void ReadAheadSource::Close() {
  impl_->Stop();
}

int ReadAheadSource::runningWorkers() const {
  return impl_->running.load();
}

DirListing ReadAheadSource::ReadStart(const std::string& path) {
  Impl& m = *impl_;
  m.Stop();
  m.cancel = false;
  m.cancelFlag = false;
  std::unique_ptr<DirReader> reader = m.NewReader();
  const int fd = reader->Open(AT_FDCWD, path.c_str(), true);
  if (fd < 0) return OpenFailure(-fd);
  m.rootFd = fd;
  DirListing listing = GetFileSpace(*reader, fd);
  m.root = std::make_shared<Node>();
  m.root->name = path;
  m.root->state = Node::State::Done;
  m.walkOpener =
      std::make_unique<Opener>(std::move(reader), fd, m.root, m.limits.openLevelsPerThread);
  m.chain = {m.root};
  if (listing.outcome == DirListing::Outcome::Unreadable || listing.subdirs.empty()) return listing;
  for (const std::string& name : listing.subdirs) {
    auto child = std::make_shared<Node>();
    child->parent = m.root;
    child->name = name;
    child->depth = 1;
    m.queue.push_back(child);
    child->pos = std::prev(m.queue.end());
    ++m.pending;
  }
  for (int w = 0; w < m.workers; ++w) {
    try {
      m.running.fetch_add(1);
      m.threads.emplace_back([&m] { m.Work(); });
    } catch (const std::system_error&) {
      m.running.fetch_sub(1);  // fewer helpers; the walk reads what they do not
      break;
    }
  }
  return listing;
}

DirListing ReadAheadSource::ReadChild(int depth, const std::string& name) {
  Impl& m = *impl_;
  std::unique_lock lock(m.mu);
  if (depth < 1 || static_cast<std::size_t>(depth) > m.chain.size()) return OpenFailure(EINVAL);
  m.chain.resize(static_cast<std::size_t>(depth));
  const Node* parent = m.chain.back().get();
  auto it = m.queue.begin();
  while (it != m.queue.end() && !((*it)->parent.get() == parent && (*it)->name == name)) ++it;
  if (it == m.queue.end()) {
    // Not a directory the parent's listing named: read it on the spot.
    auto node = std::make_shared<Node>();
    node->parent = m.chain.back();
    node->name = name;
    node->depth = depth;
    lock.unlock();
    DirListing listing = m.walkOpener->Read(node, nullptr);
    lock.lock();
    m.chain.push_back(node);
    return listing;
  }
  // Whatever lies before it in preorder, the walk has decided to skip.
  const NodePtr node = *it;
  while (m.queue.front() != node) m.RemoveLocked(m.queue.front());
  if (node->state == Node::State::Pending) {
    node->state = Node::State::Reading;
    ++m.reading;
    --m.pending;
    lock.unlock();
    DirListing listing = m.walkOpener->Read(node, nullptr);
    lock.lock();
    m.CompleteLocked(node, std::move(listing));
  }
  m.doneCv.wait(lock, [&] { return node->state == Node::State::Done; });
  DirListing listing = std::move(node->listing);
  m.RemoveLocked(node);
  m.chain.push_back(node);
  m.WakeWorkersLocked();
  return listing;
}

int ReadAheadWorkerCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  int cores = 0;
  if (sched_getaffinity(0, sizeof set, &set) == 0) cores = CPU_COUNT(&set);
  if (cores <= 0) cores = static_cast<int>(std::thread::hardware_concurrency());
  if (cores <= 1) return 0;
  return std::min(cores, kMaxReadAheadWorkers);
}

std::unique_ptr<DirectorySource> NewDirectorySource(bool singleThread) {
  const int workers = singleThread ? 0 : ReadAheadWorkerCount();
  if (workers == 0) return std::make_unique<LocalDirectorySource>();
  return std::make_unique<ReadAheadSource>(workers);
}

}  // namespace dw
