// The history of analyses: every completed analysis appended to one file as
// a compact record (time, start directory, totals, every row with its exact
// files and bytes), read back to show what changed since an earlier one.
//
// The file is text, one line per item (docs/dirweigh.1 describes it):
//   dirweigh history 1
//   A <time> <files> <bytes> <rows> <body length> <start directory>
//   R <files> <bytes> <name>            (one per row; "." = the start's own files)
//   Z <FNV-1a 32 of the A and R lines, 8 hex digits>
// Names are bytes; "\" and control characters are written as "\\" and "\xHH".
// Appends go through one write() under an flock on "<file>.lock"; a record
// that a crash, a kill or a full disk cut short is skipped on reading.
#pragma once

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/language.h"
#include "engine/number_format.h"

namespace dw {

struct HistoryRow {
  std::string path;  // as the list shows it: the start directory for its own files
  std::int64_t files = 0;
  std::int64_t bytes = 0;
};

struct AnalysisRecord {
  std::int64_t time = 0;  // seconds since the epoch
  std::string start;
  std::int64_t files = 0;
  std::int64_t bytes = 0;
  std::vector<HistoryRow> rows;  // in the scan's order
  // Set by whoever appended it to the history (not part of the file).
  bool recorded = false;
};

namespace history {
inline constexpr int kFormatVersion = 1;
inline constexpr int kPerStart = 30;  // analyses kept per start directory
inline constexpr std::int64_t kMaxBytes = std::int64_t{64} << 20;
}  // namespace history

// The bounds of a history file (tests use small ones).
struct HistoryLimits {
  int perStart = history::kPerStart;
  std::int64_t maxBytes = history::kMaxBytes;
};

// The record of one analysis as the file holds it, without the file's first
// line; rows' paths become names relative to record.start.
std::string EncodeRecord(const AnalysisRecord& record);

// What a read found: the records of one start directory oldest first (at
// most the last perStart of the file's limits), how many damaged records were skipped,
// and why nothing could be read ("" when the file was read or is missing).
struct HistoryRead {
  std::vector<AnalysisRecord> records;
  int damaged = 0;
  std::string problem;
};

// The one line that tells of skipped records or of a file that could not be
// read, for standard error; "" when there is nothing to tell.
std::string HistoryWarning(const std::filesystem::path& file, const HistoryRead& read);

class HistoryFile {
 public:
  explicit HistoryFile(std::filesystem::path path, HistoryLimits limits = {})
      : path_(std::move(path)), limits_(limits) {}
  const std::filesystem::path& path() const { return path_; }

  // Appends record (its folder is created when missing). Several processes
  // may append at once. When the start directory would reach twice
  // limits.perStart records, or the file would pass limits.maxBytes, the
  // file is compacted instead: the last perStart of each start directory
  // kept, then the oldest dropped until it is within three quarters of
  // maxBytes, written through a temporary file renamed over
  // it. Never throws; returns "" when written, else one line saying why not
  // (the file is then as it was).
  std::string Append(const AnalysisRecord& record) const;

  // The records of start, at most the last limits.perStart; nullopt start:
  // every record in the file. Never throws.
  HistoryRead Read(const std::optional<std::string>& start) const;

 private:
  std::filesystem::path path_;
  HistoryLimits limits_;
};

// The analyses of records (oldest first) before now, latest first: every
// record not later than now, but the one that is now itself when now was
// recorded.
std::vector<const AnalysisRecord*> EarlierAnalyses(const std::vector<AnalysisRecord>& records,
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

// Which earlier analysis --since names: "N" the N-th latest (1 = the last),
// "YYYY-MM-DD" the latest taken before the end of that local day. nullopt
// when the text is neither; -1 when no earlier analysis fits.
std::optional<int> ChooseSince(std::string_view since,
                               const std::vector<const AnalysisRecord*>& earlierLatestFirst);

}  // namespace dw
