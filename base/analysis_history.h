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

// The record of a run of start that has just completed: its totals, its rows
// in the scan's order, and the present time.
AnalysisRecord RecordOf(const std::string& start, const ScanTotals& totals,
                        std::vector<HistoryRow> rows);

// Appends record to the history file at path and marks it recorded. A
// history that cannot be written is one line on err; the analysis goes on.
void RecordAnalysis(const std::filesystem::path& path, AnalysisRecord& record, std::FILE* err);

// Writes a warning line of the history (HistoryWarning, Append) to err; ""
// writes nothing.
void PrintHistoryLine(const std::string& line, std::FILE* err);

}  // namespace dw
