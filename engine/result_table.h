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

namespace sort {
inline constexpr int kPath = 0, kFiles = 1, kMegabytes = 2, kPercent = 3;
inline constexpr int kAscending = 1, kDescending = 2;
}  // namespace sort

// Comb sort with shrink factor 1.3 in which gaps of 9 and 10 become 11. Not
// stable: equal keys end in the order this exact pass sequence gives. Paths
// compare by character code. An order other than 1 or 2 leaves the table as
// it is; a single data row followed by the padding row is left alone.
// Any other column leaves it as it is too.
void SortArray(ResultTable& table, int column, int order);

// The gap that follows `gap`: floor(gap / 1.3), at least 1, and 11 in place
// of 9 or 10.
int NextCombGap(int gap);
// The gaps of a table of `rows` rows from the first pass down to the first
// gap of 1 (empty for one row or none). Passes with gap 1 then repeat until
// one makes no swap.
std::vector<int> CombGapSequence(int rows);

}  // namespace dw
