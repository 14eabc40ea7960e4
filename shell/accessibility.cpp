#include "shell/accessibility.h"

#include <QAbstractButton>
#include <QLabel>
#include <QRegularExpression>

#include "dialogs/controls.h"

namespace dw {

namespace {

QString CaptionOf(QWidget* w) {
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  if (auto* f = qobject_cast<Frame3D*>(w)) return f->text();
  if (auto* p = qobject_cast<Panel3D*>(w)) return p->text();
  return {};
}

}  // namespace

void SyncAccessibleNames(const WindowLayout& design, const Controls& controls) {
  for (const ControlLayout& c : design.controls) {
    QWidget* w = controls.tryFind(c.name, c.index);
    if (w == nullptr) continue;
    QString caption = CaptionOf(w);
    caption.remove(QRegularExpression("&(?!&)"));
    if (!caption.isEmpty()) {
      w->setAccessibleName(caption);
    } else if (w->accessibleName().isEmpty()) {
      w->setAccessibleName(QString::fromLatin1(c.name));
    }
  }
}

}  // namespace dw
