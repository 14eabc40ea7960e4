#include "engine/grid_ops.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <vector>

#include "engine/sort_array.h"

namespace dw {

namespace {

double ReadNumber(const std::string& text, const NumberFormat& fmt) {
  const auto value = ParseNumber(text, fmt);
  if (!value) throw Failure(err::kTypeMismatch);
  return *value;
}

// A count read back as a whole number that fits.
std::int64_t CountOf(double value) {
  // 2^63 is exactly representable; anything from there on does not fit.
  if (!(std::fabs(value) < 9223372036854775808.0)) throw Failure(err::kOverflow);
  return static_cast<std::int64_t>(value);
}

std::int64_t ReadCount(const std::string& text, const NumberFormat& fmt) {
  return CountOf(std::round(ReadNumber(text, fmt)));
}

// Shares of fewer than seven digits, all the percentages of a run, read back
// to a float that FormatFixed2Single writes as the same text again.
constexpr std::int64_t kSharesThatStay = 1000000;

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

bool ShowWrittenGrid(ResultTable& table, GridStore& grid, const WrittenNumbers& numbers,
                     SortOptions options, const NumberFormat& fmt, ErrorReporter& reporter) {
  const std::size_t data = static_cast<std::size_t>(std::max(0, grid.rowCount() - 2));
  if (!ReadsBackPlainly(fmt) || numbers.files.size() != data || numbers.bytes.size() != data ||
      numbers.shares.size() != data) {
    GridToArray(table, grid, fmt);
    return ShowGrid(table, grid, options, fmt, reporter);
  }
  ResultTable fresh(std::max<std::size_t>(2, data));
  // Whether every row would be written with the texts it has: counts that
  // a double holds exactly and shares of fewer than seven digits. Megabytes
  // always are (fewer than 16 digits).
  bool textsStay = true;
  for (std::size_t k = 0; k < data; ++k) {
    ResultRow& row = fresh[k];
    row.path = grid.text(static_cast<int>(k) + 1, 0);
    // A count's text reads back as the double nearest to it, a whole number.
    row.files = CountOf(static_cast<double>(numbers.files[k]));
    row.megabytes = HundredthsValue(MegabyteHundredths(numbers.bytes[k]));
    row.percent = static_cast<float>(HundredthsValue(numbers.shares[k]));
    textsStay = textsStay && row.files == numbers.files[k] &&
                std::llabs(numbers.shares[k]) < kSharesThatStay;
  }
  table = std::move(fresh);
  if (!textsStay) return ShowGrid(table, grid, options, fmt, reporter);
  std::vector<std::size_t> tableOrder;
  std::vector<std::size_t> gridOrder;
  try {
    tableOrder = SortedOrder(table, options.field, options.order);
    if (data >= 2) gridOrder = tableOrder;  // then the table is the data rows alone
  } catch (const std::bad_alloc&) {
    return ShowGrid(table, grid, options, fmt, reporter);
  }
  ApplyOrder(table, 0, tableOrder);
  return Guarded(reporter, "ShowGrid", [&](long& statement) {
    statement = 8020;
    if (!gridOrder.empty()) grid.reorderRows(1, gridOrder);
  });
}

}  // namespace dw
