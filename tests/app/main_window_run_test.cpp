// Analyses run from the main window: the target list window, Stop, the
// resource check, re-entrancy and closing during a run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiSubWindow>

#include "dialogs/controls.h"
#include "tests/support/main_window_harness.h"

namespace dw::testing {
namespace {

namespace fs = std::filesystem;

// start/ with 1,000 bytes of its own and five subdirectories of different
// sizes, awkward names among them.
fs::path MakeTree(const TempDir& dir) {
  const fs::path root = dir / "start tree";
  MakeFile(root / "own.txt", 1000);
  MakeFile(root / "big" / "a.bin", 600000);
  MakeFile(root / "big" / "deeper" / "b.bin", 400000);
  MakeFile(root / "with space" / "c", 200000);
  MakeFile(root / "한국어" / "d", 300000);
  MakeFile(root / std::string("bad\xff name") / "e", 50000);
  MakeFile(root / "empty" / ".hidden", 0);
  return root;
}

std::vector<std::string> Column(const GridStore& grid, int column) {
  std::vector<std::string> texts;
  for (int r = 1; r < grid.rowCount() - 1; ++r) texts.push_back(grid.text(r, column));
  return texts;
}

std::vector<double> Percents(const GridStore& grid) {
  std::vector<double> values;
  for (const std::string& t : Column(grid, 3)) values.push_back(std::stod(t));
  return values;
}

std::string FrameText(ListWindow* list, const char* frame) {
  return list->controls().get<Frame3D>(frame)->text().toStdString();
}

class MainWindowRun : public ::testing::Test {
 protected:
  void SetUp() override {
    root = MakeTree(h.dir);
    ASSERT_TRUE(h.Start());
    h.Choose(root);
  }
  MainWindowHarness h;
  fs::path root;
};

TEST_F(MainWindowRun, StartWithTheSelectionWindowActiveOpensANewWindowEachTime) {
  ListWindow* first = h.window->listWindow(2);
  ASSERT_NE(first, nullptr);
  h.ActivateSelectWindow();
  h.Click("StartButton");
  ListWindow* second = h.window->listWindow(3);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(h.window->ActiveTag(), 3);
  EXPECT_EQ(second->startDirectory(), root.string());
  EXPECT_EQ(second->windowTitle().toStdString(), root.string());
  EXPECT_EQ(h.window->subWindowOf(second)->windowTitle().toStdString(), root.string());
  EXPECT_EQ(second->grid().rowCount(), 8);  // header, own files, 5 subdirectories, empty row
  EXPECT_EQ(first->grid().rowCount(), 2);   // the first window stays empty

  // A closed window's slot is not used again.
  h.Click("CloseButton");
  EXPECT_EQ(h.window->listWindow(3), nullptr);
  h.ActivateSelectWindow();
  h.Click("StartButton");
  EXPECT_NE(h.window->listWindow(4), nullptr);
  EXPECT_EQ(h.window->ActiveTag(), 4);
  EXPECT_EQ(h.window->state().currentList, 4);
  EXPECT_EQ(h.Setting("LetzterPfad", "Pfad"), root.string());
  EXPECT_TRUE(h.prompt.shown.empty());
}

TEST_F(MainWindowRun, StartFromTheKeyboardKeepsTheNewWindowActive) {
  // Disabling the focused Start button must not hand the focus, and with it
  // the activation, back to the selection window.
  h.window->activateWindow();
  QApplication::setActiveWindow(h.window.get());
  h.ActivateSelectWindow();
  h.Button("StartButton")->setFocus();
  QWidget* focusDuringRun = nullptr;
  h.window->setYieldHook([&] { focusDuringRun = QApplication::focusWidget(); });
  h.Click("StartButton");
  EXPECT_EQ(focusDuringRun, h.Button("StopButton"));
  EXPECT_EQ(h.window->ActiveTag(), 3);
  EXPECT_EQ(QApplication::focusWidget(), h.Button("StartButton"));
  EXPECT_TRUE(h.Button("CloseButton")->isEnabled());
}

TEST_F(MainWindowRun, StartWithAListWindowActiveAnalysesIntoIt) {
  ListWindow* first = h.window->listWindow(2);
  h.Activate(first);
  h.Click("StartButton");
  EXPECT_EQ(h.window->state().listWindows.upperBound(), 2);
  EXPECT_EQ(first->startDirectory(), root.string());
  ASSERT_EQ(first->grid().rowCount(), 8);
  EXPECT_FALSE(first->gridView()->isHidden());
  EXPECT_FALSE(first->controls().find("Frame1")->isHidden());
  EXPECT_EQ(FrameText(first, "FrameListe"), "Total: 1.55 Megabyte in 7 Files");
  EXPECT_EQ(FrameText(first, "FrameChart"), "Total: 1.55 Megabyte in 7 Files");
  // Sorted by percent, largest first.
  const std::vector<double> p = Percents(first->grid());
  EXPECT_TRUE(std::is_sorted(p.rbegin(), p.rend()));
  EXPECT_EQ(Column(first->grid(), 0).front(), (root / "big").string());

  // Again into the same window: the rows are replaced, not added.
  h.Click("StartButton");
  EXPECT_EQ(first->grid().rowCount(), 8);
  EXPECT_EQ(h.window->state().listWindows.upperBound(), 2);
  EXPECT_EQ(h.window->state().currentPath, root.string());
}

// The settings file cannot hold a name with a line break on one line: such
// a start directory is analysed all the same and the last path stays.
TEST_F(MainWindowRun, AStartDirectoryWithALineBreakInItsNameIsAnalysed) {
  ListWindow* list = h.window->listWindow(2);
  h.Activate(list);
  h.Click("StartButton");
  const fs::path odd = h.dir / "two\nlines";
  MakeFile(odd / "own", 500000);
  MakeFile(odd / "sub" / "f", 2000000);
  h.Choose(odd);
  h.Click("StartButton");
  EXPECT_TRUE(h.prompt.shown.empty());
  EXPECT_EQ(list->startDirectory(), odd.string());
  EXPECT_EQ(FrameText(list, "FrameListe"), "Total: 2.50 Megabyte in 2 Files");
  EXPECT_EQ(Column(list->grid(), 0),
            (std::vector<std::string>{(odd / "sub").string(), odd.string()}));
  EXPECT_EQ(Column(list->grid(), 3), (std::vector<std::string>{"80.00", "20.00"}));
  EXPECT_EQ(h.Setting("LetzterPfad", "Pfad"), root.string());
}

TEST_F(MainWindowRun, StopReturnsToIdleAtOnceAndLeavesASortedPartialList) {
  ListWindow* list = h.window->listWindow(2);
  h.Activate(list);
  int yields = 0;
  bool idleAtOnce = false;
  h.window->setYieldHook([&] {
    if (++yields != 3) return;
    h.Click("StopButton");
    idleAtOnce = h.Button("StartButton")->isEnabled() && h.Button("StopButton")->isHidden() &&
                 h.window->state().runActive;
    // The stopped run is still unwinding: neither Start nor Close touch it.
    h.Click("StartButton");
    h.Click("CloseButton");
  });
  h.Click("StartButton");
  EXPECT_TRUE(idleAtOnce);
  EXPECT_FALSE(h.window->state().runActive);
  EXPECT_EQ(h.window->listWindow(2), list);
  EXPECT_EQ(h.window->state().listWindows.upperBound(), 2);
  // Own files and the two subdirectories entered before the stop.
  const int rows = list->grid().rowCount() - 2;
  EXPECT_GE(rows, 1);
  EXPECT_LT(rows, 6);
  const std::vector<double> p = Percents(list->grid());
  EXPECT_TRUE(std::is_sorted(p.rbegin(), p.rend()));
  EXPECT_EQ(FrameText(list, "FrameListe").rfind("Total: ", 0), 0u);
  EXPECT_FALSE(list->gridView()->isHidden());
  EXPECT_TRUE(h.prompt.shown.empty());
}

TEST_F(MainWindowRun, EscapeStopsARunningAnalysis) {
  h.Activate(h.window->listWindow(2));
  QAction* escape = nullptr;
  for (QAction* a : h.window->actions()) {
    if (a->shortcut() == QKeySequence(Qt::Key_Escape)) escape = a;
  }
  ASSERT_NE(escape, nullptr);
  escape->trigger();  // idle: nothing to stop
  EXPECT_FALSE(h.window->state().stopRequested);
  h.window->setYieldHook([&] { escape->trigger(); });
  h.Click("StartButton");
  EXPECT_TRUE(h.window->state().stopRequested);
  EXPECT_LE(h.window->listWindow(2)->grid().rowCount(), 4);
}

struct GuardCase {
  const char* name;
  int percent;
  std::vector<Answer> answers;
  std::size_t messages;
};

TEST_F(MainWindowRun, ARefusedResourceCheckStartsNothing) {
  const GuardCase cases[] = {
      {"8 percent, OK: warned, then refused", 8, {Answer::Ok, Answer::Ok, Answer::Ok}, 3},
      {"19 percent, Cancel", 19, {Answer::Cancel}, 1},
  };
  ListWindow* list = h.window->listWindow(2);
  h.Activate(list);
  for (const GuardCase& c : cases) {
    SCOPED_TRACE(c.name);
    h.prompt.shown.clear();
    h.prompt.answers.assign(c.answers.begin(), c.answers.end());
    h.resources.percent = c.percent;
    h.Click("StartButton");
    EXPECT_EQ(h.prompt.shown.size(), c.messages);
    EXPECT_TRUE(h.Button("StartButton")->isEnabled());
    EXPECT_FALSE(h.Button("StartButton")->isHidden());
    EXPECT_FALSE(h.window->state().runActive);
    EXPECT_EQ(list->grid().rowCount(), 2);
    EXPECT_EQ(h.Setting("LetzterPfad", "Pfad"), "<missing>");
  }
}

TEST_F(MainWindowRun, AWarningAnsweredOkRunsTheAnalysis) {
  h.Activate(h.window->listWindow(2));
  h.resources.percent = 19;
  h.prompt.answers = {Answer::Ok, Answer::Ok};
  h.Click("StartButton");
  EXPECT_EQ(h.prompt.shown.size(), 2u);
  EXPECT_EQ(h.window->listWindow(2)->grid().rowCount(), 8);
}

TEST_F(MainWindowRun, ClosingTheMainWindowDuringARunStopsItAndClosesAfterwards) {
  h.Activate(h.window->listWindow(2));
  bool stillOpen = false;
  h.window->setYieldHook([&] {
    if (h.window->state().stopRequested) return;
    h.window->close();
    stillOpen = h.window->isVisible();
  });
  h.Click("StartButton");
  EXPECT_TRUE(stillOpen);
  EXPECT_FALSE(h.window->isVisible());
  EXPECT_FALSE(h.window->state().runActive);
  EXPECT_EQ(h.window->listWindow(2), nullptr);
  EXPECT_EQ(h.Setting("Settings", "DefaultChart"), "1");
  EXPECT_EQ(h.Setting("Spaltenbreite", "Spalte0"), "2000");
  EXPECT_EQ(h.Setting("LetzterPfad", "Pfad"), root.string());
  EXPECT_TRUE(h.prompt.shown.empty());
}

TEST_F(MainWindowRun, ASortOptionChosenWhileTheWindowFillsTakesEffectAtTheEnd) {
  ListWindow* list = h.window->listWindow(2);
  h.Activate(list);
  h.window->setYieldHook([&] {
    list->controls().get<QAbstractButton>("fctlSortOrder", 0)->click();  // ascending
  });
  h.Click("StartButton");
  h.window->setYieldHook(nullptr);
  EXPECT_TRUE(h.prompt.shown.empty());
  const std::vector<double> p = Percents(list->grid());
  ASSERT_EQ(p.size(), 6u);
  EXPECT_TRUE(std::is_sorted(p.begin(), p.end()));
}

TEST_F(MainWindowRun, SortOptionsResortTheActiveWindow) {
  ListWindow* list = h.window->listWindow(2);
  h.Activate(list);
  h.Click("StartButton");
  list->controls().get<QAbstractButton>("fctlSortField", 0)->click();  // path, still descending
  std::vector<std::string> paths = Column(list->grid(), 0);
  EXPECT_TRUE(std::is_sorted(paths.rbegin(), paths.rend()));
  list->controls().get<QAbstractButton>("fctlSortOrder", 0)->click();  // ascending
  paths = Column(list->grid(), 0);
  EXPECT_TRUE(std::is_sorted(paths.begin(), paths.end()));
  EXPECT_EQ(list->grid().text(list->grid().rowCount() - 1, 0), "");  // the empty row stays last
  EXPECT_TRUE(h.prompt.shown.empty());
}

TEST_F(MainWindowRun, SaveWritesTheActiveListAndLaterSavesAppend) {
  h.Activate(h.window->listWindow(2));
  h.Click("StartButton");
  const fs::path first = h.dir / "report.txt";
  const fs::path second = h.dir / "other.txt";
  h.prompt.files = {first.string(), second.string()};
  h.Click("SpeichernButton");
  const std::string once = ReadBytes(first);
  EXPECT_NE(once.find(root.string()), std::string::npos);
  EXPECT_NE(once.find("Total: 1.55 Megabyte in 7 Files"), std::string::npos);
  h.window->controls().action("mnuFile", 1)->trigger();  // Ctrl+S: appends, no dialog
  EXPECT_EQ(h.prompt.dialogs.size(), 1u);
  EXPECT_EQ(ReadBytes(first).substr(0, once.size()), once);
  EXPECT_GT(ReadBytes(first).size(), once.size());
  h.window->controls().action("mnuFile", 2)->trigger();  // save as: a new file
  EXPECT_EQ(h.prompt.dialogs.size(), 2u);
  EXPECT_FALSE(ReadBytes(second).empty());
  EXPECT_EQ(h.window->state().report.file, second.string());

  // The selection window has nothing to save.
  h.ActivateSelectWindow();
  h.window->SaveCommand(false);
  h.window->SaveCommand(true);
  EXPECT_EQ(h.prompt.dialogs.size(), 2u);

  h.window->close();
  EXPECT_FALSE(h.window->state().report.writer.isOpen());
}

}  // namespace
}  // namespace dw::testing

