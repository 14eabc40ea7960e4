/*
 * Registers a factory with Qt that answers by class name: a drive list gets its own combo box
 * interface, a script window a plain widget interface with the window role. Other classes get
 * null, which leaves them to Qt's remaining factories.
 */
#include "dialogs/accessible_interfaces.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>

#include "dialogs/drive_list.h"
#include "dialogs/script_window.h"

namespace dw {
namespace {

class DriveListInterface : public QAccessibleWidget {
 public:
  explicit DriveListInterface(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Value) return box()->currentText();
    // Without an accessible name the request falls through to the base class.
    if (t == QAccessible::Name && !box()->accessibleName().isEmpty()) return box()->accessibleName();
    return QAccessibleWidget::text(t);
  }

  // The list that drops down is the one child, as in Qt's own combo box.
  int childCount() const override { return 1; }
  QAccessibleInterface* child(int index) const override {
    return index == 0 ? QAccessible::queryAccessibleInterface(box()->view()) : nullptr;
  }
  // Has to mirror child(): the view is index 0, anything else -1. Comparing the objects works
  // whichever interface instance is passed.
  int indexOfChild(const QAccessibleInterface* child) const override {
    return child != nullptr && child->object() == box()->view() ? 0 : -1;
  }

  QStringList actionNames() const override {
    return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
  }
  // Both popup actions toggle: they close an open list and open a closed one. Other names, such as
  // those the base class adds to actionNames, go back to it.
  void doAction(const QString& name) override {
    if (name != showMenuAction() && name != pressAction()) {
      QAccessibleWidget::doAction(name);
    } else if (box()->view()->isVisible()) {
      box()->hidePopup();
    } else {
      box()->showPopup();
    }
  }

 private:
  QComboBox* box() const { return static_cast<QComboBox*>(widget()); }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
  if (className == QLatin1String(DriveList::staticMetaObject.className())) {
    return new DriveListInterface(static_cast<QComboBox*>(object));
  }
  if (className == QLatin1String(ScriptWindow::staticMetaObject.className())) {
    return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
  }
  return nullptr;
}

}  // namespace

void InstallAccessibleInterfaces() {
  // The initialiser of a local static runs during the first call only, so later calls do nothing.
  static const bool installed = [] {
    QAccessible::installFactory(Factory);
    return true;
  }();
  (void)installed;
}

}  // namespace dw
