// The walk's rules on in-memory trees: row order, totals, yields, stop and
// failures, independent of any file system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/grid_ops.h"
#include "engine/scanner.h"
#include "scan_doubles.h"
#include "support/grid_rows.h"

namespace dw {
namespace {

using namespace testing;

// What one scan leaves behind for the checks. ScanFake itself clears only the grid, so each tree
// gets a fresh Scan; otherwise the host's log, progress and reports of two scans could run
// together.
struct Scan {
  GridStore grid;
  ScanTotals totals;
  RecordingHost host;
  std::vector<std::string> reads;
};

// Walks an in-memory tree as "/r". The source writes to the host's own log, which is what lets a
// test check the order of reads against yields and stop polls. Taking root by value lets a caller
// scan the same tree again. The reads are copied out because the source ends with this function.
void ScanFake(Scan& s, FakeDir root, const NumberFormat& fmt = EnglishNumbers()) {
  ClearGrid(s.grid, Language::English);
  FakeSource source(std::move(root), &s.host.log);
  GetDirSpace("/r", s.totals, s.grid, s.host, fmt, source);
  s.reads = source.reads;
  // The empty row stays last.
  const int last = s.grid.rowCount() - 1;
  // Checked here rather than in one test, so stopped and failed scans are held to it too.
  for (int c = 0; c < GridStore::kColumns; ++c) EXPECT_EQ(s.grid.text(last, c), "");
}

TEST(GetDirSpace, OneRowPerTopLevelBranchInVisitOrder) {
  Scan s;
  // A row sums its whole branch, and rounding comes after the sum: C alone has 4999 bytes, which
  // would show as 0.00, but C1 and C1a bring it to 5001, or 0.005001 MB, shown as 0.01. The row
  // for "/r" holds only the 2 files directly in it.
  ScanFake(s, Dir("r", 2, 100,
                  {Dir("A", 1, 1500000, {Dir("A1", 2, 10)}), Dir("B", 0, 0),
                   Dir("C", 3, 4999, {Dir("C1", 1, 1, {Dir("C1a", 1, 1)})})}));
  EXPECT_EQ(DataRows(s.grid), (Rows{{"/r", "2", "0.00"},
                                    {"/r/A", "3", "1.50"},
                                    {"/r/B", "0", "0.00"},
                                    {"/r/C", "5", "0.01"}}));
  EXPECT_EQ(s.totals.totalFiles, 10);
  EXPECT_EQ(s.totals.totalBytes, 1505111);
  // Progress moves once per top-level branch; A1, C1 and C1a add no steps.
  EXPECT_EQ(s.host.progress, (std::vector<int>{33, 67, 100}));
  EXPECT_EQ(s.reads, (std::vector<std::string>{"", "A", "A/A1", "B", "C", "C/C1", "C/C1/C1a"}));
  EXPECT_TRUE(s.host.reports.empty());
  // A yield and right after it the stop poll before every subdirectory, at every depth.
  std::vector<std::string> expected;
  for (const std::string& r : s.reads) {
    // The start directory is read without a yield or poll before it.
    if (r.empty()) continue;
    expected.insert(expected.end(), {"yield", "poll", "read " + r});
  }
  EXPECT_EQ(s.host.log, expected);
}

TEST(GetDirSpace, AStopLeavesTheRowsScannedSoFar) {
  FakeDir root = Dir("r", 1, 10, {});
  for (const char* t : {"T1", "T2", "T3", "T4", "T5"}) {
    root.subdirs.push_back(Dir(t, 1, 1000, {Dir("S1", 1, 100), Dir("S2", 1, 100)}));
  }
  struct Case {
    const char* what;
    // Counted from 1; 0 lets the scan run to its end.
    int stopAtYield;  // yields: T1, T1/S1, T1/S2, T2, T2/S1, T2/S2, ...
    Rows rows;
    std::int64_t files, bytes;
    std::vector<int> progress;
    std::string lastRead;
  };
  for (const Case& c : {
           // Yield 6 belongs to T2/S2, so that folder is never read and T2 keeps 2 of its 3 files:
           // 1 + 3 + 2 = 6 files and 10 + 1200 + 1100 = 2310 bytes. Progress still tells 60, the
           // step of T3, although T3 is not entered.
           Case{"inside the second branch",
                6,
                {{"/r", "1", "0.00"}, {"/r/T1", "3", "0.00"}, {"/r/T2", "2", "0.00"}},
                6,
                2310,
                {20, 40, 60},
                "T2/S1"},
           Case{"before the second branch",
                4,
                {{"/r", "1", "0.00"}, {"/r/T1", "3", "0.00"}},
                4,
                1210,
                {20, 40},
                "T1/S2"},
           Case{"never", 0, {}, 16, 6010, {20, 40, 60, 80, 100}, "T5/S2"},
       }) {
    Scan s;
    s.host.stopAtYield = c.stopAtYield;
    ScanFake(s, root);
    // An empty list means that only the row count is compared: 6 folder rows, "/r" and T1 to T5,
    // plus two that hold no folder, the empty last row among them.
    if (c.rows.empty()) {
      EXPECT_EQ(s.grid.rowCount(), 8) << c.what;
    } else {
      EXPECT_EQ(DataRows(s.grid), c.rows) << c.what;
    }
    EXPECT_EQ(s.totals.totalFiles, c.files) << c.what;
    EXPECT_EQ(s.totals.totalBytes, c.bytes) << c.what;
    EXPECT_EQ(s.host.progress, c.progress) << c.what;
    EXPECT_EQ(s.reads.back(), c.lastRead) << c.what;
  }
}

TEST(GetDirSpace, FailuresAffectOnlyTheirOwnDirectory) {
  FakeDir unreadable = Dir("U", 4, 400, {Dir("U1", 1, 1)});
  unreadable.outcome = DirListing::Outcome::Unreadable;
  FakeDir failed = Dir("F", 5, 500, {Dir("F1", 1, 7)});
  failed.outcome = DirListing::Outcome::Failed;
  failed.number = 57;
  failed.statement = 3060;
  FakeDir outOfMemory = Dir("X1", 1, 1);
  outOfMemory.throws = true;

  Scan s;
  ScanFake(
      s, Dir("r", 0, 0,
             {unreadable, failed, Dir("X", 1, 1, {outOfMemory, Dir("X2", 1, 5)}), Dir("Z", 1, 3)}));
  EXPECT_EQ(DataRows(s.grid), (Rows{{"/r", "0", "0.00"},
                                    {"/r/U", "0", "0.00"},
                                    {"/r/F", "1", "0.00"},
                                    {"/r/X", "1", "0.00"},
                                    {"/r/Z", "1", "0.00"}}));
  // The unreadable folder is not entered; the failed one still is; the level
  // that ran out of memory returns and its parent goes on with the next branch.
  EXPECT_EQ(s.reads, (std::vector<std::string>{"", "U", "F", "F/F1", "X", "X/X1", "Z"}));
  EXPECT_EQ(s.host.reports, (std::vector<Reported>{{"GetFileSpace", 57, 3060, "Device I/O error"},
                                                   {"GetDirSpace", 7, 20260, "Out of memory"}}));
  // One file each from F/F1, X and Z, with 7 + 1 + 3 bytes. The own files of U and F are left out,
  // and so is X2, because the level of X ends when X1 throws.
  EXPECT_EQ(s.totals.totalFiles, 3);
  EXPECT_EQ(s.totals.totalBytes, 11);
}

// A folder that could not be read still counts 0 and is not entered; what
// is new is that it is counted, named and its row marked.
TEST(GetDirSpace, WhatCouldNotBeReadIsCountedWithoutChangingTheRows) {
  // Gives the folder files and a child of its own, so that counting or entering it by mistake
  // would show in the rows or the reads.
  const auto unreadable = [](std::string name, int error) {
    FakeDir d = Dir(std::move(name), 9, 900, {Dir("below", 1, 1)});
    d.outcome = DirListing::Outcome::Unreadable;
    d.unreadError = error;
    return d;
  };
  FakeDir root =
      Dir("r", 2, 100,
          {Dir("A", 1, 10, {unreadable("A1", EACCES), unreadable("proc", 0)}),
           unreadable("B", ENOENT), Dir("C", 3, 4999, {Dir("C1", 1, 1)}), Dir("D", 1, 5)});
  root.unreadEntries = 1;
  // This is C1, below C. Its 2 entries and the root's 1 make the 3 unread entries expected below,
  // and the mark goes to the row of C, the top-level branch that holds it.
  root.subdirs[2].subdirs[0].unreadEntries = 2;
  Scan s;
  ScanFake(s, root);
  EXPECT_EQ(DataRows(s.grid), (Rows{{"/r", "2", "0.00"},
                                    {"/r/A", "1", "0.00"},
                                    {"/r/B", "0", "0.00"},
                                    {"/r/C", "4", "0.01"},
                                    {"/r/D", "1", "0.00"}}));
  EXPECT_EQ(s.reads, (std::vector<std::string>{"", "A", "A/A1", "A/proc", "B", "C", "C/C1", "D"}));
  EXPECT_TRUE(s.host.reports.empty());
  // A system directory (no errno) is left out on purpose, not unread.
  const std::vector<UnreadFolder> folders = {{"/r/A/A1", EACCES}, {"/r/B", ENOENT}};
  EXPECT_EQ(s.totals.unread, (Unread{2, 3, folders, {"/r", "/r/A", "/r/B", "/r/C"}}));
  EXPECT_EQ(s.host.unread, folders);

  // Past the first few, folders are counted and told, not kept.
  FakeDir many = Dir("r", 0, 0);
  for (int k = 0; k < 12; ++k) many.subdirs.push_back(unreadable("u" + std::to_string(k), EIO));
  Scan m;
  ScanFake(m, many);
  EXPECT_EQ(m.totals.unread.folders, 12);
  ASSERT_EQ(m.totals.unread.first.size(), Unread::kKept);
  // u0 to u9 are kept, so the limit is 10. The count, the calls to the host and the marked rows go
  // on to 12.
  EXPECT_EQ(m.totals.unread.first.back().path, "/r/u9");
  EXPECT_EQ(m.host.unread.size(), 12u);
  EXPECT_EQ(m.totals.unread.rows.size(), 12u);
}

// Each failure names the folder it happened in: the one being read, or the
// level whose own step failed.
TEST(GetDirSpace, AFailureNamesItsFolder) {
  const auto failing = [](std::string name) {
    FakeDir d = Dir(std::move(name), 1, 1);
    d.outcome = DirListing::Outcome::Failed;
    d.number = 57;
    d.statement = 3060;
    return d;
  };
  const auto throwing = [](std::string name) {
    FakeDir d = Dir(std::move(name), 1, 1);
    d.throws = true;
    return d;
  };
  FakeDir failingRoot = failing("r");
  // The child lets the walk go on below the failed start, which must still give just one failure.
  failingRoot.subdirs = {Dir("A", 1, 1)};
  struct Case {
    const char* what;
    FakeDir root;
    std::vector<std::string> folders;
  };
  for (const Case& c : {
           Case{"the start", failingRoot, {"/r"}},
           Case{"a top-level branch", Dir("r", 0, 0, {Dir("A", 0, 0), failing("B")}), {"/r/B"}},
           Case{"three levels down",
                Dir("r", 0, 0, {Dir("A", 0, 0, {Dir("B", 0, 0, {failing("C")})})}),
                {"/r/A/B/C"}},
           Case{"out of memory reading a folder",
                Dir("r", 0, 0, {Dir("A", 0, 0, {throwing("B")}), failing("D")}),
                {"/r/A/B", "/r/D"}},
       }) {
    Scan s;
    ScanFake(s, c.root);
    // A folder whose read throws is named itself, not its parent A, and D is still reached
    // afterwards.
    EXPECT_EQ(s.host.failedIn, c.folders) << c.what;
    EXPECT_EQ(s.host.reports.size(), c.folders.size()) << c.what;
  }
}

TEST(GetDirSpace, TheStartDirectoryAlwaysGetsItsRow) {
  FakeDir unreadable = Dir("r", 3, 30, {Dir("A", 1, 1)});
  unreadable.outcome = DirListing::Outcome::Unreadable;
  FakeDir failed = Dir("r", 3, 30, {Dir("A", 1, 1)});
  failed.outcome = DirListing::Outcome::Failed;
  failed.number = 70;
  failed.statement = 3010;
  struct Case {
    const char* what;
    FakeDir root;
    Rows rows;
    std::size_t reports;
  };
  for (const Case& c : {
           Case{"unreadable", unreadable, {{"/r", "0", "0,00"}}, 0},
           Case{"failed", failed, {{"/r", "0", "0,00"}, {"/r/A", "1", "0,00"}}, 1},
           Case{"empty", Dir("r", 0, 0), {{"/r", "0", "0,00"}}, 0},
       }) {
    Scan s;
    ScanFake(s, c.root, GermanNumbers());
    EXPECT_EQ(DataRows(s.grid), c.rows) << c.what;
    EXPECT_EQ(s.host.reports.size(), c.reports) << c.what;
    // One progress step per top-level branch, so the start row is taken off. Each case lists at
    // least that row, which keeps the unsigned subtraction from wrapping.
    EXPECT_TRUE(s.host.progress.size() == c.rows.size() - 1) << c.what;
  }
}

TEST(GetDirSpace, RowsGoInFrontOfTheEmptyRowAndPathsJoinOnce) {
  // A slash is added only where the parent does not already end in one.
  EXPECT_EQ(ChildPath("/", "proc"), "/proc");
  EXPECT_EQ(ChildPath("/home/u", "a b"), "/home/u/a b");
  EXPECT_EQ(ChildPath("/home/u/", "x"), "/home/u/x");
  struct Case {
    std::size_t i, count;
    int percent;
  };
  // The index starts at 0, so the share is (i + 1) / count. Halves round up: 1 of 8 is 12.5 and
  // gives 13, 1 of 200 is 0.5 and gives 1. Rounding halves to even would give 12 and 0.
  for (Case c : {Case{0, 8, 13}, Case{0, 3, 33}, Case{1, 3, 67}, Case{2, 3, 100}, Case{0, 200, 1},
                 Case{0, 1, 100}}) {
    EXPECT_EQ(TopLevelProgress(c.i, c.count), c.percent) << c.i << "/" << c.count;
  }
}

}  // namespace
}  // namespace dw
