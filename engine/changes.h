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

// The same options: the switches alike and the same exclusion patterns, in
// any order.
bool SameScanOptions(const ScanOptions& a, const ScanOptions& b);

// The earlier analysis a comparison is made with when none is named: the
// latest one with now's scan options, else the latest of all (its options
// then differ, and the comparison says so); -1 when there is none.
int DefaultEarlier(const std::vector<const AnalysisRecord*>& earlierLatestFirst,
                   const AnalysisRecord& now);

// One row of the changes between two analyses of a start directory.
struct ChangeRow {
  std::string path;
  bool isNew = false;   // only in the later analysis
  bool isGone = false;  // only in the earlier one
  // Only in one of them because the other's scan options left it out; set
  // with isNew or isGone.
  bool isExcluded = false;
  // A folder below the rows recorded in only one of the two: in the other
  // it held less than that analysis's folder limit and was not kept. Its
  // bytes there count as that limit, so that its change is the least it
  // can be (unknown when even that says nothing).
  bool belowThen = false, belowNow = false;
  std::int64_t filesThen = 0, filesNow = 0;
  std::int64_t bytesThen = 0, bytesNow = 0;
  std::int64_t change() const { return bytesNow - bytesThen; }
  // Whether change() is the change itself or the least it can be, so that
  // it says something: false for a folder below the limit whose change may
  // be either way.
  bool changeKnown() const;
  // The change in percent of the earlier bytes; nullopt when there were
  // none or a side is below the limit.
  std::optional<double> percent() const;
};

struct Changes {
  std::vector<ChangeRow> rows;  // largest growth first, then by path
  ChangeRow totals;             // path = the start directory
  // The folders below the rows that either analysis kept, largest growth
  // first; none when one of them kept none.
  std::vector<ChangeRow> folders;
  std::int64_t limitThen = 0, limitNow = 0;  // the analyses' folder limits
};

// The rows and folders of both analyses matched by path.
Changes CompareAnalyses(const AnalysisRecord& then, const AnalysisRecord& now);

// Where it grew: from each row that grew by at least a megabyte, down to the
// folder below it that holds more than half of its growth, as long as there
// is one (so a change deep in one branch names that folder, not the row);
// those folders and rows, largest growth first, at most `count`.
std::vector<const ChangeRow*> WhereItGrew(const Changes& changes, std::size_t count = 10);

// What "<" and ">" mean where a folder of changes is below an analysis's
// limit: "< und >: ..." / "< and >: a folder that an analysis did not keep
// held less than its limit (9.14 MB then, 9.20 MB now); the change is at
// least what is shown"; "" where none is.
std::string BelowLimitNote(const Changes& changes, Language language, const NumberFormat& fmt);

// The folder above path, "" for none ("/srv/a" for "/srv/a/b").
std::string ParentPath(const std::string& path);

// The lines above a comparison's rows, each "" where it does not apply: the
// scan options of the present analysis (the options' line), how the
// earlier one's differed, and which of the two could not read everything.
struct ComparisonNotes {
  std::string options, otherOptions, incomplete;
  // Those that apply, in that order.
  std::vector<std::string> lines() const;
};
ComparisonNotes NotesOf(const AnalysisRecord& then, const AnalysisRecord& now, Language language);

// The headings of a comparison's columns: "Verzeichnis" / "Directory",
// then "Dateien\nvorher" / "Files\nthen", "Dateien\njetzt", "MB\nvorher",
// "MB\njetzt", "Änderung\nMB", "Änderung\n%", each on two lines.
inline constexpr int kChangeColumns = 7;
const char* ChangeHeading(int column, Language language);

// A change row as the changes window and --changes show it: counts "#0",
// megabytes "#,##0.00", changes with their sign ("+1.50", "-0.20", "0.00").
// A new row has no earlier texts and "neu" / "new" as its percent, a gone
// one no present texts and "weg" / "gone", one that the scan options left
// out "ausgenommen" / "excluded"; a row that held no bytes before has no
// percent. A folder below the limit on one side shows "< " and that limit
// there, and its change as "> +95.00" (grew at least that) or "< -3.00"
// (shrank at least that), or none where the bound says nothing.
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
