// The line a list window shows under its grid while the analysis it holds
// was made with scan options that change what it counts.
#include <QFontMetrics>

#include "dialogs/path_text.h"
#include "shell/list_window.h"

namespace dw {

void ListWindow::setScanOptions(const ScanOptions& options, Language language) {
  scanOptions_ = options;
  const QString full = DisplayText(ScanOptionsLine(language, options));
  if (full.isEmpty()) {
    if (optionsNote_ == nullptr) return;
    optionsNote_->hide();
    gridView_->setGeometry(gridDesign_);
    return;
  }
  if (optionsNote_ == nullptr) {
    gridDesign_ = gridView_->geometry();
    optionsNote_ = new QLabel(gridView_->parentWidget());
    optionsNote_->setObjectName("ScanOptionsNote");
  }
  // The grid gives up one line at its foot; the frame keeps its size.
  const int height = optionsNote_->fontMetrics().height() + 2;
  gridView_->setGeometry(gridDesign_.adjusted(0, 0, 0, -height));
  optionsNote_->setGeometry(gridDesign_.left(), gridDesign_.bottom() - height + 2,
                            gridDesign_.width(), height);
  optionsNote_->setText(
      optionsNote_->fontMetrics().elidedText(full, Qt::ElideRight, gridDesign_.width()));
  optionsNote_->setToolTip(full);
  optionsNote_->setAccessibleName(full);
  optionsNote_->show();
}

}  // namespace dw
