#include "engine/grid_ops.h"

#include <cmath>
#include <limits>

#include "engine/sort_array.h"

namespace dw {

namespace {

double ReadNumber(const std::string& text, const NumberFormat& fmt) {
  const auto value = ParseNumber(text, fmt);
  if (!value) throw Failure(err::kTypeMismatch);
  return *value;
}

std::int64_t ReadCount(const std::string& text, const NumberFormat& fmt) {
  const double value = std::round(ReadNumber(text, fmt));
  // 2^63 is exactly representable; anything from there on does not fit.
  if (!(std::fabs(value) < 9223372036854775808.0)) throw Failure(err::kOverflow);
  return static_cast<std::int64_t>(value);
}

}  // namespace

const char* GridHeader(Language language, int column) {
  switch (column) {
    case 0:
      return Tr(language, "Pfadname", "directory");
    case 1:
      return "#Files";
    case 2:
      return "MB";
    case 3:
      return "%";
    default:
      return "";
  }
}

void ClearGrid(GridStore& grid, Language language) {
  for (int r = 1; r < grid.rowCount(); ++r) {
    for (int c = 0; c < GridStore::kColumns; ++c) {
      if (!grid.text(r, c).empty()) grid.setText(r, c, std::string());
    }
  }
  grid.setRowCount(2);
  for (int c = 0; c < GridStore::kColumns; ++c) grid.setText(0, c, GridHeader(language, c));
}

void GridToArray(ResultTable& table, const GridStore& grid, const NumberFormat& fmt) {
  const int rows = grid.rowCount();
  const int last = std::max(1, rows - 3);
  ResultTable fresh(static_cast<std::size_t>(last) + 1);
  for (int r = 1; r <= rows - 2; ++r) {
    ResultRow& row = fresh[static_cast<std::size_t>(r - 1)];
    row.path = grid.text(r, 0);
    row.files = ReadCount(grid.text(r, 1), fmt);
    row.megabytes = ReadNumber(grid.text(r, 2), fmt);
    row.percent = static_cast<float>(ReadNumber(grid.text(r, 3), fmt));
  }
  table = std::move(fresh);
}

bool ShowGrid(ResultTable& table, GridStore& grid, SortOptions options, const NumberFormat& fmt,
              ErrorReporter& reporter) {
  return Guarded(reporter, "ShowGrid", [&](long& statement) {
    statement = 8010;
    SortArray(table, options.field, options.order);
    statement = 8020;
    for (int r = 0; r <= grid.rowCount() - 3; ++r) {
      statement = 8030;
      if (static_cast<std::size_t>(r) >= table.size()) throw Failure(err::kSubscriptOutOfRange);
      const ResultRow& row = table[static_cast<std::size_t>(r)];
      for (int c = 0; c < GridStore::kColumns; ++c) {
        statement = 8060 + 10 * c;  // 8060 the path .. 8090 the percentage
        switch (c) {
          case 0:
            grid.setText(r + 1, c, row.path);
            break;
          case 1:
            grid.setText(r + 1, c, FormatCount(row.files));
            break;
          case 2:
            grid.setText(r + 1, c, FormatFixed2(row.megabytes, fmt));
            break;
          default:
            grid.setText(r + 1, c, FormatFixed2Single(row.percent, fmt));
            break;
        }
      }
    }
  });
}

}  // namespace dw
