// The working store of one list window: a table of texts with four columns,
// row 0 the header, then the data rows, then one empty row that stays last.
// The scanner and the run write into it, the report reads it, the list
// window's table model shows it.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace dw {

class GridStore;

// Told about every change so that a view can follow. Structural changes
// (row count, inserted rows) come as a reset; text changes cell by cell.
class GridListener {
 public:
  virtual ~GridListener() = default;
  virtual void GridAboutToReset() = 0;
  virtual void GridReset() = 0;
  virtual void CellChanged(int row, int column) = 0;
};

class GridStore {
 public:
  static constexpr int kColumns = 4;

  GridStore();  // header row plus the empty row, all texts empty

  int rowCount() const { return static_cast<int>(rows_.size()); }
  // Cuts rows off the end or appends empty ones. At least 1.
  void setRowCount(int rows);
  // The text of a cell; an index out of range throws Failure 9
  // ("Subscript out of range").
  const std::string& text(int row, int column) const;
  void setText(int row, int column, std::string&& text);
  // The same, copying into the cell's own storage (no allocation when it is
  // big enough, as when a sort rewrites the rows).
  void setText(int row, int column, const std::string& text);
  // Inserts a row at index `at` (1 .. rowCount) with `column0` as its first
  // text and the other cells empty.
  void insertRow(int at, std::string column0);
  // Room for this many rows in all, so that a scan that knows how many rows
  // it will insert does not move them as it goes. Never throws: without
  // the memory the rows grow as they come.
  void reserve(int rows);
  // Puts the rows first .. first + order.size() - 1 in a new order, whole:
  // place first + k takes the row at first + order[k]. `order` is a
  // permutation and is used up; a range out of the rows throws Failure 9.
  void reorderRows(int first, std::vector<std::size_t>& order);

  void setListener(GridListener* listener) { listener_ = listener; }

 private:
  using Row = std::array<std::string, kColumns>;
  void checkCell(int row, int column) const;
  std::vector<Row> rows_;
  GridListener* listener_ = nullptr;
};

}  // namespace dw
