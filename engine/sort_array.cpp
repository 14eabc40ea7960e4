#include "engine/sort_array.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

namespace dw {

namespace {

// The padding row that follows a single data row (and fills a table of an
// empty grid): no path, all numbers zero.
bool IsPaddingRow(const ResultRow& row) {
  return row.path.empty() && row.files == 0 && row.megabytes == 0 && row.percent == 0;
}

// -1, 0 or 1 as a compares to b.
template <class T>
int Order(const T& a, const T& b) {
  return a == b ? 0 : (a < b ? -1 : 1);
}

// Paths compare byte by byte as unsigned character codes, so "B" sorts
// before "a" and any non-ASCII byte after every ASCII one.
int ComparePaths(const ResultRow& a, const ResultRow& b) {
  const std::size_t n = std::min(a.path.size(), b.path.size());
  for (std::size_t k = 0; k < n; ++k) {
    const auto ca = static_cast<unsigned char>(a.path[k]);
    const auto cb = static_cast<unsigned char>(b.path[k]);
    if (ca != cb) return ca < cb ? -1 : 1;
  }
  return Order(a.path.size(), b.path.size());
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

namespace {

// The comb sort's passes over `keys`, comparing with `compare` (-1, 0, 1)
// and swapping where it gives `wanted`.
template <class Item, class CompareFn>
void CombSort(std::vector<Item>& keys, int wanted, CompareFn compare) {
  const int n = static_cast<int>(keys.size());
  int gap = n;
  bool swapped = false;
  do {
    gap = NextCombGap(gap);
    swapped = false;
    for (int i = 0; i + gap < n; ++i) {
      auto& a = keys[static_cast<std::size_t>(i)];
      auto& b = keys[static_cast<std::size_t>(i + gap)];
      if (compare(a, b) == wanted) {
        std::swap(a, b);
        swapped = true;
      }
    }
  } while (swapped || gap > 1);
}

// A number column is sorted as pairs of key and row, which move far less
// than whole rows, with the same passes and so the same order; keyOf(r) is
// row r's key.
template <class KeyOf>
std::vector<std::size_t> KeyOrder(std::size_t n, int wanted, KeyOf keyOf) {
  struct Item {
    decltype(keyOf(std::size_t{0})) key;
    std::size_t row;
  };
  std::vector<Item> items;
  items.reserve(n);
  for (std::size_t r = 0; r < n; ++r) items.push_back({keyOf(r), r});
  CombSort(items, wanted, [](const Item& a, const Item& b) { return Order(a.key, b.key); });
  std::vector<std::size_t> order(n);
  for (std::size_t k = 0; k < n; ++k) order[k] = items[k].row;
  return order;
}

std::int64_t FilesKey(const ResultRow& r) {
  return r.files;
}
double MegabytesKey(const ResultRow& r) {
  return r.megabytes;
}
float PercentKey(const ResultRow& r) {
  return r.percent;
}

// Calls f with the key of number column `column`.
template <class F>
decltype(auto) WithKey(SortField column, F f) {
  switch (column) {
    case SortField::Files:
      return f(FilesKey);
    case SortField::Megabytes:
      return f(MegabytesKey);
    default:
      return f(PercentKey);
  }
}

// Whether SortArray leaves the table as it is; otherwise the direction a
// comparison must give for a swap.
bool SortsNothing(const ResultTable& table, SortField column, SortOrder order, int& wanted) {
  if (order != SortOrder::Ascending && order != SortOrder::Descending) return true;
  if (column < SortField::Path || column > SortField::Percent) return true;
  const std::size_t n = table.size();
  if (n <= 1) return true;
  // A single data row stays in front of its padding row in either direction.
  if (n == 2 && IsPaddingRow(table[1])) return true;
  wanted = order == SortOrder::Ascending ? 1 : -1;
  return false;
}

// Every row in its place.
std::vector<std::size_t> SameOrder(std::size_t n) {
  std::vector<std::size_t> same(n);
  for (std::size_t k = 0; k < n; ++k) same[k] = k;
  return same;
}

}  // namespace

std::vector<std::size_t> SortedOrder(const ResultTable& table, SortField column,
                                     SortOrder order) {
  int wanted = 0;
  if (SortsNothing(table, column, order, wanted)) {
    return SameOrder(table.size());
  }
  if (column == SortField::Path) {
    // Row numbers take the rows' places in the same passes.
    std::vector<std::size_t> rows = SameOrder(table.size());
    CombSort(rows, wanted,
             [&table](std::size_t a, std::size_t b) { return ComparePaths(table[a], table[b]); });
    return rows;
  }
  return WithKey(column, [&](auto key) {
    return KeyOrder(table.size(), wanted, [&](std::size_t r) { return key(table[r]); });
  });
}

std::vector<std::size_t> SortedOrder(const std::vector<float>& keys, SortOrder order) {
  if (keys.size() < 2 || (order != SortOrder::Ascending && order != SortOrder::Descending)) {
    return SameOrder(keys.size());
  }
  return KeyOrder(keys.size(), order == SortOrder::Ascending ? 1 : -1,
                  [&](std::size_t r) { return keys[r]; });
}

void SortArray(ResultTable& table, SortField column, SortOrder order) {
  int wanted = 0;
  if (SortsNothing(table, column, order, wanted)) return;
  if (column == SortField::Path) {
    CombSort(table, wanted, ComparePaths);
    return;
  }
  std::vector<std::size_t> places;
  try {
    places = SortedOrder(table, column, order);
  } catch (const std::bad_alloc&) {
    // Without the memory for the order the rows themselves are sorted.
    WithKey(column, [&](auto key) {
      CombSort(table, wanted,
               [key](const ResultRow& a, const ResultRow& b) { return Order(key(a), key(b)); });
    });
    return;
  }
  ApplyOrder(table, 0, places);
}

}  // namespace dw
