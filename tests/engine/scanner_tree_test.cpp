// The scan over real trees built by the tests: what counts as a file, how
// names and lengths come through, and what a failing reader leads to.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "engine/directory_source.h"
#include "engine/grid_ops.h"
#include "engine/read_ahead.h"
#include "engine/scanner.h"
#include "scan_doubles.h"
#include "support/file_faults.h"
#include "support/fixture_tree.h"
#include "support/grid_rows.h"

// Builds directory trees on disk, runs the scan over them and compares rows, totals, error
// reports, unread counts and yields with what the tree must give. Most tests go through ScanTree,
// which joins a fresh grid, a RecordingHost and a LocalDirectorySource over the given reader and
// hands everything back in a Result. Where failures or descriptor counts matter, that reader is a
// FaultyReader declared in the test, so it outlives the source and can be examined afterwards. The
// mixed tree is checked against the find command, spawned with the environment declared here, and
// the mount test calls GetDirSpace itself because it varies the source and the options.
extern char** environ;

namespace dw {
namespace {

using namespace testing;

struct Result {
  Rows rows;  // the start directory first, the branches sorted by path
  ScanTotals totals;
  std::vector<Reported> reports;
  int yields = 0;
};

// The source lives only inside this call while the reader belongs to the caller. A test can
// therefore compare reader.open with 0 after the return, when the source and what it held are
// gone. No ScanOptions are passed, so these scans run with the defaults.
Result ScanTree(const std::string& start, DirReader& reader,
                const NumberFormat& fmt = EnglishNumbers()) {
  GridStore grid;
  ClearGrid(grid, Language::English);
  RecordingHost host;
  LocalDirectorySource source(reader);
  Result r;
  GetDirSpace(start, r.totals, grid, host, fmt, source);
  r.rows = DataRows(grid);
  // Listing order is the file system's; compare branches in a fixed order.
  if (r.rows.size() > 2) std::sort(r.rows.begin() + 1, r.rows.end());
  r.reports = host.reports;
  r.yields = host.yields;
  return r;
}

Result ScanTree(const std::string& start, const NumberFormat& fmt = EnglishNumbers()) {
  DirReader reader;
  return ScanTree(start, reader, fmt);
}

TEST(ScanTree, RowsOfSmallTrees) {
  // Rows hold the path, the number of files and the size in millions of bytes with two decimals.
  // The start directory's row covers only the files directly in it; a row below it covers its
  // whole branch. In the three-level case 1,000,000 + 500,000 bytes under x/y/z therefore appear
  // as "1.50" at /x, and the root shows "0".
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::int64_t>> files;  // relative path, size
    std::vector<std::string> dirs;
    NumberFormat fmt;
    Rows rows;  // relative to the root; "" is the root itself
  };
  for (const Case& c : {
           Case{"no subdirectories",
                {{"a", 10}, {"b", 20}},
                {},
                EnglishNumbers(),
                {{"", "2", "0.00"}}},
           Case{"empty start directory", {}, {}, GermanNumbers(), {{"", "0", "0,00"}}},
           Case{"files only three levels deep",
                {{"x/y/z/f1", 1000000}, {"x/y/z/f2", 500000}},
                {"w"},
                EnglishNumbers(),
                {{"", "0", "0.00"}, {"/w", "0", "0.00"}, {"/x", "2", "1.50"}}},
           Case{"hidden files and folders",
                {{".h", 1500000}, {".hd/.f", 2000000}, {".hd/..x", 1}},
                {},
                GermanNumbers(),
                {{"", "1", "1,50"}, {"/.hd", "2", "2,00"}}},
           Case{"a 5 GB sparse file",
                {{"big/disk.img", 5000000000}},
                {},
                EnglishNumbers(),
                {{"", "0", "0.00"}, {"/big", "1", "5,000.00"}}},
       }) {
    FixtureTree t;
    for (const auto& [path, size] : c.files) t.File(path, size);
    for (const auto& d : c.dirs) t.Dir(d);
    const Result r = ScanTree(t.root(), c.fmt);
    Rows expected = c.rows;
    for (auto& row : expected) row[0] = t.root() + row[0];
    EXPECT_EQ(r.rows, expected) << c.what;
    EXPECT_TRUE(r.reports.empty()) << c.what;
    // The totals are checked to the byte because the rows round: in the hidden-files case ..x adds
    // one byte that "2,00" cannot show, yet the total must be 3,500,001.
    std::int64_t bytes = 0;
    for (const auto& f : c.files) bytes += f.second;
    EXPECT_EQ(r.totals.totalBytes, bytes) << c.what;
    EXPECT_EQ(r.totals.totalFiles, static_cast<std::int64_t>(c.files.size())) << c.what;
  }
}

TEST(ScanTree, AwkwardNamesArriveByteForByte) {
  FixtureTree t;
  // The literal with \xff\xfe is split before "byte" because a hex escape takes as many hex digits
  // as follow, and the b would become part of it.
  const std::vector<std::string> names = {"with space",
                                          "new\nline",
                                          "bad\xff\xfe"
                                          "byte",
                                          "\xed\x95\x9c\xea\xb5\xad\xec\x96\xb4",
                                          "-dash",
                                          "tab\there"};
  // Each name serves as a folder and as the file inside it, so it passes through both the listing
  // of folders and the reading of lengths. Seven bytes still round to "0.00" in the row; the total
  // below shows that they were read.
  for (const std::string& n : names) t.File(n + "/" + n, 7);
  const Result r = ScanTree(t.root());
  Rows expected = {{t.root(), "0", "0.00"}};
  for (const std::string& n : names) expected.push_back({t.root() + "/" + n, "1", "0.00"});
  std::sort(expected.begin() + 1, expected.end());
  EXPECT_EQ(r.rows, expected);
  EXPECT_EQ(r.totals.totalBytes, 7 * static_cast<std::int64_t>(names.size()));
}

TEST(NameList, KeepsEveryNameWholeAndACopyKeepsWhatItHad) {
  // The list mixes one-byte and 255-byte names, so an entry that was cut short or ran into its
  // neighbour would show up in the comparison.
  const std::string longest(255, 'x');
  const std::vector<std::string> names = {"a", "with space", "new\nline", "bad\xff\xfe", longest,
                                          ".hidden", "\xed\x95\x9c"};
  NameList list;
  NameList early;
  for (std::size_t k = 0; k < names.size(); ++k) {
    list.push_back(names[k]);
    if (k == 2) early = list;  // a copy while names are still added
  }
  ASSERT_EQ(list.size(), names.size());
  for (std::size_t k = 0; k < names.size(); ++k) {
    EXPECT_EQ(list[k], names[k]) << k;
    EXPECT_EQ(std::string(list.c_str(k)), names[k]) << k;  // what the system's calls get
  }
  // The copy was taken right after the third name (k == 2) went in. The four names added to the
  // original later must neither appear in it nor disturb what it holds.
  ASSERT_EQ(early.size(), 3u);
  EXPECT_EQ(early[2], names[2]);
  const NameList shared = list;
  EXPECT_EQ(shared, list);
  // Equality has to look at the contents: early is a true prefix of list, three names out of
  // seven, and must still compare unequal.
  EXPECT_FALSE(early == list);
}

TEST(ScanTree, LinksAreNeverFollowedButAStartLinkIs) {
  FixtureTree t;
  t.File("real/f", 100);
  t.Symlink("real", "dirlink");     // counts as a file of 4 bytes
  t.Symlink("real/f", "filelink");  // 6 bytes
  t.Symlink("loop", "loop");        // a link to itself
  t.Fifo("pipe");
  t.HardLink("real/f", "hard");  // counted each time it is listed
  const Result r = ScanTree(t.root());
  // The five files at the root are dirlink, filelink, loop, pipe and hard. A link's length is that
  // of its target text, so "real" gives 4, "real/f" 6 and "loop" 4; the pipe gives 0. Following
  // dirlink would add a branch row and count real/f again.
  EXPECT_EQ(r.rows, (Rows{{t.root(), "5", "0.00"}, {t.root() + "/real", "1", "0.00"}}));
  EXPECT_EQ(r.totals.totalBytes, 4 + 6 + 4 + 0 + 100 + 100);
  EXPECT_TRUE(r.reports.empty());

  // Only the path the scan starts from is resolved. The row keeps the link's own path, not that of
  // the folder it leads to.
  const Result viaLink = ScanTree(t.Path("dirlink"));
  EXPECT_EQ(viaLink.rows, (Rows{{t.Path("dirlink"), "1", "0.00"}}));
  EXPECT_EQ(viaLink.totals.totalBytes, 100);
}

// Two kinds of failure are told apart. A missing permission, a vanished entry or a length that
// does not fit is counted in totals.unread and leaves reports empty; a device error (EIO) is
// reported with procedure, number and statement and leaves unread empty. In both kinds the other
// branches keep their full counts.
TEST(ScanTree, ReaderFailuresFollowTheirRules) {
  // What could not be read, with paths relative to the root.
  struct Unreadable {
    std::int64_t folders = 0, entries = 0;
    // Holds the path of the folder that failed, while rows names the table row it belongs to. For
    // the vanished folder these are /open/sub and /open, since a nested folder has no row of its
    // own.
    std::vector<UnreadFolder> first = {};
    std::vector<std::string> rows = {};
  };
  struct Case {
    const char* what;
    void (*inject)(FaultyReader&);
    Rows rows;  // relative
    std::vector<Reported> reports;
    Unreadable unread;
  };
  // Tree: a.bin (1,000,000) and b.bin (500,000) at the root; top-level
  // folders "locked" (2 files) and "open" (1 file, a subfolder with 1 file).
  for (const Case& c : {
           // The file still counts, only its bytes are missing: the root keeps 2 files but shows
           // 0.50 instead of 1.50. The rows entry "" stands for the root's own row.
           Case{"a file whose length cannot be read",
                [](FaultyReader& f) { f.statErrors["a.bin"] = ENOENT; },
                {{"", "2", "0.50"}, {"/locked", "2", "0.00"}, {"/open", "2", "0.00"}},
                {},
                {0, 1, {}, {""}}},
           Case{"a file whose length does not fit the system's stat",
                [](FaultyReader& f) { f.statErrors["a.bin"] = EOVERFLOW; },
                {{"", "2", "0.50"}, {"/locked", "2", "0.00"}, {"/open", "2", "0.00"}},
                {},
                {0, 1, {}, {""}}},
           Case{"an unreadable top-level folder",
                [](FaultyReader& f) { f.openErrors["locked"] = EACCES; },
                {{"", "2", "1.50"}, {"/locked", "0", "0.00"}, {"/open", "2", "0.00"}},
                {},
                {1, 0, {{"/locked", EACCES}}, {"/locked"}}},
           Case{"a folder that vanished after its parent was listed",
                [](FaultyReader& f) { f.openErrors["sub"] = ENOENT; },
                {{"", "2", "1.50"}, {"/locked", "2", "0.00"}, {"/open", "1", "0.00"}},
                {},
                {1, 0, {{"/open/sub", ENOENT}}, {"/open"}}},
           Case{"a folder whose files cannot be searched",
                [](FaultyReader& f) { f.statErrors["l1"] = EACCES; },
                {{"", "2", "1.50"}, {"/locked", "0", "0.00"}, {"/open", "2", "0.00"}},
                {},
                {1, 2, {{"/locked", EACCES}}, {"/locked"}}},
           Case{"a device error opening a folder",
                [](FaultyReader& f) { f.openErrors["locked"] = EIO; },
                {{"", "2", "1.50"}, {"/locked", "0", "0.00"}, {"/open", "2", "0.00"}},
                {{"GetFileSpace", 57, 3010, "Device I/O error"}},
                {}},
           Case{"a read error on one file",
                [](FaultyReader& f) { f.statErrors["b.bin"] = EIO; },
                {{"", "0", "0.00"}, {"/locked", "2", "0.00"}, {"/open", "2", "0.00"}},
                {{"GetFileSpace", 57, 3060, "Device I/O error"}},
                {}},
           Case{"a listing that fails at once",
                [](FaultyReader& f) { f.listErrorAfter["open"] = 0; },
                {{"", "2", "1.50"}, {"/locked", "2", "0.00"}, {"/open", "0", "0.00"}},
                {{"GetFileSpace", 57, 3050, "Device I/O error"}},
                {}},
           Case{"a listing that fails midway",
                [](FaultyReader& f) { f.listErrorAfter["locked"] = 1; },
                {{"", "2", "1.50"}, {"/locked", "0", "0.00"}, {"/open", "2", "0.00"}},
                {{"GetFileSpace", 57, 3060, "Device I/O error"}},
                {}},
       }) {
    FixtureTree t;
    t.File("a.bin", 1000000);
    t.File("b.bin", 500000);
    t.File("locked/l1", 3);
    t.File("locked/l2", 3);
    t.File("open/o1", 3);
    t.File("open/sub/s1", 3);
    FaultyReader reader;
    // The faults are keyed by bare file or folder name, not by path, so the names in this tree
    // have to be unique for a case to hit just one entry.
    c.inject(reader);
    const Result r = ScanTree(t.root(), reader);
    Rows expected = c.rows;
    for (auto& row : expected) row[0] = t.root() + row[0];
    EXPECT_EQ(r.rows, expected) << c.what;
    EXPECT_EQ(r.reports, c.reports) << c.what;
    // Failures that are reported are not counted again as unread.
    Unread unread{c.unread.folders, c.unread.entries, c.unread.first, c.unread.rows};
    for (UnreadFolder& f : unread.first) f.path = t.root() + f.path;
    for (std::string& row : unread.rows) row = t.root() + row;
    EXPECT_EQ(r.totals.unread, unread) << c.what;
    EXPECT_EQ(reader.open, 0) << c.what << ": descriptors left open";
  }
}

// Counts and sums what `find DIR -mindepth 1 -not -type d -printf '%s\n'` lists.
std::pair<std::int64_t, std::int64_t> FindTotals(const std::string& dir) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe's write end; it has no use for the read end,
  // which the next action closes.
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<std::string> args = {"find",  dir, "-mindepth", "1",    "-not",
                                   "-type", "d", "-printf",   "%s\\n"};
  // These pointers refer to the strings in args, which must stay unchanged until the spawn has
  // returned. The closing null pointer marks the end of the list.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "find", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  std::int64_t files = 0, bytes = 0;
  if (rc == 0) {
    // The parent has closed its own write end by now; otherwise the loop would never see the end
    // of the input. Reading comes before waitpid because find would block on a full pipe while the
    // parent waited for it to exit.
    FILE* in = ::fdopen(pipeFds[0], "r");
    long long size = 0;
    while (std::fscanf(in, "%lld", &size) == 1) {
      ++files;
      bytes += size;
    }
    std::fclose(in);
    int status = 0;
    ::waitpid(pid, &status, 0);
  } else {
    ::close(pipeFds[0]);
    return {-1, -1};
  }
  return {files, bytes};
}

