/*
 * Fits a least-squares line through the sizes of a recent window, divides the free space by its
 * slope, and words the resulting number of days in German or English.
 */
#include "engine/growth_trend.h"

#include <algorithm>
#include <cmath>

namespace dw {

std::optional<double> DaysUntilFull(const std::vector<SizeAt>& sizes, std::int64_t freeBytes,
                                    int days) {
  if (sizes.empty()) return std::nullopt;
  const std::int64_t latest =
      std::max_element(sizes.begin(), sizes.end(), [](const SizeAt& a, const SizeAt& b) {
        return a.time < b.time;
      })->time;
  constexpr double kDay = 86400.0;
  // In days before the latest, so that the sums stay small.
  std::vector<std::pair<double, double>> points;
  for (const SizeAt& s : sizes) {
    // The window counts back from the newest size, not from the clock, and includes its edge: with
    // days = 30, a size exactly 30 days older still counts.
    if (latest - s.time <= std::int64_t{days} * 86400) {
      points.emplace_back(static_cast<double>(s.time - latest) / kDay,
                          static_cast<double>(s.bytes));
    }
  }
  if (points.size() < 3) return std::nullopt;
  double meanT = 0, meanB = 0;
  for (const auto& [t, b] : points) {
    meanT += t;
    meanB += b;
  }
  meanT /= static_cast<double>(points.size());
  meanB /= static_cast<double>(points.size());
  double spread = 0, together = 0;
  for (const auto& [t, b] : points) {
    spread += (t - meanT) * (t - meanT);
    together += (t - meanT) * (b - meanB);
  }
  if (spread <= 0) return std::nullopt;  // all at one moment: no rate
  // Bytes per day: sizes 100, 200, 300 at days -2, -1, 0 give together 200 and spread 2, so 100;
  // with 1000 bytes free that is 10 days.
  const double perDay = together / spread;
  // Negated so that a NaN slope is turned away along with a flat or falling one.
  if (!(perDay > 0)) return std::nullopt;
  return static_cast<double>(std::max<std::int64_t>(freeBytes, 0)) / perDay;
}

std::string FullInText(double days, Language language) {
  const auto whole = static_cast<long long>(std::max(1.0, std::round(days)));
  const std::string n = std::to_string(whole);
  if (language == Language::German) {
    return "Bei diesem Tempo ist das Dateisystem in etwa " + n +
           (whole == 1 ? " Tag voll" : " Tagen voll");
  }
  return "At this rate the file system is full in about " + n + (whole == 1 ? " day" : " days");
}

}  // namespace dw
