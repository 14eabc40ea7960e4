// The history of analyses: every completed analysis kept in one SQLite
// database (time, start directory, totals, scan options, every row of the
// list with its exact files and bytes), read back to show what changed
// since an earlier one.
//
// The database (docs/dirweigh.1 describes its tables) is written in WAL
// mode, one transaction per analysis, so a kill or a power cut at any moment
// leaves whole analyses only, and several instances may record at once. Old
// analyses are thinned as new ones come, and the file stays within a bound.
// A text history of an earlier version in the same folder is imported once,
// when the database is created; the text file is left where it is.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/scan_options.h"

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
  std::vector<HistoryRow> rows;  // the list's rows
  // The folders below the rows that held at least folderLimit bytes, by
  // path: a folder two or more levels down that is not among them held
  // less (folderLimit 0: none were kept, as in an imported analysis).
  std::vector<HistoryRow> folders;
  std::int64_t folderLimit = 0;
  ScanOptions options;           // what the analysis left out or counted once
  // Folders the analysis could not read; nullopt where they were not
  // counted (an analysis imported from the text history).
  std::optional<std::int64_t> unreadable;
  // Its number in the history; 0 while it is not recorded.
  std::int64_t id = 0;
};

namespace history {
// All analyses of the last kAllDays days are kept; older ones thinned to the
// last of each week, and beyond kWeeklyDays to the last of each month.
inline constexpr int kAllDays = 30;
inline constexpr int kWeeklyDays = 365;
// The file's bound: beyond it the oldest analyses go, down to three quarters.
inline constexpr std::int64_t kMaxBytes = std::int64_t{32} << 20;
// How long a busy database is waited for.
inline constexpr int kBusyMilliseconds = 2000;
}  // namespace history

// The bounds of a history (tests use small ones).
struct HistoryLimits {
  int allDays = history::kAllDays;
  int weeklyDays = history::kWeeklyDays;
  std::int64_t maxBytes = history::kMaxBytes;
  int busyMilliseconds = history::kBusyMilliseconds;
};

// The text history beside a database: the file earlier versions wrote.
std::filesystem::path TextHistoryPath(const std::filesystem::path& database);

// What a read of the history found: the analyses of one start directory,
// oldest first, with their totals and options but without their rows (Load
// reads those), and the lines to show on standard error (a damaged database
// set aside, an import that skipped records, why nothing could be read).
struct HistoryRead {
  std::vector<AnalysisRecord> analyses;
  std::vector<std::string> lines;
};

class HistoryDatabase {
 public:
  explicit HistoryDatabase(std::filesystem::path path, HistoryLimits limits = {})
      : path_(std::move(path)), limits_(limits) {}
  const std::filesystem::path& path() const { return path_; }

  // Records the analysis in one transaction and sets record.id; its folder
  // is created when missing. Then thins the start directory's older
  // analyses and keeps the file within its bound. Never throws; returns the
  // lines for standard error, empty when all went well (record.id is 0 when
  // it was not recorded: a busy, unwritable or foreign database).
  std::vector<std::string> Record(AnalysisRecord& record) const;

  // The analyses of start. Creates nothing unless a text history is there
  // to import. Never throws.
  HistoryRead Read(const std::string& start) const;

  // Reads the rows and folders of the recorded analysis record.id into
  // record. Never throws; returns the lines for standard error.
  std::vector<std::string> Load(AnalysisRecord& record) const;
  // The bytes of path, a row or a folder of start's analyses, in each
  // analysis of start, oldest first: nullopt in one that has no row or kept
  // no folder of that path. Never throws; the lines for standard error go
  // to lines.
  struct Size {
    std::int64_t time = 0;
    std::optional<std::int64_t> bytes;
  };
  std::vector<Size> Sizes(const std::string& start, const std::string& path,
                          std::vector<std::string>& lines) const;


 private:
  std::filesystem::path path_;
  HistoryLimits limits_;
};

}  // namespace dw
