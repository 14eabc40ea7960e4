// Shows a list window's grid store in a QTableView: row 0 of the store is the
// table's horizontal header, every further row (the trailing empty one too)
// is a table row. Texts are bytes in the store; names that are not valid
// UTF-8 show replacement characters.
#pragma once

#include <QAbstractTableModel>

#include "engine/grid_store.h"

namespace dw {

class GridModel : public QAbstractTableModel, public GridListener {
  Q_OBJECT

 public:
  // Listens to store until destroyed; store must outlive the model.
  explicit GridModel(GridStore& store, QObject* parent = nullptr);
  ~GridModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  void GridAboutToReset() override;
  void GridReset() override;
  void CellChanged(int row, int column) override;

 private:
  GridStore& store_;
};

}  // namespace dw
