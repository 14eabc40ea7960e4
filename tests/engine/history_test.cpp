// The history's database through a real SQLite file: analyses read back as
// recorded, writers killed at random moments and two writers at once, the
// thinning of old analyses and the file's bound, a busy database, a folder
// that cannot be written and a full disk.
#include "engine/history.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <ctime>
#include <random>

#include "engine/changes.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/history_records.h"

namespace dw::testing {
namespace {

namespace fs = std::filesystem;

const AnalysisRecord kMonday =
    Analysis(1000, "/srv", {{"/srv", 2, 100}, {"/srv/www", 10, 5000}, {"/srv/old logs", 3, 700}});
// Against kMonday this has one row that grew, one unchanged, one gone and one new. The line break
// in the new name checks that names are not stored or split as lines.
const AnalysisRecord kTuesday =
    Analysis(2000, "/srv", {{"/srv", 2, 100}, {"/srv/www", 12, 9000}, {"/srv/new\nline", 1, 40}});

// Thinning needs times near now; these are not compared with the clock.
HistoryLimits KeepEverything() {
  HistoryLimits limits;
  // 1 << 20 days is about 2,870 years, so even analyses stamped a few seconds after 1970 fall
  // within the span in which all are kept.
  limits.allDays = 1 << 20;
  return limits;
}

TEST(History, ReadsBackWhatWasRecorded) {
  const TempDir dir;
  const HistoryDatabase history(dir / "state/dirweigh/history.sqlite", KeepEverything());
  // Nothing recorded yet: nothing read, and no file made for it.
  EXPECT_EQ(AnalysesOf(history, "/srv"), 0u);
  EXPECT_FALSE(fs::exists(history.path()));

  AnalysisRecord monday = kMonday;
  monday.options.exclude = {"*.iso", "/srv/cache"};
  monday.options.oneFileSystem = true;
  monday.unreadable = 3;
  Recorded(history, monday);
  // Start directories just below and just above /srv. Reading /srv must match the start directory
  // exactly, so neither may appear among its two analyses.
  Recorded(history, Analysis(1500, "/srv/www", {{"/srv/www", 1, 1}}));
  Recorded(history, Analysis(1600, "/", {{"/", 1, 1}, {"/srv", 1, 1}}));
  const std::int64_t tuesday = Recorded(history, kTuesday);

  const std::vector<AnalysisRecord> srv = LoadedAnalyses(history, "/srv");
  ASSERT_EQ(srv.size(), 2u);
  EXPECT_EQ(srv[0].time, 1000);
  // The totals are the sums over kMonday's rows: 100 + 5000 + 700 bytes and 2 + 10 + 3 files.
  EXPECT_EQ(srv[0].bytes, 5800);
  EXPECT_EQ(srv[0].files, 15);
  EXPECT_EQ(srv[0].options.exclude, (std::vector<std::string>{"*.iso", "/srv/cache"}));
  EXPECT_TRUE(srv[0].options.oneFileSystem);
  EXPECT_FALSE(srv[0].options.countLinksOnce);
  EXPECT_EQ(srv[0].unreadable, 3);
  EXPECT_EQ(srv[1].id, tuesday);
  // A count that was not set comes back as unset, not as 0, which would claim that nothing was
  // unreadable.
  EXPECT_FALSE(srv[1].unreadable.has_value());
  EXPECT_FALSE(srv[1].options.any());

  // Rows come back with their start directory's paths, names of any bytes.
  std::vector<std::string> changes;
  // The older analysis goes first. Rows come sorted by change, largest growth first; a new row
  // counts with its whole size (40) and a gone one with minus its old size (-700).
  for (const ChangeRow& row : CompareAnalyses(srv[0], srv[1]).rows) {
    changes.push_back(row.path + ' ' + std::to_string(row.change()) + (row.isNew ? " new" : "") +
                      (row.isGone ? " gone" : ""));
  }
  EXPECT_EQ(changes, (std::vector<std::string>{"/srv/www 4000", "/srv/new\nline 40 new", "/srv 0",
                                               "/srv/old logs -700 gone"}));
  EXPECT_EQ(LoadedAnalyses(history, "/").front().rows.size(), 2u);
  // A mere prefix of a recorded start directory finds nothing.
  EXPECT_EQ(AnalysesOf(history, "/srv/ww"), 0u);
}

TEST(History, KeepsTheFoldersBelowTheRowsApart) {
  const TempDir dir;
  const HistoryDatabase history(dir / "history.sqlite", KeepEverything());
  AnalysisRecord record = kMonday;
  // These lie below the row /srv/www and are already part of its size, so they must come back in
  // `folders` and leave the three rows as they were.
  record.folders = {{"/srv/www/static", 4, 4000}, {"/srv/www/static/img", 3, 3000}};
  record.folderLimit = 2000;
  Recorded(history, record);
  const std::vector<AnalysisRecord> read = LoadedAnalyses(history, "/srv");
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].folderLimit, 2000);
  EXPECT_EQ(read[0].rows.size(), 3u);
  ASSERT_EQ(read[0].folders.size(), 2u);
  EXPECT_EQ(read[0].folders[1].path, "/srv/www/static/img");
  EXPECT_EQ(read[0].folders[1].bytes, 3000);
}

