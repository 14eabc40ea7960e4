// The read-ahead must not change what a scan finds: the same rows in the
// same order, the same totals and the same failure reports as reading each
// directory on the spot, and no thread or descriptor left behind.
#include "engine/read_ahead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/grid_ops.h"
#include "engine/scanner.h"
#include "scan_doubles.h"
#include "support/fixture_tree.h"

namespace dw {
namespace {

using testing::FaultyReader;
using testing::FixtureTree;
using testing::RecordingHost;
using testing::Reported;
using Rows = std::vector<std::vector<std::string>>;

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
  for (int r = 1; r <= grid.rowCount() - 2; ++r) {
    o.rows.push_back({grid.text(r, 0), grid.text(r, 1), grid.text(r, 2)});
  }
  o.reports = host.reports;
  o.progress = host.progress;
  o.yields = host.yields;
  return o;
}

void ExpectSame(const Outcome& a, const Outcome& b, const std::string& what) {
  EXPECT_EQ(a.rows, b.rows) << what;
  EXPECT_EQ(a.totals.totalFiles, b.totals.totalFiles) << what;
  EXPECT_EQ(a.totals.totalBytes, b.totals.totalBytes) << what;
  EXPECT_EQ(a.reports, b.reports) << what;
  EXPECT_EQ(a.progress, b.progress) << what;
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
  };
  for (const Case& c : cases) {
    FixtureTree t;
    c.build(t);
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
    for (const Setup& s : {Setup{"4 workers", 4, {}}, Setup{"1 worker", 1, {}},
                           Setup{"a tight window", 3, {2, 64, 2}}}) {
      std::atomic<int> peak{0};
      ReadAheadSource ahead(
          s.workers, [&] { return NewReader(c.inject, &live, &peak); }, s.limits);
      const Outcome got = Scan(t.root(), ahead);
      const std::string what = std::string(c.what) + ", " + s.what;
      ExpectSame(got, expected, what);
      EXPECT_EQ(ahead.runningWorkers(), 0) << what;
      EXPECT_EQ(live.load(), 0) << what << ": descriptors left open";
      // The parents kept open for their subdirectories, and at most two
      // more per thread while it opens and lists one.
      EXPECT_LE(peak.load(), ahead.descriptorBudget() + 2 * (s.workers + 1) + 1) << what;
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
  // top#2 (6), its first subfolder (7) and that one's "deeper" (8): stop there.
  LocalDirectorySource plain;
  const Outcome expected = Scan(t.root(), plain, 8);
  ASSERT_EQ(expected.rows.size(), 3u);
  EXPECT_EQ(expected.rows[2][1], "2");  // top#2's own file and its first subfolder's

  std::atomic<int> live{0};
  ReadAheadSource ahead(6, [&] { return NewReader({}, &live); });
  const Outcome got = Scan(t.root(), ahead, 8);
  ExpectSame(got, expected, "stopped");
  EXPECT_EQ(ahead.runningWorkers(), 0);
  EXPECT_EQ(live.load(), 0);

  // The same through a whole run: a sorted list of what was scanned, no worker left.
  GridStore grid;
  ResultTable table;
  RecordingHost host;
  host.start = t.root();
  host.stopAtYield = 8;
  ReadAheadSource again(6, [&] { return NewReader({}, &live); });
  const ScanTotals totals = dw::Run(
      host, RunTarget{grid, SortOptions{}, table, Language::English, EnglishNumbers()}, again);
  EXPECT_EQ(again.runningWorkers(), 0);
  EXPECT_EQ(live.load(), 0);
  EXPECT_EQ(totals.totalFiles, expected.totals.totalFiles);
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
    EXPECT_EQ(live.load(), 0);
  }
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
