// What the history does with files it did not write: a link planted by
// another user, a FIFO, a huge file, a damaged database, another program's
// or a newer version's database, each as the database or as one of its
// -wal, -shm and -journal files; and the import of a text history.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "engine/history.h"
#include "tests/support/file_faults.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/history_records.h"
#include "tests/support/text_history.h"

namespace dw::testing {
namespace {

namespace fs = std::filesystem;

const AnalysisRecord kMonday = Analysis(1000, "/srv", {{"/srv", 2, 100}, {"/srv/www", 10, 5000}});
const AnalysisRecord kTuesday = Analysis(2000, "/srv", {{"/srv", 2, 100}, {"/srv/www", 12, 9000}});

HistoryLimits KeepEverything() {
  HistoryLimits limits;
  limits.allDays = 1 << 20;
  return limits;
}

void Sql(const fs::path& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  EXPECT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

// Overwrites `length` bytes at `offset` with garbage.
void Scribble(const fs::path& path, off_t offset, std::size_t length) {
  const int fd = ::open(path.c_str(), O_WRONLY);
  ASSERT_GE(fd, 0);
  const std::string garbage(length, '\x5a');
  EXPECT_EQ(::pwrite(fd, garbage.data(), garbage.size(), offset), static_cast<ssize_t>(length));
  ::close(fd);
}

struct Planted {
  const char* name;
  // Plants the file; `other` is a file elsewhere that must stay untouched.
  std::function<void(const fs::path& database, const fs::path& other)> plant;
  // The line the first analysis recorded after it gets ("" none), and
  // whether the analysis is recorded.
  const char* line;
  bool recorded;
  // The analyses of /srv read back afterwards.
  std::size_t analyses;
};

void PrintTo(const Planted& c, std::ostream* os) {
  *os << c.name;
}

class PlantedFiles : public ::testing::TestWithParam<Planted> {};

TEST_P(PlantedFiles, AreLeftAloneOrSetAsideWithOneLine) {
  const Planted& c = GetParam();
  const TempDir dir;
  // A folder others can write, as a shared or carelessly set up one is.
  const fs::path folder = dir / "state";
  fs::create_directories(folder);
  ::chmod(folder.c_str(), 0777);
  const fs::path database = folder / "history.sqlite";
  const fs::path other = dir / "elsewhere";
  WriteBytes(other, "not to be written\n");
  const HistoryDatabase history(database, KeepEverything());
  c.plant(database, other);
  if (::testing::Test::IsSkipped()) return;

  const HangGuard guard(20);
  AnalysisRecord record = kTuesday;
  const std::vector<std::string> lines = history.Record(record);
  if (*c.line == '\0') {
    EXPECT_TRUE(lines.empty()) << lines.front();
  } else {
    ASSERT_EQ(lines.size(), 1u) << lines.back();
    EXPECT_NE(lines[0].find(c.line), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].find('\n'), std::string::npos);
  }
  EXPECT_EQ(record.id != 0, c.recorded);
  EXPECT_EQ(ReadBytes(other), "not to be written\n");
  EXPECT_EQ(history.Read("/srv").analyses.size(), c.analyses);
}

// Only root can give a link to another user.
void PlantForeignLink(const fs::path& at, const fs::path& target) {
  if (!LinkOwnedBy(target, at, kNobody)) GTEST_SKIP() << "needs root to plant another's link";
}

void Recorded2(const fs::path& database) {
  Recorded(HistoryDatabase(database, KeepEverything()), kMonday);
}

INSTANTIATE_TEST_SUITE_P(
    History, PlantedFiles,
    ::testing::Values(
        Planted{"another user's link as the database",
                [](const fs::path& db, const fs::path& other) { PlantForeignLink(db, other); },
                "a symbolic link of another user in a folder others can write; left as it is",
                false, 0},
        Planted{"another user's link as the log",
                [](const fs::path& db, const fs::path& other) {
                  Recorded2(db);
                  PlantForeignLink(db.string() + "-wal", other);
                },
                "a symbolic link of another user", false, 0},
        Planted{"another user's link as the shared memory",
                [](const fs::path& db, const fs::path& other) {
                  PlantForeignLink(db.string() + "-shm", other);
                },
                "a symbolic link of another user", false, 0},
        // The user's own link is followed, as the report file's is.
        Planted{"the user's own link",
                [](const fs::path& db, const fs::path&) {
                  const fs::path real = db.parent_path().parent_path() / "real.sqlite";
                  Recorded2(real);
                  fs::create_symlink(real, db);
                },
                "", true, 2},
        Planted{"a FIFO as the database",
                [](const fs::path& db, const fs::path&) { ::mkfifo(db.c_str(), 0600); },
                "not a regular file; left as it is", false, 0},
        Planted{"a FIFO as the log",
                [](const fs::path& db, const fs::path&) {
                  Recorded2(db);
                  ::mkfifo((db.string() + "-wal").c_str(), 0600);
                },
                "not a regular file; left as it is", false, 0},
        Planted{"a FIFO as the journal",
                [](const fs::path& db, const fs::path&) {
                  ::mkfifo((db.string() + "-journal").c_str(), 0600);
                },
                "not a regular file", false, 0},
        Planted{
            "a folder as the shared memory",
            [](const fs::path& db, const fs::path&) { fs::create_directory(db.string() + "-shm"); },
            "not a regular file", false, 0},
        // Sparse: 8 GB of nothing, read no further than its first page.
        Planted{"a huge file that is no database",
                [](const fs::path& db, const fs::path&) {
                  WriteBytes(db, "");
                  fs::resize_file(db, std::uintmax_t{8} << 30);
                },
                "was damaged: set aside as", true, 1},
        Planted{"a database damaged in its first page",
                [](const fs::path& db, const fs::path&) {
                  Recorded2(db);
                  Scribble(db, 100, 3000);
                },
                "was damaged: set aside as", true, 1},
        Planted{"another program's database",
                [](const fs::path& db, const fs::path&) { Sql(db, "CREATE TABLE notes (text)"); },
                "not a dirweigh history; left as it is", false, 0},
        Planted{"a newer version's database",
                [](const fs::path& db, const fs::path&) {
                  Recorded2(db);
                  Sql(db, "PRAGMA user_version = 2");
                },
                "written by a newer dirweigh; left as it is", false, 0}));

TEST(History, ADamagedDatabaseIsSetAsideWithItsDateAndItsLog) {
  const TempDir dir;
  const fs::path database = dir / "history.sqlite";
  const HistoryDatabase history(database, KeepEverything());
  for (int i = 0; i < 20; ++i) {
    std::vector<HistoryRow> rows;
    for (int r = 0; r < 100; ++r) rows.push_back({"/srv/" + std::to_string(r), 1, i});
    Recorded(history, Analysis(i, "/srv", std::move(rows)));
  }
  // A page of rows in the middle of the file: seen when those rows are read.
  Scribble(database, static_cast<off_t>(fs::file_size(database) / 2), 4096);
  HistoryRead read = history.Read("/srv");
  ASSERT_EQ(read.analyses.size(), 20u);
  std::vector<std::string> lines;
  for (AnalysisRecord& record : read.analyses) {
    for (const std::string& line : history.Load(record)) lines.push_back(line);
    if (!lines.empty()) break;
  }
  ASSERT_EQ(lines.size(), 1u);
  std::size_t aside = 0;
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("history.sqlite.damaged-")) {
      ++aside;
      EXPECT_EQ(name.size(), std::string("history.sqlite.damaged-2026-11-04").size()) << name;
      EXPECT_NE(lines[0].find(entry.path().string()), std::string::npos) << lines[0];
    }
  }
  EXPECT_EQ(aside, 1u);
  EXPECT_FALSE(fs::exists(database));
  // A new one starts with the next analysis.
  Recorded(history, kMonday);
  EXPECT_EQ(LoadedAnalyses(history, "/srv").size(), 1u);
}

