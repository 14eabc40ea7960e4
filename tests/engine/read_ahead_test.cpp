// The read-ahead must not change what a scan finds: the same rows in the
// same order, the same totals and the same failure reports as reading each
// directory on the spot, and no thread or descriptor left behind.
#include "engine/read_ahead.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "engine/grid_ops.h"
#include "engine/scanner.h"
#include "scan_doubles.h"
#include "support/fixture_tree.h"
#include "support/grid_rows.h"

namespace dw {
namespace {

using namespace testing;

struct Injection {
  std::map<std::string, int> openErrors, statErrors, listErrorAfter;
};

std::unique_ptr<FaultyReader> NewReader(const Injection& inj, std::atomic<int>* live,
                                        std::atomic<int>* peak = nullptr) {
  auto r = std::make_unique<FaultyReader>();
  r->peakDescriptors = peak;
  r->openErrors = inj.openErrors;
  r->statErrors = inj.statErrors;
  r->listErrorAfter = inj.listErrorAfter;
  r->liveDescriptors = live;
  return r;
}

struct Outcome {
  Rows rows;  // in the order the scan wrote them
  ScanTotals totals;
  std::vector<Reported> reports;
  std::vector<int> progress;
  int yields = 0;
};

Outcome Scan(const std::string& root, DirectorySource& source, int stopAtYield = 0,
             int failAtYield = 0) {
  GridStore grid;
  ClearGrid(grid, Language::English);
  RecordingHost host;
  host.stopAtYield = stopAtYield;
  host.failAtYield = failAtYield;
  Outcome o;
  GetDirSpace(root, o.totals, grid, host, EnglishNumbers(), source);
  o.rows = DataRows(grid);
  o.reports = host.reports;
  o.progress = host.progress;
  o.yields = host.yields;
  return o;
}

// The reading threads still running once those a stop left inside a call
// have ended (they close what they hold as they go), waiting up to 10 s.
int Settled(const ReadAheadSource& source) {
  for (int k = 0; k < 10000 && source.runningWorkers() > 0; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return source.runningWorkers();
}

// Descriptors open in the process's table.
int OpenDescriptors() {
  int n = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}

// The progress of a scan that reads ahead against reading on the spot: it
// may run ahead of the walk (top-level folders read whole meanwhile), so it
// is shown at least as often, never falls, and ends where the other does
// or, stopped early, no lower.
void ExpectProgressLike(const std::vector<int>& ahead, const std::vector<int>& spot,
                        const std::string& what) {
  EXPECT_GE(ahead.size(), spot.size()) << what;
  EXPECT_TRUE(std::is_sorted(ahead.begin(), ahead.end())) << what;
  if (spot.empty() || ahead.empty()) return;
  if (spot.back() == 100) {
    EXPECT_EQ(ahead.back(), 100) << what;
  } else {
    EXPECT_GE(ahead.back(), spot.back()) << what;
  }
}

// `a` read ahead, `b` on the spot.
void ExpectSame(const Outcome& a, const Outcome& b, const std::string& what) {
  EXPECT_EQ(a.rows, b.rows) << what;
  EXPECT_EQ(a.totals.totalFiles, b.totals.totalFiles) << what;
  EXPECT_EQ(a.totals.totalBytes, b.totals.totalBytes) << what;
  EXPECT_EQ(a.totals.unread, b.totals.unread) << what;
  EXPECT_EQ(a.reports, b.reports) << what;
  ExpectProgressLike(a.progress, b.progress, what);
  EXPECT_EQ(a.yields, b.yields) << what;
}

void Awkward(const FixtureTree& t) {
  for (const char* n :
       {"with space", "new\nline", "bad\xff\xfe", "\xed\x95\x9c\xea\xb5\xad", ".hidden"}) {
    t.File(std::string(n) + "/" + n, 11);
    t.File(std::string(n) + "/sub/x", 3);
  }
  t.File("top.bin", 1500000);
}

void Mixed(const FixtureTree& t) {
  t.File("media/disk.img", 5000000000);
  t.File("docs/a.txt", 123);
  t.HardLink("docs/a.txt", "docs/b.txt");
  t.Symlink("../docs", "media/docs-link");
  t.Symlink("loop", "media/loop");
  t.Fifo("media/pipe");
  t.File("closed/inside", 8);
  t.Chmod("closed", 0);
}

// 6 top-level folders, 4 below each, 3 below those, files everywhere.
void Bushy(const FixtureTree& t) {
  for (int a = 0; a < 6; ++a) {
    for (int b = 0; b < 4; ++b) {
      for (int c = 0; c < 3; ++c) {
        const std::string dir =
            "t" + std::to_string(a) + "/m" + std::to_string(b) + "/l" + std::to_string(c);
        for (int f = 0; f < 5; ++f)
          t.File(dir + "/f" + std::to_string(f), a * 1000 + b * 100 + c * 10 + f);
      }
      t.File("t" + std::to_string(a) + "/m" + std::to_string(b) + "/own", 77);
    }
  }
}

void ManySubdirs(const FixtureTree& t) {
  for (int d = 0; d < 1500; ++d) t.File("wide/d" + std::to_string(d) + "/f", d);
}

void Deep(const FixtureTree& t) {
  t.Dir("top");
  t.DeepChain("top", 1200, "d", 1, 2);
  t.File("side/x", 1);
}

// A folder of 6,000 files with subfolders among them: far past the point
// where its lengths are read in batches by several threads.
void BigDir(const FixtureTree& t) {
  t.Dir("big");
  for (int f = 0; f < 6000; ++f) t.File("big/f" + std::to_string(f), f);
  for (int d = 0; d < 5; ++d) t.File("big/sub" + std::to_string(d) + "/x", 7);
  t.File("after/y", 3);
}

// The start folder itself is big: the walk's own read goes out in batches.
void BigStart(const FixtureTree& t) {
  for (int f = 0; f < 3000; ++f) t.File("s" + std::to_string(f), 2 * f);
  t.File("sub/x", 1);
}

// More parents with unread subfolders at once than a small descriptor
// budget keeps open.
void Bushier(const FixtureTree& t) {
  for (int a = 0; a < 8; ++a) {
    for (int b = 0; b < 8; ++b) {
      for (int c = 0; c < 4; ++c) {
        const std::string dir =
            "t" + std::to_string(a) + "/m" + std::to_string(b) + "/l" + std::to_string(c);
        t.File(dir + "/f", a * 100 + b * 10 + c);
      }
    }
  }
}

// Names spread over the big folder, so that some fall among the files
// stat'ed by the lister and some among the batches, whatever the order of
// the listing.
std::map<std::string, int> Spread(int error) {
  std::map<std::string, int> m;
  for (int f : {7, 1500, 2900, 4100, 5999}) m["f" + std::to_string(f)] = error;
  return m;
}

TEST(ReadAhead, FindsWhatReadingOnTheSpotFinds) {
  struct Case {
    const char* what;
    void (*build)(const FixtureTree&);
    Injection inject;
  };
  const std::vector<Case> cases = {
      {"empty start directory", [](const FixtureTree&) {}, {}},
      {"awkward names", Awkward, {}},
      {"links, a fifo, a hard link, a sparse file", Mixed, {}},
      {"many folders on three levels", Bushy, {}},
      {"a folder of 1,500 folders", ManySubdirs, {}},
      {"1,200 levels deep", Deep, {}},
      {"an unreadable folder", Bushy, {{{"m2", EACCES}}, {}, {}}},
      {"a folder that vanished after its parent was listed", Bushy, {{{"t3", ENOENT}}, {}, {}}},
      {"a device error opening a folder", Bushy, {{{"l1", EIO}}, {}, {}}},
      {"a file whose length cannot be read", Bushy, {{}, {{"f3", ENOENT}}, {}}},
      {"a read error on files", Bushy, {{}, {{"own", EIO}}, {}}},
      {"listings that fail midway", Bushy, {{}, {}, {{"m1", 2}, {"t4", 0}}}},
      {"a big folder", BigDir, {}},
      {"a big start folder", BigStart, {}},
      {"lengths that vanished in a big folder", BigDir, {{}, Spread(ENOENT), {}}},
      {"lengths too big for stat in a big folder", BigDir, {{}, Spread(EOVERFLOW), {}}},
      {"entries that cannot be searched in a big folder", BigDir, {{}, Spread(EACCES), {}}},
      {"read errors in a big folder", BigDir, {{}, Spread(EIO), {}}},
      {"a big folder whose listing fails early", BigDir, {{}, {}, {{"big", 500}}}},
      {"a big folder whose listing fails late", BigDir, {{}, {}, {{"big", 4500}}}},
      {"read errors in a big start folder", BigStart, {{}, Spread(EIO), {}}},
      {"more parents than descriptors", Bushier, {}},
  };
  // Cases on the same tree share it: the big ones take a while to build.
  std::map<void (*)(const FixtureTree&), std::unique_ptr<FixtureTree>> trees;
  for (const Case& c : cases) {
    std::unique_ptr<FixtureTree>& tree = trees[c.build];
    if (!tree) {
      tree = std::make_unique<FixtureTree>();
      c.build(*tree);
    }
    const FixtureTree& t = *tree;
    std::atomic<int> live{0};
    FaultyReader plainReader;
    plainReader.openErrors = c.inject.openErrors;
    plainReader.statErrors = c.inject.statErrors;
    plainReader.listErrorAfter = c.inject.listErrorAfter;
    LocalDirectorySource plain(plainReader);
    const Outcome expected = Scan(t.root(), plain);

    struct Setup {
      const char* what;
      int workers;
      ReadAheadLimits limits;
    };
    for (const Setup& s :
         {Setup{"4 workers", 4, {}}, Setup{"1 worker", 1, {}}, Setup{"no workers", 0, {}},
          Setup{"a tight window and 3 descriptors", 3, {2, 64, 3, 0}},
          Setup{"2 workers and 3 for the disk", 2, {4096, 16u << 20, 0, 3}}}) {
      std::atomic<int> peak{0};
      ReadAheadSource ahead(
          s.workers, [&] { return NewReader(c.inject, &live, &peak); }, s.limits);
      const Outcome got = Scan(t.root(), ahead);
      const std::string what = std::string(c.what) + ", " + s.what;
      ExpectSame(got, expected, what);
      EXPECT_EQ(Settled(ahead), 0) << what;
      EXPECT_EQ(live.load(), 0) << what << ": descriptors left open";
      // The parents kept open for their subdirectories, and at most two
      // more per thread while it opens and lists one.
      const int threads = s.workers + s.limits.diskWorkers + 1;
      EXPECT_LE(peak.load(), ahead.descriptorBudget() + 2 * threads + 1) << what;
      if (!c.inject.openErrors.empty() || !c.inject.statErrors.empty() ||
          !c.inject.listErrorAfter.empty()) {
        continue;
      }
      // The system's reader, each thread in a descriptor table of its own:
      // a parent another thread opened is reopened from the start
      // directory, a big folder's batches too. The numbers its threads use
      // are taken in the process's table as well, so that a descriptor
      // closed in the wrong table shows.
      std::vector<int> taken;
      for (int k = 0; k < 64; ++k) taken.push_back(::open("/dev/null", O_RDONLY | O_CLOEXEC));
      const int openBefore = OpenDescriptors();
      ReadAheadSource own(s.workers, nullptr, s.limits);
      ExpectSame(Scan(t.root(), own), expected, what + ", the system's reader");
      EXPECT_EQ(Settled(own), 0) << what;
      EXPECT_EQ(OpenDescriptors(), openBefore) << what << ", the system's reader";
      for (const int fd : taken) ::close(fd);
    }
  }
}

TEST(ReadAhead, AStopEndsEveryWorkerAndLeavesTheSameRows) {
  FixtureTree t;
  t.File("own", 10);
  for (int top = 0; top < 5; ++top) {
    const std::string d = "top" + std::to_string(top);
    t.File(d + "/f", 1000);
    for (int s = 0; s < 2; ++s) {
      t.File(d + "/s" + std::to_string(s) + "/g", 100);
      for (int k = 0; k < 30; ++k)
        t.File(d + "/s" + std::to_string(s) + "/deeper/k" + std::to_string(k), 1);
    }
  }
  // Yields: top#1, its two subfolders and their "deeper" (5 in all), then
  // top#2 (6), its first subfolder (7) and that one's "deeper" (8).
  LocalDirectorySource plain8;
  const Outcome at8 = Scan(t.root(), plain8, 8);
  ASSERT_EQ(at8.rows.size(), 3u);
  EXPECT_EQ(at8.rows[2][1], "2");  // top#2's own file and its first subfolder's
  // At the first yield, inside a branch, between branches, at the last one.
  for (int stopAt : {1, 3, 5, 6, 8, 17, 25}) {
    LocalDirectorySource plain;
    const Outcome expected = Scan(t.root(), plain, stopAt);
    std::atomic<int> live{0};
    // Disk workers that never start reading must end as well.
    ReadAheadLimits withDisk;
    withDisk.diskWorkers = 4;
    ReadAheadSource ahead(
        6, [&] { return NewReader({}, &live); }, withDisk);
    const std::string what = "stopped at yield " + std::to_string(stopAt);
    ExpectSame(Scan(t.root(), ahead, stopAt), expected, what);
    EXPECT_EQ(Settled(ahead), 0) << what;
    EXPECT_EQ(live.load(), 0) << what;
  }
  std::atomic<int> live{0};

  // The same through a whole run: a sorted list of what was scanned, no worker left.
  GridStore grid;
  ResultTable table;
  RecordingHost host;
  host.start = t.root();
  host.stopAtYield = 8;
  ReadAheadSource again(6, [&] { return NewReader({}, &live); });
  const ScanTotals totals = dw::Run(
      host, RunTarget{grid, SortOptions{}, table, Language::English, EnglishNumbers()}, again);
  EXPECT_EQ(Settled(again), 0);
  EXPECT_EQ(live.load(), 0);
  EXPECT_EQ(totals.totalFiles, at8.totals.totalFiles);
  EXPECT_EQ(grid.rowCount(), 5);
}

TEST(ReadAhead, ALevelThatFailsInTheWalkSkipsWhatWasReadAheadBelowIt) {
  FixtureTree t;
  Bushy(t);
  // Yield 1 enters t?, 2 its first m?, 3 that one's first l?: failing there
  // ends the m? level; its other l? folders, read ahead by now, are skipped.
  for (int failAt : {3, 2, 9, 40}) {
    LocalDirectorySource plain;
    const Outcome expected = Scan(t.root(), plain, 0, failAt);
    ASSERT_EQ(expected.reports.size(), 1u) << failAt;
    EXPECT_EQ(expected.reports[0].procedure, "GetDirSpace");
    EXPECT_EQ(expected.reports[0].statement, 20240);
    std::atomic<int> live{0};
    ReadAheadSource ahead(4, [&] { return NewReader({}, &live); });
    ExpectSame(Scan(t.root(), ahead, 0, failAt), expected, "failing at " + std::to_string(failAt));
    EXPECT_EQ(Settled(ahead), 0);
    EXPECT_EQ(live.load(), 0);
  }
}

TEST(ReadAhead, DirectoriesTheWalkSkipsLeaveTheLookAhead) {
  // "wide" has 40 folders below it, each with a file and a folder (one
  // without would not count in the look-ahead), "next" one folder: failing
  // at the yield before "d1" skips the 39 from there on.
  FixtureTree t;
  for (int d = 0; d < 40; ++d) {
    t.File("wide/d" + std::to_string(d) + "/f", 1);
    t.Dir("wide/d" + std::to_string(d) + "/s");
  }
  t.File("next/only/f", 2);
  ReadAheadLimits limits;
  limits.directories = 8;
  ReadAheadSource ahead(3, nullptr, limits);
  RecordingHost host;
  host.failAtYield = 4;
  int atLastYield = -1;
  host.onYield = [&] {
    if (host.yields == 1) {
      // Entering "wide": let the workers fill the look-ahead first.
      for (int k = 0; k < 2000 && ahead.aheadDirectories() < limits.directories; ++k) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    atLastYield = ahead.aheadDirectories();
  };
  GridStore grid;
  ClearGrid(grid, Language::English);
  ScanTotals totals;
  GetDirSpace(t.root(), totals, grid, host, EnglishNumbers(), ahead);
  ASSERT_EQ(host.yields, 6);  // wide, d0, d0/s, d1 (fails), next, only
  ASSERT_EQ(host.reports.size(), 1u);
  // Only "next/only" may still count: had the skipped folders stayed in the
  // look-ahead, the workers would have stopped for the rest of the scan.
  EXPECT_LE(atLastYield, 1);
  EXPECT_EQ(totals.totalFiles, 1 + 1);  // d0's file and next/only's
}

TEST(ReadAhead, SiblingsTheWalkSkipsLeaveTheLookAhead) {
  // The walk takes the first of 40 folders, then the 31st: the 29 between
  // are dropped, and those read ahead among them no longer count. Each
  // has a folder of its own: one without would not count.
  FixtureTree t;
  for (int d = 0; d < 40; ++d) {
    t.File("d" + std::to_string(d) + "/f", 1);
    t.Dir("d" + std::to_string(d) + "/s");
  }
  ReadAheadLimits limits;
  limits.directories = 8;
  ReadAheadSource ahead(3, nullptr, limits);
  const DirListing start = ahead.ReadStart(t.root());
  ASSERT_EQ(start.subdirs.size(), 40u);
  ahead.ReadChild(1, start.subdirs[0]);
  for (int k = 0; k < 2000 && ahead.aheadDirectories() < limits.directories; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ahead.ReadChild(1, start.subdirs[30]);
  EXPECT_LE(ahead.aheadDirectories(), limits.directories + 1);
  for (std::size_t k = 31; k < 40; ++k) {
    EXPECT_EQ(ahead.ReadChild(1, start.subdirs[k]).files, 1) << k;
  }
  // Every folder is taken or dropped: none is left counting.
  EXPECT_EQ(ahead.aheadDirectories(), 0);
  ahead.Close();
}

// Counts the directories opened, on whichever thread.
class CountingReader : public DirReader {
 public:
  explicit CountingReader(std::atomic<int>& opened) : opened_(opened) {}
  int Open(int parentFd, const char* name, bool followLinks) override {
    const int fd = DirReader::Open(parentFd, name, followLinks);
    if (fd >= 0) ++opened_;
    return fd;
  }

 private:
  std::atomic<int>& opened_;
};

TEST(ReadAhead, BigFoldersOfEmptyFoldersDoNotStopTheReadAhead) {
  // Two folders of 300 empty folders, each listing far bigger than the
  // whole name budget: had the empty folders counted in the look-ahead, or
  // one listing filled it, the workers would stop, and the walk would get
  // each folder from the front reader once it asks.
  FixtureTree t;
  for (const char* top : {"a", "b"}) {
    for (int d = 0; d < 300; ++d) t.Dir(std::string(top) + "/d" + std::to_string(d));
  }
  ReadAheadLimits limits;
  limits.directories = 4;
  limits.nameBytes = 256;
  std::atomic<int> opened{0};
  ReadAheadSource ahead(4, [&] { return std::make_unique<CountingReader>(opened); }, limits);
  RecordingHost host;
  constexpr int kAll = 1 + 2 + 600;
  int atSecondYield = 0;
  host.onYield = [&] {
    if (host.yields != 1) return;  // the walk is about to take a's first folder
    for (int k = 0; k < 5000 && opened.load() < kAll; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    atSecondYield = opened.load();
  };
  GridStore grid;
  ClearGrid(grid, Language::English);
  ScanTotals totals;
  GetDirSpace(t.root(), totals, grid, host, EnglishNumbers(), ahead);
  EXPECT_EQ(atSecondYield, kAll);
  EXPECT_EQ(host.yields, 2 + 600);
  EXPECT_EQ(ahead.aheadDirectories(), 0);
}

// What a handler of the program's or of a library's may do: write to a
// pipe of the process's (a window system's wake-up).
std::atomic<int> signalPipe{-1};
std::atomic<int> signalWrites{0};
std::atomic<int> signalWritesFailed{0};
extern "C" void WriteOnSignal(int) {
  const int saved = errno;
  if (::write(signalPipe.load(), "s", 1) == 1) {
    ++signalWrites;
  } else {
    ++signalWritesFailed;
  }
  errno = saved;
}

TEST(ReadAhead, ASignalToTheProcessIsNotHandledOnAReadingThread) {
  // A reading thread has a descriptor table of its own, in which the
  // pipe's number is not the pipe.
  FixtureTree t;
  Bushier(t);
  int pipeFds[2];
  ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK), 0);
  signalPipe = pipeFds[1];
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = WriteOnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ASSERT_EQ(::sigaction(SIGUSR1, &action, &previous), 0);
  // Once the walk's thread blocks it (after the reading threads started
  // without), the system hands it to another.
  sigset_t usr1;
  sigset_t mask;
  sigemptyset(&usr1);
  sigaddset(&usr1, SIGUSR1);
  ReadAheadSource ahead(4);
  RecordingHost host;
  int sent = 0;
  host.onYield = [&] {
    if (sent == 0) ::pthread_sigmask(SIG_BLOCK, &usr1, &mask);
    if (sent++ < 200) ::kill(::getpid(), SIGUSR1);
  };
  GridStore grid;
  ClearGrid(grid, Language::English);
  ScanTotals totals;
  GetDirSpace(t.root(), totals, grid, host, EnglishNumbers(), ahead);
  EXPECT_EQ(Settled(ahead), 0);
  ::pthread_sigmask(SIG_SETMASK, &mask, nullptr);  // one still pending comes here
  ::sigaction(SIGUSR1, &previous, nullptr);
  EXPECT_GT(sent, 1);
  EXPECT_GT(signalWrites.load(), 0);
  EXPECT_EQ(signalWritesFailed.load(), 0);
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
}

// Once the walk has left a folder for good its subfolders' slots go: what a
// scan holds follows the look-ahead and the depth, not the size of the tree.
TEST(ReadAhead, SlotsAreFreedBehindTheWalk) {
  constexpr int kFolders = 40, kBelow = 50;
  struct Case {
    const char* what;
    void (*build)(const FixtureTree&);
    long long bound;  // the slots a scan may hold at once
  };
  const int workers = 3;
  ReadAheadLimits limits;
  limits.directories = 8;
  limits.nameBytes = 4096;
  // The start folder's subfolders, the walk's path, and what the look-ahead
  // holds (those that keep reading near the walk go on to twice its bound,
  // and each thread may finish one more): each directory read ahead with
  // all its subfolders.
  const long long ahead = (2 * limits.directories + workers + 2) * static_cast<long long>(kBelow);
  for (const Case& c : {Case{"deep: 40 chains of 50 levels",
                             [](const FixtureTree& t) {
                               for (int d = 0; d < kFolders; ++d) {
                                 const std::string top = "c" + std::to_string(d);
                                 t.Dir(top);
                                 t.DeepChain(top, kBelow, "d", 1, 1);
                               }
                             },
                             // The walk's chain, and one more that each reading
                             // thread (the front reader's too) may hold a task in.
                             kFolders + (workers + 2) * kBelow},
                        Case{"wide: 40 folders of 50 subfolders",
                             [](const FixtureTree& t) {
                               for (int d = 0; d < kFolders; ++d) {
                                 for (int e = 0; e < kBelow; ++e) {
                                   t.Dir("w" + std::to_string(d) + "/e" + std::to_string(e));
                                 }
                               }
                             },
                             kFolders + kBelow + ahead}}) {
    FixtureTree t;
    c.build(t);
    LocalDirectorySource plain;
    const Outcome expected = Scan(t.root(), plain);
    ReadAheadSource source(workers, nullptr, limits);
    long long most = 0;
    GridStore grid;
    ClearGrid(grid, Language::English);
    RecordingHost host;
    host.onYield = [&] { most = std::max(most, source.aliveSlots()); };
    Outcome o;
    GetDirSpace(t.root(), o.totals, grid, host, EnglishNumbers(), source);
    o.rows = DataRows(grid);
    o.reports = host.reports;
    o.progress = host.progress;
    o.yields = host.yields;
    ExpectSame(o, expected, c.what);
    const long long all = kFolders * (kBelow + 1) + 1;
    EXPECT_GT(most, 0) << c.what;
    EXPECT_LE(most, c.bound) << c.what << " of " << all;
    source.Close();
    EXPECT_EQ(Settled(source), 0) << c.what;
    EXPECT_EQ(source.aliveSlots(), 0) << c.what;
  }
}

// Lowers the soft descriptor limit for one test and puts it back.
class DescriptorLimit {
 public:
  explicit DescriptorLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    struct rlimit low = saved_;
    low.rlim_cur = std::min(soft, saved_.rlim_cur);
    ok_ = ::setrlimit(RLIMIT_NOFILE, &low) == 0;
  }
  ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  bool ok() const { return ok_; }

 private:
  struct rlimit saved_ {};
  bool ok_ = false;
};

TEST(ReadAhead, AFewDescriptorsServeADeepChainAndABushyTree) {
  struct Case {
    const char* what;
    void (*build)(const FixtureTree&);
  };
  for (const Case& c : {Case{"5,000 levels deep",
                             [](const FixtureTree& t) {
                               t.Dir("top");
                               t.DeepChain("top", 5000, "d", 1, 3);
                               t.File("after/x", 1);
                             }},
                        Case{"a bushy tree", Bushier}}) {
    FixtureTree t;
    c.build(t);
    LocalDirectorySource plain;
    const Outcome expected = Scan(t.root(), plain);
    DescriptorLimit limit(64);
    ASSERT_TRUE(limit.ok());
    std::atomic<int> live{0}, peak{0};
    const int workers = 4;
    ReadAheadSource ahead(workers, [&] { return NewReader({}, &live, &peak); });
    ExpectSame(Scan(t.root(), ahead), expected, c.what);
    // Half of what the limit leaves, less a few for reading what the
    // workers cannot.
    EXPECT_LE(ahead.descriptorBudget(), 32) << c.what;
    EXPECT_GE(ahead.descriptorBudget(), 16) << c.what;
    EXPECT_LE(peak.load(), ahead.descriptorBudget() + 2 * (workers + 1) + 1) << c.what;
    EXPECT_EQ(Settled(ahead), 0) << c.what;
    EXPECT_EQ(live.load(), 0) << c.what;
  }
}

TEST(ReadAhead, TheParentsKeptOpenNeverPassTheBudget) {
  FixtureTree t;
  Bushier(t);
  DescriptorLimit limit(48);
  ASSERT_TRUE(limit.ok());
  // Opens that take a moment keep parents open long enough to be seen.
  auto shared = std::make_shared<SlowReader::Shared>();
  shared->openDelay = std::chrono::milliseconds(1);
  ReadAheadSource ahead(4, [shared] { return std::make_unique<SlowReader>(shared); });
  GridStore grid;
  ClearGrid(grid, Language::English);
  RecordingHost host;
  int most = 0;
  // Polled on the walk's thread, at every folder it enters.
  host.onYield = [&] { most = std::max(most, ahead.openParents()); };
  ScanTotals totals;
  GetDirSpace(t.root(), totals, grid, host, EnglishNumbers(), ahead);
  EXPECT_EQ(totals.totalFiles, 8 * 8 * 4);
  EXPECT_GT(most, 1) << "parents were kept";
  EXPECT_LE(most, ahead.descriptorBudget());
}

TEST(ReadAhead, TheProgressRisesAsTopLevelFoldersAreReadWholeWhereTheWalkIsBehind) {
  // Six top-level folders; the walk's first holds a folder whose opening
  // waits at the latch, so the walk waits there while the workers read
  // the other five whole: the progress must come to five of six meanwhile.
  FixtureTree t;
  for (int a = 0; a < 6; ++a) {
    for (int b = 0; b < 3; ++b) t.File("t" + std::to_string(a) + "/m" + std::to_string(b) + "/f", 1);
  }
  LocalDirectorySource plain;
  const DirListing start = plain.ReadStart(t.root());  // in the walk's order
  plain.Close();
  ASSERT_EQ(start.subdirs.size(), 6u);
  t.Dir(std::string(start.subdirs[0]) + "/stuck");
  auto shared = std::make_shared<SlowReader::Shared>();
  shared->stuck = "stuck";
  shared->listDelay = std::chrono::milliseconds(2);
  ReadAheadSource ahead(4, [shared] { return std::make_unique<SlowReader>(shared); });
  GridStore grid;
  ClearGrid(grid, Language::English);
  RecordingHost host;
  int whileWaiting = 0;
  host.onWait = [&] {
    if (shared->held.load() == 0) return;
    whileWaiting = host.progress.empty() ? 0 : host.progress.back();
    // Released at five of six, or after about 5 s.
    if (whileWaiting >= 83 || host.waits >= 2500) shared->Release();
  };
  ScanTotals totals;
  GetDirSpace(t.root(), totals, grid, host, EnglishNumbers(), ahead);
  shared->Release();
  EXPECT_EQ(whileWaiting, 83);
  ASSERT_FALSE(host.progress.empty());
  EXPECT_EQ(host.progress.front(), 17);
  EXPECT_TRUE(std::is_sorted(host.progress.begin(), host.progress.end()));
  EXPECT_EQ(host.progress.back(), 100);
  EXPECT_EQ(totals.totalFiles, 6 * 3);
  EXPECT_EQ(Settled(ahead), 0);
}

// A slow file system: the walk's thread never calls the reader, so it never
// waits longer than about one poll between asking its host (every call of
// Yield or Waiting) whether to stop, however long each read takes. No
// timing is asserted but that the longest gap stays below a listing's delay,
// which any read on the walk's thread would take at least.
TEST(ReadAhead, TheWalkNeverWaitsInsideTheReaderOfASlowFileSystem) {
  FixtureTree t;
  t.File("own", 5);
  t.File("a/f", 10);
  t.File("a/x/g", 20);
  t.File("b/h", 30);
  t.Dir("b/y");
  FixtureTree big;
  BigDir(big);
  struct Case {
    const char* what;
    const FixtureTree& tree;
    int workers;
    int listMs, statMs;
  };
  for (const Case& c : {Case{"one reader, slow listings and lengths", t, 0, 150, 10},
                        Case{"three workers, slow listings and lengths", t, 3, 150, 10},
                        Case{"three workers, a big folder in batches", big, 3, 0, 0},
                        Case{"one reader, a big folder", big, 0, 0, 0}}) {
    LocalDirectorySource plain;
    const Outcome expected = Scan(c.tree.root(), plain);
    auto shared = std::make_shared<SlowReader::Shared>();
    shared->listDelay = std::chrono::milliseconds(c.listMs);
    shared->statDelay = std::chrono::milliseconds(c.statMs);
    ReadAheadSource ahead(c.workers, [shared] { return std::make_unique<SlowReader>(shared); });

    GridStore grid;
    ClearGrid(grid, Language::English);
    RecordingHost host;
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    Clock::duration longest{};
    const auto tick = [&] {
      const Clock::time_point now = Clock::now();
      longest = std::max(longest, now - last);
      last = now;
    };
    host.onYield = tick;
    host.onWait = tick;
    ScanTotals totals;
    GetDirSpace(c.tree.root(), totals, grid, host, EnglishNumbers(), ahead);
    tick();
    EXPECT_EQ(DataRows(grid), expected.rows) << c.what;
    EXPECT_EQ(totals.totalBytes, expected.totals.totalBytes) << c.what;
    EXPECT_EQ(host.reports, expected.reports) << c.what;
    EXPECT_EQ(host.yields, expected.yields) << c.what;
    EXPECT_FALSE(shared->Called(std::this_thread::get_id())) << c.what;
    if (c.listMs > 0) {
      EXPECT_GT(host.waits, 0) << c.what;
      EXPECT_LT(longest, std::chrono::milliseconds(c.listMs)) << c.what;
    }
    EXPECT_EQ(Settled(ahead), 0) << c.what;
  }
}

// Opens that wait (a network share) call in more workers, and every file's
// length then goes out on its own: still the same rows as reading on the spot.
TEST(ReadAhead, ASlowFileSystemFindsTheSame) {
  for (void (*build)(const FixtureTree&) : {Bushy, BigDir}) {
    FixtureTree t;
    build(t);
    LocalDirectorySource plain;
    const Outcome expected = Scan(t.root(), plain);
    auto shared = std::make_shared<SlowReader::Shared>();
    shared->openDelay = std::chrono::milliseconds(2);
    ReadAheadLimits limits;
    limits.slowWorkers = 6;
    ReadAheadSource ahead(
        2, [shared] { return std::make_unique<SlowReader>(shared); }, limits);
    ExpectSame(Scan(t.root(), ahead), expected, "slow opens");
    EXPECT_EQ(Settled(ahead), 0);
  }
}

// A file system that stops answering: Stop returns while a reader is still
// stuck in its call, a new scan starts at once, and the stuck thread ends
// on its own once the call returns, closing what it held.
TEST(ReadAhead, AStopReturnsWhileAReadHangs) {
  FixtureTree t;
  t.File("own", 5);
  for (const char* d : {"a", "b", "c", "d"}) t.File(std::string(d) + "/f", 100);
  t.Dir("stuck");
  t.File("stuck/inside/x", 1);
  FixtureTree other;
  other.File("p/q", 7);
  LocalDirectorySource plainReader;
  const Outcome full = Scan(t.root(), plainReader);
  const Outcome otherExpected = Scan(other.root(), plainReader);
  for (int workers : {0, 3}) {
    const std::string what = std::to_string(workers) + " workers";
    auto shared = std::make_shared<SlowReader::Shared>();
    shared->stuck = "stuck";
    {
      ReadAheadSource ahead(workers, [shared] { return std::make_unique<SlowReader>(shared); });
      GridStore grid;
      ClearGrid(grid, Language::English);
      RecordingHost host;
      // Stop is pressed while the walk waits and a reader hangs.
      host.onWait = [&] {
        if (shared->held.load() > 0 && host.stopAtWait == 0) host.stopAtWait = host.waits + 1;
      };
      ScanTotals totals;
      GetDirSpace(t.root(), totals, grid, host, EnglishNumbers(), ahead);
      ASSERT_EQ(shared->held.load(), 1) << what << ": the stop waited for the hung read";
      EXPECT_GT(ahead.runningWorkers(), 0) << what;
      // What was summed: the rows of the complete run up to where it stopped.
      const int rows = grid.rowCount() - 2;
      ASSERT_GE(rows, 1) << what;
      ASSERT_LE(static_cast<std::size_t>(rows), full.rows.size()) << what;
      for (int r = 1; r < rows; ++r) {
        EXPECT_EQ(grid.text(r, 0), full.rows[static_cast<std::size_t>(r - 1)][0]) << what;
        EXPECT_EQ(grid.text(r, 1), full.rows[static_cast<std::size_t>(r - 1)][1]) << what;
      }
      EXPECT_TRUE(host.reports.empty()) << what;

      // Closing again (as its owner's end does) leaves the hung thread's
      // scan alone, and the next scan does not wait for it.
      ahead.Close();
      ExpectSame(Scan(other.root(), ahead), otherExpected, what + ", the next scan");
      EXPECT_EQ(shared->held.load(), 1) << what;
    }  // the source ends while its thread still hangs

    shared->Release();
    // The thread ends on its own and lets go of its reader and the scan.
    for (int k = 0; k < 10000 && shared.use_count() > 1; ++k) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(shared.use_count(), 1) << what;
  }
}

// Runs `scan` in a child process under a soft limit; its exit status.
int UnderLimit(int resource, rlim_t soft, const std::function<int()>& scan) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    struct rlimit rl;
    ::getrlimit(resource, &rl);
    rl.rlim_cur = std::min(soft, rl.rlim_max);
    if (::setrlimit(resource, &rl) != 0) ::_exit(90);
    ::_exit(scan());
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

// Few descriptors or little address space: the read-ahead finds exactly
// what the one-thread scan finds, with no failure reported.
TEST(ReadAhead, LowLimitsLoseNothing) {
  FixtureTree t;
  Bushier(t);
  t.Dir("chain");
  t.DeepChain("chain", 300, "d", 1, 2);
  LocalDirectorySource unlimited;
  const Outcome expected = Scan(t.root(), unlimited);
  ASSERT_TRUE(expected.reports.empty());
  const auto compare = [&] {
    LocalDirectorySource plain;
    const Outcome one = Scan(t.root(), plain);
    ReadAheadLimits limits;
    limits.diskWorkers = 8;
    limits.slowWorkers = 8;
    // Listings that take a moment keep many descriptors open at once.
    auto shared = std::make_shared<SlowReader::Shared>();
    shared->listDelay = std::chrono::milliseconds(1);
    ReadAheadSource ahead(
        16, [shared] { return std::make_unique<SlowReader>(shared); }, limits);
    const Outcome many = Scan(t.root(), ahead);
    if (one.rows != expected.rows || !one.reports.empty()) return 1;  // the one-thread scan
    if (many.rows != expected.rows) return 2;
    if (!many.reports.empty()) return 3;
    return 0;
  };
  for (rlim_t n : std::initializer_list<rlim_t>{16, 24, 32, 64}) {
    EXPECT_EQ(UnderLimit(RLIMIT_NOFILE, n, compare), 0) << "ulimit -n " << n;
  }
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
  // (A sanitizer's shadow memory alone needs more address space than that.)
  EXPECT_EQ(UnderLimit(RLIMIT_AS, rlim_t{1} << 30, compare), 0) << "ulimit -v 1 GB";
#endif
}

// Lists `files` files of one byte each, every length known from the listing,
// without touching a disk.
class ManyFilesReader : public DirReader {
 public:
  explicit ManyFilesReader(int files) : files_(files) {}
  void Begin(int) override { next_ = 0; }
  int Next(DirEntry& entry) override {
    if (next_ == files_) return 0;
    name_ = "file" + std::to_string(next_++);
    entry = DirEntry{};
    entry.name = name_;
    entry.length = 1;
    return 1;
  }
  bool IsSystemDirectory(int) override { return false; }

 private:
  int files_;
  int next_ = 0;
  std::string name_;
};

// Keeps every batch and never runs one: the lister has to.
class IdlePool : public StatPool {
 public:
  std::deque<StatBatch> batches;
  std::size_t mostHeld = 0;  // batches holding their names at a post, at most
  StatBatch& NewBatch() override { return batches.emplace_back(); }
  void Post(StatBatch&) override {
    std::size_t held = 0;
    for (const StatBatch& b : batches) {
      if (b.at.capacity() > 0) ++held;
    }
    mostHeld = std::max(mostHeld, held);
  }
};

TEST(ReadAhead, ABigDirectoryHoldsOnlyAFewBatchesAtOnce) {
  // 300 batches of files after the first 1,024: all of them held until the
  // end of the listing had let memory grow with the directory.
  ManyFilesReader reader(1024 + 300 * 512);
  IdlePool pool;
  const DirListing l = GetFileSpace(reader, 3, nullptr, &pool);
  EXPECT_EQ(l.outcome, DirListing::Outcome::Read);
  EXPECT_EQ(l.files, 1024 + 300 * 512);
  EXPECT_EQ(l.bytes, 1024 + 300 * 512);
  EXPECT_EQ(pool.batches.size(), 300u);
  EXPECT_LT(pool.mostHeld, 100u);
  std::size_t kept = 0;  // batches that still hold buffers after the listing
  for (const StatBatch& b : pool.batches) {
    if (b.at.capacity() > 0 || b.length.capacity() > 0 ||
        b.names.capacity() > std::string().capacity()) {
      ++kept;
    }
  }
  EXPECT_EQ(kept, 0u);
}

TEST(ReadAhead, WorkersFollowTheCoresWithACap) {
  const int workers = ReadAheadWorkerCount();
  EXPECT_GE(workers, 0);
  EXPECT_LE(workers, kMaxReadAheadWorkers);
  EXPECT_NE(workers, 1);  // one core means no workers at all
  // A single-thread source never starts a thread.
  FixtureTree t;
  t.File("a/b", 1);
  auto source = NewDirectorySource(true);
  EXPECT_NE(dynamic_cast<LocalDirectorySource*>(source.get()), nullptr);
  EXPECT_EQ(Scan(t.root(), *source).totals.totalFiles, 1);
}

}  // namespace
}  // namespace dw
