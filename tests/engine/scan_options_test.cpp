// Exclusions, one file system and hard links counted once: which names a
// pattern takes, and the totals of every combination of the three on a tree
// with a mount point, hard links and excluded names, against find and du,
// through both directory readers.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/grid_ops.h"
#include "engine/read_ahead.h"
#include "engine/scan_options.h"
#include "engine/scanner.h"
#include "scan_doubles.h"
#include "support/file_faults.h"
#include "support/fixture_tree.h"
#include "support/grid_rows.h"

extern char** environ;

namespace dw {
namespace {

using namespace testing;

TEST(ScanFilter, WhichEntriesAPatternTakes) {
  struct Case {
    const char* pattern;
    const char* dir;
    const char* name;
    bool excluded;
  };
  const Case cases[] = {
      // Without "/": the name, anywhere in the tree; "*" also takes a leading dot.
      {".snapshot", "/srv/nfs", ".snapshot", true},
      {".snapshot", "/srv", ".snapshot2", false},
      {"*.iso", "/home/me", "disk.iso", true},
      {"*cache", "/home/me", ".cache", true},
      {"cache/", "/var", "cache", true},  // a trailing "/" is no path
      // With "/": the whole path, or its end after any "/"; "*" stays in one name.
      {"me/.cache", "/home/me", ".cache", true},
      {"me/.cache", "/home/you", ".cache", false},
      {"/home/*/.cache", "/home/me", ".cache", true},
      {"/home/*/.cache", "/home/me/x", ".cache", false},
      {"/me/.cache", "/home/me", ".cache", false},  // anchored at the root
      {"/", "/", "etc", false},
  };
  for (const Case& c : cases) {
    ScanOptions options;
    options.exclude = {c.pattern};
    const ScanFilter filter(options, 0);
    EXPECT_EQ(filter.Excluded(c.name, c.dir), c.excluded) << c.pattern << " " << c.dir << " " << c.name;
  }
  // The row menu's pattern takes that one folder, glob characters and all.
  ScanOptions exact;
  exact.exclude = {ExactPathPattern("/data/[old]*?")};
  const ScanFilter filter(exact, 0);
  EXPECT_TRUE(filter.Excluded("[old]*?", "/data"));
  EXPECT_FALSE(filter.Excluded("o", "/data"));
  EXPECT_FALSE(filter.Excluded("[old]*?", "/data/sub"));
}

// "./build" and "../x/y" name folders from where the command was given, as
// du takes them; they used to meet no absolute path at all.
TEST(ScanFilter, APatternFromTheCurrentDirectoryTakesThatFolder) {
  struct Case {
    const char* pattern;
    const char* current;
    const char* made;
  };
  const Case cases[] = {
      {"./build", "/home/me/src", "/home/me/src/build"},
      {"../x/y", "/home/me/src", "/home/me/x/y"},
      {"./../../lib/*.a", "/home/me/src", "/home/lib/*.a"},
      {".//build/", "/home/me/src", "/home/me/src/build/"},
      {".", "/home/me/src", "/home/me/src"},
      {"../..", "/home", "/"},
      {"../x", "/", "/x"},
      // The current directory's own glob characters are names.
      {"./out", "/data/[old]*?", "/data/\\[old]\\*\\?/out"},
      // Everything else is as it was typed.
      {".snapshot", "/home/me", ".snapshot"},
      {"..hidden/x", "/home/me", "..hidden/x"},
      {"build/tmp", "/home/me", "build/tmp"},
      {"/srv/./x", "/home/me", "/srv/./x"},
      {"*.iso", "/home/me", "*.iso"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PatternFromDirectory(c.pattern, c.current), c.made) << c.pattern;
  }
  // What the made pattern takes in the walk.
  ScanOptions options;
  options.exclude = {PatternFromDirectory("./build", "/home/me/src"),
                     PatternFromDirectory("./out", "/data/[old]*?")};
  const ScanFilter filter(options, 0);
  EXPECT_TRUE(filter.Excluded("build", "/home/me/src"));
  EXPECT_FALSE(filter.Excluded("build", "/home/me/src/sub"));
  EXPECT_TRUE(filter.Excluded("out", "/data/[old]*?"));
  EXPECT_FALSE(filter.Excluded("out", "/data/o"));
}

TEST(ScanFilter, TheLineBelowTheTotals) {
  const auto options = [](std::vector<std::string> exclude, bool oneFileSystem, bool linksOnce) {
    ScanOptions o;
    o.exclude = std::move(exclude);
    o.oneFileSystem = oneFileSystem;
    o.countLinksOnce = linksOnce;
    return o;
  };
  struct Case {
    Language language;
    ScanOptions options;
    const char* line;
  };
  for (const Case& c : {
           Case{Language::English, options({}, false, false), ""},
           Case{Language::German, options({}, false, false), ""},
           Case{Language::English, options({".snapshot", "*.iso"}, false, false),
                "Excluded from analysis: .snapshot, *.iso"},
           Case{Language::German, options({"/srv/backup"}, false, false),
                "Von der Analyse ausgenommen: /srv/backup"},
           Case{Language::English, options({}, true, false), "Stayed on one file system"},
           Case{Language::German, options({}, false, true), "Harte Links einmal gezählt"},
           Case{Language::English, options({"a"}, true, true),
                "Stayed on one file system; hard links counted once; excluded from analysis: a"},
           Case{Language::German, options({"a", "b"}, false, true),
                "Harte Links einmal gezählt; von der Analyse ausgenommen: a, b"},
       }) {
    EXPECT_EQ(ScanOptionsLine(c.language, c.options), c.line);
  }
}

// The lines a command writes to its standard output (no shell involved).
std::vector<std::string> OutputOf(std::vector<std::string> args) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  std::vector<std::string> lines;
  FILE* in = ::fdopen(pipeFds[0], "r");
  char* line = nullptr;
  std::size_t capacity = 0;
  ssize_t n;
  while (rc == 0 && (n = ::getline(&line, &capacity, in)) > 0) {
    lines.emplace_back(line, static_cast<std::size_t>(n) - (line[n - 1] == '\n' ? 1 : 0));
  }
  std::free(line);
  std::fclose(in);
  if (rc == 0) ::waitpid(pid, nullptr, 0);
  return lines;
}

struct Totals {
  std::int64_t files = -1;
  std::int64_t bytes = -1;
  bool operator==(const Totals&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Totals& t) {
  return os << t.files << " files, " << t.bytes << " bytes";
}

struct Scan {
  std::vector<std::vector<std::string>> rows;  // in the walk's order
  Totals totals;
};

Scan ScanWith(const std::string& root, DirectorySource& source, const ScanOptions& options) {
  GridStore grid;
  ClearGrid(grid, Language::English);
  RecordingHost host;
  ScanTotals totals;
  GetDirSpace(root, totals, grid, host, EnglishNumbers(), source, options);
  EXPECT_TRUE(host.reports.empty());
  Scan s;
  s.rows = DataRows(grid);
  s.totals = {totals.totalFiles, totals.totalBytes};
  return s;
}

const std::vector<std::string>* RowOf(const Scan& s, const std::string& path) {
  for (const auto& row : s.rows) {
    if (row[0] == path) return &row;
  }
  return nullptr;
}

TEST(ScanOptions, EveryCombinationAgreesWithFindAndDu) {
  FixtureTree t;
  const std::string root = t.root();
  t.File("top.txt", 100);
  t.File("a/f1", 1000);
  t.File("a/f2", 2000);
  t.File("a/.snapshot/big", 50000);
  t.File("a/cache/x", 300);
  t.HardLink("a/f1", "b/f1-again");
  t.File("b/g", 700);
  t.File("b/deep/d1/h", 400);
  t.HardLink("b/deep/d1/h", "b/deep/d1/h-again");
  t.File("c/image.iso", 9000);
  t.File("c/keep", 10);
  // Enough files that the read-ahead stats this one in batches.
  for (int k = 0; k < 1500; ++k) {
    if (k % 100 == 0) {
      t.HardLink("a/f2", "many/link" + std::to_string(k));
    } else {
      t.File("many/" + std::to_string(k) + (k % 7 == 0 ? ".tmp" : ""), k);
    }
  }
  t.Dir("mnt");
  testing::OwnMountNamespace();
  const testing::Mounted mount("dirweigh-test", t.Path("mnt"), "tmpfs", 0, "size=8m");
  if (!mount.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << mount.why() << ")";
  t.File("mnt/m1", 5000);
  t.File("mnt/sub/m2", 600);
  t.File("mnt/.snapshot/m3", 70);

  // The same exclusions in each tool's words.
  const std::string exactDeep = root + "/b/deep";
  const std::vector<std::string> ours = {".snapshot", "*.iso", "a/cache", "*.tmp",
                                         ExactPathPattern(exactDeep)};
  const std::vector<std::string> findPrune = {
      "(",     "-name", ".snapshot", "-o", "-name", "*.iso", "-o",  "-path",
      "*/a/cache", "-o", "-name", "*.tmp", "-o", "-path", exactDeep, ")", "-prune", "-o"};
  const std::vector<std::string> duExclude = {"--exclude=.snapshot", "--exclude=*.iso",
                                              "--exclude=a/cache", "--exclude=*.tmp",
                                              "--exclude=" + exactDeep};

  for (int combination = 0; combination < 8; ++combination) {
    ScanOptions options;
    if (combination & 1) options.exclude = ours;
    options.oneFileSystem = (combination & 2) != 0;
    options.countLinksOnce = (combination & 4) != 0;
    SCOPED_TRACE("exclude " + std::to_string(combination & 1) + ", one file system " +
                 std::to_string(options.oneFileSystem) + ", links once " +
                 std::to_string(options.countLinksOnce));

    // find: each listed name, or each inode once.
    std::vector<std::string> find = {"find", root, "-mindepth", "1"};
    if (options.oneFileSystem) find.push_back("-xdev");
    if (!options.exclude.empty()) find.insert(find.end(), findPrune.begin(), findPrune.end());
    find.insert(find.end(), {"-not", "-type", "d", "-printf", "%D %i %s\\n"});
    Totals byFind{0, 0};
    std::set<std::string> inodes;
    for (const std::string& line : OutputOf(find)) {
      std::istringstream in(line);
      std::string device, inode;
      std::int64_t size = 0;
      in >> device >> inode >> size;
      if (options.countLinksOnce && !inodes.insert(device + ":" + inode).second) continue;
      ++byFind.files;
      byFind.bytes += size;
    }

    // du -a lists every file (without -l a hard link's first name only);
    // its directory lines are left out here.
    std::vector<std::string> du = {"du", "-a", "-b", "--apparent-size"};
    if (!options.countLinksOnce) du.push_back("-l");
    if (options.oneFileSystem) du.push_back("-x");
    if (!options.exclude.empty()) du.insert(du.end(), duExclude.begin(), duExclude.end());
    du.push_back(root);
    Totals byDu{0, 0};
    for (const std::string& line : OutputOf(du)) {
      const std::size_t tab = line.find('\t');
      struct stat st;
      if (tab == std::string::npos || ::lstat(line.c_str() + tab + 1, &st) != 0) continue;
      if (S_ISDIR(st.st_mode)) continue;
      ++byDu.files;
      byDu.bytes += std::stoll(line.substr(0, tab));
    }
    EXPECT_EQ(byFind, byDu) << "the two tools disagree";

    LocalDirectorySource local;
    const Scan one = ScanWith(root, local, options);
    ReadAheadSource ahead(3);
    const Scan parallel = ScanWith(root, ahead, options);
    EXPECT_EQ(one.totals, byFind);
    EXPECT_EQ(parallel.rows, one.rows) << "the readers disagree";
    EXPECT_EQ(parallel.totals, one.totals);

    // A mount point keeps its row, with nothing in it; an excluded folder has none.
    const auto* mnt = RowOf(one, root + "/mnt");
    ASSERT_NE(mnt, nullptr);
    EXPECT_EQ((*mnt)[1] == "0", options.oneFileSystem) << (*mnt)[1];
    EXPECT_EQ(RowOf(one, root + "/a") != nullptr, true);
  }
}

TEST(ScanOptions, AnExcludedTopLevelFolderHasNoRowAndNoOptionsChangeNothing) {
  FixtureTree t;
  t.File("keep/a", 10);
  t.File("skip/b", 20);
  t.HardLink("keep/a", "keep/a2");
  LocalDirectorySource source;
  const Scan plain = ScanWith(t.root(), source, ScanOptions());
  ASSERT_EQ(plain.rows.size(), 3u);
  EXPECT_EQ(plain.totals, (Totals{3, 40}));

  ScanOptions skip;
  skip.exclude = {"skip"};
  const Scan excluded = ScanWith(t.root(), source, skip);
  EXPECT_EQ(excluded.rows.size(), 2u);
  EXPECT_EQ(RowOf(excluded, t.Path("skip")), nullptr);
  EXPECT_EQ(excluded.totals, (Totals{2, 20}));
  // The filter goes with the scan: the next one without options counts all.
  EXPECT_EQ(ScanWith(t.root(), source, ScanOptions()).totals, plain.totals);
}

}  // namespace
}  // namespace dw
