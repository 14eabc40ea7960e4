#include "view/grid_model.h"

namespace dw {

GridModel::GridModel(GridStore& store, QObject* parent)
    : QAbstractTableModel(parent), store_(store) {
  store_.setListener(this);
}

GridModel::~GridModel() {
  store_.setListener(nullptr);
}

int GridModel::rowCount(const QModelIndex& parent) const {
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
  if (index.column() == 0 && !marked_.empty()) {
    if (role == Qt::DecorationRole && Marked(index.row() + 1)) return markIcon_;
    if (role == Qt::AccessibleDescriptionRole && Marked(index.row() + 1)) return markDescription_;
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

void GridModel::setMarkedRows(const std::vector<std::string>& paths, const QIcon& icon,
                              const QString& description) {
  if (marked_.empty() && paths.empty()) return;
  marked_ = std::unordered_set<std::string>(paths.begin(), paths.end());
  markIcon_ = icon;
  markDescription_ = description;
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
}

bool GridModel::Marked(int storeRow) const {
  return marked_.count(store_.text(storeRow, 0)) > 0;
}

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
  const QModelIndex at = index(row - 1, column);
  emit dataChanged(at, at, {Qt::DisplayRole});
}

}  // namespace dw
