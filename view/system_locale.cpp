#include "view/system_locale.h"

#include <QRegularExpression>

namespace dw {

NumberFormat NumberFormatOf(const QLocale& locale) {
  if (locale.language() == QLocale::C) return EnglishNumbers();
  return {locale.decimalPoint().toStdString(), locale.groupSeparator().toStdString()};
}

NumberFormat SystemNumberFormat() {
  return NumberFormatOf(QLocale::system());
}

std::string GeneralDateTime(const QDateTime& when, const QLocale& locale) {
  // A report is kept for years: the short date with a four-digit year, and
  // the time with seconds but without the zone name the long format adds.
  QString date = locale.dateFormat(QLocale::ShortFormat);
  if (!date.contains(QLatin1String("yyyy")))
    date.replace(QLatin1String("yy"), QLatin1String("yyyy"));
  QString time = locale.timeFormat(QLocale::LongFormat);
  time.remove(QRegularExpression(QStringLiteral("\\s*\\(?t+\\)?")));
  return (locale.toString(when.date(), date) + QLatin1Char(' ') +
          locale.toString(when.time(), time.trimmed()))
      .toStdString();
}

}  // namespace dw
