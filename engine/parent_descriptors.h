// The descriptors of directories kept open for their subdirectories to be
// opened from, shared by the threads of one scan, and the budget that bounds
// how many are open at once. Beyond the budget a directory is reopened from
// its nearest ancestor still open, so that a tree of any depth and width
// needs a bounded number of descriptors.
//
// Who calls what:
//   ParentBudget::Set            the start directory's reader, before any
//                                other thread can know of a subdirectory;
//   KeepStart, TryKeep           the reader of a directory, before it
//                                publishes the listing (its SharedFd is not
//                                shared yet);
//   Pin, SharedFd::refs          any thread that knows of a subdirectory;
//   Release                      whoever lets go of a kept descriptor;
//   Forget                       the scan's end, once no thread reads;
//   budget, open                 any thread, at any time.
#pragma once

#include <atomic>
#include <cstddef>
#include <mutex>
#include <vector>

#include "engine/dir_reader.h"

namespace dw {

// The descriptor table the calling thread opens in: 0 for the process's
// own, which most threads share; a reading thread of a scan gets one of its
// own, copied from the table it was started on, so that its opens and
// closes take no lock the other threads wait for (on many cores the lock
// of a shared table is where much of the CPU time goes). A number means
// something only in its own table.
extern thread_local int tTable;
// ThreadSanitizer keeps one table of descriptors for the process: the same
// number in two threads' own tables would look like a race to it.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kOwnTables = false;
#else
inline constexpr bool kOwnTables = true;
#endif

// Gives the calling thread a descriptor table of its own (and a new
// tTable), keeping only the standard streams and `keep` (-1: none) of the
// copy it starts with; blocks the process's signals first. False where the
// system refuses one.
bool UnshareDescriptorTable(int keep);

// A signal sent to the process goes to a thread that does not block it,
// and its handler may use a descriptor of the process's table (a pipe
// that wakes a window system): never a thread on another table. Blocks all
// but the fault signals in the calling thread.
void BlockProcessSignals();

// The thread that opened a shared descriptor: only its descriptor table has
// it, so only it closes it. Others post the descriptors they let go of last.
struct FdOwner {
  DirReader* reader = nullptr;
  int table = 0;
  // The thread's id, for the others to reach its descriptors through
  // /proc/self/task/<tid>/fd (a folder renamed meanwhile is found so).
  pid_t tid = 0;
  std::mutex mu;
  std::vector<int> mail;  // to close, posted by threads of other tables
  std::atomic<bool> hasMail{false};

  // Closes what threads of other tables posted; on the owner's thread.
  void CloseMail();
};

// A directory's descriptor, kept for its subdirectories to open from.
struct SharedFd {
  std::atomic<int> refs{0};  // subdirectories yet to open it, plus pins; 0: closed
  int fd = -1;
  FdOwner* owner = nullptr;  // the thread that opened it
};

// Closes d's descriptor where the calling thread's table has it, or posts
// it to its owner, which closes it at its next CloseMail (or its table
// does, when its thread ends).
void CloseOrPost(SharedFd& d);

// A hold on d for a reopen through it; false once its last hold is gone
// (it is closed, or about to be, for good).
bool Pin(SharedFd& d);

// How many parents are kept open, against how many may be.
class ParentBudget {
 public:
  // At least one: the start directory's.
  void Set(int parents);
  // Relaxed: set before any other thread of the scan starts.
  int budget() const { return budget_.load(std::memory_order_relaxed); }
  // Parents open now; never above the budget.
  int open() const { return open_.load(); }
  // The start directory, kept until the scan ends; comes first.
  void KeepStart() { open_.store(1); }
  // One more parent while the budget allows; false: the caller closes it.
  bool TryKeep();
  // A kept parent was closed.
  void Release() { open_.fetch_sub(1); }
  // The scan is over: every descriptor is closed or left to its thread.
  void Forget() { open_.store(0); }

 private:
  std::atomic<int> budget_{1};
  std::atomic<int> open_{0};
};

// Opens `depth` directories, each below the one before, starting below the
// open directory `base`, which stays the caller's; name(k) is level k's
// name. keep(k, fd) is told of every level opened and says whether the
// caller keeps it (then it is the caller's to close); a level not kept is
// closed once the next one is open. Returns the deepest level's descriptor,
// which is the caller's, or the -errno of the level that failed (`base`
// for a depth of 0).
template <typename Name, typename Keep>
int OpenDown(DirReader& reader, int base, std::size_t depth, Name name, Keep keep) {
  int at = base;
  bool kept = true;
  for (std::size_t k = 0; k < depth; ++k) {
    const int next = reader.Open(at, name(k), false);
    if (!kept) reader.Close(at);
    if (next < 0) return next;
    at = next;
    kept = keep(k, next) || k + 1 == depth;
  }
  return at;
}

}  // namespace dw
