/*
 * Adjusts the base class's style option so that only column 0 is cut at the left.
 */
#include "view/grid_delegate.h"

namespace dw {

void GridDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  option->textElideMode = index.column() == 0 ? Qt::ElideLeft : Qt::ElideRight;
}

}  // namespace dw
