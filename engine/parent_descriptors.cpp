#include "engine/parent_descriptors.h"

#include <sched.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace dw {

thread_local int tTable = 0;

namespace {
std::atomic<int> lastTable{0};
}  // namespace

bool UnshareDescriptorTable(int keep) {
  BlockProcessSignals();
  if (::unshare(CLONE_FILES) != 0) return false;
#ifdef SYS_close_range
  if (keep >= 3) {
    if (keep > 3) ::syscall(SYS_close_range, 3u, static_cast<unsigned>(keep - 1), 0u);
    ::syscall(SYS_close_range, static_cast<unsigned>(keep + 1), ~0u, 0u);
  } else {
    ::syscall(SYS_close_range, 3u, ~0u, 0u);
  }
#endif
  tTable = lastTable.fetch_add(1, std::memory_order_relaxed) + 1;  // only a number of its own
  return true;
}

void BlockProcessSignals() {
  sigset_t all;
  sigfillset(&all);
  for (const int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigdelset(&all, fault);
  ::pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

void FdOwner::CloseMail() {
  if (!hasMail.load()) return;
  std::vector<int> fds;
  {
    std::lock_guard lock(mu);
    fds.swap(mail);
    // Relaxed: under the lock, which a poster takes before it sets it again.
    hasMail.store(false, std::memory_order_relaxed);
  }
  for (const int fd : fds) reader->Close(fd);
}

void CloseOrPost(SharedFd& d) {
  FdOwner& o = *d.owner;
  if (o.table == tTable) {
    o.reader->Close(d.fd);
    return;
  }
  std::lock_guard lock(o.mu);
  try {
    o.mail.push_back(d.fd);
  } catch (const std::bad_alloc&) {
    return;  // closed with its thread's table
  }
  o.hasMail.store(true);  // spares the owner the lock; the lock orders the mail
}

bool Pin(SharedFd& d) {
  // Its descriptor came with the listing that named the subdirectory.
  int r = d.refs.load();
  while (r > 0 && !d.refs.compare_exchange_weak(r, r + 1)) {
  }
  return r > 0;
}

void ParentBudget::Set(int parents) {
  budget_.store(std::max(1, parents));
}

bool ParentBudget::TryKeep() {
  // A compare-exchange, not an add given back when over: the count is read
  // as the number open (tests poll it), which must never pass the budget.
  int now = open_.load();
  while (now < budget() && !open_.compare_exchange_weak(now, now + 1)) {
  }
  return now < budget();
}

}  // namespace dw
