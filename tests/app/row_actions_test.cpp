// The row actions of a list window, driven through its grid with real mouse
// and key events: drill-down by double click, the context menu by mouse,
// menu key and Shift+F10 (the desktop's handler injected), and sorting by a
// click on a column heading.
#include "shell/row_actions.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTableView>

#include "tests/support/main_window_harness.h"

namespace dw::testing {
namespace {

namespace fs = std::filesystem;

void SendMouse(QWidget* to, QEvent::Type type, const QPoint& at, Qt::MouseButton button) {
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
  QMouseEvent event(type, QPointF(at), QPointF(to->mapToGlobal(at)), button, held, Qt::NoModifier);
  QCoreApplication::sendEvent(to, &event);
}

QPoint CentreOfRow(QTableView* view, int row) {
  return view->visualRect(view->model()->index(row, 0)).center();
}

void DoubleClickRow(QTableView* view, int row) {
  const QPoint at = CentreOfRow(view, row);
  SendMouse(view->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
  SendMouse(view->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton);
  SendMouse(view->viewport(), QEvent::MouseButtonDblClick, at, Qt::LeftButton);
  SendMouse(view->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton);
}

void ClickHeading(QTableView* view, int column) {
  QHeaderView* header = view->horizontalHeader();
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                  header->height() / 2);
  SendMouse(header->viewport(), QEvent::MouseButtonPress, at, Qt::LeftButton);
  SendMouse(header->viewport(), QEvent::MouseButtonRelease, at, Qt::LeftButton);
}

void PressKey(QWidget* to, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  QKeyEvent event(QEvent::KeyPress, key, modifiers);
  QCoreApplication::sendEvent(to, &event);
}

struct MenuItem {
  std::string text;
  bool enabled;
  bool operator==(const MenuItem&) const = default;
};

std::vector<MenuItem> Items(const QMenu* menu) {
  std::vector<MenuItem> items;
  if (menu == nullptr) return items;
  for (const QAction* action : menu->actions()) {
    items.push_back({action->text().toStdString(), action->isEnabled()});
  }
  return items;
}

class RowActionsTest : public ::testing::Test {
 protected:
  void Analyse(const char* language = "E") {
    h = std::make_unique<MainWindowHarness>(std::string("[Setup]\nSprache=") + language + "\n");
    MakeFile(h->dir / "tree" / "own", 1000);
    MakeFile(h->dir / "tree" / "big" / "f", 300000);
    MakeFile(h->dir / "tree" / "big" / "inner" / "g", 5000);
    MakeFile(h->dir / "tree" / "bad\xff" / "f", 20000);
    tree = (h->dir / "tree").string();
    ASSERT_TRUE(h->Start());
    h->Choose(tree);
    first = h->window->listWindow(2);
    h->Activate(first);
    h->Click("StartButton");
    view = first->gridView();
    actions = RowActions::Of(*first);
    ASSERT_NE(actions, nullptr);
    actions->setOpenUrl([this](const QUrl& url) {
      opened.push_back(url.toEncoded().toStdString());
      return true;
    });
  }
  // The view row that shows path.
  int RowOf(const std::string& path) const {
    for (int r = 0; r + 2 < first->grid().rowCount(); ++r) {
      if (first->grid().text(r + 1, 0) == path) return r;
    }
    ADD_FAILURE() << "no row " << path;
    return -1;
  }
  int OpenWindows() const { return static_cast<int>(h->window->state().listWindows.Open().size()); }

