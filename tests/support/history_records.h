// Analyses for the history's tests: made from rows, recorded into a real
// database, and read back whole.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/history.h"

namespace dw::testing {

// An analysis of start at time with these rows, its totals their sums.
inline AnalysisRecord Analysis(std::int64_t time, const std::string& start,
                               std::vector<HistoryRow> rows) {
  AnalysisRecord record;
  record.time = time;
  record.start = start;
  record.rows = std::move(rows);
  for (const HistoryRow& row : record.rows) {
    record.files += row.files;
    record.bytes += row.bytes;
  }
  return record;
}

// Records it, expecting no line; returns its id.
inline std::int64_t Recorded(const HistoryDatabase& history, AnalysisRecord record) {
  const std::vector<std::string> lines = history.Record(record);
  EXPECT_TRUE(lines.empty()) << lines.front();
  EXPECT_NE(record.id, 0);
  return record.id;
}

// Every analysis of start, oldest first, with its rows.
inline std::vector<AnalysisRecord> LoadedAnalyses(const HistoryDatabase& history,
                                                  const std::string& start) {
  HistoryRead read = history.Read(start);
  for (const std::string& line : read.lines) ADD_FAILURE() << line;
  for (AnalysisRecord& record : read.analyses) {
    for (const std::string& line : history.Load(record)) ADD_FAILURE() << line;
  }
  return std::move(read.analyses);
}

// The number of analyses of start that a read finds.
inline std::size_t AnalysesOf(const HistoryDatabase& history, const std::string& start) {
  return history.Read(start).analyses.size();
}

}  // namespace dw::testing
