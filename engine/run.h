// One analysis from the start directory to the sorted list.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "engine/grid_ops.h"
#include "engine/scanner.h"

namespace dw {

// The window steps of a run. The desktop program implements them on its list
// window and main window; the bench tool and the tests implement them on
// nothing.
class RunHost : public ScanHost {
 public:
  // The directory the selection window offers (its directory list's path).
  virtual std::string StartDirectory() = 0;
  // Caption of the target list window := path; CurrentPath := path.
  virtual void SetListCaption(const std::string& path) = 0;
  // The status panel becomes a progress bar (on) or a plain panel (off).
  virtual void SetProgressMode(bool on) = 0;
  // Writes the start directory to the settings ("LetzterPfad"/"Pfad").
  virtual void StoreLastPath(const std::string& path) = 0;
  // Hides the list window's grid and repaints the window.
  virtual void HideGrid() = 0;
  // The totals line becomes the caption of both frames of the list window.
  virtual void SetTotalsLine(const std::string& totals) = 0;
  // Makes the grid and its sort options visible (the end of ShowGrid).
  virtual void ShowGridControls() = 0;
  // True when the list window shows its chart; then DrawChart follows.
  virtual bool ChartVisible() = 0;
  virtual void DrawChart(ResultTable& table) = 0;
};

// A run with no window: the start directory is given, the window steps do
// nothing and the totals line is kept for the caller.
class WindowlessRunHost : public RunHost {
 public:
  explicit WindowlessRunHost(std::string start) : start_(std::move(start)) {}
  std::string StartDirectory() override { return start_; }
  void SetListCaption(const std::string&) override {}
  void SetProgressMode(bool) override {}
  void StoreLastPath(const std::string&) override {}
  void HideGrid() override {}
  void SetTotalsLine(const std::string& totals) override { totals_ = totals; }
  void ShowGridControls() override {}
  bool ChartVisible() override { return false; }
  void DrawChart(ResultTable&) override {}
  const std::string& totals() const { return totals_; }

 private:
  std::string start_;
  std::string totals_;
};

// The totals line: "Gesamt: 12,35 Megabyte in 321 Dateien" /
// "Total: 1.50 Megabyte in 3 Files".
std::string TotalsLine(std::int64_t totalBytes, std::int64_t totalFiles, Language language,
                       const NumberFormat& fmt);

// The share in percent of a row of `bytes` in a tree of totalBytes, as a
// run gives it to its rows in the scan's order: bytes x 100 / (totalBytes +
// 1) in single precision, the last row the rest of 100 after the shares
// before it, which `sum` (0 before the first row) adds up.
float RowShare(std::int64_t bytes, std::int64_t totalBytes, bool last, float& sum);

// The shares of the rows of a run in percent, as the list shows them: from
// each row's exact bytes in the scan's order (the rounded megabytes would
// make many small rows overshoot 100 and leave the last one negative), each
// its RowShare, so that the column adds up to 100. Calls share(k,
// text, hundredths) for each row k in turn with its text (FormatFixed2Single
// with fmt) and the hundredths that text shows (nullopt: more digits than a
// double holds exactly).
void RowShares(std::span<const std::int64_t> rowBytes, std::int64_t totalBytes,
               const NumberFormat& fmt,
               const std::function<void(std::size_t row, const std::string& text,
                                        std::optional<std::int64_t> hundredths)>& share);

// Everything a run works on.
struct RunTarget {
  GridStore& grid;
  SortOptions sort;
  ResultTable& table;  // the shared Result table
  Language language;
  NumberFormat numbers;
  ScanOptions options = {};  // none: every entry counts as listed
};

// Runs one analysis into target.grid. Failures of the run itself are
// reported as "Run" with statements 13020..13090; the grid then keeps what
// had been written and is shown again, and the status panel is a plain panel
// again. Returns the totals of the scan.
ScanTotals Run(RunHost& host, RunTarget target);
// The same with the directories read from `source` (tests inject failures).
ScanTotals Run(RunHost& host, RunTarget target, DirectorySource& source);

// A run for a host that keeps the rows itself, as they come
// (GetDirSpaceRows into totals): no grid, shares or order are made. A
// failure of the run itself is reported as "Run" with statement 13060, as
// Run reports one in its walk, and gives false: the rows so far are all
// there is, and Run would have left them unsorted, without shares and
// without a totals line.
bool RunRows(ScanHost& host, const std::string& path, ScanTotals& totals, DirectorySource& source,
             const ScanOptions& options = ScanOptions(),
             std::optional<std::uint64_t> startDevice = std::nullopt);

}  // namespace dw
