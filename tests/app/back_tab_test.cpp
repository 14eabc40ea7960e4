// Shift+Tab retraces Tab: from every stop of the button bar and of the active
// child window it goes back the way Tab came, and never makes another child
// window active (a Space on the wrong button could end the program).
#include <gtest/gtest.h>

#include <QApplication>
#include <algorithm>

#include "tests/support/focus_windows.h"

namespace dw::testing {
namespace {

// The widgets the focus visits from `from` on, one key press at a time, until
// it is back at `from` (at most `limit` presses), with the active child's tag
// after each press.
struct Walk {
  std::vector<QWidget*> focus;
  std::vector<int> tags;
};
Walk WalkFrom(QWidget* from, bool forward, const MainWindow& window, int limit = 30) {
  Walk walk;
  from->setFocus(Qt::OtherFocusReason);
  for (int i = 0; i < limit; ++i) {
    Press(forward);
    QWidget* now = QApplication::focusWidget();
    walk.tags.push_back(window.ActiveTag());
    if (now == from) break;
    walk.focus.push_back(now);
  }
  return walk;
}

TEST(BackTab, RetracesTabAndKeepsTheActiveChildWindow) {
  TempDir trees;
  MainWindowHarness h;
  // The empty list window comes last in the frame's focus chain, where Qt's
  // own Shift+Tab ended.
  FocusWindows windows;
  ASSERT_NO_FATAL_FAILURE(windows.Open(h, trees.path()));
  using Active = FocusWindows::Active;
  struct Case {
    const char* name;
    Active active;
    const char* from;
    std::size_t stops;  // how many other stops Tab visits before it is back
  };
  const Case cases[] = {
      // Start, Chart, Save, Script, Close, About, Exit; the grid, the sort
      // field and the sort order.
      {"filled list, from Start", Active::Filled, "StartButton", 9},
      {"filled list, from Exit", Active::Filled, "EndeButton", 9},
      {"empty list: round the buttons", Active::Empty, "StartButton", 6},
      {"empty list, from the middle", Active::Empty, "ScriptButton", 6},
      // Chart, Save and Close are disabled here; Dir1 and Drive1.
      {"selection window", Active::Select, "StartButton", 5},
      {"selection window, from Exit", Active::Select, "EndeButton", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    windows.Activate(h, c.active);
    const int tag = h.window->ActiveTag();
    QWidget* from = h.Button(c.from);

    const Walk forward = WalkFrom(from, true, *h.window);
    const Walk backward = WalkFrom(from, false, *h.window);
    EXPECT_EQ(forward.focus.size(), c.stops);
    std::vector<QWidget*> retraced = forward.focus;
    std::reverse(retraced.begin(), retraced.end());
    EXPECT_EQ(backward.focus, retraced);
    EXPECT_EQ(QApplication::focusWidget(), from);
    EXPECT_EQ(forward.tags, std::vector<int>(forward.tags.size(), tag));
    EXPECT_EQ(backward.tags, std::vector<int>(backward.tags.size(), tag));
  }
}

}  // namespace
}  // namespace dw::testing
