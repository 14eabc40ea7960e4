// The three operations on a list window's grid store.
#pragma once

#include <cstdint>
#include <span>

#include "engine/failure.h"
#include "engine/grid_store.h"
#include "engine/language.h"
#include "engine/number_format.h"
#include "engine/result_table.h"

namespace dw {

// The sort choice a list window owns. New windows: percent, descending.
struct SortOptions {
  SortField field = SortField::Percent;
  SortOrder order = SortOrder::Descending;
};

// Header texts of column c in the given language ("Pfadname"/"directory",
// "#Files", "MB", "%").
const char* GridHeader(Language language, int column);

// Empties the grid to the header row plus one empty row and writes the header
// in the language of this moment.
void ClearGrid(GridStore& grid, Language language);

// Replaces table with the grid's data rows read back as numbers (rows past the
// last data row stay empty; at least two rows). No handler of its own: a text
// that cannot be read back throws Failure 13 ("Type mismatch"), and the table
// is then left as it was.
void GridToArray(ResultTable& table, const GridStore& grid, const NumberFormat& fmt);

// Sorts table by options and rewrites the grid's data rows from it ("#0" for
// counts, "#,###0.00" for megabytes and percent). Reports its own failures as
// "ShowGrid" with steps 8010..8090 and returns false; the grid then keeps
// the rows already rewritten. Making the grid and its sort options visible is
// the caller's part.
bool ShowGrid(ResultTable& table, GridStore& grid, SortOptions options, const NumberFormat& fmt,
              ErrorReporter& reporter);

// The numbers behind the texts of the data rows a run has just written: data
// row r (from 1) shows FormatCount(files[r - 1]), FormatMegabytes(bytes[r - 1])
// and a share of shares[r - 1] hundredths, as FormatFixed2Single gave it.
struct WrittenNumbers {
  std::span<const std::int64_t> files;
  std::span<const std::int64_t> bytes;
  std::span<const std::int64_t> shares;
};

// GridToArray and then ShowGrid, for a grid whose data rows show `numbers`,
// with the same table, texts, order, failures and result. Where the
// separators read back plainly the table is made from the numbers, which are
// what the texts read back as, and where the texts the sorted rows would be
// given are the ones they have, the rows are moved to their places whole.
// Numbers that do not match the rows in count are not used.
bool ShowWrittenGrid(ResultTable& table, GridStore& grid, const WrittenNumbers& numbers,
                     SortOptions options, const NumberFormat& fmt, ErrorReporter& reporter);

}  // namespace dw
