// The history file through the real file: what each history reads back as,
// the written format, damaged tails, two writers at once, the bounds, and a
// folder that cannot be written.
#include "engine/history.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "tests/support/file_fixtures.h"

namespace dw::testing {
namespace {

AnalysisRecord Analysis(std::int64_t time, const std::string& start,
                        std::vector<HistoryRow> rows) {
  AnalysisRecord record{time, start, 0, 0, std::move(rows)};
  for (const HistoryRow& row : record.rows) {
    record.files += row.files;
    record.bytes += row.bytes;
  }
  return record;
}

// The changes from the second-last to the last analysis of /srv, one text
// per row: "path change" with " new" or " gone".
std::vector<std::string> ChangeTexts(const std::vector<AnalysisRecord>& records) {
  if (records.size() < 2) return {};
  std::vector<std::string> texts;
  for (const ChangeRow& row : CompareAnalyses(records[records.size() - 2], records.back()).rows) {
    texts.push_back(row.path + ' ' + std::to_string(row.change()) + (row.isNew ? " new" : "") +
                    (row.isGone ? " gone" : ""));
  }
  return texts;
}

const AnalysisRecord kMonday = Analysis(
    1000, "/srv", {{"/srv", 2, 100}, {"/srv/www", 10, 5000}, {"/srv/old logs", 3, 700}});
const AnalysisRecord kTuesday = Analysis(
    2000, "/srv", {{"/srv", 2, 100}, {"/srv/www", 12, 9000}, {"/srv/new\nline", 1, 40}});

struct HistoryCase {
  const char* name;
  // Writes the history file at path.
  std::function<void(const HistoryFile& file, const std::filesystem::path& path)> prepare;
  std::size_t records;  // of /srv, read back
  int damaged;
  std::vector<std::string> changes;
};

void PrintTo(const HistoryCase& c, std::ostream* os) {
  *os << c.name;
}

void Append(const HistoryFile& file, const AnalysisRecord& record) {
  EXPECT_EQ(file.Append(record), "");
}

class HistoryCases : public ::testing::TestWithParam<HistoryCase> {};

TEST_P(HistoryCases, ReadBackAsRecorded) {
  const HistoryCase& c = GetParam();
  const TempDir dir;
  const std::filesystem::path path = dir / "state/dirweigh/history";
  const HistoryFile file(path);
  c.prepare(file, path);
  const HistoryRead read = file.Read("/srv");
  EXPECT_EQ(read.problem, "");
  EXPECT_EQ(read.records.size(), c.records);
  EXPECT_EQ(read.damaged, c.damaged);
  EXPECT_EQ(ChangeTexts(read.records), c.changes);
  EXPECT_EQ(HistoryWarning(path, read).empty(), c.damaged == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Histories, HistoryCases,
    ::testing::Values(
        HistoryCase{"none", [](const HistoryFile&, const std::filesystem::path&) {}, 0, 0, {}},
        HistoryCase{"one",
                    [](const HistoryFile& f, const std::filesystem::path&) { Append(f, kMonday); },
                    1,
                    0,
                    {}},
        // Growth first; the row that went away last, the one that came
        // marked as new.
        HistoryCase{"a gone row and a new row",
                    [](const HistoryFile& f, const std::filesystem::path&) {
                      Append(f, kMonday);
                      Append(f, kTuesday);
                    },
                    2,
                    0,
                    {"/srv/www 4000", "/srv/new\nline 40 new", "/srv 0", "/srv/old logs -700 gone"}},
        // Another start directory between them is stepped over.
        HistoryCase{"other start directories",
                    [](const HistoryFile& f, const std::filesystem::path&) {
                      Append(f, kMonday);
                      Append(f, Analysis(1500, "/srv/www", {{"/srv/www", 1, 1}}));
                      Append(f, Analysis(1600, "/", {{"/", 1, 1}, {"/srv", 1, 1}}));
                      Append(f, kTuesday);
                    },
                    2,
                    0,
                    {"/srv/www 4000", "/srv/new\nline 40 new", "/srv 0", "/srv/old logs -700 gone"}},
        // A kill in the middle of a write: the cut-off record is skipped, and
        // the next append starts on a line of its own.
        HistoryCase{"a damaged tail",
                    [](const HistoryFile& f, const std::filesystem::path& path) {
                      Append(f, kMonday);
                      const std::string whole = ReadBytes(path) + EncodeRecord(kTuesday);
                      WriteBytes(path, whole.substr(0, whole.size() - 30));
                    },
                    1,
                    1,
                    {}},
        HistoryCase{"appended after a damaged tail",
                    [](const HistoryFile& f, const std::filesystem::path& path) {
                      Append(f, kMonday);
                      const std::string whole = ReadBytes(path) + EncodeRecord(kTuesday);
                      WriteBytes(path, whole.substr(0, whole.size() - 30));
                      Append(f, kTuesday);
                    },
                    2,
                    1,
                    {"/srv/www 4000", "/srv/new\nline 40 new", "/srv 0", "/srv/old logs -700 gone"}},
        // A crash that left zeros where the last write should be, and a byte
        // changed inside a record: both caught by the end line.
        HistoryCase{"zeros and a changed byte",
                    [](const HistoryFile& f, const std::filesystem::path& path) {
                      Append(f, kMonday);
                      Append(f, kTuesday);
                      std::string bytes = ReadBytes(path);
                      bytes[bytes.find("R 10 5000")] = 'X';
                      WriteBytes(path, bytes + std::string(4096, '\0'));
                    },
                    1,
                    2,
                    {}}));

TEST(HistoryFormat, IsWrittenAndReadAsDocumented) {
  const TempDir dir;
  const std::filesystem::path path = dir / "history";
  const HistoryFile file(path);
  const AnalysisRecord record =
      Analysis(1766224800, "/home/a b", {{"/home/a b", 1, 20}, {"/home/a b/x\\y\x01", 2, 300}});
  ASSERT_EQ(file.Append(record), "");
  EXPECT_EQ(ReadBytes(path),
            "dirweigh history 1\n"
            "A 1766224800 3 320 2 37 /home/a b\n"
            "R 1 20 .\n"
            "R 2 300 x\\\\y\\x01\n"
            "Z ce22bc36\n");

  // A file written by hand as the manual describes it.
  WriteBytes(path,
             "dirweigh history 1\n"
             "A 1766224800 5 1000005 2 39 /t\n"
             "R 4 1000000 .\n"
             "R 1 5 sub dir\n"
             "Z 62351960\n");
  const HistoryRead read = file.Read("/t");
  EXPECT_EQ(read.damaged, 0);
  ASSERT_EQ(read.records.size(), 1u);
  EXPECT_EQ(read.records[0].time, 1766224800);
  EXPECT_EQ(read.records[0].rows[0].path, "/t");
  EXPECT_EQ(read.records[0].rows[1].path, "/t/sub dir");
  EXPECT_EQ(read.records[0].rows[1].bytes, 5);
  EXPECT_EQ(read.records[0].bytes, 1000005);

  // A newer format is left alone: not read, not written over.
  WriteBytes(path, "dirweigh history 2\nsomething else\n");
  EXPECT_NE(file.Read("/t").problem, "");
  EXPECT_NE(file.Append(record), "");
  EXPECT_EQ(ReadBytes(path), "dirweigh history 2\nsomething else\n");
}

TEST(HistoryFile, TwoWritersAtOnceLoseNothing) {
  const TempDir dir;
  const std::filesystem::path path = dir / "history";
  constexpr int kEach = 40;  // past the compaction point of one start directory
  pid_t children[2];
  for (int w = 0; w < 2; ++w) {
    children[w] = ::fork();
    ASSERT_GE(children[w], 0);
    if (children[w] == 0) {
      const HistoryFile file(path);
      bool ok = true;
      for (int i = 0; i < kEach; ++i) {
        const std::string start = w == 0 ? "/srv" : "/home";
        ok = file.Append(Analysis(i, start, {{start, i, i * 10}, {"/srv/both", w, i}})).empty() &&
             file.Append(Analysis(i, "/shared", {{"/shared", w, i}})).empty() && ok;
      }
      ::_exit(ok ? 0 : 1);
    }
  }
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const HistoryFile file(path);
  const HistoryRead all = file.Read(std::nullopt);
  EXPECT_EQ(all.damaged, 0);
  // Each writer's own start directory was compacted once (at 60 records of
  // /shared and never for 40 of its own); every record left is whole.
  EXPECT_EQ(file.Read("/srv").records.size(), 30u);
  EXPECT_EQ(file.Read("/srv").records.back().time, kEach - 1);
  EXPECT_EQ(file.Read("/home").records.size(), 30u);
  EXPECT_EQ(file.Read("/shared").records.size(), 30u);
}

TEST(HistoryFile, StaysWithinItsBounds) {
  const TempDir dir;
  const std::filesystem::path path = dir / "history";
  const HistoryLimits limits{3, 4000};
  const HistoryFile file(path, limits);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(file.Append(Analysis(i, "/a", {{"/a", 1, i}})), "");
  // Never more than twice the bound of one directory in the file, and only
  // the last three read back.
  EXPECT_LT(file.Read(std::nullopt).records.size(), 6u);
  const HistoryRead a = file.Read("/a");
  ASSERT_EQ(a.records.size(), 3u);
  EXPECT_EQ(a.records.front().time, 7);

  // Records of 300 bytes: the oldest go first, whichever directory they are of.
  const std::string name(260, 'n');
  for (int i = 0; i < 30; ++i) {
    const std::string start = "/b" + std::to_string(i);
    ASSERT_EQ(file.Append(Analysis(100 + i, start, {{start + "/" + name, 1, 1}})), "");
    EXPECT_LE(ReadBytes(path).size(), 4000u);
  }
  const HistoryRead all = file.Read(std::nullopt);
  ASSERT_FALSE(all.records.empty());
  EXPECT_EQ(all.records.back().time, 129);
  EXPECT_GT(all.records.front().time, 100);
  EXPECT_EQ(file.Read("/a").records.size(), 0u);
}

TEST(HistoryFile, AFolderThatCannotBeWrittenCostsOnlyTheRecord) {
  const TempDir dir;
  const std::filesystem::path folder = dir / "state";
  std::filesystem::create_directories(folder);
  const HistoryFile file(folder / "history");
  ASSERT_EQ(file.Append(kMonday), "");
  const std::string before = ReadBytes(folder / "history");
  {
    const NoWriteAccess readOnly(folder);
    const std::string line = file.Append(kTuesday);
    EXPECT_NE(line.find("dirweigh: history"), std::string::npos) << line;
  }
  EXPECT_EQ(ReadBytes(folder / "history"), before);
  EXPECT_EQ(file.Read("/srv").records.size(), 1u);
  {
    const NoWriteAccess readOnly(dir.path());
    const HistoryFile below(dir / "missing/dirweigh/history");
    EXPECT_NE(below.Append(kMonday), "");
    EXPECT_EQ(below.Read("/srv").problem, "");
  }
}

TEST(HistoryFile, AFullDiskLeavesTheFileAsItWas) {
  const TempDir dir;
  const std::filesystem::path path = dir / "history";
  const HistoryFile file(path);
  ASSERT_EQ(file.Append(kMonday), "");
  const std::string before = ReadBytes(path);
  {
    const FileSizeLimit full(before.size() + 20);
    EXPECT_NE(file.Append(kTuesday), "");
  }
  EXPECT_EQ(ReadBytes(path), before);
  EXPECT_EQ(file.Read("/srv").damaged, 0);
}

TEST(ChooseSince, NamesTheEarlierAnalysis) {
  std::tm day{};
  day.tm_year = 2026 - 1900;
  day.tm_mon = 11;
  day.tm_mday = 10;
  day.tm_hour = 3;
  day.tm_isdst = -1;
  const std::int64_t tenth = std::mktime(&day);
  const std::vector<AnalysisRecord> records{Analysis(tenth - 86400, "/s", {}),
                                            Analysis(tenth, "/s", {}),
                                            Analysis(tenth + 86400, "/s", {})};
  AnalysisRecord now = records.back();
  // Not recorded (--no-history): every record is an earlier one, also one
  // just like it.
  EXPECT_EQ(EarlierAnalyses(records, now).size(), 3u);
  now.recorded = true;
  const std::vector<const AnalysisRecord*> earlier = EarlierAnalyses(records, now);
  ASSERT_EQ(earlier.size(), 2u);
  EXPECT_EQ(earlier[0]->time, tenth);
  const struct {
    const char* since;
    std::optional<int> index;
  } cases[] = {{"1", 0}, {"2", 1}, {"3", -1}, {"0", std::nullopt}, {"2026-12-10", 0},
               {"2026-12-09", 1}, {"2026-12-08", -1}, {"2026-12-31", 0}, {"12/10/2026", std::nullopt},
               {"", std::nullopt}, {"2026-13-01", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ChooseSince(c.since, earlier), c.index) << c.since;
}

}  // namespace
}  // namespace dw::testing
