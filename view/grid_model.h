// Shows a list window's grid store in a QTableView: row 0 of the store is the
// table's horizontal header, every further row (the trailing empty one too)
// is a table row. Texts are bytes in the store; names that are not valid
// UTF-8 show replacement characters.
#pragma once

#include <QAbstractTableModel>
#include <QIcon>
#include <array>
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

  // The kinds of marks a row can carry; a row with both shows the later
  // one's icon and is described by both.
  enum class Mark { Unread, MovedToTrash };
  // The rows whose column-0 text is one of `paths` show `icon` in that cell,
  // and screen readers announce `description` with it (also its tip); the
  // texts, and so the sort, stay as they are. Empty paths: no row carries
  // this mark.
  void setMarkedRows(Mark mark, const std::vector<std::string>& paths, const QIcon& icon,
                     const QString& description);

  void GridAboutToReset() override;
  void GridReset() override;
  void CellChanged(int row, int column) override;

 private:
  struct Marked {
    std::unordered_set<std::string> paths;
    QIcon icon;
    QString description;
  };

  GridStore& store_;
  std::array<Marked, 2> marks_;
};

}  // namespace dw
