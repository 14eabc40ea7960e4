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
#include <QMimeData>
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

// A folder removed since the analysis is an everyday event: said plainly in
// the program's language, not as a fault to report.
TEST_F(RowActionsTest, ADirectoryRemovedSinceTheAnalysisIsSaidToBeGone) {
  for (const char* language : {"E", "D"}) {
    Analyse(language);
    fs::remove_all(tree + "/big");
    DoubleClickRow(view, RowOf(tree + "/big"));
    ASSERT_EQ(h->prompt.shown.size(), 1u) << language;
    const std::string expected = language == std::string("D")
                                     ? "Das Verzeichnis existiert nicht mehr:\n" + tree + "/big"
                                     : "The directory no longer exists:\n" + tree + "/big";
    EXPECT_EQ(h->prompt.shown[0].text, expected);
    EXPECT_FALSE(h->prompt.shown[0].stopIcon);
    EXPECT_EQ(OpenWindows(), 1);
    EXPECT_FALSE(h->window->state().runActive);
  }
}

TEST_F(RowActionsTest, TheMenuOpensByMouseMenuKeyAndShiftF10OnTheRow) {
  Analyse();
  // The first analysis of the tree: nothing earlier to compare with.
  const std::vector<MenuItem> subdirectory = {{"Analyse", true},
                                               {"Analyse again\tF5", true},
                                               {"Open in file manager", true},
                                               {"Copy path", true},
                                               {"Exclude from analysis", true},
                                               {"Move to Trash\tDel", true},
                                               {"", true},
                                               {"Changes since ...", false}};
  const std::vector<MenuItem> startRow = {{"Analyse", false},
                                          {"Analyse again\tF5", true},
                                          {"Open in file manager", true},
                                          {"Copy path", true},
                                          {"Exclude from analysis", false},
                                          {"Move to Trash\tDel", false},
                                          {"", true},
                                          {"Changes since ...", false}};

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
  actions->openMenu()->actions()[2]->trigger();
  actions->openMenu()->actions()[3]->trigger();
  // The folder goes to the desktop's handler byte for byte.
  EXPECT_EQ(opened, std::vector<std::string>{"file://" + tree + "/bad%FF"});
  // And so does the copy (the texts: CopyPathGivesTheExactBytesAsAUriAndAsText).
  EXPECT_EQ(QGuiApplication::clipboard()->mimeData()->data("text/uri-list").toStdString(),
            "file://" + tree + "/bad%FF\r\n");
  actions->openMenu()->actions()[0]->trigger();
  // The new list window may have taken the menu down already.
  if (QMenu* menu = actions->openMenu()) menu->close();
  ASSERT_NE(h->window->listWindow(3), nullptr);
  EXPECT_EQ(h->window->listWindow(3)->startDirectory(), tree + "/bad\xff");

  // F10 alone and the empty last row open nothing.
  PressKey(first->gridView(), Qt::Key_F10);
  EXPECT_EQ(actions->openMenu(), nullptr);
  EXPECT_EQ(actions->ShowMenu(first->grid().rowCount() - 2, QPoint()), nullptr);
}

// Copy path gives a file manager the file URI of the exact bytes, and a
// terminal a text that is the path itself where it is printable, else the
// form a shell reads back as the same bytes: never replacement characters
// for bytes that are not UTF-8, never a raw newline that runs a command.
TEST_F(RowActionsTest, CopyPathGivesTheExactBytesAsAUriAndAsText) {
  Analyse();
  struct Case {
    std::string name;
    std::string uri;   // after "file://" + tree
    std::string text;  // with tree for @
  };
  const Case cases[] = {
      {"plain name", "/plain%20name", "@/plain name"},
      {"Gr\xc3\xbc\xc3\x9f"
       "e",
       "/Gr%C3%BC%C3%9Fe",
       "@/Gr\xc3\xbc\xc3\x9f"
       "e"},
      {"bad\xff", "/bad%FF", "$'@/bad\\xff'"},
      {"two\nlines; rm -rf ~", "/two%0Alines%3B%20rm%20-rf%20~", "$'@/two\\x0alines; rm -rf ~'"},
      {"it's \x1b[2J", "/it%27s%20%1B%5B2J", "$'@/it\\'s \\x1b[2J'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    actions->CopyPath(tree + "/" + c.name);
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->data("text/uri-list").toStdString(), "file://" + tree + c.uri + "\r\n");
    // Decoded, the URI gives the folder's bytes back.
    EXPECT_EQ(
        QByteArray::fromPercentEncoding(data->urls().value(0).path(QUrl::FullyEncoded).toLatin1())
            .toStdString(),
        tree + "/" + c.name);
    std::string text = c.text;
    text.replace(text.find('@'), 1, tree);
    EXPECT_EQ(data->text().toStdString(), text);
  }
}