  std::unique_ptr<MainWindowHarness> h;
  std::string tree;
  ListWindow* first = nullptr;
  QTableView* view = nullptr;
  RowActions* actions = nullptr;
  std::vector<std::string> opened;
};

TEST_F(RowActionsTest, DoubleClickOnASubdirectoryAnalysesItIntoANewListWindow) {
  Analyse();
  struct Case {
    std::string row;  // the path of the row double-clicked; "" the empty last row
    bool opensWindow;
  } cases[] = {
      {tree, false},  // the start directory's own files
      {"", false},
      {tree + "/big", true},
  };
  for (const Case& c : cases) {
    const int before = OpenWindows();
    DoubleClickRow(view, c.row.empty() ? first->grid().rowCount() - 2 : RowOf(c.row));
    EXPECT_EQ(OpenWindows(), before + (c.opensWindow ? 1 : 0)) << c.row;
  }
  ListWindow* drilled = h->window->listWindow(3);
  ASSERT_NE(drilled, nullptr);
  EXPECT_EQ(drilled->startDirectory(), tree + "/big");
  EXPECT_EQ(drilled->grid().text(1, 0) + drilled->grid().text(2, 0),
            tree + "/big" + tree + "/big/inner");  // its own files are the most
  EXPECT_EQ(h->window->selectWindow()->startDirectory(), tree + "/big");
  EXPECT_EQ(h->window->activeListWindow(), drilled);
  EXPECT_FALSE(h->window->state().runActive);
  EXPECT_TRUE(h->prompt.shown.empty());
}

TEST_F(RowActionsTest, ADirectoryRemovedSinceTheAnalysisIsReported) {
  Analyse();
  fs::remove_all(tree + "/big");
  DoubleClickRow(view, RowOf(tree + "/big"));
  ASSERT_EQ(h->prompt.shown.size(), 1u);
  EXPECT_EQ(
      h->prompt.shown[0].text.rfind("Modul Grid1_DblClick\nErrornumber 76: Path not found", 0), 0u)
      << h->prompt.shown[0].text;
  EXPECT_EQ(OpenWindows(), 1);
  EXPECT_FALSE(h->window->state().runActive);
}

TEST_F(RowActionsTest, TheMenuOpensByMouseMenuKeyAndShiftF10OnTheRow) {
  Analyse();
  const std::vector<MenuItem> subdirectory = {{"Analyse", true},
                                              {"Open in file manager", true},
                                              {"Copy path", true},
                                              {"", true},
                                              {"Changes since ...", true}};
  const std::vector<MenuItem> startRow = {{"Analyse", false},
                                          {"Open in file manager", true},
                                          {"Copy path", true},
                                          {"", true},
                                          {"Changes since ...", true}};

  // The right button on a row makes it current and opens its menu.
  const QPoint at = CentreOfRow(view, RowOf(tree + "/big"));
  QContextMenuEvent mouse(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
  QCoreApplication::sendEvent(view->viewport(), &mouse);
  EXPECT_EQ(Items(actions->openMenu()), subdirectory);
  EXPECT_EQ(view->currentIndex().row(), RowOf(tree + "/big"));
  actions->openMenu()->close();

  // The keys open the menu of the current row.
  view->setCurrentIndex(view->model()->index(RowOf(tree), 2));
  PressKey(view, Qt::Key_Menu);
  EXPECT_EQ(Items(actions->openMenu()), startRow);
  // A second menu key while the menu is open (a window system that also
  // sends a context-menu event) opens no second menu.
  QMenu* shown = actions->openMenu();
  QContextMenuEvent keyboard(QContextMenuEvent::Keyboard, QPoint(0, 0),
                             view->mapToGlobal(QPoint()));
  QCoreApplication::sendEvent(view, &keyboard);
  EXPECT_EQ(actions->openMenu(), shown);
  shown->close();

  view->setCurrentIndex(view->model()->index(RowOf(tree + "/bad\xff"), 0));
  PressKey(view, Qt::Key_F10, Qt::ShiftModifier);
  ASSERT_EQ(Items(actions->openMenu()), subdirectory);
  actions->openMenu()->actions()[1]->trigger();
  actions->openMenu()->actions()[2]->trigger();
  // The folder goes to the desktop's handler byte for byte.
  EXPECT_EQ(opened, std::vector<std::string>{"file://" + tree + "/bad%FF"});
  EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), tree + "/bad\xef\xbf\xbd");
  actions->openMenu()->actions()[0]->trigger();
  actions->openMenu()->close();
  ASSERT_NE(h->window->listWindow(3), nullptr);
  EXPECT_EQ(h->window->listWindow(3)->startDirectory(), tree + "/bad\xff");

