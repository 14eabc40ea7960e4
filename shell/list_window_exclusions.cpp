// The line a list window shows under its grid while the analysis it holds
// left out folders or files by the exclusions in force.
#include <QFontMetrics>

#include "dialogs/path_text.h"
#include "shell/list_window.h"

namespace dw {

void ListWindow::setExclusions(const std::vector<std::string>& patterns, Language language) {
  exclusions_ = patterns;
  if (patterns.empty()) {
    if (exclusionsNote_ == nullptr) return;
    exclusionsNote_->hide();
    gridView_->setGeometry(gridDesign_);
    return;
  }
  if (exclusionsNote_ == nullptr) {
    gridDesign_ = gridView_->geometry();
    exclusionsNote_ = new QLabel(gridView_->parentWidget());
    exclusionsNote_->setObjectName("ExclusionsNote");
  }
  // The grid gives up one line at its foot; the frame keeps its size.
  const int height = exclusionsNote_->fontMetrics().height() + 2;
  gridView_->setGeometry(gridDesign_.adjusted(0, 0, 0, -height));
  exclusionsNote_->setGeometry(gridDesign_.left(), gridDesign_.bottom() - height + 2,
                               gridDesign_.width(), height);
  const QString full = DisplayText(ExclusionsLine(language, patterns));
  exclusionsNote_->setText(
      exclusionsNote_->fontMetrics().elidedText(full, Qt::ElideRight, gridDesign_.width()));
  exclusionsNote_->setToolTip(full);
  exclusionsNote_->setAccessibleName(full);
  exclusionsNote_->show();
}

}  // namespace dw
