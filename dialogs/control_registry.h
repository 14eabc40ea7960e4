// The registry of a built window's controls and menu items, by the names
// and indices of its layout table.
#pragma once

#include <QAction>
#include <QWidget>
#include <string>
#include <string_view>
#include <vector>

namespace dw {

// The controls of one built window, found by their table names.
class Controls {
 public:
  // The control `name` (element `index` of an array); aborts with a clear
  // message when the table has no such control, which is a programming error.
  QWidget* find(std::string_view name, int index = -1) const;
  template <class T>
  T* get(std::string_view name, int index = -1) const {
    return static_cast<T*>(find(name, index));
  }
  void add(std::string name, int index, QWidget* widget);

  // Menu items are registered by the window that builds its menus, so that
  // the caption procedures find them by name like the controls.
  void addAction(std::string name, int index, QAction* action);
  // Aborts like find() when no such item was registered.
  QAction* action(std::string_view name, int index = -1) const;
  // nullptr instead of aborting.
  QWidget* tryFind(std::string_view name, int index = -1) const;
  QAction* tryAction(std::string_view name, int index = -1) const;

 private:
  template <class T>
  struct Entry {
    std::string name;
    int index;
    T* item;
  };
  std::vector<Entry<QWidget>> entries_;
  std::vector<Entry<QAction>> actions_;
};

}  // namespace dw
