// What a screen reader is told a widget is called: the name of its
// accessible interface, as Qt hands it to AT-SPI.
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

}  // namespace dw::testing
