/*
 * Matches the rows and folders of two analysis records by path, works out how each one changed,
 * and turns the result into sorted lists, texts and notes. The earlier record is picked by its
 * index in a list of pointers, latest first. The comparison fills rows before folders, because a
 * folder found on one side only is judged by the row above it. Lookups and returned lists point
 * into the records or the finished comparison instead of copying, so these must stay alive and
 * unchanged while such a result is in use.
 */
#include "engine/changes.h"

#include <algorithm>
#include <charconv>
#include <ctime>
#include <unordered_map>
#include <unordered_set>

#include "engine/scanner.h"

namespace dw {

// Walks backwards because the records are stored oldest first. The returned pointers lead into
// analyses, so that vector must outlive them and not be changed meanwhile.
std::vector<const AnalysisRecord*> EarlierAnalyses(const std::vector<AnalysisRecord>& analyses,
                                                   const AnalysisRecord& now) {
  std::vector<const AnalysisRecord*> earlier;
  for (auto it = analyses.rbegin(); it != analyses.rend(); ++it) {
    // With an id of 0 nothing is skipped here and the time alone decides; a record with the same
    // time as now still counts as earlier.
    if (now.id != 0 && it->id == now.id) continue;
    if (it->time <= now.time) earlier.push_back(&*it);
  }
  return earlier;
}

bool SameScanOptions(const ScanOptions& a, const ScanOptions& b) {
  if (a.oneFileSystem != b.oneFileSystem || a.countLinksOnce != b.countLinksOnce) return false;
  // Compares sorted copies without duplicates, so the patterns b, a, b equal a, b.
  std::vector<std::string> left = a.exclude, right = b.exclude;
  std::sort(left.begin(), left.end());
  std::sort(right.begin(), right.end());
  left.erase(std::unique(left.begin(), left.end()), left.end());
  right.erase(std::unique(right.begin(), right.end()), right.end());
  return left == right;
}

int DefaultEarlier(const std::vector<const AnalysisRecord*>& earlierLatestFirst,
                   const AnalysisRecord& now) {
  for (std::size_t i = 0; i < earlierLatestFirst.size(); ++i) {
    if (SameScanOptions(earlierLatestFirst[i]->options, now.options)) return static_cast<int>(i);
  }
  // No options matched: index 0 is the latest record, and an empty list has no index to give.
  return earlierLatestFirst.empty() ? -1 : 0;
}

namespace {

// Whether the exclusions of options leave out path (or a folder above it on
// the way from start).
bool ExcludedBy(const ScanOptions& options, const std::string& start, const std::string& path) {
  // The start folder itself does not count as excluded, and without patterns no filter is needed.
  if (options.exclude.empty() || path == start) return false;
  const ScanFilter filter(options, 0);
  const std::string prefix = ChildPath(start, "");
  if (path.compare(0, prefix.size(), prefix) != 0) return false;
  std::string folder = start;
  // Tests one path part per round against the folder holding it: for /srv/a/b below /srv, first
  // "a" in /srv, then "b" in /srv/a. A match higher up settles it, since the scan did not go below
  // that folder.
  for (std::size_t from = prefix.size(); from < path.size();) {
    const std::size_t slash = path.find('/', from);
    const std::string_view name = std::string_view(path).substr(
        from, slash == std::string::npos ? std::string::npos : slash - from);
    if (filter.Excluded(name, folder)) return true;
    if (slash == std::string::npos) break;
    AppendName(folder, name);
    from = slash + 1;
  }
  return false;
}

// Rows that shrank have a negative change and so come last; equal changes are ordered by path,
// which keeps the output the same from run to run.
void SortByChange(std::vector<ChangeRow>& rows) {
  std::stable_sort(rows.begin(), rows.end(), [](const ChangeRow& a, const ChangeRow& b) {
    if (a.change() != b.change()) return a.change() > b.change();
    return a.path < b.path;
  });
}

// The folders below the rows. A folder in only one analysis came or went
// with its row, was left out by the other's options, or held less than the
// other's limit.
void CompareFolders(const AnalysisRecord& then, const AnalysisRecord& now, Changes& changes) {
  // The keys view the paths in changes.rows and the values point to its elements, so rows must not
  // be changed or reordered from here on; only changes.folders grows.
  std::unordered_map<std::string_view, const ChangeRow*> rowOf;
  for (const ChangeRow& row : changes.rows) rowOf.emplace(row.path, &row);
  const std::string prefix = ChildPath(now.start, "");
  const auto rowFor = [&](const std::string& path) -> const ChangeRow* {
    if (path.compare(0, prefix.size(), prefix) != 0) return nullptr;
    // Cuts the path after its first part below start: with start /srv, the folder /srv/a/b/c finds
    // the row /srv/a.
    const auto found = rowOf.find(std::string_view(path).substr(0, path.find('/', prefix.size())));
    return found == rowOf.end() ? nullptr : found->second;
  };
  std::unordered_map<std::string_view, const HistoryRow*> before;
  for (const HistoryRow& folder : then.folders) before.emplace(folder.path, &folder);
  for (const HistoryRow& folder : now.folders) {
    ChangeRow change;
    change.path = folder.path;
    change.filesNow = folder.files;
    change.bytesNow = folder.bytes;
    if (const auto found = before.find(folder.path); found != before.end()) {
      change.filesThen = found->second->files;
      change.bytesThen = found->second->bytes;
      // Matched folders leave the map, so what remains after this loop was recorded by the earlier
      // analysis only.
      before.erase(found);
    } else if (const ChangeRow* row = rowFor(folder.path); row != nullptr && row->isNew) {
      change.isNew = true;
      change.isExcluded = row->isExcluded;
    } else if (ExcludedBy(then.options, then.start, folder.path)) {
      change.isNew = change.isExcluded = true;
    } else {
      // The earlier file count is unknown and stays 0. With a limit of 1,000,000 and 96,000,000
      // bytes now, the change is 95,000,000, the least the folder can have grown.
      change.belowThen = true;
      change.bytesThen = then.folderLimit;
    }
    changes.folders.push_back(std::move(change));
  }
  for (const HistoryRow& folder : then.folders) {
    if (!before.contains(folder.path)) continue;
    ChangeRow change;
    change.path = folder.path;
    change.filesThen = folder.files;
    change.bytesThen = folder.bytes;
    if (const ChangeRow* row = rowFor(folder.path); row != nullptr && row->isGone) {
      change.isGone = true;
      change.isExcluded = row->isExcluded;
    } else if (ExcludedBy(now.options, now.start, folder.path)) {
      change.isGone = change.isExcluded = true;
    } else {
      // The mirror case: 4,000,000 bytes then and a limit of 1,000,000 now give -3,000,000, and
      // the folder shrank by more than that.
      change.belowNow = true;
      change.bytesNow = now.folderLimit;
    }
    changes.folders.push_back(std::move(change));
  }
  SortByChange(changes.folders);
}

}  // namespace

// The true size on the side below the limit is smaller than the limit used for it. For belowThen
// the true change is therefore larger than change(), so a positive value proves growth, while
// 3,000,000 now against a limit of 5,000,000 gives -2,000,000 and proves nothing. For belowNow the
// signs are reversed.
bool ChangeRow::changeKnown() const {
  if (belowThen) return change() > 0;
  if (belowNow) return change() < 0;
  return true;
}

std::optional<double> ChangeRow::percent() const {
  // Zero earlier bytes would mean a division by zero, and a limit is no real size to take a
  // percentage of. 200 bytes then and 250 now give 25.
  if (bytesThen == 0 || belowThen || belowNow) return std::nullopt;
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
      // Asks the options of the analysis that lacks the row: if they exclude the path, its absence
      // there does not show that it is new.
      change.isExcluded = ExcludedBy(then.options, then.start, row.path);
    }
    changes.rows.push_back(std::move(change));
  }
  // Paths still in the map found no partner above, so they are gone or were left out by the
  // present options.
  for (const HistoryRow& row : then.rows) {
    if (!before.contains(row.path)) continue;
    ChangeRow change;
    change.path = row.path;
    change.isGone = true;
    change.isExcluded = ExcludedBy(now.options, now.start, row.path);
    change.filesThen = row.files;
    change.bytesThen = row.bytes;
    changes.rows.push_back(std::move(change));
  }
  // Has to happen before CompareFolders, which keeps pointers to the rows while it works.
  SortByChange(changes.rows);
  changes.totals.path = now.start;
  changes.totals.filesThen = then.files;
  changes.totals.filesNow = now.files;
  changes.totals.bytesThen = then.bytes;
  changes.totals.bytesNow = now.bytes;
  changes.limitThen = then.folderLimit;
  changes.limitNow = now.folderLimit;
  // Unless both analyses have a limit, a folder missing from one says nothing about its size
  // there, so no folders are compared.
  if (then.folderLimit > 0 && now.folderLimit > 0) CompareFolders(then, now, changes);
  return changes;
}

