// A list whose folders went away after the analysis (moved to the trash):
// their rows stay, with 0 files and 0 bytes, and the totals and the shares
// of every row follow, as an analysis without those folders' contents would
// give them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/grid_store.h"
#include "engine/history.h"
#include "engine/number_format.h"

namespace dw {

struct ListTotals {
  std::int64_t files = 0;
  std::int64_t bytes = 0;
};

// rows: each data row's exact files and bytes in the scan's order, as the
// run wrote them. The rows whose path is in `emptied` become 0 files and 0
// bytes there; every data row of the grid (in whatever order it is sorted)
// gets its count, megabytes and share written anew from rows, the shares as
// the run works them out, with what rounding leaves to the last row in the
// scan's order that is not emptied. Returns the new totals; nullopt, with
// nothing changed, when the grid's data rows are not those of rows.
std::optional<ListTotals> EmptyRows(GridStore& grid, std::vector<HistoryRow>& rows,
                                    const std::unordered_set<std::string>& emptied,
                                    const NumberFormat& fmt);

}  // namespace dw
