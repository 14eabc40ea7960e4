/*
 * Keeps the rows of texts and tells the listener, if one is set, about changes. Row changes run
 * between GridAboutToReset and GridReset, while a text change sends CellChanged once the cell
 * holds its new text. Indexes are checked before a row is touched or the listener called.
 */
#include "engine/grid_store.h"

#include <exception>

#include "engine/failure.h"
#include "engine/sort_array.h"

namespace dw {

GridStore::GridStore() : rows_(2) {}

void GridStore::setRowCount(int rows) {
  if (rows < 1) rows = 1;
  // An unchanged count returns here, so the listener sees no reset.
  if (rows == rowCount()) return;
  if (listener_) listener_->GridAboutToReset();
  rows_.resize(static_cast<std::size_t>(rows));
  if (listener_) listener_->GridReset();
}

void GridStore::checkCell(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0 || column >= kColumns) {
    throw Failure(err::kSubscriptOutOfRange);
  }
}

const std::string& GridStore::text(int row, int column) const {
  checkCell(row, column);
  return rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)];
}

void GridStore::setText(int row, int column, std::string&& text) {
  checkCell(row, column);
  rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = std::move(text);
  if (listener_) listener_->CellChanged(row, column);
}

void GridStore::setText(int row, int column, const std::string& text) {
  checkCell(row, column);
  rows_[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] = text;
  if (listener_) listener_->CellChanged(row, column);
}

void GridStore::reserve(int rows) {
  // Also stops zero and negative counts, which the cast below would turn into huge sizes.
  if (rows <= static_cast<int>(rows_.capacity())) return;
  try {
    rows_.reserve(static_cast<std::size_t>(rows));
  } catch (const std::exception&) {
    // bad_alloc or length_error: insertRow grows the rows as before.
  }
}

void GridStore::reorderRows(int first, std::vector<std::size_t>& order) {
  // first is tested before the subtraction, which is unsigned and would wrap. With 5 rows and
  // first = 1, order may hold up to 4 entries.
  if (first < 0 || static_cast<std::size_t>(first) > rows_.size() ||
      order.size() > rows_.size() - static_cast<std::size_t>(first)) {
    throw Failure(err::kSubscriptOutOfRange);
  }
  if (listener_) listener_->GridAboutToReset();
  ApplyOrder(rows_, static_cast<std::size_t>(first), order);
  if (listener_) listener_->GridReset();
}

void GridStore::insertRow(int at, std::string column0) {
  // Index 0 is refused so that the header stays on top; at == rowCount() appends after the last
  // row.
  if (at < 1 || at > rowCount()) throw Failure(err::kSubscriptOutOfRange);
  Row row;
  row[0] = std::move(column0);
  // Room first, growing geometrically, so that a view never sees a half-done
  // reset and inserting the rows of a scan one by one stays linear.
  if (rows_.size() == rows_.capacity()) rows_.reserve(rows_.capacity() * 2);
  if (listener_) listener_->GridAboutToReset();
  rows_.insert(rows_.begin() + at, std::move(row));
  if (listener_) listener_->GridReset();
}

}  // namespace dw
