// How soon a file system fills at the rate a tree grew.
#include "engine/growth_trend.h"

#include <gtest/gtest.h>

#include <cmath>

namespace dw {
namespace {

// Times are in seconds, so steps of kDay make the growth below read as gigabytes per day.
constexpr std::int64_t kDay = 86400;
constexpr std::int64_t kGB = 1'000'000'000;

TEST(DaysUntilFull, IsTheFreeSpaceOverTheRateOfTheLastThirtyDays) {
  const std::int64_t t = 1'800'000'000;
  struct Case {
    const char* what;
    std::vector<SizeAt> sizes;
    std::int64_t free;
    // Empty where no forecast is possible: fewer than three analyses, no growth, or no time
    // between them.
    std::optional<double> days;
  };
  // For uneven growth the fitted line rises 1 GB a day, since the points 0, 3 and 2 GB have a
  // least-squares slope of (2 - 0) / 2; 5 GB free then last 5 days. With the 90-day-old 100 GB
  // counted, the last growing case would slope downwards and give no forecast.
  const Case cases[] = {
      {"a gigabyte a day, ten free",
       {{t, 10 * kGB}, {t + kDay, 11 * kGB}, {t + 2 * kDay, 12 * kGB}},
       10 * kGB,
       10.0},
      // A line through them: the jump in the middle weighs as much as the rest.
      {"uneven growth", {{t, 0}, {t + kDay, 3 * kGB}, {t + 2 * kDay, 2 * kGB}}, 5 * kGB, 5.0},
      {"two analyses only", {{t, 10 * kGB}, {t + kDay, 11 * kGB}}, kGB, std::nullopt},
      {"no growth", {{t, kGB}, {t + kDay, kGB}, {t + 2 * kDay, kGB}}, kGB, std::nullopt},
      {"shrinking", {{t, 3 * kGB}, {t + kDay, 2 * kGB}, {t + 2 * kDay, kGB}}, kGB, std::nullopt},
      {"all at one moment", {{t, kGB}, {t, 2 * kGB}, {t, 3 * kGB}}, kGB, std::nullopt},
      // Older than 30 days before the last: not counted.
      {"old analyses left out",
       {{t - 90 * kDay, 100 * kGB}, {t, 10 * kGB}, {t + kDay, 11 * kGB}, {t + 2 * kDay, 12 * kGB}},
       kGB,
       1.0},
      {"nothing free", {{t, 0}, {t + kDay, kGB}, {t + 2 * kDay, 2 * kGB}}, 0, 0.0},
  };
  for (const Case& c : cases) {
    const std::optional<double> days = DaysUntilFull(c.sizes, c.free);
    // Stops the test on a mismatch, because *c.days below may be read only when both sides hold a
    // value.
    ASSERT_EQ(days.has_value(), c.days.has_value()) << c.what;
    if (days) {
      EXPECT_NEAR(*days, *c.days, 1e-9) << c.what;
    }
  }
}

TEST(DaysUntilFull, IsSaidInWholeDays) {
  // The number is rounded to the nearest day, 12.4 to 12 and 30.6 to 31, but 0.2 becomes 1 and not
  // 0. Singular or plural follows the rounded number.
  EXPECT_EQ(FullInText(12.4, Language::English),
            "At this rate the file system is full in about 12 days");
  EXPECT_EQ(FullInText(0.2, Language::English),
            "At this rate the file system is full in about 1 day");
  EXPECT_EQ(FullInText(1.0, Language::German),
            "Bei diesem Tempo ist das Dateisystem in etwa 1 Tag voll");
  EXPECT_EQ(FullInText(30.6, Language::German),
            "Bei diesem Tempo ist das Dateisystem in etwa 31 Tagen voll");
}

}  // namespace
}  // namespace dw