TEST(History, GivesTheSizesOfARowOrFolderOverItsAnalyses) {
  const TempDir dir;
  const HistoryDatabase history(dir / "history.sqlite", KeepEverything());
  for (int day = 0; day < 4; ++day) {
    AnalysisRecord record = Analysis(day, "/srv", {{"/srv", 1, 1}, {"/srv/www", 1, 100 + day}});
    // Kept on the first, third and fourth day: below the limit on the second.
    if (day != 1) record.folders = {{"/srv/www/img", 1, 50 + day}};
    record.folderLimit = 10;
    Recorded(history, record);
  }
  // Recorded at time 9 under another start directory; the lists for /srv below must end at time 3.
  Recorded(history, Analysis(9, "/other", {{"/other/www", 1, 5}}));
  std::vector<std::string> lines;
  const auto bytes = [&](const std::string& path) {
    std::vector<std::string> seen;
    // There is one entry per analysis of the start directory, also where the path is missing from
    // it. The size is then empty rather than 0, so a gap cannot be taken for an empty folder. All
    // calls add to the same `lines`, which is checked once at the end.
    for (const HistoryDatabase::Size& size : history.Sizes("/srv", path, lines)) {
      seen.push_back(std::to_string(size.time) + ":" +
                     (size.bytes ? std::to_string(*size.bytes) : "-"));
    }
    return seen;
  };
  EXPECT_EQ(bytes("/srv/www"), (std::vector<std::string>{"0:100", "1:101", "2:102", "3:103"}));
  EXPECT_EQ(bytes("/srv/www/img"), (std::vector<std::string>{"0:50", "1:-", "2:52", "3:53"}));
  // A path that was never recorded still gives four entries, all without a size.
  EXPECT_EQ(bytes("/srv/none"), (std::vector<std::string>{"0:-", "1:-", "2:-", "3:-"}));
  EXPECT_TRUE(lines.empty());
}

