// Sorting the Result table.
#pragma once

#include <vector>

#include "engine/result_table.h"

namespace dw {

// Comb sort with shrink factor 1.3 in which gaps of 9 and 10 become 11. Not
// stable: equal keys end in the order this exact pass sequence gives. Paths
// compare by character code. An order other than 1 or 2 leaves the table as
// it is; a single data row followed by the padding row is left alone.
// Any other column leaves it as it is too.
void SortArray(ResultTable& table, SortField column, SortOrder order);

// The gap that follows `gap`: floor(gap / 1.3), at least 1, and 11 in place
// of 9 or 10.
int NextCombGap(int gap);
// The gaps of a table of `rows` rows from the first pass down to the first
// gap of 1 (empty for one row or none). Passes with gap 1 then repeat until
// one makes no swap.
std::vector<int> CombGapSequence(int rows);

}  // namespace dw
