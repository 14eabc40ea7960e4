/*
 * Translates between store rows and table rows, which lie one apart because store row 0 is the
 * header. Reads go straight to the store, and its notifications become Qt model signals.
 */
#include "view/grid_model.h"

namespace dw {

GridModel::GridModel(GridStore& store, QObject* parent)
    : QAbstractTableModel(parent), store_(store) {
  store_.setListener(this);
}

GridModel::~GridModel() {
  // Unregisters the model so the store does not keep a pointer to a destroyed listener.
  store_.setListener(nullptr);
}

int GridModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells have no children in a flat table.
  return parent.isValid() ? 0 : store_.rowCount() - 1;
}

int GridModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : GridStore::kColumns;
}

QVariant GridModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) {
    return QString::fromStdString(store_.text(index.row() + 1, index.column()));
  }
  if (role == Qt::TextAlignmentRole && index.column() > 0) {
    return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
  }
  return {};
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= GridStore::kColumns) return {};
  if (role == Qt::DisplayRole) return QString::fromStdString(store_.text(0, section));
  return {};
}

// Must be paired with GridReset, which ends the reset begun here.
void GridModel::GridAboutToReset() {
  beginResetModel();
}
void GridModel::GridReset() {
  endResetModel();
}

void GridModel::CellChanged(int row, int column) {
  if (row == 0) {
    emit headerDataChanged(Qt::Horizontal, column, column);
    return;
  }
  // Store row 3, for example, is table row 2.
  const QModelIndex at = index(row - 1, column);
  emit dataChanged(at, at, {Qt::DisplayRole});
}

}  // namespace dw
