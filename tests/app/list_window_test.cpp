// List windows: opening (slots, failures), the chart type of new windows and
// what a closing window stores.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QPointer>
#include <new>

#include "dialogs/layout.h"
#include "shell/row_actions.h"
#include "tests/support/accessible_name.h"
#include "tests/support/main_window_harness.h"

namespace dw::testing {
namespace {

// The stored widths differ from the 2000 and 500 seen in the closing test below, so they can only
// come from the settings text given here.
TEST(ListWindow, ANewWindowShowsAnEmptyListFrameWithTheStoredWidths) {
  MainWindowHarness h(
      "[Setup]\nSprache=E\n[Spaltenbreite]\nSpalte0=2400\nSpalte1=700\nSpalte2=600\n"
      "Spalte3=480\n");
  ASSERT_TRUE(h.Start());
  ListWindow* list = h.window->listWindow(2);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->tag(), 2);
  EXPECT_EQ(list->windowTitle(), "");
  EXPECT_TRUE(list->listFrameVisible());
  EXPECT_FALSE(list->chartFrameVisible());
  // isHidden() reads the widget's own flag, so the grid and the sort controls are hidden
  // themselves, inside a list frame that is visible.
  EXPECT_TRUE(list->gridView()->isHidden());
  EXPECT_TRUE(list->controls().find("Frame1")->isHidden());
  EXPECT_TRUE(list->controls().find("fctlSortOrder", 0)->isHidden());
  EXPECT_TRUE(list->controls().find("fctlSortOrder", 1)->isHidden());
  const QHeaderView* header = list->gridView()->horizontalHeader();
  const int twips[] = {2400, 700, 600, 480};
  // Widths are stored in twips and shown in pixels: at 96 dpi, 700 is 46.67 and gives 47.
  for (int c = 0; c < 4; ++c) EXPECT_EQ(header->sectionSize(c), Twips(twips[c])) << c;
  EXPECT_EQ(list->sortOptions().field, SortField::Percent);
  EXPECT_EQ(list->sortOptions().order, SortOrder::Descending);
  // The design's client area, in a child window that fits it; no close box,
  // no resizing by the frame.
  QMdiSubWindow* sub = h.window->subWindowOf(list);
  EXPECT_TRUE(sub->isVisible());
  EXPECT_EQ(list->size(), QSize(Twips(4572), Twips(4680)));
  // Not an equality, because the frame and title bar of the child window come on top of the client
  // area.
  EXPECT_GE(sub->width(), list->width());
  EXPECT_GE(sub->height(), list->height());
  EXPECT_FALSE(sub->windowFlags() & Qt::WindowCloseButtonHint);
  // Equal minimum and maximum sizes leave nothing to resize.
  EXPECT_EQ(sub->minimumSize(), sub->maximumSize());
  // close() can still be called from code, so the missing button is not enough: the request itself
  // must be refused and slot 2 stay filled.
  sub->close();
  EXPECT_EQ(h.window->listWindow(2), list);
}

TEST(ListWindow, ClosingStoresTheActiveWindowsWidthsAndTheChartType) {
  MainWindowHarness h;
  ASSERT_TRUE(h.Start());
  ListWindow* list = h.window->listWindow(2);
  // Widths are stored only for the window that is active when it closes, as the next test shows.
  h.Activate(list);
  QHeaderView* header = list->gridView()->horizontalHeader();
  header->resizeSection(1, header->sectionSize(1) + Twips(300));
  list->selectChartType(ChartType::Pie);
  h.Click("CloseButton");
  EXPECT_EQ(h.window->listWindow(2), nullptr);
  // Untouched columns come back exactly; the widened one within a pixel.
  EXPECT_EQ(h.Setting("Spaltenbreite", "Spalte0"), "2000");
  // The tolerance is one pixel at 96 dpi, 1440 / 96 = 15 twips. A column of 500 shows as 33
  // pixels; 300 twips more make it 53, which convert back to 795.
  EXPECT_NEAR(std::stoi(h.Setting("Spaltenbreite", "Spalte1")), 800, 1440 / 96);
  EXPECT_EQ(h.Setting("Spaltenbreite", "Spalte3"), "500");
  EXPECT_EQ(h.Setting("Settings", "DefaultChart"), "2");

  // The next window starts with the pie, and selecting it drew nothing.
  h.ActivateSelectWindow();
  const int slot = h.window->IniNewChild();
  // Slot 2 has just been freed, yet the new window gets 3: the number is not reused.
  EXPECT_EQ(slot, 3);
  EXPECT_EQ(h.window->listWindow(3)->selectedChartType(), ChartType::Pie);
  // A window whose signals stayed blocked would no longer react to its own controls.
  EXPECT_FALSE(h.window->listWindow(3)->signalsBlocked());

  // Nor is it a chart-type click on the window active meanwhile, as a script
  // run opens each window over the one before: that one stays in list view.
  ListWindow* third = h.window->listWindow(3);
  // The check below means something only if the third window is the active one while the fourth
  // opens.
  ASSERT_EQ(h.window->ActiveTag(), 3);
  EXPECT_EQ(h.window->IniNewChild(), 4);
  EXPECT_EQ(h.window->listWindow(4)->selectedChartType(), ChartType::Pie);
  EXPECT_TRUE(third->listFrameVisible());
  EXPECT_FALSE(third->chartFrameVisible());
}

TEST(ListWindow, ClosingWhileTheSelectionWindowIsActiveStoresOnlyTheChartType) {
  MainWindowHarness h;
  ASSERT_TRUE(h.Start());
  h.ActivateSelectWindow();
  // Closed through a direct call that names the window, because it is not the active one here.
  ASSERT_TRUE(h.window->CloseListWindow(h.window->listWindow(2)));
  // "<missing>" is what the harness returns for an absent key, so no width was written at all, not
  // even an unchanged one.
  EXPECT_EQ(h.Setting("Spaltenbreite", "Spalte0"), "<missing>");
  EXPECT_EQ(h.Setting("Settings", "DefaultChart"), "1");
  EXPECT_TRUE(h.prompt.shown.empty());
}

// The row actions filter the grid's events and call into their window, so
// they end before the widgets that closing destroys after the window.
TEST(ListWindow, ClosingEndsTheRowActionsBeforeTheWindowsWidgets) {
  MainWindowHarness h;
  ASSERT_TRUE(h.Start());
  // QPointers turn null when their object is destroyed, which makes the order of destruction
  // observable without touching dead objects.
  QPointer<ListWindow> list = h.window->listWindow(2);
  const QPointer<RowActions> actions = RowActions::Of(*list);
  ASSERT_FALSE(actions.isNull());
  bool outlivedTheGrid = false;
  // The signal comes from the grid's destructor. If the row actions are still alive at that
  // moment, the order was wrong.
  QObject::connect(list->gridView(), &QObject::destroyed,
                   [&] { outlivedTheGrid = !actions.isNull(); });
  h.Activate(list);
  h.Click("CloseButton");
  // Objects given to deleteLater() wait for the event loop, which does not run here, so their
  // deletion is forced while the captured locals still exist.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  // Without this check the test could pass because nothing had been destroyed yet.
  EXPECT_TRUE(list.isNull());
  EXPECT_FALSE(outlivedTheGrid);
}

TEST(ListWindow, TheCloseCommandLeavesTheSelectionWindowOpen) {
  MainWindowHarness h;
  ASSERT_TRUE(h.Start());
  h.ActivateSelectWindow();
  h.window->CloseCommand();
  h.window->selectSubWindow()->close();  // the frame cannot close it either
  EXPECT_TRUE(h.window->selectSubWindow()->isVisible());
  EXPECT_NE(h.window->listWindow(2), nullptr);
}

// One way to make an opening fail. prepare runs on a started window, just before the opening.
struct OpenFailure {
  const char* name;
  std::function<void(MainWindow&)> prepare;
  int result;           // slot returned by the failed opening
  const char* message;  // start of the message box text
};

// The factory keeps its own copy of fail, as it is called after this function has returned. The
// nullptr is reached only if fail does not throw.
void FailWith(MainWindow& w, std::function<void()> fail) {
  w.setListWindowFactory([fail](int) -> ListWindow* {
    fail();
    return nullptr;
  });
}

TEST(ListWindow, AFailedOpeningIsReported) {
  // Running out of memory gives the same message and slot 2 whether it arrives as std::bad_alloc
  // or as a Failure; the other errors return 0. The last case needs no factory: with the table
  // grown to its last slot, the next number overflows at an earlier statement, 6010 instead of
  // 6030.
  const OpenFailure cases[] = {
      {"out of memory", [](MainWindow& w) { FailWith(w, [] { throw std::bad_alloc(); }); }, 2,
       "i told you so, now: OUT OF MEMORY"},
      {"out of memory as error 7",
       [](MainWindow& w) { FailWith(w, [] { throw Failure(err::kOutOfMemory); }); }, 2,
       "i told you so, now: OUT OF MEMORY"},
      {"any other failure",
       [](MainWindow& w) { FailWith(w, [] { throw Failure(err::kPathFileAccess); }); }, 0,
       "Modul IniNewChild\nErrornumber 75: Path/File access error\nIn Statement 6030"},
      {"no 16-bit slot left",
       [](MainWindow& w) { w.state().listWindows.Grow(ListWindowTable::kLastSlot); }, 0,
       "Modul IniNewChild\nErrornumber 6: Overflow\nIn Statement 6010"},
  };
  for (const OpenFailure& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindowHarness h;
    ASSERT_TRUE(h.Start());
    c.prepare(*h.window);
    EXPECT_EQ(h.window->IniNewChild(), c.result);
    ASSERT_EQ(h.prompt.shown.size(), 1u);
    // rfind with position 0 matches only at the start, so the box may go on after the expected
    // text.
    EXPECT_EQ(h.prompt.shown[0].text.rfind(c.message, 0), 0u) << h.prompt.shown[0].text;
    // The window opened at start is still the only one, and the failed opening must not leave its
    // signals blocked.
    EXPECT_EQ(h.window->state().listWindows.Open().size(), 1u);
    EXPECT_FALSE(h.window->listWindow(2)->signalsBlocked());
  }
}

TEST(ListWindow, StartAfterAFailedOpeningEndsIdle) {
  MainWindowHarness h;
  ASSERT_TRUE(h.Start());
  h.window->setListWindowFactory([](int) -> ListWindow* { throw Failure(err::kPathFileAccess); });
  h.ActivateSelectWindow();
  h.Click("StartButton");
  // The failure must also undo the running state; otherwise the start button would stay disabled
  // and no further run could begin.
  EXPECT_FALSE(h.window->state().runActive);
  EXPECT_TRUE(h.Button("StartButton")->isEnabled());
  EXPECT_EQ(h.window->listWindow(2)->grid().rowCount(), 2);
}

TEST(ListWindow, GermanWindowsGetGermanTexts) {
  MainWindowHarness h("[Setup]\nSprache=D\n");
  ASSERT_TRUE(h.Start());
  ListWindow* list = h.window->listWindow(2);
  h.window->setListWindowFactory(nullptr);
  EXPECT_EQ(list->controls().get<QAbstractButton>("fctlSortOrder", 0)->text(), "aufsteigend");
  EXPECT_EQ(list->controls().get<QAbstractButton>("OptionChart", 0)->text(), "Balken");
  // Read through AnnouncedName, while the buttons above are compared by their text().
  EXPECT_EQ(AnnouncedName(list->controls().find("fctlSortField", 1)), "#Dateien");
  EXPECT_EQ(AnnouncedName(list->controls().find("Frame1")), "Sortierung nach");
}

}  // namespace
}  // namespace dw::testing
