// Exact while the tree changes and loops, as du is: a folder renamed while
// it is being read, a bind mount that makes a folder its own descendant,
// and a folder that can be listed but not searched, each held against what
// du answers for the same tree. What cannot be counted is said, never a
// silent 0.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/directory_source.h"
#include "engine/grid_ops.h"
#include "engine/read_ahead.h"
#include "engine/scanner.h"
#include "scan_doubles.h"
#include "support/file_faults.h"
#include "support/fixture_tree.h"
#include "support/held_open.h"

extern char** environ;

namespace dw {
namespace {

using namespace testing;

// What du -a -b --apparent-size -l says of dir: its files (the entries that
// are no directories) with their bytes, and the lines on standard error.
struct DuAnswer {
  std::int64_t files = 0, bytes = 0;
  int errorLines = 0;
  bool ran = false;
};

DuAnswer Du(const std::string& dir, const std::vector<std::string>& prefix = {}) {
  int out[2], err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  std::vector<std::string> args = prefix;
  for (const char* a : {"du", "-a", "-b", "--apparent-size", "-l"}) args.emplace_back(a);
  args.push_back(dir);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  ::close(err[1]);
  DuAnswer du;
  if (rc == 0) {
    FILE* lines = ::fdopen(out[0], "r");
    long long size = 0;
    char path[8192];
    while (std::fscanf(lines, "%lld\t%8191[^\n]\n", &size, path) == 2) {
      struct stat st {};
      if (::lstat(path, &st) == 0 && S_ISDIR(st.st_mode)) continue;
      ++du.files;
      du.bytes += size;
    }
    std::fclose(lines);
    FILE* errors = ::fdopen(err[0], "r");
    for (int c; (c = std::fgetc(errors)) != EOF;) du.errorLines += c == '\n';
    std::fclose(errors);
    int status = 0;
    du.ran = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) <= 1;
  } else {
    ::close(out[0]);
    ::close(err[0]);
  }
  return du;
}

// The sources a scan may read through: on the spot, and ahead on threads
// with the system's readers (each thread on a descriptor table of its own,
// as the program runs).
std::vector<std::pair<std::string, std::unique_ptr<DirectorySource>>> Sources() {
  std::vector<std::pair<std::string, std::unique_ptr<DirectorySource>>> sources;
  sources.emplace_back("on the spot", std::make_unique<LocalDirectorySource>());
  for (const int workers : {0, 1, 4}) {
    sources.emplace_back(std::to_string(workers) + " workers",
                         std::make_unique<ReadAheadSource>(workers));
  }
  return sources;
}

ScanTotals ScanWith(const std::string& root, DirectorySource& source) {
  GridStore grid;
  ClearGrid(grid, Language::English);
  RecordingHost host;
  ScanTotals totals;
  GetDirSpace(root, totals, grid, host, EnglishNumbers(), source);
  EXPECT_TRUE(host.reports.empty()) << root;
  return totals;
}

// T/U/3/a/b/c/{1..99}/s/f, and b moved up to T/U/3/b the moment it is first
// opened: du counts all 99 files.
TEST(ExactAsDu, AFolderRenamedAsItIsOpenedIsStillCounted) {
  for (auto& [what, source] : Sources()) {
    FixtureTree t;
    for (int k = 1; k <= 99; ++k) t.File("T/U/3/a/b/c/" + std::to_string(k) + "/s/f", 1);
    const DuAnswer du = Du(t.root());
    ASSERT_TRUE(du.ran);
    ASSERT_EQ(du.files, 99);
    const HeldOpen hold(t.Path("T/U/3/a/b"), [&] {
      EXPECT_EQ(std::rename(t.Path("T/U/3/a/b").c_str(), t.Path("T/U/3/b").c_str()), 0);
    });
    if (!hold.held()) GTEST_SKIP() << "no fanotify permission events here (needs root)";
    const ScanTotals totals = ScanWith(t.root(), *source);
    EXPECT_TRUE(hold.happened()) << what;
    EXPECT_EQ(totals.totalFiles, du.files) << what;
    EXPECT_EQ(totals.totalBytes, du.bytes) << what;
    EXPECT_FALSE(totals.unread.any()) << what << ": " << ::testing::PrintToString(totals.unread);
  }
}

// Where a folder cannot be followed (the descriptor of its parent was let
// go, and the parent is found by name no more), it is said to have vanished.
TEST(ExactAsDu, AFolderThatCannotBeFollowedIsSaidToHaveVanished) {
  FixtureTree t;
  t.File("a/b/c/x1/x2/x3/x4/f", 7);
  t.File("a/b/c/w1/w2/w3/w4/g", 8);
  DirReader reader;
  // Four levels open at most: c is let go down in either chain.
  LocalDirectorySource source(reader, 4);
  // Whichever chain comes first moves a/b away at its foot; the other one
  // is then below a folder that is found by its name no more.
  std::atomic<bool> moved{false};
  const auto move = [&] {
    if (!moved.exchange(true)) std::rename(t.Path("a/b").c_str(), t.Path("moved").c_str());
  };
  const HeldOpen x(t.Path("a/b/c/x1/x2/x3/x4"), move);
  const HeldOpen w(t.Path("a/b/c/w1/w2/w3/w4"), move);
  if (!x.held() || !w.held()) GTEST_SKIP() << "no fanotify permission events here (needs root)";
  const ScanTotals totals = ScanWith(t.root(), source);
  EXPECT_TRUE(moved.load());
  EXPECT_EQ(totals.totalFiles, 1);
  ASSERT_EQ(totals.unread.folders, 1);
  const UnreadFolder& gone = totals.unread.first.at(0);
  EXPECT_EQ(UnreadReason(Language::English, gone.error), "vanished during the analysis");
  EXPECT_TRUE(gone.path == t.Path("a/b/c/x1") || gone.path == t.Path("a/b/c/w1")) << gone.path;
}

// mount --bind t/a t/a/b: du counts t/a/f once, and so does the scan, which
// does not enter t/a/b and says so; the start directory mounted below
// itself alike.
TEST(ExactAsDu, ABindMountThatMakesAFolderItsOwnDescendantIsCountedOnce) {
  struct Case {
    const char* what;
    const char* source;  // relative to the root; "" the root itself
    const char* at;
  };
  for (const Case& c : {Case{"a folder onto its subfolder", "a", "a/b"},
                        Case{"the start onto a folder two levels below", "", "a/c/d"}}) {
    FixtureTree t;
    t.File("a/f", 10);
    t.Dir("a/b");
    t.Dir("a/c/d");
    t.File("g", 5);
    OwnMountNamespace();
    const Mounted loop(t.Path(c.source), t.Path(c.at), nullptr);
    if (!loop.mounted()) GTEST_SKIP() << "cannot mount here: " << loop.why();
    const DuAnswer du = Du(t.root());
    ASSERT_TRUE(du.ran) << c.what;
    EXPECT_EQ(du.files, 2) << c.what;
    for (auto& [what, source] : Sources()) {
      const ScanTotals totals = ScanWith(t.root(), *source);
      EXPECT_EQ(totals.totalFiles, du.files) << c.what << ", " << what;
      EXPECT_EQ(totals.totalBytes, du.bytes) << c.what << ", " << what;
      EXPECT_EQ(totals.unread.first, (std::vector<UnreadFolder>{{t.Path(c.at), kUnreadLoop}}))
          << c.what << ", " << what;
      EXPECT_EQ(totals.unread.rows, (std::vector<std::string>{t.Path("a")}))
          << c.what << ", " << what;
    }
  }
}

// Mode 0600: du cannot read the folder and says so; the scan counts it as
// a folder not read and its entries as entries not read. As root, where the
// mode does not stop a reader, the test reader fails their lengths instead,
// and du runs as nobody.
TEST(ExactAsDu, AFolderThatCanBeListedButNotSearchedCountsAsNotRead) {
  FixtureTree t;
  t.File("open/o", 1);
  for (const char* f : {"x", "y", "z"}) t.File(std::string("closed/") + f, 12);
  t.Dir("closed/sub");
  t.Chmod("closed", 0600);
  ::chmod(t.root().c_str(), 0755);
  const bool root = ::geteuid() == 0;
  const DuAnswer du = Du(
      t.root(),
      root ? std::vector<std::string>{"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}
           : std::vector<std::string>{});
  if (!du.ran) GTEST_SKIP() << "du could not run as another user";
  EXPECT_EQ(du.files, 1);
  EXPECT_EQ(du.errorLines, 1);  // "cannot read directory '.../closed'"
  FaultyReader faulty;
  if (root) faulty.statErrors = {{"x", EACCES}, {"y", EACCES}, {"z", EACCES}};
  LocalDirectorySource source(faulty);
  const ScanTotals totals = ScanWith(t.root(), source);
  EXPECT_EQ(totals.totalFiles, du.files);
  EXPECT_EQ(totals.totalBytes, du.bytes);
  EXPECT_EQ(totals.unread.first, (std::vector<UnreadFolder>{{t.Path("closed"), EACCES}}));
  EXPECT_EQ(totals.unread.folders, du.errorLines);
  EXPECT_EQ(totals.unread.entries, 4);  // x, y, z and sub
  t.Chmod("closed", 0755);
}

}  // namespace
}  // namespace dw
