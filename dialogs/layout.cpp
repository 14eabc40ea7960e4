#include "dialogs/layout.h"

#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace dw {

int Twips(int twips) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const double dpi = screen != nullptr ? screen->logicalDotsPerInch() : 96.0;
  return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

QWidget* Controls::find(std::string_view name, int index) const {
  for (const Entry& e : entries_) {
    if (e.name == name && e.index == index) return e.widget;
  }
  std::fprintf(stderr, "layout has no control %.*s(%d)\n", static_cast<int>(name.size()),
               name.data(), index);
  std::abort();
}

void Controls::add(std::string name, int index, QWidget* widget) {
  entries_.push_back({std::move(name), index, widget});
}

}  // namespace dw
