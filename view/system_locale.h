// The user's regional settings as the program uses them.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <string>

#include "engine/number_format.h"

namespace dw {

// Separators of a locale; the C and POSIX locales give "." and ",".
NumberFormat NumberFormatOf(const QLocale& locale);
// The separators of the user's locale (LC_ALL, LC_NUMERIC, LANG).
NumberFormat SystemNumberFormat();

// The general date format: short date, a blank, the time.
std::string GeneralDateTime(const QDateTime& when, const QLocale& locale);

}  // namespace dw
