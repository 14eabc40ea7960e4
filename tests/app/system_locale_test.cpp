/*
 * Checks how dates, times and number separators come out for locales passed in explicitly.
 */
#include "view/system_locale.h"

#include <gtest/gtest.h>

namespace {

TEST(GeneralDateTime, ShortDateWithFourDigitYearAndTimeWithoutZone) {
  // Day 20 cannot pass for a month, 15 tells a 24-hour clock from a 12-hour one, and 4 and 5 show
  // the zero padding.
  const QDateTime when(QDate(2026, 12, 20), QTime(15, 4, 5), Qt::UTC);
  struct Case {
    QLocale locale;
    const char* want;
  };
  for (const Case& c :
       {Case{QLocale(QLocale::German, QLocale::Germany), "20.12.2026 15:04:05"},
        Case{QLocale(QLocale::English, QLocale::UnitedKingdom), "20/12/2026 15:04:05"}}) {
    EXPECT_EQ(dw::GeneralDateTime(when, c.locale), c.want) << c.locale.name().toStdString();
  }
  const std::string us =
      dw::GeneralDateTime(when, QLocale(QLocale::English, QLocale::UnitedStates));
  // Only the start is compared, which leaves the AM/PM mark and the space before it open.
  EXPECT_EQ(us.rfind("12/20/2026 3:04:05", 0), 0u) << us;
  EXPECT_EQ(us.find("UTC"), std::string::npos) << us;
}

TEST(NumberFormatOf, SeparatorsOfTheLocale) {
  EXPECT_EQ(dw::NumberFormatOf(QLocale::c()).decimal, ".");
  EXPECT_EQ(dw::NumberFormatOf(QLocale::c()).group, ",");
  const dw::NumberFormat german = dw::NumberFormatOf(QLocale(QLocale::German, QLocale::Germany));
  EXPECT_EQ(german.decimal, ",");
  EXPECT_EQ(german.group, ".");
}

}  // namespace
