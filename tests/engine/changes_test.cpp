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
