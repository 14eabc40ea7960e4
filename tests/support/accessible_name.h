// What a screen reader is told a widget is called and what it is like: the
// name and the description of its accessible interface, as Qt hands them to
// AT-SPI.
#pragma once

#include <QAccessible>
#include <QString>
#include <QWidget>
#include <string>

namespace dw::testing {

// As UTF-8, so that a failing comparison prints readable text.
inline std::string AnnouncedName(QWidget* w) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
  return face != nullptr ? face->text(QAccessible::Name).toStdString() : std::string();
}

inline std::string AnnouncedDescription(QWidget* w) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
  return face != nullptr ? face->text(QAccessible::Description).toStdString() : std::string();
}

}  // namespace dw::testing
