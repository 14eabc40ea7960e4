#include "engine/changes.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <unordered_map>

namespace dw {

std::vector<const AnalysisRecord*> EarlierAnalyses(const std::vector<AnalysisRecord>& analyses,
                                                   const AnalysisRecord& now) {
  std::vector<const AnalysisRecord*> earlier;
  for (auto it = analyses.rbegin(); it != analyses.rend(); ++it) {
    if (now.id != 0 && it->id == now.id) continue;
    if (it->time <= now.time) earlier.push_back(&*it);
  }
  return earlier;
}

std::optional<double> ChangeRow::percent() const {
  if (bytesThen == 0) return std::nullopt;
  return static_cast<double>(change()) * 100.0 / static_cast<double>(bytesThen);
}

Changes CompareAnalyses(const AnalysisRecord& then, const AnalysisRecord& now) {
  Changes changes;
  std::unordered_map<std::string_view, const HistoryRow*> before;
  for (const HistoryRow& row : then.rows) before.emplace(row.path, &row);
  for (const HistoryRow& row : now.rows) {
    ChangeRow change;
    change.path = row.path;
    change.filesNow = row.files;
    change.bytesNow = row.bytes;
    if (const auto found = before.find(row.path); found != before.end()) {
      change.filesThen = found->second->files;
      change.bytesThen = found->second->bytes;
      before.erase(found);
    } else {
      change.isNew = true;
    }
    changes.rows.push_back(std::move(change));
  }
  for (const HistoryRow& row : then.rows) {
    if (!before.contains(row.path)) continue;
    ChangeRow change;
    change.path = row.path;
    change.isGone = true;
    change.filesThen = row.files;
    change.bytesThen = row.bytes;
    changes.rows.push_back(std::move(change));
  }
  std::stable_sort(changes.rows.begin(), changes.rows.end(),
                   [](const ChangeRow& a, const ChangeRow& b) {
                     if (a.change() != b.change()) return a.change() > b.change();
                     return a.path < b.path;
                   });
  changes.totals.path = now.start;
  changes.totals.filesThen = then.files;
  changes.totals.filesNow = now.files;
  changes.totals.bytesThen = then.bytes;
  changes.totals.bytesNow = now.bytes;
  return changes;
}

namespace {

std::string Signed(std::string text) {
  const bool zero = text.find_first_of("123456789") == std::string::npos;
  return text.starts_with('-') || zero ? text : "+" + text;
}

std::string SignedPercent(const ChangeRow& row, const NumberFormat& fmt) {
  const std::optional<double> percent = row.percent();
  return percent ? Signed(FormatFixed2(*percent, fmt)) : "";
}

}  // namespace

ChangeTexts TextsOf(const ChangeRow& row, Language language, const NumberFormat& fmt) {
  ChangeTexts texts;
  if (!row.isNew) {
    texts.filesThen = FormatCount(row.filesThen);
    texts.megabytesThen = FormatMegabytes(row.bytesThen, fmt);
  }
  if (!row.isGone) {
    texts.filesNow = FormatCount(row.filesNow);
    texts.megabytesNow = FormatMegabytes(row.bytesNow, fmt);
  }
  texts.changeMegabytes = Signed(FormatMegabytes(row.change(), fmt));
  texts.changePercent = row.isNew    ? Tr(language, "neu", "new")
                        : row.isGone ? Tr(language, "weg", "gone")
                                     : SignedPercent(row, fmt);
  return texts;
}

std::string ChangeTotalsLine(const ChangeRow& totals, Language language, const NumberFormat& fmt) {
  const std::string percent = SignedPercent(totals, fmt);
  return std::string(Tr(language, "Änderung: ", "Change: ")) +
         Signed(FormatMegabytes(totals.change(), fmt)) + " Megabyte" +
         (percent.empty() ? "" : " (" + percent + " %)") + ", " +
         Signed(FormatCount(totals.filesNow - totals.filesThen)) +
         Tr(language, " Dateien", " Files");
}

std::optional<CalendarDay> ParseCalendarDay(std::string_view text) {
  CalendarDay day{};
  const auto number = [&](std::size_t from, std::size_t length, int& value) {
    const char* begin = text.data() + from;
    const auto [end, ec] = std::from_chars(begin, begin + length, value);
    return ec == std::errc() && end == begin + length && *begin != '-' && *begin != '+';
  };
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !number(0, 4, day.year) ||
      !number(5, 2, day.month) || !number(8, 2, day.day) || day.month < 1 || day.month > 12 ||
      day.day < 1) {
    return std::nullopt;
  }
  const bool leap = (day.year % 4 == 0 && day.year % 100 != 0) || day.year % 400 == 0;
  constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const int inMonth = kDays[day.month - 1] + (day.month == 2 && leap ? 1 : 0);
  if (day.day > inMonth) return std::nullopt;
  return day;
}

std::optional<int> ChooseSince(std::string_view since,
                               const std::vector<const AnalysisRecord*>& earlierLatestFirst) {
  const int count = static_cast<int>(earlierLatestFirst.size());
  int n = 0;
  if (const auto [end, ec] = std::from_chars(since.data(), since.data() + since.size(), n);
      ec == std::errc() && end == since.data() + since.size() && !since.empty()) {
    if (n < 1) return std::nullopt;
    return n <= count ? n - 1 : -1;
  }
  const std::optional<CalendarDay> day = ParseCalendarDay(since);
  if (!day) return std::nullopt;
  std::tm endOfDay{};
  endOfDay.tm_year = day->year - 1900;
  endOfDay.tm_mon = day->month - 1;
  endOfDay.tm_mday = day->day + 1;
  endOfDay.tm_isdst = -1;
  const std::time_t end = std::mktime(&endOfDay);
  for (std::size_t i = 0; i < earlierLatestFirst.size(); ++i) {
    if (earlierLatestFirst[i]->time < end) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace dw
