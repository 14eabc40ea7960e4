// Which earlier analysis a comparison is made with: the analyses before the
// present one, and what --since names.
#include "engine/changes.h"

#include <gtest/gtest.h>

#include <ctime>

#include "tests/support/history_records.h"

namespace dw::testing {
namespace {

TEST(ChooseSince, NamesTheEarlierAnalysis) {
  std::tm day{};
  day.tm_year = 2026 - 1900;
  day.tm_mon = 11;
  day.tm_mday = 10;
  day.tm_hour = 3;
  day.tm_isdst = -1;
  const std::int64_t tenth = std::mktime(&day);
  std::vector<AnalysisRecord> records{Analysis(tenth - 86400, "/s", {}), Analysis(tenth, "/s", {}),
                                      Analysis(tenth + 86400, "/s", {})};
  for (std::size_t i = 0; i < records.size(); ++i) records[i].id = static_cast<std::int64_t>(i + 1);
  AnalysisRecord now = records.back();
  // Not recorded (--no-history): every analysis is an earlier one, also one
  // just like it.
  now.id = 0;
  EXPECT_EQ(EarlierAnalyses(records, now).size(), 3u);
  now.id = 3;
  const std::vector<const AnalysisRecord*> earlier = EarlierAnalyses(records, now);
  ASSERT_EQ(earlier.size(), 2u);
  EXPECT_EQ(earlier[0]->time, tenth);
  const struct {
    const char* since;
    std::optional<int> index;
  } cases[] = {{"1", 0},
               {"2", 1},
               {"3", -1},
               {"0", std::nullopt},
               {"2026-12-10", 0},
               {"2026-12-09", 1},
               {"2026-12-08", -1},
               {"2026-12-31", 0},
               {"12/10/2026", std::nullopt},
               {"", std::nullopt},
               {"2026-13-01", std::nullopt},
               // Only days that exist.
               {"2027-02-31", std::nullopt},
               {"2027-02-29", std::nullopt},
               {"2028-02-29", 0},
               {"2100-02-29", std::nullopt},
               {"2000-02-29", -1},
               {"2026-04-31", std::nullopt},
               {"2026-00-10", std::nullopt},
               {"+026-12-10", std::nullopt},
               {"2026-12-+1", std::nullopt}};
  for (const auto& c : cases) EXPECT_EQ(ChooseSince(c.since, earlier), c.index) << c.since;
}

}  // namespace
}  // namespace dw::testing

namespace dw::testing {
namespace {

// The change texts of a comparison: "path percent-column".
std::vector<std::string> Marks(const Changes& changes) {
  std::vector<std::string> marks;
  for (const ChangeRow& row : changes.rows) {
    marks.push_back(row.path + ' ' +
                    TextsOf(row, Language::English, NumberFormat{".", ","}).changePercent);
  }
  return marks;
}

AnalysisRecord With(AnalysisRecord record, std::vector<std::string> exclude,
                    bool oneFileSystem = false) {
  record.options.exclude = std::move(exclude);
  record.options.oneFileSystem = oneFileSystem;
  return record;
}

TEST(Comparison, FoldersLeftOutByTheOptionsAreExcludedNotGone) {
  const AnalysisRecord whole = Analysis(
      1, "/srv",
      {{"/srv", 1, 100}, {"/srv/www", 2, 200}, {"/srv/cache", 3, 300}, {"/srv/a.iso", 1, 50}});
  const AnalysisRecord lessNow =
      With(Analysis(2, "/srv", {{"/srv", 1, 100}, {"/srv/www", 2, 250}}), {"/srv/cache", "*.iso"});
  EXPECT_EQ(Marks(CompareAnalyses(whole, lessNow)),
            (std::vector<std::string>{"/srv/www +25.00", "/srv 0.00", "/srv/a.iso excluded",
                                      "/srv/cache excluded"}));
  // Left out then, there now: not new either. A row that went for another
  // reason is still gone.
  const AnalysisRecord lessThen =
      With(Analysis(0, "/srv", {{"/srv", 1, 100}, {"/srv/old", 1, 5}}), {"cac?e"});
  EXPECT_EQ(Marks(CompareAnalyses(lessThen, whole)),
            (std::vector<std::string>{"/srv/cache excluded", "/srv/www new", "/srv/a.iso new",
                                      "/srv 0.00", "/srv/old gone"}));
}

TEST(Comparison, IsMadeWithTheLastAnalysisWithTheSameOptionsElseTheLast) {
  std::vector<AnalysisRecord> records{With(Analysis(1, "/s", {}), {"b", "a"}),
                                      Analysis(2, "/s", {}), With(Analysis(3, "/s", {}), {}, true)};
  const auto earlier = [&](const AnalysisRecord& now) {
    const std::vector<const AnalysisRecord*> latestFirst = EarlierAnalyses(records, now);
    const int chosen = DefaultEarlier(latestFirst, now);
    return chosen < 0 ? 0 : latestFirst[static_cast<std::size_t>(chosen)]->time;
  };
  EXPECT_EQ(earlier(Analysis(9, "/s", {})), 2);
  EXPECT_EQ(earlier(With(Analysis(9, "/s", {}), {"a", "b", "a"})), 1);  // in any order
  EXPECT_EQ(earlier(With(Analysis(9, "/s", {}), {}, true)), 3);
  EXPECT_EQ(earlier(With(Analysis(9, "/s", {}), {"c"})), 3);  // none alike: the last
  records.clear();
  EXPECT_EQ(earlier(Analysis(9, "/s", {})), 0);
}

TEST(Comparison, NotesSayTheOptionsAndWhatWasIncomplete) {
  AnalysisRecord then = Analysis(1, "/s", {});
  AnalysisRecord now = With(Analysis(2, "/s", {}), {"*.iso"}, true);
  struct Case {
    std::optional<std::int64_t> before, after;
    Language language;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {std::nullopt,
       0,
       Language::English,
       {"Stayed on one file system; excluded from analysis: *.iso",
        "The earlier analysis had other scan options: none"}},
      {3,
       0,
       Language::English,
       {"Stayed on one file system; excluded from analysis: *.iso",
        "The earlier analysis had other scan options: none",
        "The earlier analysis could not read 3 folders"}},
      {0,
       1,
       Language::English,
       {"Stayed on one file system; excluded from analysis: *.iso",
        "The earlier analysis had other scan options: none",
        "This analysis could not read 1 folder"}},
      {2,
       5,
       Language::German,
       {"Im Dateisystem geblieben; von der Analyse ausgenommen: *.iso",
        "Die frühere Analyse hatte andere Scan-Optionen: keine",
        "Beide Analysen sind unvollständig: die frühere konnte 2 Ordner nicht lesen, diese 5"}},
  };
  for (const Case& c : cases) {
    then.unreadable = c.before;
    now.unreadable = c.after;
    EXPECT_EQ(NotesOf(then, now, c.language).lines(), c.lines);
  }
  // The same options and everything read: nothing to say.
  EXPECT_TRUE(
      NotesOf(Analysis(1, "/s", {}), Analysis(2, "/s", {}), Language::English).lines().empty());
}

}  // namespace
}  // namespace dw::testing
