// The lines a list window shows under its grid: which scan options changed
// what its analysis counts, and what that analysis could not read. Each is
// there only while it has something to say; the grid gives up a line for it.
#include <QFontMetrics>

#include "dialogs/path_text.h"
#include "dialogs/pictures.h"
#include "shell/list_window.h"

namespace dw {

void ListWindow::setScanOptions(const ScanOptions& options, Language language) {
  scanOptions_ = options;
  SetNote(optionsNote_, "ScanOptionsNote", DisplayText(ScanOptionsLine(language, options)), {});
}

void ListWindow::setUnread(const Unread& unread, Language language) {
  unread_ = unread;
  SetNote(unreadNote_, "UnreadNote", DisplayText(UnreadLine(language, unread)),
          DisplayText(UnreadDetails(language, unread)));
  model_->setMarkedRows(
      GridModel::Mark::Unread, unread.rows, UnreadIcon(),
      QString::fromUtf8(Tr(language, "Enthält Ordner, die nicht gelesen werden konnten",
                           "Holds folders that could not be read")));
}

void ListWindow::SetNote(QLabel*& note, const char* name, const QString& line,
                         const QString& details) {
  if (line.isEmpty()) {
    if (note != nullptr) note->hide();
  } else {
    if (note == nullptr) {
      if (optionsNote_ == nullptr && unreadNote_ == nullptr) gridDesign_ = gridView_->geometry();
      note = NewPlainLabel(QString(), gridView_->parentWidget());
      note->setObjectName(name);
    }
    note->setText(
        note->fontMetrics().elidedText(OneLineText(line), Qt::ElideRight, gridDesign_.width()));
    note->setAccessibleName(line);
    // The whole line, and what it stands for (the first folders).
    SetPlainToolTip(*note, details.isEmpty() ? line : details);
    note->show();
  }
  LayOutNotes();
}

void ListWindow::LayOutNotes() {
  if (optionsNote_ == nullptr && unreadNote_ == nullptr) return;
  // The frame keeps its size: the notes take lines at the grid's foot, the
  // options' line above the unread one.
  int bottom = gridDesign_.bottom() + 2;
  for (QLabel* note : {unreadNote_, optionsNote_}) {
    if (note == nullptr || note->isHidden()) continue;
    const int height = note->fontMetrics().height() + 2;
    bottom -= height;
    note->setGeometry(gridDesign_.left(), bottom, gridDesign_.width(), height);
  }
  gridView_->setGeometry(gridDesign_.adjusted(0, 0, 0, bottom - gridDesign_.bottom() - 2));
}

}  // namespace dw
