// The history's tables and the statements that write them. Paths of rows
// are kept relative to their start directory ("" for the start's own
// files), each once per start directory in `folder`, so that an analysis
// costs a few numbers per row:
//   start    (id, path)                       a start directory, bytes
//   analysis (id, start, time, files, bytes,  one analysis; exclude holds the
//             exclude, one_file_system,       patterns joined by NUL bytes,
//             links_once, unreadable,         unreadable is NULL where it was
//             folder_limit)                   not counted
//   folder   (id, start, path)                a row's or a deeper folder's
//                                             path below its start ("a",
//                                             "a/b")
//   size     (analysis, folder, files, bytes) a row or folder of an analysis
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/history.h"
#include "engine/sqlite_db.h"

namespace dw {

namespace history {
inline constexpr int kApplicationId = 0x64697277;  // "dirw" in the file's header
inline constexpr int kSchemaVersion = 1;
}  // namespace history

// Creates the tables in an empty database (inside the caller's transaction).
void CreateHistoryTables(SqliteDatabase& db);

// A path of start as the tables keep it, and back.
std::string RelativeToStart(const std::string& start, const std::string& path);
std::string PathBelowStart(const std::string& start, const std::string& relative);

// Exclusion patterns as the exclude column holds them, and back.
std::string JoinedPatterns(const std::vector<std::string>& patterns);
std::vector<std::string> SplitPatterns(const std::string& joined);

// Writes analyses with its statements prepared once.
class AnalysisWriter {
 public:
  explicit AnalysisWriter(SqliteDatabase& db);
  // Inserts record and its rows; returns the new analysis's id.
  std::int64_t Insert(const AnalysisRecord& record);

 private:
  std::int64_t StartId(const std::string& start);
  std::int64_t FolderId(std::int64_t start, const std::string& relative);

  SqliteDatabase& db_;
  SqliteStatement findStart_, addStart_, addAnalysis_, findFolder_, addFolder_, addSize_;
};

// Deletes analyses with their rows.
class AnalysisEraser {
 public:
  explicit AnalysisEraser(SqliteDatabase& db);
  void Erase(std::int64_t id);

 private:
  SqliteStatement sizes_, analysis_;
};

}  // namespace dw
