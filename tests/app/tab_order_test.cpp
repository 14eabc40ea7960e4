// Tab and Shift+Tab in the main window: round the buttons and through the
// active child window only, never into another child, which would activate
// it and change what the commands work on.
#include <gtest/gtest.h>

#include <QApplication>

#include "tests/support/focus_windows.h"
#include "tests/support/script_harness.h"

namespace dw::testing {
namespace {

class TabOrder : public ::testing::Test, public FocusWindows {
 protected:
  void SetUp() override { Open(h, h.dir / "tree"); }

  QWidget* Control(ListWindow* list, const char* name, int index = -1) const {
    return list->controls().find(name, index);
  }
  QWidget* SelectControl(const char* name) const {
    return h.window->selectWindow()->controls().find(name);
  }

  MainWindowHarness h;
};

TEST_F(TabOrder, TabStaysWithTheActiveChildWindow) {
  struct Case {
    const char* name;
    Active active;
    const char* from;  // a button of the bar
    bool forward;
    std::function<QWidget*()> expected;
  };
  const Case cases[] = {
      {"past Exit into the filled list", Active::Filled, "EndeButton", true,
       [&] { return Control(filled, "Grid1"); }},
      {"back from Start into the filled list's last option", Active::Filled, "StartButton", false,
       [&] { return Control(filled, "fctlSortOrder", 1); }},
      {"round the buttons past an empty list", Active::Empty, "EndeButton", true,
       [&] { return h.Button("StartButton"); }},
      {"back round the buttons past an empty list", Active::Empty, "StartButton", false,
       [&] { return h.Button("EndeButton"); }},
      {"past Exit into the selection window", Active::Select, "EndeButton", true,
       [&] { return SelectControl("Dir1"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Activate(h, c.active);
    const int tag = h.window->ActiveTag();
    h.Button(c.from)->setFocus(Qt::OtherFocusReason);
    Press(c.forward);
    EXPECT_EQ(QApplication::focusWidget(), c.expected());
    EXPECT_EQ(h.window->ActiveTag(), tag);
  }
}

TEST_F(TabOrder, TabLeavesAChildWindowForTheButtons) {
  h.Activate(filled);
  Control(filled, "Grid1")->setFocus(Qt::OtherFocusReason);
  // The grid, one stop per option group, then the buttons.
  Press(true);
  EXPECT_EQ(QApplication::focusWidget(), Control(filled, "fctlSortField", 3));
  Press(true);
  EXPECT_EQ(QApplication::focusWidget(), Control(filled, "fctlSortOrder", 0));
  Press(true);
  EXPECT_EQ(QApplication::focusWidget(), h.Button("StartButton"));
  EXPECT_EQ(h.window->ActiveTag(), filled->tag());

  Control(filled, "Grid1")->setFocus(Qt::OtherFocusReason);
  Press(false);
  EXPECT_EQ(QApplication::focusWidget(), h.Button("EndeButton"));

  h.ActivateSelectWindow();
  SelectControl("Drive1")->setFocus(Qt::OtherFocusReason);
  Press(true);
  EXPECT_EQ(QApplication::focusWidget(), h.Button("StartButton"));
  EXPECT_EQ(h.window->ActiveTag(), kSelectWindowTag);
}

TEST_F(TabOrder, DuringARunTabKeepsToStopAndTheWindowBeingFilled) {
  h.Activate(filled);
  h.Button("StartButton")->setFocus(Qt::OtherFocusReason);
  std::vector<QWidget*> focus;
  std::vector<int> active;
  h.window->setYieldHook([&] {
    if (!focus.empty()) return;
    for (bool forward : {true, false}) {
      Press(forward);
      focus.push_back(QApplication::focusWidget());
      active.push_back(h.window->ActiveTag());
    }
  });
  h.Click("StartButton");
  h.window->setYieldHook(nullptr);
  // The grid is hidden while it fills; its sort options stay usable.
  const std::vector<QWidget*> expected = {Control(filled, "fctlSortField", 3),
                                          h.Button("StopButton")};
  EXPECT_EQ(focus, expected);
  EXPECT_EQ(active, std::vector<int>(2, filled->tag()));
}

TEST(Focus, ARunStartedFromTheScriptWindowLeavesTheFocusWithTheButtons) {
  // The buttons that Qt would hand the focus on from, one after the other,
  // as they are disabled and enabled while the main window is inactive,
  // end in the selection window; when the main window is active again it
  // would get the focus, and with it the activation.
  TempDir trees;
  MakeFile(trees / "a" / "sub" / "f", 1000);
  MakeFile(trees / "b" / "sub" / "f", 1000);
  MainWindowHarness h(SettingsWithScript({(trees / "a").string(), (trees / "b").string()}));
  ASSERT_TRUE(h.Start());
  QApplication::setActiveWindow(h.window.get());
  h.Button("ScriptButton")->setFocus(Qt::MouseFocusReason);
  ScriptWindow* script = OpenScript(h);
  QApplication::setActiveWindow(script);
  ScriptButton(script, "RunButton")->click();
  ASSERT_NE(h.window->listWindow(3), nullptr);
  EXPECT_TRUE(h.window->controls().find("ButtonBar")->isAncestorOf(h.window->focusWidget()));
  QApplication::setActiveWindow(h.window.get());
  EXPECT_EQ(h.window->ActiveTag(), 3);
}

}  // namespace
}  // namespace dw::testing
