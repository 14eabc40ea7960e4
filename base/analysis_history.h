// Recording a completed analysis in the history file, for the window and for
// the runs without one alike.
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/history.h"
#include "engine/scanner.h"

namespace dw {

// The record of a run of start with options that has just completed: its
// totals and the folders it could not read, its rows in the scan's order,
// and the present time.
AnalysisRecord RecordOf(const std::string& start, const ScanTotals& totals,
                        std::vector<HistoryRow> rows, const ScanOptions& options);

// Records record in the history database at path (setting its id). A
// history that cannot be written is a line on err; the analysis goes on.
void RecordAnalysis(const std::filesystem::path& path, AnalysisRecord& record, std::FILE* err);

// Writes a line of the history to err, as one line whatever its path
// holds; "" writes nothing.
void PrintHistoryLine(const std::string& line, std::FILE* err);
void PrintHistoryLines(const std::vector<std::string>& lines, std::FILE* err);

}  // namespace dw