TEST(ScanTree, TotalsOfAMixedTreeEqualAnIndependentWalk) {
  FixtureTree t;
  t.File(".hidden", 11);
  t.File(".cfg/settings", 222);
  t.File("docs/with space.txt", 3333);
  t.File("docs/new\nline", 44);
  t.File(
      "docs/bad\xff"
      "byte",
      555);
  t.File("docs/\xed\x95\x9c.txt", 66);
  // Needs more than 32 bits, as does every sum that includes it.
  t.File("media/disk.img", 5000000000);
  t.File("deep/a/b/c/d/e/f", 7);
  // The same seven bytes are listed under two names and count twice, both in the scan and in find,
  // which prints a line per name.
  t.HardLink("deep/a/b/c/d/e/f", "docs/hard");
  t.Symlink("../docs", "media/docs-link");
  t.Symlink("../.hidden", "media/file-link");
  t.Symlink("cycle", "media/cycle");
  t.Fifo("media/pipe");
  t.File("closed/inside", 8);
  // An ordinary user cannot read this folder, root can. Comparing with find instead of a fixed
  // number lets the test hold for both, because the two walks run with the same rights.
  t.Chmod("closed", 0);
  const Result r = ScanTree(t.root());
  const auto [files, bytes] = FindTotals(t.root());
  ASSERT_GE(files, 0) << "find could not be started";
  EXPECT_EQ(r.totals.totalFiles, files);
  EXPECT_EQ(r.totals.totalBytes, bytes);
  EXPECT_TRUE(r.reports.empty());
}

