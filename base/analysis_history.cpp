/*
 * Turns the totals and rows of a completed scan into a history record, stores it and prints the
 * lines the store hands back. RecordOf has to run first, since the record's time is the moment of
 * that call. RecordAnalysis then stores the record and passes the returned lines to the printers,
 * which skip empty ones.
 */
#include "base/analysis_history.h"

#include <ctime>

namespace dw {

AnalysisRecord RecordOf(const std::string& start, const ScanTotals& totals,
                        std::vector<HistoryRow> rows, const ScanOptions& options) {
  AnalysisRecord record;
  record.time = static_cast<std::int64_t>(std::time(nullptr));
  record.start = start;
  record.files = totals.totalFiles;
  record.bytes = totals.totalBytes;
  record.rows = std::move(rows);
  record.options = options;
  // totals is const, so the folders are moved out of a copy.
  DeepFolders deep = totals.deep;
  for (FolderTotal& folder : deep.Take(totals.totalBytes, record.folderLimit)) {
    record.folders.push_back({std::move(folder.path), folder.files, folder.bytes});
  }
  record.unreadable = totals.unread.folders;
  return record;
}

void RecordAnalysis(const std::filesystem::path& path, AnalysisRecord& record, std::FILE* err) {
  PrintHistoryLines(HistoryDatabase(path).Record(record), err);
}

void PrintHistoryLines(const std::vector<std::string>& lines, std::FILE* err) {
  for (const std::string& line : lines) PrintHistoryLine(line, err);
}

void PrintHistoryLine(const std::string& line, std::FILE* err) {
  if (line.empty()) return;
  // One line whatever the path holds.
  std::string shown = line;
  for (char& c : shown) {
    if (c == '\n' || c == '\r') c = '?';
  }
  std::fprintf(err, "%s\n", shown.c_str());
  std::fflush(err);
}

}  // namespace dw
