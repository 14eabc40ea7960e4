#include "engine/sort_array.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace dw {

namespace {

// The padding row that follows a single data row (and fills a table of an
// empty grid): no path, all numbers zero.
bool IsPaddingRow(const ResultRow& row) {
  return row.path.empty() && row.files == 0 && row.megabytes == 0 && row.percent == 0;
}

// -1, 0 or 1 as a compares to b in `column`. Paths compare byte by byte as
// unsigned character codes, so "B" sorts before "a" and any non-ASCII byte
// after every ASCII one.
int Compare(const ResultRow& a, const ResultRow& b, SortField column) {
  switch (column) {
    case SortField::Path: {
      const std::size_t n = std::min(a.path.size(), b.path.size());
      for (std::size_t k = 0; k < n; ++k) {
        const auto ca = static_cast<unsigned char>(a.path[k]);
        const auto cb = static_cast<unsigned char>(b.path[k]);
        if (ca != cb) return ca < cb ? -1 : 1;
      }
      return a.path.size() == b.path.size() ? 0 : (a.path.size() < b.path.size() ? -1 : 1);
    }
    case SortField::Files:
      return a.files == b.files ? 0 : (a.files < b.files ? -1 : 1);
    case SortField::Megabytes:
      return a.megabytes == b.megabytes ? 0 : (a.megabytes < b.megabytes ? -1 : 1);
    default:
      return a.percent == b.percent ? 0 : (a.percent < b.percent ? -1 : 1);
  }
}

}  // namespace

int NextCombGap(int gap) {
  int next = static_cast<int>(std::floor(static_cast<double>(gap) / 1.3));
  if (next == 0) next = 1;
  if (next == 9 || next == 10) next = 11;
  return next;
}

std::vector<int> CombGapSequence(int rows) {
  std::vector<int> gaps;
  if (rows <= 1) return gaps;
  int gap = rows;
  do {
    gap = NextCombGap(gap);
    gaps.push_back(gap);
  } while (gap > 1);
  return gaps;
}

void SortArray(ResultTable& table, SortField column, SortOrder order) {
  if (order != SortOrder::Ascending && order != SortOrder::Descending) return;
  if (column < SortField::Path || column > SortField::Percent) return;
  const int n = static_cast<int>(table.size());
  if (n <= 1) return;
  // A single data row stays in front of its padding row in either direction.
  if (n == 2 && IsPaddingRow(table[1])) return;
  const int wanted = order == SortOrder::Ascending ? 1 : -1;
  int gap = n;
  bool swapped = false;
  do {
    gap = NextCombGap(gap);
    swapped = false;
    for (int i = 0; i + gap < n; ++i) {
      const int j = i + gap;
      auto& a = table[static_cast<std::size_t>(i)];
      auto& b = table[static_cast<std::size_t>(j)];
      if (Compare(a, b, column) == wanted) {
        std::swap(a, b);
        swapped = true;
      }
    }
  } while (swapped || gap > 1);
}

}  // namespace dw
