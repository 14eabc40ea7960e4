// Which earlier analysis a comparison is made with: the analyses before the
// present one, and what --since names.
#include "engine/changes.h"

#include <gtest/gtest.h>

#include <ctime>

#include "tests/support/history_records.h"

namespace dw::testing {
namespace {

// EarlierAnalyses lists the candidates latest first, and ChooseSince returns an index into that
// list, so the expected numbers below hold only for this order.
TEST(ChooseSince, NamesTheEarlierAnalysis) {
  std::tm day{};
  day.tm_year = 2026 - 1900;
  day.tm_mon = 11;
  day.tm_mday = 10;
  day.tm_hour = 3;
  // With -1 mktime works out for itself whether summer time applies. The zero that day{} leaves
  // would claim that it does not.
  day.tm_isdst = -1;
  const std::int64_t tenth = std::mktime(&day);
  // One day apart and oldest first: 9, 10 and 11 December 2026, at 03:00 local time.
  std::vector<AnalysisRecord> records{Analysis(tenth - 86400, "/s", {}), Analysis(tenth, "/s", {}),
                                      Analysis(tenth + 86400, "/s", {})};
  // The ids 1 to 3 let the present analysis be told from the others: with id 3 it is left out of
  // its own list, and two remain.
  for (std::size_t i = 0; i < records.size(); ++i) records[i].id = static_cast<std::int64_t>(i + 1);
  AnalysisRecord now = records.back();
  // Not recorded (--no-history): every analysis is an earlier one, also one
  // just like it.
  now.id = 0;
  EXPECT_EQ(EarlierAnalyses(records, now).size(), 3u);
  now.id = 3;
  // These pointers lead into records, which must not change while they are in use.
  const std::vector<const AnalysisRecord*> earlier = EarlierAnalyses(records, now);
  ASSERT_EQ(earlier.size(), 2u);
  EXPECT_EQ(earlier[0]->time, tenth);
  const struct {
    const char* since;
    // Three outcomes: an index into earlier, -1 for a valid request that no analysis is old enough
    // for, and no value for text that is not accepted. A number counts back from 1, so "2" gives
    // index 1 and "3" is one too many. A date gives the last analysis made on that day or before:
    // "2026-12-31" finds the 10th at index 0, "2026-12-09" the 9th at index 1, and "2026-12-08"
    // gives -1.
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
  // The order of the rows is kept, so a test that compares marks checks the sorting as well.
  std::vector<std::string> marks;
  for (const ChangeRow& row : changes.rows) {
    marks.push_back(row.path + ' ' +
                    TextsOf(row, Language::English, NumberFormat{".", ","}).changePercent);
  }
  return marks;
}

// The record is taken by value, so the caller's own stays as it was.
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
  // One folder is excluded by its full path, one row by a pattern that fits its last name.
  const AnalysisRecord lessNow =
      With(Analysis(2, "/srv", {{"/srv", 1, 100}, {"/srv/www", 2, 250}}), {"/srv/cache", "*.iso"});
  // Rows run from the largest growth in bytes to the largest loss, a missing side counting as 0:
  // +50 for www (50 of 200 is 25 %), 0, -50 for a.iso, -300 for cache.
  EXPECT_EQ(Marks(CompareAnalyses(whole, lessNow)),
            (std::vector<std::string>{"/srv/www +25.00", "/srv 0.00", "/srv/a.iso excluded",
                                      "/srv/cache excluded"}));
  // Left out then, there now: not new either. A row that went for another
  // reason is still gone.
  const AnalysisRecord lessThen =
      With(Analysis(0, "/srv", {{"/srv", 1, 100}, {"/srv/old", 1, 5}}), {"cac?e"});
  // Only cache fits "cac?e", so a.iso, which was missing then as well, is new. By bytes the order
  // is +300, +200, +50, 0, -5.
  EXPECT_EQ(Marks(CompareAnalyses(lessThen, whole)),
            (std::vector<std::string>{"/srv/cache excluded", "/srv/www new", "/srv/a.iso new",
                                      "/srv 0.00", "/srv/old gone"}));
}

TEST(Comparison, IsMadeWithTheLastAnalysisWithTheSameOptionsElseTheLast) {
  std::vector<AnalysisRecord> records{With(Analysis(1, "/s", {}), {"b", "a"}),
                                      Analysis(2, "/s", {}), With(Analysis(3, "/s", {}), {}, true)};
  // records is captured by reference, so the call after clear() sees the empty list.
  const auto earlier = [&](const AnalysisRecord& now) {
    const std::vector<const AnalysisRecord*> latestFirst = EarlierAnalyses(records, now);
    const int chosen = DefaultEarlier(latestFirst, now);
    // No record has the time 0, so 0 can stand for "none chosen".
    return chosen < 0 ? 0 : latestFirst[static_cast<std::size_t>(chosen)]->time;
  };
  // The analysis at 3 is later but stayed on one file system, so the one at 2 is taken.
  EXPECT_EQ(earlier(Analysis(9, "/s", {})), 2);
  // The repeated "a" makes no difference either.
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
    // No value means that the number is not known, which gives no line, as 0 does.
    std::optional<std::int64_t> before, after;
    Language language;
    std::vector<std::string> lines;
  };
  // The options differ in each case, so the first two lines are always there. The last depends on
  // the counts: one side above 0 gets a line of its own, with "folder" for 1, and both above 0
  // share a single line.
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

namespace dw::testing {
namespace {

// Decimal, as the megabytes in the texts are: 20 * kGB shows as 20,000.00.
constexpr std::int64_t kGB = 1'000'000'000;

// An analysis of /h with one row, /h/me, and these folders below it.
AnalysisRecord Home(std::int64_t time, std::int64_t me, std::vector<HistoryRow> folders) {
  AnalysisRecord record = Analysis(time, "/h", {{"/h", 1, 1000}, {"/h/me", 100, me}});
  record.folders = std::move(folders);
  // 20 MB, the limit that the "<" and ">" figures below are worked out from.
  record.folderLimit = 20'000'000;
  return record;
}

std::vector<std::string> Grew(const AnalysisRecord& then, const AnalysisRecord& now) {
  // WhereItGrew gives pointers to rows, so the comparison is held in a variable while they are
  // read.
  const Changes changes = CompareAnalyses(then, now);
  std::vector<std::string> grew;
  for (const ChangeRow* row : WhereItGrew(changes)) {
    grew.push_back(row->path + ' ' +
                   TextsOf(*row, Language::English, NumberFormat{".", ","}).changeMegabytes);
  }
  return grew;
}

TEST(WhereItGrew, NamesTheDeepestFolderThatHoldsMostOfTheGrowth) {
  const AnalysisRecord then = Home(1, 20 * kGB,
                                   {{"/h/me/.cache", 10, 5 * kGB},
                                    {"/h/me/.cache/pip", 5, 2 * kGB},
                                    {"/h/me/.cache/npm", 5, 2 * kGB},
                                    {"/h/me/docs", 80, 10 * kGB}});
  struct Case {
    const char* what;
    AnalysisRecord now;
    std::vector<std::string> grew;
  };
  // First case: pip has all 20 GB of .cache's growth, so it is named alone, and the 100 MB more in
  // docs are not. Second: pip and npm grew by 10 GB each, and half is not most, so .cache stands
  // for both. Third: videos gives 3,000 - 20 = 2,980 MB. Fourth: 999,999 bytes are one short of a
  // megabyte.
  const Case cases[] = {
      {"a change deep in one branch: that folder, not its parents",
       Home(2, 40 * kGB,
            {{"/h/me/.cache", 10, 25 * kGB},
             {"/h/me/.cache/pip", 5, 22 * kGB},
             {"/h/me/.cache/npm", 5, 2 * kGB},
             {"/h/me/docs", 80, 10'100'000'000}}),
       {"/h/me/.cache/pip +20,000.00"}},
      {"growth shared by two folders: the one above them",
       Home(2, 40 * kGB,
            {{"/h/me/.cache", 10, 25 * kGB},
             {"/h/me/.cache/pip", 5, 12 * kGB},
             {"/h/me/.cache/npm", 5, 12 * kGB},
             {"/h/me/docs", 80, 10 * kGB}}),
       {"/h/me/.cache +20,000.00"}},
      // Not kept then: it held less than that analysis's limit, so it grew
      // by at least what it holds now less that limit.
      {"a folder below the limit before",
       Home(2, 23 * kGB,
            {{"/h/me/.cache", 10, 5 * kGB},
             {"/h/me/.cache/pip", 5, 2 * kGB},
             {"/h/me/.cache/npm", 5, 2 * kGB},
             {"/h/me/docs", 80, 10 * kGB},
             {"/h/me/videos", 1, 3 * kGB}}),
       {"/h/me/videos > +2,980.00"}},
      {"nothing grew by a megabyte", Home(2, 20 * kGB + 999'999, then.folders), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Grew(then, c.now), c.grew) << c.what;

  // A folder the later analysis did not keep: below its limit now, shrunk
  // by at least what it held less that limit; its row says the rest.
  AnalysisRecord now = Home(3, 12 * kGB, {{"/h/me/docs", 80, 10 * kGB}});
  const Changes shrunk = CompareAnalyses(then, now);
  // The union of both sides: docs, and the three folders that only the earlier analysis kept.
  ASSERT_EQ(shrunk.folders.size(), 4u);
  // Last because it lost the most: 5,000 - 20 = 4,980 MB at least, against 1,980 for pip and for
  // npm.
  const ChangeRow& cache = shrunk.folders.back();
  EXPECT_EQ(cache.path, "/h/me/.cache");
  EXPECT_TRUE(cache.belowNow);
  const ChangeTexts texts = TextsOf(cache, Language::English, NumberFormat{".", ","});
  EXPECT_EQ(texts.megabytesNow, "< 20.00");
  // Neither the files nor a percentage can be known for a folder that was not kept, so both stay
  // empty.
  EXPECT_EQ(texts.filesNow, "");
  EXPECT_EQ(texts.changeMegabytes, "< -4,980.00");
  EXPECT_EQ(texts.changePercent, "");
  EXPECT_EQ(BelowLimitNote(shrunk, Language::English, NumberFormat{".", ","}),
            "< and >: a folder that an analysis did not keep held less than its limit (20.00 MB "
            "then, 20.00 MB now); the change is at least what is shown");
  // An analysis that kept no folders (from the text history): rows only.
  now.folderLimit = 0;
  EXPECT_TRUE(CompareAnalyses(then, now).folders.empty());
}

}  // namespace
}  // namespace dw::testing
