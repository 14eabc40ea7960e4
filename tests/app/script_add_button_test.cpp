// The script window's Add button by the rule that touched it last: loading a
// stored script only enables or disables it, an Add or a Remove shows and
// enables it while the script has room (at most eight entries) and hides it
// otherwise, whether or not a directory has been chosen.
#include <gtest/gtest.h>

#include <QListWidget>

#include "tests/support/script_harness.h"

namespace dw::testing {
namespace {

namespace fs = std::filesystem;

// Opens the script window over stored scripts of different lengths and compares the Add button's
// two flags after loading, after removals and after a directory is chosen. The stored paths "/0",
// "/1" and so on are distinct and need not exist. The number of entries alone does not decide the
// outcome: nine entries just loaded leave the button shown but disabled, while nine left over from
// ten after a Remove hide it. The tables therefore give the state expected after each step.
std::vector<std::string> Stored(int count) {
  std::vector<std::string> places;
  for (int i = 0; i < count; ++i) places.push_back("/" + std::to_string(i));
  return places;
}

// Keeps both flags in one value, so that a single EXPECT_EQ compares them together.
struct AddState {
  bool shown, enabled;
  bool operator==(const AddState&) const = default;
};
// GoogleTest finds this by argument type, so it has to stay in the namespace of AddState; without
// it a failure would print raw bytes.
void PrintTo(const AddState& s, std::ostream* os) {
  *os << (s.shown ? "shown" : "hidden") << " and " << (s.enabled ? "enabled" : "disabled");
}
AddState StateOf(const ScriptWindow* w) {
  const QAbstractButton* add = ScriptButton(w, "AddButton");
  // isHidden() reports the button's own flag. isVisible() would also be false if a window around
  // it were not shown.
  return {!add->isHidden(), add->isEnabled()};
}
// The selection has to come first: Remove is disabled without one, and click() does nothing on a
// disabled button.
void RemoveFirst(const ScriptWindow* w) {
  w->controls().get<QListWidget>("ScriptList")->item(0)->setSelected(true);
  ScriptButton(w, "RemoveButton")->click();
}

TEST(ScriptAddButton, FollowsTheRuleThatTouchedItLast) {
  const AddState shownEnabled{true, true}, shownDisabled{true, false}, hidden{false, false};
  struct Case {
    const char* name;
    int stored;
    bool selectWindowActive;  // AktDir stays empty
    AddState loaded, afterRemove, afterSecondRemove;
  };
  // The ten-entry rows show the whole rule: loading 10 leaves Add shown and disabled, the first
  // Remove leaves 9 and hides it, the second leaves 8 and brings it back enabled.
  const Case cases[] = {
      {"eight stored", 8, false, shownEnabled, shownEnabled, shownEnabled},
      {"nine stored", 9, false, shownDisabled, shownEnabled, shownEnabled},
      {"ten stored", 10, false, shownDisabled, hidden, shownEnabled},
      {"nine stored, no directory chosen", 9, true, shownDisabled, shownEnabled, shownEnabled},
      {"ten stored, no directory chosen", 10, true, shownDisabled, hidden, shownEnabled},
      {"none stored, no directory chosen", 0, true, shownDisabled, shownDisabled, shownDisabled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindowHarness h(SettingsWithScript(Stored(c.stored)));
    const fs::path tree = h.dir / "tree";
    MakeFile(tree / "sub" / "f", 10);
    ASSERT_TRUE(h.Start());
    h.Choose(tree);
    h.Activate(h.window->listWindow(2));
    h.Click("StartButton");
    if (c.selectWindowActive) h.ActivateSelectWindow();

    ScriptWindow* w = OpenScript(h);
    ASSERT_EQ(w->entries().size(), static_cast<std::size_t>(c.stored));
    EXPECT_EQ(w->currentDirectory().empty(), c.selectWindowActive);
    EXPECT_EQ(StateOf(w), c.loaded);
    if (c.stored == 0) continue;  // nothing to remove
    RemoveFirst(w);
    EXPECT_EQ(StateOf(w), c.afterRemove);
    RemoveFirst(w);
    EXPECT_EQ(StateOf(w), c.afterSecondRemove);
    EXPECT_TRUE(h.prompt.shown.empty());
  }
}

TEST(ScriptAddButton, ChoosingADirectoryEnablesItOnlyWhileThereIsRoom) {
  for (int stored : {8, 9}) {
    SCOPED_TRACE(stored);
    MainWindowHarness h(SettingsWithScript(Stored(stored)));
    ASSERT_TRUE(h.Start());
    h.ActivateSelectWindow();
    ScriptWindow* w = OpenScript(h);
    // Disabled for two different reasons: with 8 entries no directory has been chosen yet, with 9
    // there is no room either.
    ASSERT_FALSE(ScriptButton(w, "AddButton")->isEnabled());
    w->controls().get<DirList>("Dir1")->setPath(h.dir.path().string());
    EXPECT_FALSE(ScriptButton(w, "AddButton")->isHidden());
    EXPECT_EQ(ScriptButton(w, "AddButton")->isEnabled(), stored <= 8);
  }
}

}  // namespace
}  // namespace dw::testing
