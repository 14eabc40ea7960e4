// The shared Result table: the rows of one analysis as numbers, rebuilt from a
// list window's grid whenever it is sorted, charted or saved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dw {

struct ResultRow {
  std::string path;        // empty for the padding row of a short table
  std::int64_t files = 0;  // 64-bit: a branch may hold millions of files
  double megabytes = 0;    // double: keeps two decimals for huge directories
  float percent = 0;       // single precision, as the run computes it
};

// At least two rows; table row k holds grid row k + 1.
using ResultTable = std::vector<ResultRow>;

// The column a table is sorted by and the direction, numbered as the list
// window's option groups number them (field 0..3; order 1 and 2).
enum class SortField : int { Path = 0, Files = 1, Megabytes = 2, Percent = 3 };
enum class SortOrder : int { Ascending = 1, Descending = 2 };

}  // namespace dw
