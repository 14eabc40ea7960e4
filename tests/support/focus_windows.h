// What the keyboard-focus tests walk through: the main window with a list
// window filled by an analysis of a small tree and a second, empty one opened
// after it, which comes last in the frame's focus chain.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <filesystem>

#include "tests/support/main_window_harness.h"

namespace dw::testing {

// Presses Tab (forward) or Shift+Tab where the focus is.
inline void Press(bool forward) {
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QKeyEvent key(QEvent::KeyPress, forward ? Qt::Key_Tab : Qt::Key_Backtab,
                forward ? Qt::NoModifier : Qt::ShiftModifier);
  QApplication::sendEvent(focus, &key);
}

struct FocusWindows {
  enum class Active { Filled, Empty, Select };

  // Starts h, analyses a tree made below root into its first list window and
  // opens the empty one.
  void Open(MainWindowHarness& h, const std::filesystem::path& root) {
    MakeFile(root / "a" / "f", 1000);
    MakeFile(root / "b" / "g", 2000);
    ASSERT_TRUE(h.Start());
    QApplication::setActiveWindow(h.window.get());
    h.Choose(root);
    filled = h.window->listWindow(2);
    h.Activate(filled);
    h.Click("StartButton");
    h.ActivateSelectWindow();
    empty = h.window->listWindow(h.window->IniNewChild());
  }

  void Activate(const MainWindowHarness& h, Active which) const {
    if (which == Active::Filled) h.Activate(filled);
    if (which == Active::Empty) h.Activate(empty);
    if (which == Active::Select) h.ActivateSelectWindow();
  }

  ListWindow* filled = nullptr;
  ListWindow* empty = nullptr;
};

}  // namespace dw::testing