TEST_F(RowActionsTest, ReturnOnARowDoesWhatTheDoubleClickDoes) {
  Analyse();
  struct Case {
    std::string row;
    int key;
    bool opensWindow;
  } cases[] = {
      {tree, Qt::Key_Return, false},  // the start directory's own files
      {tree + "/big", Qt::Key_Return, true},
      {tree + "/bad\xff", Qt::Key_Enter, true},
  };
  for (const Case& c : cases) {
    const int before = OpenWindows();
    h->Activate(first);
    // Events delivered before the key and after it, as between a user's
    // key presses: on a loaded machine (under the sanitizers) the check
    // once came before the activations had settled.
    QCoreApplication::processEvents();
    view->setCurrentIndex(view->model()->index(RowOf(c.row), 1));
    PressKey(view, c.key, c.key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(OpenWindows(), before + (c.opensWindow ? 1 : 0)) << c.row;
    if (c.opensWindow) {
      EXPECT_EQ(h->window->activeListWindow()->startDirectory(), c.row);
    }
  }
}

TEST_F(RowActionsTest, AFileManagerThatDoesNotStartIsSaidSo) {
  for (const char* language : {"E", "D"}) {
    Analyse(language);
    actions->setOpenUrl([](const QUrl&) { return false; });
    actions->OpenInFileManager(tree + "/bad\xff");
    ASSERT_EQ(h->prompt.shown.size(), 1u) << language;
    const ShownMessage& m = h->prompt.shown[0];
    EXPECT_EQ(m.text, std::string(*language == 'D'
                                      ? "Es ließ sich kein Dateimanager starten, um dies zu öffnen:\n"
                                      : "No file manager could be started to open\n") +
                          tree + "/bad\xef\xbf\xbd");
    EXPECT_EQ(m.buttons, Buttons::Ok);
    EXPECT_FALSE(m.stopIcon);
  }
}

TEST_F(RowActionsTest, TheMenuSpeaksGermanInAGermanProgram) {
  Analyse("D");
  ASSERT_NE(actions->ShowMenu(RowOf(tree + "/big"), QPoint()), nullptr);
  EXPECT_EQ(Items(actions->openMenu()),
            (std::vector<MenuItem>{{"Analysieren", true},
                                   {"Erneut analysieren\tF5", true},
                                   {"Im Dateimanager öffnen", true},
                                   {"Pfad kopieren", true},
                                   {"Von der Analyse ausnehmen", true},
                                   {"In den Papierkorb verschieben\tEntf", true},
                                   {"", true},
                                   {"Änderungen seit ...", false}}));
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
    actions->AnalyseAgain();
    windowsDuringRun = OpenWindows();
  });
  view->setCurrentIndex(view->model()->index(RowOf(tree + "/big"), 0));
  h->ActivateSelectWindow();
  h->Click("StartButton");  // a second analysis into a new window
  EXPECT_TRUE(done);
  EXPECT_EQ(duringRun,
            (std::vector<MenuItem>{{"Analyse", false},
                                   {"Analyse again\tF5", false},
                                   {"Open in file manager", false},
                                   {"Copy path", false},
                                   {"Exclude from analysis", false},
                                   {"Move to Trash\tDel", false},
                                   {"", true},
                                   {"Changes since ...", false}}));
  EXPECT_EQ(windowsDuringRun, 2);
  EXPECT_EQ(OpenWindows(), 2);
  EXPECT_TRUE(opened.empty());
}

