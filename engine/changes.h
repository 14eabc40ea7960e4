// What changed between two analyses of a start directory: the rows matched
// by path, their texts as the changes window and --changes show them, and
// which earlier analysis a comparison is made with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/history.h"
#include "engine/language.h"
#include "engine/number_format.h"

namespace dw {

// The analyses of analyses (oldest first) that came before now, latest
// first: every one not later than now but now itself (by its id).
std::vector<const AnalysisRecord*> EarlierAnalyses(const std::vector<AnalysisRecord>& analyses,
                                                   const AnalysisRecord& now);

// One row of the changes between two analyses of a start directory.
struct ChangeRow {
  std::string path;
  bool isNew = false;   // only in the later analysis
  bool isGone = false;  // only in the earlier one
  std::int64_t filesThen = 0, filesNow = 0;
  std::int64_t bytesThen = 0, bytesNow = 0;
  std::int64_t change() const { return bytesNow - bytesThen; }
  // The change in percent of the earlier bytes; nullopt when there were none.
  std::optional<double> percent() const;
};

struct Changes {
  std::vector<ChangeRow> rows;  // largest growth first, then by path
  ChangeRow totals;             // path = the start directory
};

// The rows of both analyses matched by path.
Changes CompareAnalyses(const AnalysisRecord& then, const AnalysisRecord& now);

// A change row as the changes window and --changes show it: counts "#0",
// megabytes "#,##0.00", changes with their sign ("+1.50", "-0.20", "0.00").
// A new row has no earlier texts and "neu" / "new" as its percent, a gone
// one no present texts and "weg" / "gone"; a row that held no bytes before
// has no percent.
struct ChangeTexts {
  std::string filesThen, filesNow, megabytesThen, megabytesNow, changeMegabytes, changePercent;
};
ChangeTexts TextsOf(const ChangeRow& row, Language language, const NumberFormat& fmt);

// "Änderung: +12,35 Megabyte (+3,21 %), +321 Dateien" /
// "Change: +12.35 Megabyte (+3.21 %), +321 Files"; no percent when the
// earlier analysis held no bytes.
std::string ChangeTotalsLine(const ChangeRow& totals, Language language, const NumberFormat& fmt);

// A calendar day as --since writes it, "YYYY-MM-DD"; nullopt unless the
// text is exactly that and the day exists (no 31 February).
struct CalendarDay {
  int year, month, day;
};
std::optional<CalendarDay> ParseCalendarDay(std::string_view text);

// Which earlier analysis --since names: "N" the N-th latest (1 = the last),
// "YYYY-MM-DD" the latest taken before the end of that local day. nullopt
// when the text is neither; -1 when no earlier analysis fits.
std::optional<int> ChooseSince(std::string_view since,
                               const std::vector<const AnalysisRecord*>& earlierLatestFirst);

}  // namespace dw