TEST(ScanTree, AThousandsOfLevelsDeepTreeNeedsFewDescriptors) {
  FixtureTree t;
  t.Dir("top");
  // Below top hang 3000 nested folders with one file of one byte in each, hence 3000 files and
  // 3000 bytes. The walk yields once per folder below the start: 3000 plus top itself makes 3001.
  t.DeepChain("top", 3000, "d", 1, 1);
  FaultyReader reader;
  const Result r = ScanTree(t.root(), reader);
  EXPECT_EQ(r.rows, (Rows{{t.root(), "0", "0.00"}, {t.root() + "/top", "3000", "0.00"}}));
  EXPECT_EQ(r.totals.totalFiles, 3000);
  EXPECT_EQ(r.totals.totalBytes, 3000);
  EXPECT_EQ(r.yields, 3001);
  // Holding a descriptor for every level would need more than 3000 at once. The source keeps a
  // limited number of levels open, and the peak may exceed that number by one.
  EXPECT_LE(reader.maxOpen, LocalDirectorySource::kDefaultOpenLevels + 1);
  EXPECT_EQ(reader.open, 0);
}

TEST(LocalDirectorySource, ReopensAnAncestorFromTheNearestOpenOne) {
  FixtureTree t;
  t.DeepChain("", 50, "d", 0, 0);
  t.File("d/d/side/x", 5);  // a sibling of the chain's third level
  FaultyReader reader;
  {
    // The limit of 4 open levels is far below the chain's 50, so ancestors have to be closed on
    // the way down. The block ends the source's life before the last check that nothing stays
    // open.
    LocalDirectorySource source(reader, 4);
    source.ReadStart(t.root());
    // Depth counts from the start directory, and a child is looked up in the folder last read one
    // level above. The chain therefore has to be read in order, from 1 down to 50.
    for (int depth = 1; depth <= 50; ++depth) source.ReadChild(depth, "d");
    EXPECT_LE(reader.maxOpen, 5);
    // Level 2 was closed long ago; reading its child reopens it from level 0.
    const DirListing side = source.ReadChild(3, "side");
    EXPECT_EQ(side.outcome, DirListing::Outcome::Read);
    EXPECT_EQ(side.files, 1);
    EXPECT_EQ(side.bytes, 5);
    EXPECT_LE(reader.maxOpen, 5);
  }
  EXPECT_EQ(reader.open, 0);
}

