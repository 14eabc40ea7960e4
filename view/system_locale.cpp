#include "view/system_locale.h"

namespace dw {

NumberFormat NumberFormatOf(const QLocale& locale) {
  if (locale.language() == QLocale::C) return EnglishNumbers();
  return {locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()};
}

NumberFormat SystemNumberFormat() { return NumberFormatOf(QLocale::system()); }

std::string GeneralDateTime(const QDateTime& when, const QLocale& locale) {
  return (locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
          locale.toString(when.time(), QLocale::LongFormat))
      .toStdString();
}

}  // namespace dw
