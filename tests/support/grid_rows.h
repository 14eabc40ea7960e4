// The grid's rows as texts, so that a test compares a scan's or a run's
// result as one table.
#pragma once

#include <string>
#include <vector>

#include "engine/grid_store.h"

namespace dw::testing {

using Rows = std::vector<std::vector<std::string>>;

// Every column of one row.
inline std::vector<std::string> RowTexts(const GridStore& g, int row) {
  std::vector<std::string> out;
  for (int c = 0; c < GridStore::kColumns; ++c) out.push_back(g.text(row, c));
  return out;
}

// Every column of the rows below the header, the empty last row included.
inline Rows AllRows(const GridStore& g) {
  Rows out;
  for (int r = 1; r < g.rowCount(); ++r) out.push_back(RowTexts(g, r));
  return out;
}

// Path, files and megabytes of every data row: the header and the empty last
// row left out.
inline Rows DataRows(const GridStore& g) {
  Rows out;
  for (int r = 1; r <= g.rowCount() - 2; ++r)
    out.push_back({g.text(r, 0), g.text(r, 1), g.text(r, 2)});
  return out;
}

}  // namespace dw::testing