std::string ParentPath(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  // The root must give "" here: the rule below would return "/" again, and a caller climbing until
  // "" would never finish. "/srv" gives "/".
  if (slash == std::string::npos || path == "/") return "";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::vector<const ChangeRow*> WhereItGrew(const Changes& changes, std::size_t count) {
  constexpr std::int64_t kAtLeast = 1'000'000;
  // An unknown change counts as 0. Otherwise a folder with 3,000,000 bytes then and a limit of
  // 5,000,000 now would pass for growth of 2,000,000.
  const auto growth = [](const ChangeRow& row) { return row.changeKnown() ? row.change() : 0; };
  std::unordered_set<std::string_view> known;
  for (const ChangeRow& row : changes.rows) known.insert(row.path);
  for (const ChangeRow& folder : changes.folders) known.insert(folder.path);
  // Each folder under the nearest folder above it that is in the
  // comparison (its parent, unless a limit of its own left that out).
  std::unordered_map<std::string, std::vector<const ChangeRow*>> children;
  for (const ChangeRow& folder : changes.folders) {
    std::string parent = ParentPath(folder.path);
    while (!parent.empty() && !known.contains(parent)) parent = ParentPath(parent);
    // A folder with nothing above it in the comparison is left out, as no row leads to it.
    if (!parent.empty()) children[parent].push_back(&folder);
  }
  std::vector<const ChangeRow*> found;
  for (const ChangeRow& row : changes.rows) {
    if (growth(row) < kAtLeast) continue;
    const ChangeRow* at = &row;
    // Each step moves to a folder deeper in the tree, so the descent ends at the latest where
    // nothing is recorded below.
    for (auto below = children.find(at->path); below != children.end();
         below = children.find(at->path)) {
      const ChangeRow* most = *std::max_element(
          below->second.begin(), below->second.end(),
          [&](const ChangeRow* a, const ChangeRow* b) { return growth(*a) < growth(*b); });
      // More than half is required: from a row at +10 MB a child at +6 MB is entered (12 > 10),
      // but its own child at +3 MB is not (6 <= 6), so the +6 MB folder is named.
      if (growth(*most) * 2 <= growth(*at)) break;
      at = most;
    }
    found.push_back(at);
  }
  // The folder reached may have grown by less than its row, so the order of the rows no longer
  // holds; sorting must come before the cut to count.
  std::stable_sort(found.begin(), found.end(),
                   [&](const ChangeRow* a, const ChangeRow* b) { return growth(*a) > growth(*b); });
  if (found.size() > count) found.resize(count);
  return found;
}

namespace {

std::string Signed(std::string text) {
  // Looks at the formatted text, not the number, so a small growth shown as "0.00" gets no plus
  // sign.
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
  // The file count text stays empty for a side below the limit, since only a bound on the bytes is
  // known.
  if (row.belowThen) {
    texts.megabytesThen = "< " + FormatMegabytes(row.bytesThen, fmt);
  } else if (!row.isNew) {
    texts.filesThen = FormatCount(row.filesThen);
    texts.megabytesThen = FormatMegabytes(row.bytesThen, fmt);
  }
  if (row.belowNow) {
    texts.megabytesNow = "< " + FormatMegabytes(row.bytesNow, fmt);
  } else if (!row.isGone) {
    texts.filesNow = FormatCount(row.filesNow);
    texts.megabytesNow = FormatMegabytes(row.bytesNow, fmt);
  }
  texts.changeMegabytes = Signed(FormatMegabytes(row.change(), fmt));
  if (!row.changeKnown()) {
    texts.changeMegabytes.clear();
  } else if (row.belowThen || row.belowNow) {
    // The bound goes before the sign, as in "> +95.00"; the smaller true size then makes the true
    // growth larger.
    texts.changeMegabytes = (row.belowThen ? "> " : "< ") + texts.changeMegabytes;
  }
  // Excluded is tested first because such a row also has isNew or isGone set and would otherwise
  // read as new or gone. Rows below a limit reach the last case and get an empty text.
  texts.changePercent = row.isExcluded ? Tr(language, "ausgenommen", "excluded")
                        : row.isNew    ? Tr(language, "neu", "new")
                        : row.isGone   ? Tr(language, "weg", "gone")
                                       : SignedPercent(row, fmt);
  return texts;
}

std::string BelowLimitNote(const Changes& changes, Language language, const NumberFormat& fmt) {
  const bool any = std::any_of(changes.folders.begin(), changes.folders.end(),
                               [](const ChangeRow& f) { return f.belowThen || f.belowNow; });
  if (!any) return "";
  return std::string(Tr(language,
                        "< und >: ein Ordner, den eine Analyse nicht aufgezeichnet hat, hielt "
                        "weniger als ihre Grenze (",
                        "< and >: a folder that an analysis did not keep held less than its "
                        "limit (")) +
         FormatMegabytes(changes.limitThen, fmt) + Tr(language, " MB damals, ", " MB then, ") +
         FormatMegabytes(changes.limitNow, fmt) +
         Tr(language, " MB jetzt); die Änderung ist mindestens die gezeigte",
            " MB now); the change is at least what is shown");
}

std::string ChangeTotalsLine(const ChangeRow& totals, Language language, const NumberFormat& fmt) {
  const std::string percent = SignedPercent(totals, fmt);
  return std::string(Tr(language, "Änderung: ", "Change: ")) +
         Signed(FormatMegabytes(totals.change(), fmt)) + " Megabyte" +
         (percent.empty() ? "" : " (" + percent + " %)") + ", " +
         Signed(FormatCount(totals.filesNow - totals.filesThen)) +
         Tr(language, " Dateien", " Files");
}

namespace {

// "3 folders" / "3 Ordner", "1 folder".
std::string Folders(Language language, std::int64_t n) {
  return std::to_string(n) + (language == Language::German ? " Ordner"
                              : n == 1                     ? " folder"
                                                           : " folders");
}

}  // namespace

std::vector<std::string> ComparisonNotes::lines() const {
  std::vector<std::string> lines;
  for (const std::string* line : {&options, &otherOptions, &incomplete}) {
    if (!line->empty()) lines.push_back(*line);
  }
  return lines;
}

ComparisonNotes NotesOf(const AnalysisRecord& then, const AnalysisRecord& now, Language language) {
  ComparisonNotes notes;
  notes.options = ScanOptionsLine(language, now.options);
  if (!SameScanOptions(then.options, now.options)) {
    const std::string line = ScanOptionsLine(language, then.options);
    notes.otherOptions =
        (std::string(Tr(language, "Die frühere Analyse hatte andere Scan-Optionen: ",
                        "The earlier analysis had other scan options: ")) +
         (line.empty() ? Tr(language, "keine", "none") : line));
  }
  // A record without a count is treated like one with 0 unreadable folders and causes no note.
  const std::int64_t before = then.unreadable.value_or(0), after = now.unreadable.value_or(0);
  if (before > 0 && after > 0) {
    notes.incomplete =
        (std::string(Tr(language, "Beide Analysen sind unvollständig: die frühere konnte ",
                        "Both analyses are incomplete: the earlier one could not read ")) +
         Folders(language, before) + Tr(language, " nicht lesen, diese ", ", this one ") +
         std::to_string(after));
  } else if (before > 0) {
    notes.incomplete = (std::string(Tr(language, "Die frühere Analyse konnte ",
                                       "The earlier analysis could not read ")) +
                        Folders(language, before) + Tr(language, " nicht lesen", ""));
  } else if (after > 0) {
    notes.incomplete =
        (std::string(Tr(language, "Diese Analyse konnte ", "This analysis could not read ")) +
         Folders(language, after) + Tr(language, " nicht lesen", ""));
  }
  return notes;
}

const char* ChangeHeading(int column, Language language) {
  static constexpr struct {
    const char* german;
    const char* english;
  } kHeadings[kChangeColumns] = {
      {"Verzeichnis", "Directory"},     {"Dateien\nvorher", "Files\nthen"},
      {"Dateien\njetzt", "Files\nnow"}, {"MB\nvorher", "MB\nthen"},
      {"MB\njetzt", "MB\nnow"},         {"Änderung\nMB", "Change\nMB"},
      {"Änderung\n%", "Change\n%"},
  };
  // Keeps the index within the table; any other column gets an empty heading.
  if (column < 0 || column >= kChangeColumns) return "";
  return Tr(language, kHeadings[column].german, kHeadings[column].english);
}

std::optional<CalendarDay> ParseCalendarDay(std::string_view text) {
  CalendarDay day{};
  const auto number = [&](std::size_t from, std::size_t length, int& value) {
    const char* begin = text.data() + from;
    const auto [end, ec] = std::from_chars(begin, begin + length, value);
    // from_chars accepts a leading minus, so "-123" would pass as a four-character year without
    // the sign test. Comparing end makes sure the whole field was digits.
    return ec == std::errc() && end == begin + length && *begin != '-' && *begin != '+';
  };
  // The length is tested first, so the fixed positions read after it exist.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !number(0, 4, day.year) ||
      !number(5, 2, day.month) || !number(8, 2, day.day) || day.month < 1 || day.month > 12 ||
      day.day < 1) {
    return std::nullopt;
  }
  // 2024 and 2000 are leap years, 1900 is not.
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
  // The number must take up the whole text: "2024-05-01" stops at the first dash and goes on to
  // the date branch.
  if (const auto [end, ec] = std::from_chars(since.data(), since.data() + since.size(), n);
      ec == std::errc() && end == since.data() + since.size() && !since.empty()) {
    if (n < 1) return std::nullopt;
    // "1" becomes index 0; a number beyond the list is valid but fits no analysis, hence -1.
    return n <= count ? n - 1 : -1;
  }
  const std::optional<CalendarDay> day = ParseCalendarDay(since);
  if (!day) return std::nullopt;
  std::tm endOfDay{};
  endOfDay.tm_year = day->year - 1900;
  endOfDay.tm_mon = day->month - 1;
  // Midnight at the start of the next day; mktime carries the overflow, so 31 January plus one
  // becomes 1 February. The -1 below lets it work out summer time itself, which keeps days of 23
  // or 25 hours right.
  endOfDay.tm_mday = day->day + 1;
  endOfDay.tm_isdst = -1;
  const std::time_t end = std::mktime(&endOfDay);
  for (std::size_t i = 0; i < earlierLatestFirst.size(); ++i) {
    // The list is latest first, so the first hit is the latest analysis that fits.
    if (earlierLatestFirst[i]->time < end) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace dw
