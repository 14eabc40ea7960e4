// Start-up: the language, the captions of each language, the docked
// selection window and the Window menu.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>

#include "dialogs/language_dialog.h"
#include "dialogs/layout.h"
#include "tests/support/accessible_name.h"
#include "tests/support/main_window_harness.h"

namespace dw::testing {
namespace {

namespace fs = std::filesystem;

// The buttons are looked up by name, so a row may list just some of them, as the "x" row does with
// StartButton alone. The menus are compared as one vector and must keep the order given below.
struct CaptionCase {
  const char* code;
  const char* title;
  std::map<std::string, std::string> buttons;
  std::vector<std::string> menus;  // mnuLeiste 1..3, mnuFile 1, 2, mnuFileExit
};

TEST(MainWindowStartup, CaptionsFollowTheStoredLanguage) {
  const CaptionCase cases[] = {
      {"D",
       "Berechnen Speicherverbrauch im Baum, Version 2.0a",
       {{"StartButton", "Start"},
        {"StopButton", "Stop"},
        {"ChartButton", "Diagramm"},
        {"ListeButton", "Liste"},
        {"SpeichernButton", "Speichern"},
        {"CloseButton", "Schließen"},
        {"ScriptButton", "Skript"},
        {"EndeButton", "Ende"},
        {"AboutButton", "Info"}},
       {"&Datei", "&Fenster", "&Hilfe", "&Speichern", "S&peichern unter..", "E&xit"}},
      {"E",
       "Compute used Diskspace in Directory, Version 2.0a",
       {{"StartButton", "Run"},
        {"StopButton", "Stop"},
        {"ChartButton", "Chart"},
        {"ListeButton", "Grid"},
        {"SpeichernButton", "Save"},
        {"CloseButton", "Close"},
        {"ScriptButton", "Script"},
        {"EndeButton", "Exit"},
        {"AboutButton", "About"}},
       {"&File", "&Window", "&Help", "&Save", "S&ave as...", "E&xit"}},
      // Every code other than "D" is English.
      {"x",
       "Compute used Diskspace in Directory, Version 2.0a",
       {{"StartButton", "Run"}},
       {"&File", "&Window", "&Help", "&Save", "S&ave as...", "E&xit"}},
  };
  for (const CaptionCase& c : cases) {
    SCOPED_TRACE(c.code);
    // The code is set in the settings before start-up, so each case needs its own harness and
    // window.
    MainWindowHarness h(std::string("[Setup]\nSprache=") + c.code + "\n");
    ASSERT_TRUE(h.Start());
    EXPECT_EQ(h.window->windowTitle().toStdString(), c.title);
    for (const auto& [name, text] : c.buttons) {
      EXPECT_EQ(h.Button(name.c_str())->text().toStdString(), text) << name;
      // The accessible name is checked apart from the visible text: a button that changed just its
      // caption would still be announced in the wrong language.
      EXPECT_EQ(AnnouncedName(h.Button(name.c_str())), text) << name;
    }
    const Controls& k = h.window->controls();
    // Same order as CaptionCase::menus; two captions that were swapped would fail the comparison.
    const std::vector<std::string> menus = {k.action("mnuLeiste", 1)->text().toStdString(),
                                            k.action("mnuLeiste", 2)->text().toStdString(),
                                            k.action("mnuLeiste", 3)->text().toStdString(),
                                            k.action("mnuFile", 1)->text().toStdString(),
                                            k.action("mnuFile", 2)->text().toStdString(),
                                            k.action("mnuFileExit")->text().toStdString()};
    EXPECT_EQ(menus, c.menus);
    // Even the unknown code "x" starts without a message.
    EXPECT_TRUE(h.prompt.shown.empty());
  }
}

// One answer to the language dialog, with the code it must store and the main window title that
// must follow from it.
struct FirstStartCase {
  int option;  // OptionLanguage to click before Ok; -1 leaves the preselection
  const char* stored;
  const char* title;
};

TEST(MainWindowStartup, TheFirstStartAsksForTheLanguage) {
  const FirstStartCase cases[] = {
      {-1, "E", "Compute used Diskspace in Directory, Version 2.0a"},
      {0, "D", "Berechnen Speicherverbrauch im Baum, Version 2.0a"},
  };
  for (const FirstStartCase& c : cases) {
    SCOPED_TRACE(c.stored);
    MainWindowHarness h("");
    // Start returns false while the language is still to be chosen. Until Ok is clicked the main
    // window stays hidden and has no list window.
    EXPECT_FALSE(h.Start());
    auto* dialog = qobject_cast<LanguageDialog*>(h.window->languageDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(h.window->isVisible());
    EXPECT_EQ(h.window->listWindow(2), nullptr);
    // Option 1 is preselected and stands for "E", so the row with -1 stores "E" by clicking
    // nothing but Ok. Option 0 stores "D".
    EXPECT_TRUE(dialog->controls().get<QAbstractButton>("OptionLanguage", 1)->isChecked());
    if (c.option >= 0) dialog->controls().get<QAbstractButton>("OptionLanguage", c.option)->click();
    dialog->controls().get<QAbstractButton>("OkButton")->click();
    // The click on Ok finishes the start-up before it returns, so the results can be checked
    // without running an event loop.
    EXPECT_EQ(h.Setting("Setup", "Sprache"), c.stored);
    EXPECT_TRUE(h.window->isVisible());
    EXPECT_EQ(h.window->windowTitle().toStdString(), c.title);
    EXPECT_NE(h.window->listWindow(2), nullptr);
    EXPECT_EQ(h.window->state().listWindows.upperBound(), 2);
    EXPECT_EQ(h.window->state().defaultChart, ChartType::Bar);
    EXPECT_EQ(h.window->selectWindow()->startDirectory(), HomeDirectory());
    EXPECT_TRUE(h.prompt.shown.empty());
  }
}

TEST(MainWindowStartup, ALanguageThatCannotBeStoredStillStartsTheProgram) {
  MainWindowHarness h("");
  // The directory is made read-only before the switch to another user, because root would ignore
  // the mode bits and the write would succeed. The settings file does not exist in it, so the
  // language is asked for.
  fs::create_directory(h.dir / "ro");
  ProfileFile readOnly(h.dir / "ro" / "Dirweigh.ini");
  ::chmod((h.dir / "ro").c_str(), 0555);
  {
    AsNobody nobody;
    // This window is built on the read-only settings, not by the harness, whose own window is not
    // started here. The harness lends its prompt, which has to outlive the window.
    MainWindow w(readOnly, h.prompt, EnglishNumbers());
    ASSERT_EQ(w.Load(), MainWindow::LoadResult::AskingLanguage);
    qobject_cast<LanguageDialog*>(w.languageDialog())
        ->controls()
        .get<QAbstractButton>("OkButton")
        ->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_NE(w.listWindow(2), nullptr);
  }
  ASSERT_FALSE(h.prompt.shown.empty());
  EXPECT_EQ(h.prompt.shown[0].text.rfind("Modul ", 0), 0u) << h.prompt.shown[0].text;
}

TEST(MainWindowStartup, AStoredPathThatIsGoneIsReportedAndTheProgramStarts) {
  MainWindowHarness h("[Setup]\nSprache=E\n[LetzterPfad]\nPfad=/nonexistent/gone\n");
  ASSERT_TRUE(h.Start());
  ASSERT_EQ(h.prompt.shown.size(), 1u);
  // rfind with position 0 can match just at the start, so a result of 0 means that the message
  // begins with this text. What follows it is left open, and the full message is printed on
  // failure.
  EXPECT_EQ(h.prompt.shown[0].text.rfind(
                "Modul Form_Load\nErrornumber 76: Path not found\nIn Statement 10020\n", 0),
            0u)
      << h.prompt.shown[0].text;
  EXPECT_TRUE(h.prompt.shown[0].stopIcon);
  EXPECT_NE(h.window->listWindow(2), nullptr);
  // After the report the selection window falls back to the home directory, and the rest of the
  // start-up goes on.
  EXPECT_EQ(h.window->selectWindow()->startDirectory(), HomeDirectory());
  EXPECT_EQ(h.window->windowTitle().toStdString(),
            "Compute used Diskspace in Directory, Version 2.0a");
}

// The selection window's docked place: top right of the client area.
QPoint DockedPlace(const MainWindow& w) {
  // Worked out from the present widths, so it must be called again after each resize. It takes no
  // account of a scroll bar; a caller that expects one subtracts its width.
  return {w.width() - w.selectSubWindow()->width() - Twips(200), 0};
}

TEST(MainWindowStartup, TheSelectionWindowIsDockedAfterResizeAndCascade) {
  MainWindowHarness h;
  ASSERT_TRUE(h.Start());
  QMdiSubWindow* select = h.window->selectSubWindow();
  EXPECT_EQ(select->pos(), DockedPlace(*h.window));

  // A place far from the docked one, so that a window that was not moved back cannot pass by
  // chance.
  const QPoint away(5, 40);
  select->move(away);
  h.window->resize(h.window->width() + 120, h.window->height() + 30);
  // A resize docks the window again even though it had been moved away, unlike a scroll bar that
  // comes or goes.
  EXPECT_EQ(select->pos(), DockedPlace(*h.window));

  select->move(away);
  h.window->Arrange();
  // Of the three commands, Arrange leaves the window where it is, Tile gives it a place of its own
  // and Cascade docks it.
  EXPECT_EQ(select->pos(), away);
  h.window->Tile();
  EXPECT_NE(select->pos(), DockedPlace(*h.window));
  h.window->Cascade();
  EXPECT_EQ(select->pos(), DockedPlace(*h.window));
}

TEST(MainWindowStartup, TheDockedSelectionWindowFollowsTheVerticalScrollBar) {
  MainWindowHarness h;
  ASSERT_TRUE(h.Start());
  QMdiSubWindow* select = h.window->selectSubWindow();
  const QScrollBar* bar = h.window->mdiArea()->verticalScrollBar();
  // Delivers the events already posted. The scroll bar and the docked place are checked after
  // this, since they may change through such events and not within the call that moves a window.
  const auto settle = [] { QCoreApplication::sendPostedEvents(); };

  // Tile leaves the lower window partly outside, so the bar shows; Cascade
  // docks while it still shows, and the bar goes right after.
  h.window->Tile();
  settle();
  ASSERT_TRUE(bar->isVisible());
  h.window->Cascade();
  settle();
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(select->pos(), DockedPlace(*h.window));

  // A list window moved down past the bottom brings the bar back: the
  // docked window keeps clear of it, and returns when the bar goes.
  QMdiSubWindow* list = h.window->subWindowOf(h.window->listWindow(2));
  // Kept so that the list window can go back to exactly where no scroll bar was needed.
  const QPoint listPlace = list->pos();
  list->move(listPlace.x(), h.window->mdiArea()->height());
  settle();
  ASSERT_TRUE(bar->isVisible());
  // DockedPlace ignores the bar, so its width comes off here: with a bar 16 pixels wide, the
  // window sits 16 pixels further left.
  EXPECT_EQ(select->pos(), DockedPlace(*h.window) - QPoint(bar->width(), 0));
  list->move(listPlace);
  settle();
  ASSERT_FALSE(bar->isVisible());
  EXPECT_EQ(select->pos(), DockedPlace(*h.window));

  // A selection window moved away is not docked: it stays where it was put.
  const QPoint away(5, 40);
  select->move(away);
  list->move(listPlace.x(), h.window->mdiArea()->height());
  settle();
  ASSERT_TRUE(bar->isVisible());
  EXPECT_EQ(select->pos(), away);
}

// The design size is the client area below the menu bar, and the MDI area
// fills it between the button bar and the status panel.
TEST(MainWindowStartup, TheClientAreaBelowTheMenuBarHasTheDesignSize) {
  for (const char* settings : {"[Setup]\nSprache=E\n", ""}) {  // "": after the language dialog
    SCOPED_TRACE(settings);
    MainWindowHarness h(settings);
    // With empty settings Start stops at the language dialog, and Ok completes the start-up. Both
    // ways must end in the same sizes.
    if (!h.Start()) {
      qobject_cast<LanguageDialog*>(h.window->languageDialog())
          ->controls()
          .get<QAbstractButton>("OkButton")
          ->click();
    }
    ASSERT_TRUE(h.window->isVisible());
    const QWidget* client = h.window->centralWidget();
    const QMenuBar* menus = h.window->menuBar();
    EXPECT_EQ(client->size(), QSize(Twips(8436), Twips(6624)));
    EXPECT_GT(menus->height(), 0);
    // QRect::bottom() is the last row inside the rectangle, hence the 1: a menu bar 20 pixels high
    // at the top has its bottom at 19, and the client area starts at 20.
    EXPECT_EQ(client->y(), menus->geometry().bottom() + 1);
    // The menu bar adds to the design height instead of taking from it.
    EXPECT_EQ(h.window->height(), menus->height() + Twips(6624));
    // The area runs from 792 to 6252 twips, which leaves 6624 - 6252 = 372 for the status panel.
    // Each edge is converted before the subtraction.
    EXPECT_EQ(h.window->mdiArea()->geometry(),
              QRect(0, Twips(792), Twips(8436), Twips(6252) - Twips(792)));
  }
}

TEST(MainWindowStartup, TheWindowMenuListsTheChildWindowsByTitle) {
  MainWindowHarness h;
  ASSERT_TRUE(h.Start());
  ListWindow* list = h.window->listWindow(2);
  // The name holds an ampersand, which in a menu text would mark a shortcut key. The entry must
  // double it to show it as written.
  list->setStartDirectory("/data/a&b");
  h.window->subWindowOf(list)->setWindowTitle(list->windowTitle());
  h.Activate(list);
  QMenu* menu = h.window->windowMenu();
  for (int round = 0; round < 2; ++round) {  // rebuilt, not added to
    // The menu is filled when it is about to show; sending the signal does that without opening
    // it.
    emit menu->aboutToShow();
    std::vector<std::string> texts;
    std::vector<bool> checked;
    for (QAction* a : menu->actions()) {
      if (a->isSeparator()) continue;
      texts.push_back(a->text().toStdString());
      checked.push_back(a->isChecked());
    }
    // The selection window has an empty title, so its entry ends after the number and the space.
    EXPECT_EQ(texts,
              (std::vector<std::string>{"&Cascade", "&Arrange", "&Tile", "&1 ", "&2 /data/a&&b"}));
    // The check mark is on the list window, which was activated above.
    EXPECT_EQ(checked, (std::vector<bool>{false, false, false, false, true}));
  }
  // Choosing an entry activates that window.
  menu->actions()[4]->trigger();
  // Index 4 is the entry "&1 ": unlike the texts collected above, actions() also counts the
  // separator after the three commands.
  EXPECT_EQ(h.window->ActiveTag(), kSelectWindowTag);
}

}  // namespace
}  // namespace dw::testing