  // F10 alone and the empty last row open nothing.
  PressKey(first->gridView(), Qt::Key_F10);
  EXPECT_EQ(actions->openMenu(), nullptr);
  EXPECT_EQ(actions->ShowMenu(first->grid().rowCount() - 2, QPoint()), nullptr);
}

TEST_F(RowActionsTest, TheMenuSpeaksGermanInAGermanProgram) {
  Analyse("D");
  ASSERT_NE(actions->ShowMenu(RowOf(tree + "/big"), QPoint()), nullptr);
  EXPECT_EQ(Items(actions->openMenu()),
            (std::vector<MenuItem>{
                {"Analysieren", true},
                {"Im Dateimanager öffnen", true},
                {"Pfad kopieren", true},
                {"", true},
                {"Änderungen seit ...", true}}));
}

TEST_F(RowActionsTest, EveryRowActionWaitsWhileARunIsActive) {
  Analyse();
  std::vector<MenuItem> duringRun;
  int windowsDuringRun = 0;
  bool done = false;
  h->window->setYieldHook([&] {
    if (done) return;
    done = true;
    PressKey(view, Qt::Key_Menu);
    duringRun = Items(actions->openMenu());
    if (actions->openMenu() != nullptr) actions->openMenu()->close();
    DoubleClickRow(view, RowOf(tree + "/big"));
    actions->Analyse(tree + "/big");
    windowsDuringRun = OpenWindows();
  });
  view->setCurrentIndex(view->model()->index(RowOf(tree + "/big"), 0));
  h->ActivateSelectWindow();
  h->Click("StartButton");  // a second analysis into a new window
  EXPECT_TRUE(done);
  EXPECT_EQ(duringRun,
            (std::vector<MenuItem>{
                {"Analyse", false},
                {"Open in file manager", false},
                {"Copy path", false},
                {"", true},
                {"Changes since ...", false}}));
  EXPECT_EQ(windowsDuringRun, 2);
  EXPECT_EQ(OpenWindows(), 2);
  EXPECT_TRUE(opened.empty());
}

TEST_F(RowActionsTest, AHeadingSelectsItsSortOptionAndASecondClickTurnsTheOrder) {
  Analyse();
  const auto checked = [this](const char* group, int i) {
    return first->controls().get<QAbstractButton>(group, i)->isChecked();
  };
  struct Step {
    int heading;
    int field;
    bool ascending;
    std::string firstRow;
  } steps[] = {
      {0, 0, false, tree + "/big"},  // by path, still descending
      {0, 0, true, tree},
      {1, 1, true, tree},  // by files: the start directory and
                           // bad\xff hold one each
      {2, 2, true, tree},
      {2, 2, false, tree + "/big"},
      {3, 3, false, tree + "/big"},
  };
  for (const Step& s : steps) {
    ClickHeading(view, s.heading);
    EXPECT_TRUE(checked("fctlSortField", s.field)) << s.heading;
    EXPECT_TRUE(checked("fctlSortOrder", s.ascending ? 0 : 1)) << s.heading;
    if (s.field != 1) {
      EXPECT_EQ(first->grid().text(1, 0), s.firstRow) << s.heading;
    }
  }
  // The option buttons and the headings keep agreeing the other way round.
  first->controls().get<QAbstractButton>("fctlSortField", 1)->click();
  ClickHeading(view, 1);
  EXPECT_TRUE(checked("fctlSortField", 1));
  EXPECT_TRUE(checked("fctlSortOrder", 0));
}

}  // namespace
}  // namespace dw::testing
