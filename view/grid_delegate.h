// How the cells of a list window's grid are drawn.
#pragma once

#include <QStyledItemDelegate>

namespace dw {

// Draws a cut path with its start left out ("…/photos/2024"), so a narrow
// column still shows which subdirectory a row is; numbers are cut at the end.
class GridDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace dw
