/*
 * Stamps a finished scan with the current time, appends it to the history file and prints at most
 * one warning line, as Append's empty string means success.
 */
#include "base/analysis_history.h"

#include <ctime>

namespace dw {

AnalysisRecord RecordOf(const std::string& start, const ScanTotals& totals,
                        std::vector<HistoryRow> rows) {
  return AnalysisRecord{static_cast<std::int64_t>(std::time(nullptr)), start, totals.totalFiles,
                        totals.totalBytes, std::move(rows)};
}

void RecordAnalysis(const std::filesystem::path& path, AnalysisRecord& record, std::FILE* err) {
  const std::string problem = HistoryFile(path).Append(record);
  record.recorded = problem.empty();
  PrintHistoryLine(problem, err);
}

void PrintHistoryLine(const std::string& line, std::FILE* err) {
  if (line.empty()) return;
  // One line whatever the path holds.
  std::string shown = line;
  // Unix file names may contain line breaks, so "a\nb" is printed as "a?b".
  for (char& c : shown) {
    if (c == '\n' || c == '\r') c = '?';
  }
  std::fprintf(err, "%s\n", shown.c_str());
  std::fflush(err);
}

}  // namespace dw
