// Shows a list window's grid store in a QTableView: row 0 of the store is the
// table's horizontal header, every further row (the trailing empty one too)
// is a table row. Texts are bytes in the store; names that are not valid
// UTF-8 show replacement characters.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <string>
#include <unordered_set>
#include <vector>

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

  // The rows whose column-0 text is one of `paths` show `icon` in that cell,
  // and screen readers announce `description` with it; the texts, and so
  // the sort, stay as they are. Empty paths: no row is marked.
  void setMarkedRows(const std::vector<std::string>& paths, const QIcon& icon,
                     const QString& description);

  void GridAboutToReset() override;
  void GridReset() override;
  void CellChanged(int row, int column) override;

 private:
  bool Marked(int storeRow) const;

  GridStore& store_;
  std::unordered_set<std::string> marked_;
  QIcon markIcon_;
  QString markDescription_;
};

}  // namespace dw