namespace dw::testing {
namespace {

TEST_F(MainWindowRun, ARunFromAFocusedGridKeepsItsWindowActive) {
  // Hiding the focused grid while the window fills must not hand the focus,
  // and with it the activation, to the selection window: the next Start
  // would then open a new window instead of analysing into this one.
  h.window->activateWindow();
  QApplication::setActiveWindow(h.window.get());
  ListWindow* first = h.window->listWindow(2);
  h.Activate(first);
  h.Click("StartButton");
  first->gridView()->setFocus();
  ASSERT_EQ(QApplication::focusWidget(), first->gridView());
  h.Click("StartButton");
  EXPECT_EQ(h.window->ActiveTag(), 2);
  EXPECT_TRUE(h.Button("CloseButton")->isEnabled());
  h.Click("StartButton");
  EXPECT_EQ(h.window->state().listWindows.upperBound(), 2);
}

}  // namespace
}  // namespace dw::testing

namespace dw::testing {
namespace {

TEST(MainWindowFullDisk, AnAnalysisRunsWhenTheSettingsCannotBeWritten) {
  // A settings file larger than the file size limit cannot be rewritten,
  // which is what a full disk does to it.
  MainWindowHarness h("[Setup]\nSprache=E\n; " + std::string(8192, 'x') + "\n");
  const fs::path root = MakeTree(h.dir);
  ASSERT_TRUE(h.Start());
  h.Choose(root);
  {
    FileSizeLimit full(4096);
    h.Click("StartButton");
    ListWindow* list = h.window->listWindow(2);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->grid().rowCount(), 8);
    // Closing the window cannot store its widths and chart type either, and
    // says nothing about it.
    h.Click("CloseButton");
    EXPECT_EQ(h.window->listWindow(2), nullptr);
  }
  EXPECT_TRUE(h.prompt.shown.empty());
  EXPECT_EQ(h.Setting("LetzterPfad", "Pfad"), "<missing>");
  EXPECT_EQ(h.Setting("Settings", "DefaultChart"), "<missing>");
}

}  // namespace
}  // namespace dw::testing
