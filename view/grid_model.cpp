/*
 * Presents the store as a Qt table shifted by one row: store row 0 answers headerData, and model
 * row r reads store row r + 1. The model registers itself as the store's listener, so resets and
 * cell changes in the store come back as model signals. Marks live in the model alone and are
 * looked up by column-0 text on each query, so they follow a row when its position changes.
 */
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
  if (index.column() == 0 &&
      (role == Qt::DecorationRole || role == Qt::AccessibleDescriptionRole ||
       role == Qt::ToolTipRole)) {
    QVariant icon;
    QString description;
    for (const Marked& mark : marks_) {
      // The empty check spares fetching the cell's text for a mark that no row carries.
      if (mark.paths.empty() || mark.paths.count(store_.text(index.row() + 1, 0)) == 0) continue;
      icon = mark.icon;
      description += (description.isEmpty() ? "" : "; ") + mark.description;
    }
    if (role == Qt::DecorationRole) return icon;
    if (!description.isEmpty()) return description;
    return {};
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

void GridModel::setMarkedRows(Mark kind, const std::vector<std::string>& paths,
                              const QIcon& icon, const QString& description) {
  Marked& mark = marks_[static_cast<std::size_t>(kind)];
  // Empty before and after changes nothing on screen; clearing a filled set goes on, so that its
  // icons disappear.
  if (mark.paths.empty() && paths.empty()) return;
  mark.paths = std::unordered_set<std::string>(paths.begin(), paths.end());
  mark.icon = icon;
  mark.description = description;
  // Without rows the last index would be row -1, which is no valid cell.
  if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, 0));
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
  // Store row 3 is model row 2.
  const QModelIndex at = index(row - 1, column);
  emit dataChanged(at, at, {Qt::DisplayRole});
}

}  // namespace dw
