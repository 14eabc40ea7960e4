/*
 * Matches every grid row to its scan row by path before changing anything, so a mismatch leaves
 * both untouched; then it zeroes, totals, works out shares in scan order and writes the texts
 * back.
 */
#include "engine/emptied_rows.h"

#include <unordered_map>

#include "engine/run.h"

namespace dw {

std::optional<ListTotals> EmptyRows(GridStore& grid, std::vector<HistoryRow>& rows,
                                    const std::unordered_set<std::string>& emptied,
                                    const NumberFormat& fmt) {
  // Leaves out the header and the trailing empty row: 5 rows hold 3 data rows. A lone header gives
  // -1, caught before the cast to an unsigned size.
  const int dataRows = grid.rowCount() - 2;
  if (dataRows < 0 || static_cast<std::size_t>(dataRows) != rows.size()) return std::nullopt;
  std::unordered_map<std::string, std::size_t> rowOf;
  for (std::size_t i = 0; i < rows.size(); ++i) rowOf.emplace(rows[i].path, i);
  std::vector<std::size_t> scanIndex;  // of each grid row from 1
  for (int r = 1; r <= dataRows; ++r) {
    const auto found = rowOf.find(grid.text(r, 0));
    if (found == rowOf.end()) return std::nullopt;
    scanIndex.push_back(found->second);
  }

  ListTotals totals;
  std::size_t last = 0;  // the last row that keeps its folder
  for (std::size_t i = 0; i < rows.size(); ++i) {
    HistoryRow& row = rows[i];
    if (emptied.count(row.path) > 0) {
      row.files = 0;
      row.bytes = 0;
    } else {
      last = i;
    }
    totals.files += row.files;
    totals.bytes += row.bytes;
  }
  // A second pass, because a share needs the final byte total and `last`. With rows A, B kept and
  // C emptied, last is 1: B closes the sum and C gets 0.
  std::vector<float> shares(rows.size());
  float sum = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // An emptied row after the last kept one adds 0 to the sum before it.
    shares[i] = i > last ? 0.0f : RowShare(rows[i].bytes, totals.bytes, i == last, sum);
  }
  // Rows keep their places, even where the new numbers no longer fit the sort.
  for (int r = 1; r <= dataRows; ++r) {
    const std::size_t i = scanIndex[static_cast<std::size_t>(r - 1)];
    grid.setText(r, 1, FormatCount(rows[i].files));
    grid.setText(r, 2, FormatMegabytes(rows[i].bytes, fmt));
    grid.setText(r, 3, FormatFixed2Single(shares[i], fmt));
  }
  return totals;
}

}  // namespace dw
