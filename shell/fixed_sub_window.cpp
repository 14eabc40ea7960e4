#include "shell/fixed_sub_window.h"

#include <QCloseEvent>

#include "shell/list_window.h"
#include "shell/tab_chain.h"

namespace dw {

FixedSubWindow::FixedSubWindow(QWidget* content, QWidget* parent) : QMdiSubWindow(parent) {
  const QSize contentSize = content->size();
  setWidget(content);
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowFlags(Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setWindowIcon(content->windowIcon());
  if (QVariant tag = content->property(kTagProperty); tag.isValid()) {
    setProperty(kTagProperty, tag);
  }
  // The content keeps the client area its layout table gave it.
  content->setFixedSize(contentSize);
}

void FixedSubWindow::FitFrame() {
  setMinimumSize(0, 0);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  resize(sizeHint());
  setFixedSize(size());
}

void FixedSubWindow::closeEvent(QCloseEvent* event) {
  if (!closeAllowed_) {
    event->ignore();
    return;
  }
  QMdiSubWindow::closeEvent(event);
}

bool FixedSubWindow::focusNextPrevChild(bool next) {
  // Stepped here, not by Qt: its Shift+Tab runs on through the frame's
  // whole focus chain into the next child window.
  if (tabOut_) {
    if (QWidget* stop = NextTabStop(this, focusWidget(), next)) {
      stop->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    } else {
      tabOut_(next);
    }
    return true;
  }
  return QMdiSubWindow::focusNextPrevChild(next);
}

int TagOf(const QMdiSubWindow* sub) {
  if (sub == nullptr) return kNoTag;
  if (const ListWindow* list = ListWindowOf(sub)) return list->tag();
  const QVariant tag = sub->property(kTagProperty);
  return tag.isValid() ? tag.toInt() : kNoTag;
}

ListWindow* ListWindowOf(const QMdiSubWindow* sub) {
  return sub == nullptr ? nullptr : qobject_cast<ListWindow*>(sub->widget());
}

}  // namespace dw
