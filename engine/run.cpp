/*
 * Drives an analysis: the directory walk fills the grid and the totals, then a second pass turns
 * the bytes kept for each row into percentages, since these need the finished total. The windowed
 * variant hides the grid, walks, writes shares, sorts and shows again, strictly in that order. Its
 * work runs inside Guarded, which gets a statement number naming the step in progress and returns
 * false on failure. Two flags then tell what must be undone in the window. The rows-only variant
 * does just the walk and leaves shares and order to its caller.
 */
#include "engine/run.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/directory_source.h"
#include "engine/read_ahead.h"

namespace dw {

std::string TotalsLine(std::int64_t totalBytes, std::int64_t totalFiles, Language language,
                       const NumberFormat& fmt) {
  return std::string(Tr(language, "Gesamt: ", "Total: ")) + FormatMegabytes(totalBytes, fmt) +
         " Megabyte in " + FormatCount(totalFiles) + Tr(language, " Dateien", " Files");
}

float RowShare(std::int64_t bytes, std::int64_t totalBytes, bool last, float& sum) {
  const double whole = static_cast<double>(totalBytes) + 1;  // + 1: no division by 0
  // Three rows of 333 bytes with a total of 999 give 33.3, 33.3 and, as the rest, 33.4. The rest
  // also absorbs the rounding of the sum, so the last row must really come last. A single row gets
  // 100 even when the tree holds 0 bytes.
  const float p = last ? 100.0f - sum : static_cast<float>(static_cast<double>(bytes) * 100.0 / whole);
  sum += p;
  return p;
}

void RowShares(std::span<const std::int64_t> rowBytes, std::int64_t totalBytes,
               const NumberFormat& fmt,
               const std::function<void(std::size_t row, const std::string& text,
                                        std::optional<std::int64_t> hundredths)>& share) {
  float sum = 0;
  // Many rows share a value (every empty folder 0): the text is made once.
  float lastShare = 0;
  std::string lastText;
  std::optional<std::int64_t> lastHundredths;
  for (std::size_t k = 0; k < rowBytes.size(); ++k) {
    const float p = RowShare(rowBytes[k], totalBytes, k + 1 == rowBytes.size(), sum);
    // The test for k == 0 is needed because lastShare starts at 0: a first row with share 0 would
    // otherwise match it and get the empty lastText.
    if (k == 0 || std::bit_cast<std::uint32_t>(p) != std::bit_cast<std::uint32_t>(lastShare)) {
      lastText = FormatFixed2Single(p, fmt, lastHundredths);
      lastShare = p;
    }
    share(k, lastText, lastHundredths);
  }
}

ScanTotals Run(RunHost& host, RunTarget target, DirectorySource& source) {
  // Declared outside the guarded step so that what was counted before a failure can still be
  // returned.
  ScanTotals totals;
  bool progressOn = false;
  bool gridHidden = false;
  const bool done = Guarded(host, "Run", [&](long& statement) {
    const std::string path = host.StartDirectory();
    host.SetListCaption(path);
    host.SetProgressMode(true);
    progressOn = true;
    statement = 13020;
    host.StoreLastPath(path);
    statement = 13030;
    host.HideGrid();  // and repaints (13050)
    gridHidden = true;
    statement = 13040;
    ClearGrid(target.grid, target.language);
    statement = 13060;
    GetDirSpace(path, totals, target.grid, host, target.numbers, source, target.options);
    statement = 13070;
    host.SetProgressMode(false);
    progressOn = false;
    statement = 13090;
    host.SetTotalsLine(
        TotalsLine(totals.totalBytes, totals.totalFiles, target.language, target.numbers));

    GridStore& grid = target.grid;
    // With rowCount 5 the data rows are 1 to 3 and take rowBytes[0] to rowBytes[2]. The check
    // below keeps the span passed to RowShares inside rowBytes.
    const int lastRow = grid.rowCount() - 2;
    if (lastRow > static_cast<int>(totals.rowBytes.size())) {
      throw Failure(err::kSubscriptOutOfRange);
    }
    // Each share as its text shows it, for the table; without the room for
    // them the table is read back from the texts.
    std::vector<std::int64_t> shares;
    bool sharesKnown = true;
    try {
      shares.reserve(static_cast<std::size_t>(std::max(0, lastRow)));
    } catch (const std::exception&) {
      sharesKnown = false;
    }
    RowShares({totals.rowBytes.data(), static_cast<std::size_t>(std::max(0, lastRow))},
              totals.totalBytes, target.numbers,
              [&](std::size_t k, const std::string& text, std::optional<std::int64_t> hundredths) {
                grid.setText(static_cast<int>(k) + 1, 3, text);
                if (sharesKnown && hundredths) {
                  shares.push_back(*hundredths);  // within the room reserved
                } else {
                  // One gap would shift every later share to the wrong row, so a single missing
                  // value drops the whole list.
                  sharesKnown = false;
                }
              });
    if (!sharesKnown) shares.clear();

    ShowWrittenGrid(target.table, grid,
                    WrittenNumbers{totals.rowFiles, totals.rowBytes, shares}, target.sort,
                    target.numbers, host);
    // Cleared only after the sort, so that a failure there still brings the grid back.
    gridHidden = false;
    host.ShowGridControls();
    if (host.ChartVisible()) host.DrawChart(target.table);
  });
  if (!done) {
    // Leave the window usable: the rows written so far visible, no stale bar.
    try {
      if (progressOn) host.SetProgressMode(false);
      if (gridHidden) host.ShowGridControls();
    } catch (const std::exception&) {
    }
  }
  return totals;
}

bool RunRows(ScanHost& host, const std::string& path, ScanTotals& totals, DirectorySource& source,
             const ScanOptions& options, std::optional<std::uint64_t> startDevice) {
  return Guarded(host, "Run", [&](long& statement) {
    statement = 13060;
    GetDirSpaceRows(path, totals, host, source, options, startDevice);
  });
}

ScanTotals Run(RunHost& host, RunTarget target) {
  // Created outside Guarded, so an exception from here reaches the caller directly.
  const std::unique_ptr<DirectorySource> source = NewDirectorySource();
  return Run(host, target, *source);
}

}  // namespace dw