// A text history of records of /a and /b.
struct TextCase {
  const char* name;
  std::string text;
  std::size_t a, b;            // analyses of each imported
  const char* line;            // the one line the import gives ("" none)
  std::int64_t lastBytes = 0;  // of /a/x\y\x01 in the last of /a
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

const AnalysisRecord kA1 = Analysis(100, "/a", {{"/a", 1, 10}, {"/a/x\\y\x01", 2, 20}});
const AnalysisRecord kA2 = Analysis(300, "/a", {{"/a", 1, 11}, {"/a/x\\y\x01", 2, 25}});
const AnalysisRecord kB1 = Analysis(200, "/b", {{"/b", 5, 500}});

std::string Cut(const std::string& text, std::size_t keep) {
  return text.substr(0, keep);
}

class TextImport : public ::testing::TestWithParam<TextCase> {};

TEST_P(TextImport, BringsEveryWholeRecordOnce) {
  const TextCase& c = GetParam();
  const TempDir dir;
  const fs::path database = dir / "history.sqlite";
  WriteBytes(dir / "history", c.text);
  const HistoryDatabase history(database, KeepEverything());
  {
    const HangGuard guard(20);
    const HistoryRead read = history.Read("/a");
    if (*c.line == '\0') {
      EXPECT_TRUE(read.lines.empty()) << read.lines.front();
    } else {
      ASSERT_EQ(read.lines.size(), 1u);
      EXPECT_EQ(read.lines[0], "dirweigh: history " + (dir / "history").string() + ": " + c.line);
    }
  }
  EXPECT_EQ(AnalysesOf(history, "/b"), c.b);
  // Once: the next read says nothing more, and the old file stays as it was.
  const std::vector<AnalysisRecord> a = LoadedAnalyses(history, "/a");
  ASSERT_EQ(a.size(), c.a);
  if (!a.empty()) {
    EXPECT_EQ(a.back().rows.size(), 2u);
    EXPECT_EQ(a.back().rows[1].path, "/a/x\\y\x01");
    EXPECT_EQ(a.back().rows[1].bytes, c.lastBytes);
    EXPECT_FALSE(a.back().unreadable.has_value());
  }
  EXPECT_EQ(ReadBytes(dir / "history"), c.text);
}

INSTANTIATE_TEST_SUITE_P(
    History, TextImport,
    ::testing::Values(
        TextCase{"whole records",
                 kTextHistoryHeader + TextRecord(kA1) + TextRecord(kB1) + TextRecord(kA2), 2, 1, "",
                 25},
        // A kill cut a record of /a short, and the next record began on a
        // line of its own: /b's record right after it is still found.
        TextCase{"a record cut short",
                 kTextHistoryHeader + TextRecord(kA1) + Cut(TextRecord(kA2), 30) + "\n" +
                     TextRecord(kB1),
                 1, 1, "1 damaged record skipped in the import", 20},
        // Its head kept, its rows cut: the head claims a body far longer
        // than the file, and the records after it are read all the same.
        TextCase{"a head whose body is cut",
                 kTextHistoryHeader + Cut(TextRecord(kA1), 40) + "\n" + TextRecord(kB1) +
                     TextRecord(kA2),
                 1, 1, "1 damaged record skipped in the import", 25},
        TextCase{"a changed byte and zeros at the end",
                 [] {
                   std::string text = kTextHistoryHeader + TextRecord(kA1) + TextRecord(kB1);
                   text[text.find("R 5 500")] = 'X';
                   return text + std::string(4096, '\0');
                 }(),
                 1, 0, "2 damaged records skipped in the import", 20},
        TextCase{"a newer format", "dirweigh history 2\nsomething else\n", 0, 0,
                 "written in a newer format; not imported"},
        TextCase{"no history at all", "hello\n", 0, 0, "not a dirweigh history; not imported"}));

TEST(History, AFifoOrAHugeFileAsTheTextHistoryNeverHangs) {
  const TempDir dir;
  const HistoryDatabase history(dir / "history.sqlite", KeepEverything());
  ::mkfifo((dir / "history").c_str(), 0600);
  {
    const HangGuard guard(20);
    const HistoryRead read = history.Read("/a");
    ASSERT_EQ(read.lines.size(), 1u);
    EXPECT_EQ(read.lines[0], "dirweigh: history " + (dir / "history").string() +
                                 ": not a regular file; not imported");
  }
  // The database was made all the same: the FIFO is not asked again.
  EXPECT_TRUE(history.Read("/a").lines.empty());

  // Larger than the text history ever grew: its last part is read, without
  // the whole file in memory.
  const TempDir big;
  const HistoryDatabase second(big / "history.sqlite", KeepEverything());
  WriteBytes(big / "history", kTextHistoryHeader);
  fs::resize_file(big / "history", std::uintmax_t{4} << 30);
  std::FILE* f = std::fopen((big / "history").c_str(), "ab");
  ASSERT_NE(f, nullptr);
  const std::string tail = "\n" + TextRecord(kA1) + TextRecord(kA2);
  std::fwrite(tail.data(), 1, tail.size(), f);
  std::fclose(f);
  const HangGuard guard(60);
  const HistoryRead read = second.Read("/a");
  EXPECT_TRUE(read.lines.empty()) << read.lines.front();
  EXPECT_EQ(read.analyses.size(), 2u);
}

}  // namespace
}  // namespace dw::testing