TEST(ScanTree, SystemDirectoriesAreNotEntered) {
  struct Case {
    std::string path;
    std::string fsType;  // skipped when the path is no mount of this type
  };
  for (const Case& c : {Case{"/proc", "proc"}, Case{"/sys", "sysfs"}, Case{"/dev", "devtmpfs"}}) {
    std::ifstream mounts("/proc/self/mountinfo");
    bool mounted = false;
    for (std::string line; std::getline(mounts, line);) {
      // In mountinfo the mount point stands between spaces and the type follows " - ". Matching
      // the spaces too keeps /dev from being found in a line for /dev/pts.
      if (line.find(" " + c.path + " ") != std::string::npos &&
          line.find(" - " + c.fsType + " ") != std::string::npos) {
        mounted = true;
      }
    }
    if (!mounted) continue;
    const Result r = ScanTree(c.path);
    // Even as the start directory such a file system is not entered: its row shows no files, and
    // without a folder below it being read there is no yield.
    EXPECT_EQ(r.rows, (Rows{{c.path, "0", "0.00"}})) << c.path;
    EXPECT_EQ(r.yields, 0) << c.path;
  }
}

TEST(ScanTree, MountPointsInsideTheTreeFollowTheirRules) {
  // A directory that lies on its parent's mount is known to share its file
  // system; a mount point anywhere below the start must still be told apart.
  FixtureTree t;
  t.File("a/f", 10);
  t.File("a/b/g", 20);
  for (const char* dir : {"a/b/sys", "tmp", "proc", "bind"}) t.Dir(dir);
  testing::OwnMountNamespace();
  testing::Mounted sys("sysfs", t.Path("a/b/sys"), "sysfs");
  testing::Mounted tmp("tmpfs", t.Path("tmp"), "tmpfs");
  // Has to follow the tmpfs mount: a file created earlier would lie in the directory underneath
  // and be hidden by it. The same holds for tmp/proc, a mount point inside a mount. Locals are
  // destroyed in reverse order, so procInTmp goes before tmp.
  t.File("tmp/in/h", 300);
  t.Dir("tmp/proc");
  testing::Mounted procInTmp("proc", t.Path("tmp/proc"), "proc");
  testing::Mounted proc("proc", t.Path("proc"), "proc");
  testing::Mounted bind(t.Path("a"), t.Path("bind"), nullptr);  // same device, entered
  if (!sys.mounted() || !tmp.mounted() || !procInTmp.mounted() || !proc.mounted() ||
      !bind.mounted()) {
    GTEST_SKIP() << "the file systems cannot be mounted here (needs root)";
  }
  struct Case {
    bool oneFileSystem;
    Rows rows;
    std::int64_t files, bytes;
  };
  for (const Case& c : {
           // Folder a holds 10 + 20 bytes, and its bind mount shows the same two files again,
           // since links are not counted once here. With the 300 bytes in tmp that makes 5 files
           // and 360 bytes; staying on one file system drops tmp and leaves 4 files and 60 bytes.
           Case{false,
                {{t.root(), "0", "0.00"},
                 {t.root() + "/a", "2", "0.00"},
                 {t.root() + "/bind", "2", "0.00"},
                 {t.root() + "/proc", "0", "0.00"},
                 {t.root() + "/tmp", "1", "0.00"}},
                5,
                360},
           Case{true,
                {{t.root(), "0", "0.00"},
                 {t.root() + "/a", "2", "0.00"},
                 {t.root() + "/bind", "2", "0.00"},
                 {t.root() + "/proc", "0", "0.00"},
                 {t.root() + "/tmp", "0", "0.00"}},
                4,
                60},
       }) {
    ScanOptions options;
    options.oneFileSystem = c.oneFileSystem;
    // -1 selects the plain LocalDirectorySource; 0 and 3 are worker counts for the read-ahead
    // source. All of them must give the same rows and totals.
    for (int workers : {-1, 0, 3}) {
      std::unique_ptr<DirectorySource> source;
      if (workers < 0) {
        source = std::make_unique<LocalDirectorySource>();
      } else {
        source = std::make_unique<ReadAheadSource>(workers);
      }
      // Twice with one source: its readers keep what they learnt of devices.
      for (int round = 0; round < 2; ++round) {
        const std::string what = std::string(c.oneFileSystem ? "-x" : "all") + ", workers " +
                                 std::to_string(workers) + ", round " + std::to_string(round);
        // Grid, host and totals are new in each round, so the source is the only thing that
        // carries over from the first round to the second.
        GridStore grid;
        ClearGrid(grid, Language::English);
        RecordingHost host;
        ScanTotals totals;
        GetDirSpace(t.root(), totals, grid, host, EnglishNumbers(), *source, options);
        Rows rows;
        // The first and the last grid row are left out; the data rows lie between them.
        for (int row = 1; row <= grid.rowCount() - 2; ++row) {
          rows.push_back({grid.text(row, 0), grid.text(row, 1), grid.text(row, 2)});
        }
        // The start directory stays first and only the branches are ordered. The size check also
        // keeps begin() + 1 valid should the table come back empty.
        if (rows.size() > 2) std::sort(rows.begin() + 1, rows.end());
        EXPECT_EQ(rows, c.rows) << what;
        EXPECT_EQ(totals.totalFiles, c.files) << what;
        EXPECT_EQ(totals.totalBytes, c.bytes) << what;
        EXPECT_TRUE(host.reports.empty()) << what;
      }
    }
  }
}

}  // namespace
}  // namespace dw
