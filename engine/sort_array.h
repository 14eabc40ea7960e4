// Sorting the Result table.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "engine/result_table.h"

namespace dw {

// Comb sort with shrink factor 1.3 in which gaps of 9 and 10 become 11. Not
// stable: equal keys end in the order this exact pass sequence gives. Paths
// compare by character code. An order other than 1 or 2 leaves the table as
// it is; a single data row followed by the padding row is left alone.
// Any other column leaves it as it is too.
void SortArray(ResultTable& table, SortField column, SortOrder order);

// The order SortArray puts the table in, without moving it: place k takes
// row order[k]. Throws bad_alloc without the memory for it.
std::vector<std::size_t> SortedOrder(const ResultTable& table, SortField column, SortOrder order);

// The order SortedOrder gives a table of two or more data rows sorted by a
// number column whose values are `keys` (row k's at k), without the table.
std::vector<std::size_t> SortedOrder(const std::vector<float>& keys, SortOrder order);

// Moves items[first + k] to take what was at items[first + order[k]], for
// every k, cycle by cycle with no copies; `order` must be a permutation of
// 0 .. order.size() - 1 and is used up (each place is marked once filled).
template <class T>
void ApplyOrder(std::vector<T>& items, std::size_t first, std::vector<std::size_t>& order) {
  const std::size_t n = order.size();
  for (std::size_t start = 0; start < n; ++start) {
    if (order[start] == n || order[start] == start) continue;
    T held = std::move(items[first + start]);
    std::size_t at = start;
    while (order[at] != start) {
      const std::size_t from = order[at];
      items[first + at] = std::move(items[first + from]);
      order[at] = n;
      at = from;
    }
    items[first + at] = std::move(held);
    order[at] = n;
  }
}

// The gap that follows `gap`: floor(gap / 1.3), at least 1, and 11 in place
// of 9 or 10.
int NextCombGap(int gap);
// The gaps of a table of `rows` rows from the first pass down to the first
// gap of 1 (empty for one row or none). Passes with gap 1 then repeat until
// one makes no swap.
std::vector<int> CombGapSequence(int rows);

}  // namespace dw