// Every analysis a read finds is whole: all its rows, adding up to it.
void ExpectWhole(const HistoryDatabase& history, const std::string& start, std::size_t rows) {
  // The total was stored with the analysis, so a lost or foreign row shows as a wrong count or a
  // wrong sum.
  for (const AnalysisRecord& record : LoadedAnalyses(history, start)) {
    std::int64_t bytes = 0;
    for (const HistoryRow& row : record.rows) bytes += row.bytes;
    EXPECT_EQ(record.rows.size(), rows) << start << " at " << record.time;
    EXPECT_EQ(bytes, record.bytes) << start << " at " << record.time;
  }
  // A second, read-only connection asks SQLite itself, which also checks pages and indexes that
  // reading the rows may not touch. A sound database gives the single row "ok".
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open_v2(history.path().c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(db);
}

// The number n is both the time and part of each size, so rows of different analyses differ: n = 2
// with 3 rows gives 2000, 2001 and 2002 bytes.
AnalysisRecord Numbered(const std::string& start, std::int64_t n, int rows) {
  std::vector<HistoryRow> list;
  for (int r = 0; r < rows; ++r)
    list.push_back({start + "/dir " + std::to_string(r), r, n * 1000 + r});
  return Analysis(n, start, std::move(list));
}

TEST(History, AWriterKilledAtAnyMomentLeavesWholeAnalysesOnly) {
  const TempDir dir;
  const HistoryDatabase history(dir / "history.sqlite", KeepEverything());
  // The fixed seed repeats the same delays in each run, though where a kill lands in the writing
  // still depends on scheduling.
  std::mt19937 random(20261104);
  std::int64_t next = 1;
  for (int round = 0; round < 30; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // The child has no way out of this loop but the parent's SIGKILL, so it never goes on into
      // the parent's part of the test.
      for (std::int64_t n = next;; ++n) {
        AnalysisRecord record = Numbered("/srv", n, 300);
        history.Record(record);
      }
    }
    ::usleep(static_cast<useconds_t>(std::uniform_int_distribution<int>(0, 40'000)(random)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The first read after a kill must cope with whatever the writer left behind and report
    // nothing: an interrupted write is not damage.
    const HistoryRead read = history.Read("/srv");
    EXPECT_TRUE(read.lines.empty()) << "round " << round << ": " << read.lines.front();
    // The next child continues after the last analysis that was stored, so numbers do not repeat.
    // If the kill came before anything was stored, the number stays as it is.
    if (!read.analyses.empty()) next = read.analyses.back().time + 1;
  }
  ExpectWhole(history, "/srv", 300);
  // Recording goes on after the kills.
  Recorded(history, Numbered("/srv", next, 300));
}

TEST(History, TwoWritersAtOnceLoseNothing) {
  const TempDir dir;
  const HistoryDatabase history(dir / "history.sqlite", KeepEverything());
  constexpr int kEach = 40;
  pid_t children[2];
  for (int w = 0; w < 2; ++w) {
    children[w] = ::fork();
    ASSERT_GE(children[w], 0);
    if (children[w] == 0) {
      // A failed expectation in the child would not reach the parent's test result, so the outcome
      // travels in the exit status. _exit also skips the child's copies of the destructors and the
      // test framework's own exit work.
      bool ok = true;
      for (int i = 0; i < kEach; ++i) {
        AnalysisRecord own = Numbered(w == 0 ? "/srv" : "/home", i, 50);
        // The shared analyses get times 0 to 39 from the first writer and 40 to 79 from the
        // second, so all 80 are distinct and a lost one shows in the count.
        AnalysisRecord shared = Numbered("/shared", w * kEach + i, 50);
        // One failure keeps `ok` false for the rest of the loop.
        ok = history.Record(own).empty() && history.Record(shared).empty() && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
  }
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(AnalysesOf(history, "/srv"), static_cast<std::size_t>(kEach));
  EXPECT_EQ(AnalysesOf(history, "/home"), static_cast<std::size_t>(kEach));
  EXPECT_EQ(AnalysesOf(history, "/shared"), static_cast<std::size_t>(2 * kEach));
  ExpectWhole(history, "/shared", 50);
}

// tm counts years from 1900 and months from 0, so 4 November 2026 is stored as 126, 10, 4. timegm
// reads it as UTC whatever the local time zone is.
std::int64_t Utc(int year, int month, int day) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = 12;
  return static_cast<std::int64_t>(::timegm(&tm));
}

TEST(History, ThinsOldAnalysesToOneAWeekThenOneAMonth) {
  const TempDir dir;
  const HistoryDatabase history(dir / "history.sqlite");
  struct Case {
    std::int64_t time;
    bool linksOnce;
    bool kept;
  };
  // Recorded on Wednesday 4 November 2026.
  const std::int64_t now = Utc(2026, 11, 4);
  // Both analyses of 6 October are 29 days old and stay, although they share a day. 14 and 15
  // September are 51 and 50 days old and share a week, so one goes. 3 March 2025 gives way to 20
  // March, while 1 April begins another month.
  const Case cases[] = {
      {Utc(2026, 11, 3), false, true},  // the last 30 days: all
      {Utc(2026, 10, 6), false, true},  {Utc(2026, 10, 6) - 3600, false, true},
      {Utc(2026, 9, 14), false, false},  // Monday and Tuesday of one week:
      {Utc(2026, 9, 15), false, true},   // the later one
      {Utc(2026, 9, 14), true, true},    // other options count on their own
      {Utc(2026, 9, 7), false, true},    // the week before
      {Utc(2025, 3, 3), false, false},   // beyond a year: one a month
      {Utc(2025, 3, 20), false, true},  {Utc(2025, 4, 1), false, true},
  };
  for (const Case& c : cases) {
    AnalysisRecord record = Analysis(c.time, "/srv", {{"/srv", 1, c.time}});
    record.options.countLinksOnce = c.linksOnce;
    Recorded(history, record);
  }
  // Another start directory is thinned when it is recorded, not before.
  Recorded(history, Analysis(Utc(2025, 3, 3), "/home", {}));
  // A day apart, so both stay when this one is recorded. Measured from `now`, twenty months later,
  // they would be thinned to one for the month; the count of 2 at the end shows that recording
  // /srv leaves them alone.
  Recorded(history, Analysis(Utc(2025, 3, 4), "/home", {}));
  Recorded(history, Analysis(now, "/srv", {{"/srv", 1, now}}));

  std::vector<std::int64_t> kept, expected;
  for (const AnalysisRecord& record : history.Read("/srv").analyses) {
    // Packs time and option into one number, even without countLinksOnce and odd with it, so the
    // two analyses of 14 September stay distinguishable. The one at `now` is left out because it
    // is not among the cases.
    if (record.time != now) kept.push_back(record.time * 2 + record.options.countLinksOnce);
  }
  for (const Case& c : cases) {
    if (c.kept) expected.push_back(c.time * 2 + c.linksOnce);
  }
  std::sort(expected.begin(), expected.end());
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(kept, expected);
  EXPECT_EQ(AnalysesOf(history, "/home"), 2u);
}

TEST(History, StaysWithinItsBound) {
  const TempDir dir;
  // With thinning by age out of the way, whatever disappears here went because of maxBytes.
  HistoryLimits limits = KeepEverything();
  limits.maxBytes = 400'000;
  const HistoryDatabase history(dir / "history.sqlite", limits);
  // The names alone take 20 rows x 200 bytes x 150 analyses = 600,000 bytes, well over the bound.
  // The number added to each name below differs from row to row, so no path is stored twice.
  const std::string name(200, 'n');
  std::int64_t last = 0;
  for (int i = 0; i < 150; ++i) {
    const std::string start = "/data/" + std::to_string(i % 7);
    std::vector<HistoryRow> rows;
    for (int r = 0; r < 20; ++r)
      rows.push_back({start + "/" + name + std::to_string(i * 100 + r), 1, r});
    last = Recorded(history, Analysis(i, start, std::move(rows)));
    // Checked after each analysis, so the file may not outgrow the bound even for a while; 8192
    // bytes of slack are allowed.
    EXPECT_LE(fs::file_size(history.path()), static_cast<std::uintmax_t>(limits.maxBytes) + 8192)
        << "after " << i;
  }
  // The newest are kept, the oldest went, of any start directory.
  const std::vector<AnalysisRecord> newest =
      LoadedAnalyses(history, "/data/" + std::to_string(149 % 7));
  ASSERT_FALSE(newest.empty());
  EXPECT_EQ(newest.back().id, last);
  EXPECT_EQ(newest.back().rows.size(), 20u);
  // The first analysis of /data/0 had time 0, so a later first time proves that it was dropped.
  EXPECT_GT(history.Read("/data/0").analyses.front().time, 0);
}

// A child that holds the database's write lock until it is killed.
class WriteLockHolder {
 public:
  explicit WriteLockHolder(const fs::path& path) {
    int ready[2];
    if (::pipe(ready) != 0) ADD_FAILURE() << "pipe";
    child_ = ::fork();
    if (child_ == 0) {
      sqlite3* db = nullptr;
      sqlite3_open(path.c_str(), &db);
      // BEGIN IMMEDIATE takes the write lock at once, and without a COMMIT it stays held. The
      // table must exist already, so something has to be recorded before a holder is made.
      sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT INTO start (path) VALUES ('/held')", nullptr,
                   nullptr, nullptr);
      const char byte = 1;
      (void)!::write(ready[1], &byte, 1);
      ::pause();
      ::_exit(0);
    }
    char byte = 0;
    // Blocks until the child has written its byte, which it does after the statements above. When
    // the constructor returns, the lock is already taken.
    EXPECT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
  }
  // The kill drops the open transaction, so '/held' never gets into the database. Waiting for the
  // child makes sure that the lock is gone before the next statement of the test runs.
  ~WriteLockHolder() {
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
  }
  // A copy would kill and wait for the same child a second time.
  WriteLockHolder(const WriteLockHolder&) = delete;
  WriteLockHolder& operator=(const WriteLockHolder&) = delete;

 private:
  pid_t child_ = -1;
};

TEST(History, ABusyDatabaseIsWaitedForBrieflyThenSaidPlainly) {
  const TempDir dir;
  HistoryLimits limits = KeepEverything();
  limits.busyMilliseconds = 200;
  const HistoryDatabase history(dir / "history.sqlite", limits);
  Recorded(history, kMonday);
  {
    const WriteLockHolder holder(history.path());
    AnalysisRecord record = kTuesday;
    const std::vector<std::string> lines = history.Record(record);
    // The id stays 0 when an analysis was not stored, the sign the other failure tests rely on
    // too.
    EXPECT_EQ(record.id, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "dirweigh: history is in use by another dirweigh (" +
                            history.path().string() + "); this analysis is not recorded");
    // Reading is never kept waiting by a writer.
    EXPECT_EQ(LoadedAnalyses(history, "/srv").size(), 1u);
  }
  Recorded(history, kTuesday);
  // Monday and the second try; the refused attempt left nothing behind.
  EXPECT_EQ(AnalysesOf(history, "/srv"), 2u);
}

TEST(History, AFolderThatCannotBeWrittenCostsOnlyTheRecord) {
  const TempDir dir;
  const fs::path folder = dir / "state";
  fs::create_directories(folder);
  {
    const NoWriteAccess readOnly(folder);
    AnalysisRecord record = kMonday;
    const std::vector<std::string> lines =
        HistoryDatabase(folder / "history.sqlite").Record(record);
    ASSERT_EQ(lines.size(), 1u);
    // rfind with position 0 tests for a prefix. The reason after it is left open.
    EXPECT_EQ(lines[0].rfind("dirweigh: history " + (folder / "history.sqlite").string() + ": ", 0),
              0u)
        << lines[0];
    EXPECT_EQ(record.id, 0);
    // Reading where there is no database is not an error, even in a folder that cannot be written.
    EXPECT_TRUE(HistoryDatabase(folder / "history.sqlite").Read("/srv").lines.empty());
  }
  {
    // Here the folders for the database are missing as well and cannot be created; that too costs
    // one line.
    const NoWriteAccess readOnly(dir.path());
    AnalysisRecord record = kMonday;
    EXPECT_EQ(HistoryDatabase(dir / "missing/dirweigh/history.sqlite").Record(record).size(), 1u);
  }
}

TEST(History, AFullDiskLeavesTheDatabaseAsItWas) {
  const TempDir dir;
  const HistoryDatabase history(dir / "history.sqlite", KeepEverything());
  Recorded(history, kMonday);
  {
    // The file may not grow past its present size, and 2000 more rows cannot fit. The limit ends
    // with this block, so the last recording has room again.
    const FileSizeLimit full(fs::file_size(history.path()));
    AnalysisRecord big = Numbered("/srv", 5000, 2000);
    EXPECT_FALSE(history.Record(big).empty());
    EXPECT_EQ(big.id, 0);
  }
  const std::vector<AnalysisRecord> read = LoadedAnalyses(history, "/srv");
  // Still the one analysis with its three rows: no part of the failed one was kept.
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].rows.size(), 3u);
  Recorded(history, kTuesday);
}

}  // namespace
}  // namespace dw::testing