TEST_F(RowActionsTest, F5AndAnalyseAgainRunTheStartDirectoryIntoTheSameWindow) {
  Analyse();
  QAction* f5 = nullptr;
  for (QAction* a : h->window->actions()) {
    if (a->shortcut() == QKeySequence(Qt::Key_F5)) f5 = a;
  }
  ASSERT_NE(f5, nullptr);
  struct Case {
    const char* name;
    std::function<void()> press;
  } cases[] = {
      {"F5", [f5] { f5->trigger(); }},
      {"the menu",
       [this] {
         ASSERT_NE(actions->ShowMenu(RowOf(tree + "/big"), QPoint()), nullptr);
         actions->openMenu()->actions()[1]->trigger();
       }},
  };
  int added = 0;
  for (const Case& c : cases) {
    // Something else chosen meanwhile, and the tree grown since.
    h->Choose(h->dir.path());
    h->Activate(first);
    MakeFile(h->dir / "tree" / ("new" + std::to_string(++added)), 10);
    c.press();
    EXPECT_EQ(OpenWindows(), 1) << c.name;
    EXPECT_EQ(h->window->activeListWindow(), first) << c.name;
    EXPECT_EQ(first->startDirectory(), tree) << c.name;
    EXPECT_EQ(h->window->selectWindow()->startDirectory(), tree) << c.name;
    EXPECT_NE(first->totalsLine().find(" in " + std::to_string(4 + added) + " Files"),
              std::string::npos)
        << c.name << ": " << first->totalsLine();
    EXPECT_FALSE(h->window->state().runActive) << c.name;
  }

  // Not with the selection window active, nor for a window with no analysis.
  h->ActivateSelectWindow();
  f5->trigger();
  EXPECT_EQ(OpenWindows(), 1);
  h->window->AnalyseAgain(nullptr);
  const int empty = h->window->IniNewChild();
  f5->trigger();
  EXPECT_TRUE(h->window->listWindow(empty)->startDirectory().empty());
  EXPECT_TRUE(h->prompt.shown.empty());

  // A start directory removed since: a plain message, the rows stay.
  const std::string rows = first->grid().text(1, 0);
  fs::remove_all(tree);
  h->Activate(first);
  f5->trigger();
  ASSERT_EQ(h->prompt.shown.size(), 1u);
  EXPECT_EQ(h->prompt.shown[0].text, "The directory no longer exists:\n" + tree);
  EXPECT_FALSE(h->prompt.shown[0].stopIcon);
  EXPECT_EQ(first->grid().text(1, 0), rows);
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
  QHeaderView* header = view->horizontalHeader();
  const auto indicatorShows = [header](int field, bool ascending) {
    return header->isSortIndicatorShown() && header->sortIndicatorSection() == field &&
           header->sortIndicatorOrder() == (ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  };
  EXPECT_FALSE(header->isSortIndicatorShown());  // until a heading is used
  for (const Step& s : steps) {
    ClickHeading(view, s.heading);
    EXPECT_TRUE(checked("fctlSortField", s.field)) << s.heading;
    EXPECT_TRUE(checked("fctlSortOrder", s.ascending ? 0 : 1)) << s.heading;
    EXPECT_TRUE(indicatorShows(s.field, s.ascending)) << s.heading;
    // The heading sorted; it selected nothing.
    EXPECT_TRUE(view->selectionModel()->selectedIndexes().isEmpty()) << s.heading;
    if (s.field != 1) {
      EXPECT_EQ(first->grid().text(1, 0), s.firstRow) << s.heading;
    }
  }
  // The option buttons and the headings keep agreeing the other way round.
  first->controls().get<QAbstractButton>("fctlSortField", 1)->click();
  EXPECT_TRUE(indicatorShows(1, false));
  ClickHeading(view, 1);
  EXPECT_TRUE(indicatorShows(1, true));
  EXPECT_TRUE(checked("fctlSortField", 1));
  EXPECT_TRUE(checked("fctlSortOrder", 0));
  // The chart sorts by percent, largest first, without a click.
  h->Click("ChartButton");
  EXPECT_TRUE(indicatorShows(3, false));
}

}  // namespace
}  // namespace dw::testing
