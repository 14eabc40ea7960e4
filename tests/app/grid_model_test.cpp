// The table model over a list window's grid store.
#include "view/grid_model.h"

#include <gtest/gtest.h>

namespace dw {
namespace {

TEST(GridModel, ShowsTheHeaderRowAsHeaderAndEveryOtherRow) {
  GridStore store;
  GridModel model(store);
  // The store starts with two rows, the header and an empty last row. The header is not a model
  // row, which leaves 1.
  EXPECT_EQ(model.rowCount(), 1);  // an empty grid: the trailing empty row only
  store.setText(0, 0, "directory");
  store.setText(0, 1, "#Files");
  // Each insert goes directly below the header and pushes the earlier rows down, so the paths end
  // up in reverse order: the bad name in model row 0, "/home/user" in row 2 and the empty row in
  // row 3.
  store.insertRow(1, "/home/user");
  store.insertRow(1, "/home/user/한국어");
  store.insertRow(1, std::string("/home/user/bad\xff") + "name");
  store.setText(1, 1, "12");
  ASSERT_EQ(model.rowCount(), 4);
  EXPECT_EQ(model.columnCount(), 4);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "directory");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "#Files");
  // Store row 1 is model row 0. The byte 0xFF is not valid UTF-8 and is shown as the replacement
  // character U+FFFD.
  EXPECT_EQ(model.data(model.index(0, 0), Qt::DisplayRole).toString(),
            QString("/home/user/bad") + QChar(0xFFFD) + "name");
  EXPECT_EQ(model.data(model.index(0, 1), Qt::DisplayRole).toString(), "12");
  EXPECT_EQ(model.data(model.index(1, 0), Qt::DisplayRole).toString(),
            QString::fromUtf8("/home/user/한국어"));
  EXPECT_EQ(model.data(model.index(3, 0), Qt::DisplayRole).toString(), "");
}

TEST(GridModel, FollowsEveryChangeOfTheStore) {
  GridStore store;
  GridModel model(store);
  int resets = 0;
  std::vector<QModelIndex> cells;
  std::vector<int> headers;
  QObject::connect(&model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  QObject::connect(&model, &QAbstractItemModel::dataChanged,
                   [&](const QModelIndex& from, const QModelIndex&) { cells.push_back(from); });
  QObject::connect(&model, &QAbstractItemModel::headerDataChanged,
                   [&](Qt::Orientation, int first, int) { headers.push_back(first); });
  // Three kinds of change, three signals: a new row resets the model, text in a body cell reports
  // that cell one row higher than in the store, and text in store row 0 reports a header section.
  store.insertRow(1, "/a");
  store.setText(1, 2, "1.50");
  store.setText(0, 3, "%");
  EXPECT_EQ(resets, 1);
  EXPECT_EQ(cells, std::vector<QModelIndex>{model.index(0, 2)});
  EXPECT_EQ(headers, std::vector<int>{3});
  // The store had three rows after the insert, so this cuts it to two and causes the second reset;
  // the repeated call must not add a third.
  store.setRowCount(2);
  store.setRowCount(2);  // the same count changes nothing
  EXPECT_EQ(resets, 2);
  EXPECT_EQ(model.rowCount(), 1);
  // Growing resets the model as shrinking does: five store rows less the header give four.
  store.setRowCount(5);
  EXPECT_EQ(resets, 3);
  EXPECT_EQ(model.rowCount(), 4);
}

TEST(GridModel, LetsGoOfTheStoreWhenDestroyed) {
  // The store is declared outside the inner block and so outlives the model, which must end its
  // listening in its destructor.
  GridStore store;
  { GridModel model(store); }
  store.insertRow(1, "/still fine");  // would call a dead listener
  // The insert still took effect: the two starting rows and the new one.
  EXPECT_EQ(store.rowCount(), 3);
}

}  // namespace
}  // namespace dw
