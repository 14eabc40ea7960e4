/*
 * Keeps widgets and menu actions in two separate lists, each searched by name and index. The try
 * variants return null for an unknown key; find and action end the process instead.
 */
#include "dialogs/control_registry.h"

#include <cstdio>
#include <cstdlib>

namespace dw {

namespace {

// Linear search in which the first match wins, so a later entry with the same name and index is
// never returned.
template <class T, class Entries>
T* Lookup(const Entries& entries, std::string_view name, int index) {
  for (const auto& e : entries) {
    if (e.name == name && e.index == index) return e.item;
  }
  return nullptr;
}

// A string_view need not end in a zero byte, so its length goes to %.*s. Callers rely on this not
// returning: they hand out the pointer unchecked afterwards.
[[noreturn]] void Missing(const char* what, std::string_view name, int index) {
  std::fprintf(stderr, "layout has no %s %.*s(%d)\n", what, static_cast<int>(name.size()),
               name.data(), index);
  std::abort();
}

}  // namespace

QWidget* Controls::tryFind(std::string_view name, int index) const {
  return Lookup<QWidget>(entries_, name, index);
}

QWidget* Controls::find(std::string_view name, int index) const {
  QWidget* w = tryFind(name, index);
  if (w == nullptr) Missing("control", name, index);
  return w;
}

void Controls::add(std::string name, int index, QWidget* widget) {
  entries_.push_back({std::move(name), index, widget});
}

void Controls::addAction(std::string name, int index, QAction* action) {
  actions_.push_back({std::move(name), index, action});
}

QAction* Controls::tryAction(std::string_view name, int index) const {
  return Lookup<QAction>(actions_, name, index);
}

QAction* Controls::action(std::string_view name, int index) const {
  QAction* a = tryAction(name, index);
  if (a == nullptr) Missing("menu item", name, index);
  return a;
}

}  // namespace dw
