// The script window opened from the main window: loading the stored script,
// the proposed directory, editing, saving, the drive list and the help line.
#include <gtest/gtest.h>

#include <QAction>

#include <QApplication>
#include <QFocusEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>

#include "dialogs/controls.h"
#include "tests/support/script_harness.h"

namespace dw::testing {
namespace {

namespace fs = std::filesystem;

// Drives the script window from the main window's Script button to its closing, using its own
// controls by name. A test stores a script through SettingsWithScript, starts the program, opens
// the window and then compares entries(), the visible list and the stored keys. ChooseInScript
// stands for picking a directory, which fills AktDir and enables Add while there is room;
// SelectEntry has to come before a Remove. Edits stay in the window until SaveButton is clicked,
// and the prompts recorded by the harness show whether a message appeared.
std::vector<std::string> ListTexts(const ScriptWindow* w) {
  std::vector<std::string> texts;
  const auto* list = w->controls().get<QListWidget>("ScriptList");
  for (int r = 0; r < list->count(); ++r) texts.push_back(list->item(r)->text().toStdString());
  return texts;
}

std::string AktDirText(const ScriptWindow* w) {
  return w->controls().get<Panel3D>("AktDir")->text().toStdString();
}

DirList* Dir1(const ScriptWindow* w) {
  return w->controls().get<DirList>("Dir1");
}

void SelectEntry(const ScriptWindow* w, int row) {
  w->controls().get<QListWidget>("ScriptList")->item(row)->setSelected(true);
}

// Chooses a directory in the script window's own directory list.
void ChooseInScript(const ScriptWindow* w, const fs::path& path) {
  Dir1(w)->setPath(path.string());
}

TEST(ScriptWindowLoad, ReadsEveryPlaceWholeSkipsEmptyOnesAndSortsAlphabetically) {
  const std::string longPath = "/srv/" + std::string(70, 'm') + "/Ordner mit Leerzeichen";
  MainWindowHarness h(SettingsWithScript({"/z", "", "/a", "/Z", longPath, "", "/\xC3\xA4", "/a"}));
  ASSERT_TRUE(h.Start());
  ScriptWindow* w = OpenScript(h);
  EXPECT_TRUE(w->isVisible());
  const std::vector<std::string> sorted = {"/a", "/a", longPath, "/Z", "/z", "/\xC3\xA4"};
  EXPECT_EQ(w->entries(), sorted);
  EXPECT_EQ(ListTexts(w), sorted);
  EXPECT_EQ(w->windowTitle().toStdString(), "Edit script-run");
  EXPECT_FALSE(ScriptButton(w, "RemoveButton")->isEnabled());
  EXPECT_TRUE(h.prompt.shown.empty());

  // Centred over the main window as far as the screen allows.
  const QRect m = h.window->frameGeometry();
  const QRect screen = h.window->screen()->geometry();
  const int left = std::clamp(m.left() + (m.width() - w->width()) / 2, screen.left(),
                              screen.right() + 1 - w->width());
  EXPECT_EQ(w->x(), left);
}

// The list keeps its entries as a sorted list box does: without regard to
// case, and names equal so by character code.
// It is shown, saved (and run, see ScriptRun) in that order.
TEST(ScriptWindowLoad, TheListIsSortedAsASortedListBoxSortsIt) {
  struct Case {
    const char* name;
    std::vector<std::string> stored;
    std::vector<std::string> sorted;
  };
  const Case cases[] = {
      {"mixed case",
       {"/Banana", "/Date", "/apple", "/cherry", "/elder"},
       {"/apple", "/Banana", "/cherry", "/Date", "/elder"}},
      {"equal but for case", {"/b", "/B", "/a", "/b", "/A"}, {"/A", "/a", "/B", "/b", "/b"}},
      // Umlauts too are equal to their capitals; they come after the
      // letters of ASCII, as their character codes do.
      {"umlauts",
       {"/Zebra", "/\xC3\xA4rger", "/\xC3\x84rger", "/apfel", "/Apfel", "/\xC3\x96l", "/\xC3\xB6l",
        "/Ofen",
        "/\xC3\xBC"
        "ber",
        "/\xC3\x9C"
        "ber"},
       {"/Apfel", "/apfel", "/Ofen", "/Zebra", "/\xC3\x84rger", "/\xC3\xA4rger", "/\xC3\x96l",
        "/\xC3\xB6l",
        "/\xC3\x9C"
        "ber",
        "/\xC3\xBC"
        "ber"}},
      {"folders below",
       {"/srv/Data/b", "/srv/data", "/srv/data/A", "/srv/DATA/a"},
       {"/srv/data", "/srv/DATA/a", "/srv/data/A", "/srv/Data/b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindowHarness h(SettingsWithScript(c.stored));
    ASSERT_TRUE(h.Start());
    ScriptWindow* w = OpenScript(h);
    EXPECT_EQ(w->entries(), c.sorted);
    EXPECT_EQ(ListTexts(w), c.sorted);
    ScriptButton(w, "SaveButton")->click();
    for (std::size_t place = 0; place < c.sorted.size(); ++place) {
      EXPECT_EQ(h.Setting("Script", "Pfad" + std::to_string(place)), c.sorted[place]) << place;
    }
  }
}

// What the Script button proposes: the title of the active child window.
TEST(ScriptWindowLoad, ProposesTheStartDirectoryOfTheActiveListWindow) {
  enum class Active { AnalysedList, SelectWindow, ListOfAGoneDirectory };
  struct Case {
    const char* name;
    Active active;
    bool proposed;  // AktDir shows the window's directory and Add is usable
  } cases[] = {{"analysed list", Active::AnalysedList, true},
               {"selection window", Active::SelectWindow, false},
               {"directory gone meanwhile", Active::ListOfAGoneDirectory, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindowHarness h;
    const fs::path tree = h.dir / "tree";
    const fs::path other = h.dir / "other";
    MakeFile(tree / "sub" / "f", 10);
    fs::create_directories(other);
    ASSERT_TRUE(h.Start());
    h.Choose(tree);
    h.Activate(h.window->listWindow(2));
    h.Click("StartButton");
    // From here on the selection window and the analysed list stand on different directories, so
    // the checks can tell which of the two a path came from.
    h.Choose(other);  // the selection window moves on
    if (c.active == Active::SelectWindow) h.ActivateSelectWindow();
    // Removed after the analysis, so the list window still names a directory that is no longer on
    // disk.
    if (c.active == Active::ListOfAGoneDirectory) fs::remove_all(tree);

    ScriptWindow* w = OpenScript(h);
    const std::string proposed = c.proposed ? tree.string() : "";
    EXPECT_EQ(w->currentDirectory(), proposed);
    EXPECT_EQ(AktDirText(w), proposed);
    // Add follows the proposal and not the disk: a directory that is gone can still be added.
    EXPECT_EQ(ScriptButton(w, "AddButton")->isEnabled(), c.proposed);
    // Dir1 opens the proposal when it can, else where the selection window is.
    EXPECT_EQ(Dir1(w)->path(), c.active == Active::AnalysedList ? tree.string() : other.string());
    EXPECT_TRUE(h.prompt.shown.empty());

    // Choosing a directory proposes it.
    ChooseInScript(w, h.dir.path());
    EXPECT_EQ(w->currentDirectory(), h.dir.path().string());
    EXPECT_TRUE(ScriptButton(w, "AddButton")->isEnabled());
  }
}

TEST(ScriptWindowEdit, TheNinthEntryHidesAddAndRemovingOneBringsItBack) {
  // Seven entries, so the first Add makes the eighth and the second goes past the limit.
  MainWindowHarness h(SettingsWithScript({"/1", "/2", "/3", "/4", "/5", "/6", "/7"}));
  ASSERT_TRUE(h.Start());
  ScriptWindow* w = OpenScript(h);
  QAbstractButton* add = ScriptButton(w, "AddButton");
  QAbstractButton* remove = ScriptButton(w, "RemoveButton");
  // Without a chosen directory Add would be disabled and the clicks below would do nothing.
  ChooseInScript(w, h.dir.path());

  add->click();  // the eighth
  EXPECT_EQ(w->entries().size(), 8u);
  EXPECT_FALSE(add->isHidden());
  EXPECT_TRUE(add->isEnabled());
  add->click();  // the same directory again: the ninth
  EXPECT_EQ(w->entries().size(), 9u);
  // Adding does not look for duplicates; the same directory now stands in the script twice.
  EXPECT_EQ(std::count(w->entries().begin(), w->entries().end(), h.dir.path().string()), 2);
  EXPECT_TRUE(add->isHidden());
  EXPECT_FALSE(add->isEnabled());
  ChooseInScript(w, h.dir.path() / "..");  // a new choice does not bring it back
  EXPECT_TRUE(add->isHidden());

  // Remove works on the selected entry only.
  remove->click();
  EXPECT_EQ(w->entries().size(), 9u);
  SelectEntry(w, 0);
  EXPECT_TRUE(remove->isEnabled());
  // The list is sorted, so row 0 is "/1". Taking it out leaves eight entries, which is within the
  // limit again.
  remove->click();
  EXPECT_EQ(w->entries().size(), 8u);
  EXPECT_EQ(w->entries().front(), "/2");
  EXPECT_FALSE(add->isHidden());
  EXPECT_TRUE(add->isEnabled());
  // The removed entry took the selection with it, so another Remove needs a new selection.
  EXPECT_FALSE(remove->isEnabled());
  EXPECT_TRUE(h.prompt.shown.empty());
}

TEST(ScriptWindowEdit, SaveWritesEveryPlaceInListOrderAndEmptiesTheRest) {
  // A stored path far beyond 49 characters is loaded whole and so written
  // back whole.
  const std::string longPath = (fs::path("/srv") / std::string(80, 'x') / "b").string();
  // The gaps make the places differ from the rows: loaded and sorted, the list is "/old", the long
  // path, "/zzz" in rows 0 to 2.
  MainWindowHarness h(SettingsWithScript({"/old", "", "", "", longPath, "", "", "/zzz"}));
  const fs::path c = h.dir / "c dir";
  const fs::path a = h.dir / "a";
  fs::create_directories(c);
  fs::create_directories(a);
  ASSERT_TRUE(h.Start());
  ScriptWindow* w = OpenScript(h);
  SelectEntry(w, 0);  // "/old"
  ScriptButton(w, "RemoveButton")->click();
  // After the first removal the long path is row 0 and "/zzz" has moved up from row 2 to row 1.
  SelectEntry(w, 1);  // "/zzz"
  ScriptButton(w, "RemoveButton")->click();
  // Added in reverse order, so that the expected order can come from the sorting alone.
  for (const fs::path& p : {c, a}) {
    ChooseInScript(w, p);
    ScriptButton(w, "AddButton")->click();
  }
  ScriptButton(w, "SaveButton")->click();

  // This order needs a test directory whose path sorts after "/srv".
  const std::vector<std::string> expected = {longPath, a.string(), c.string()};
  ASSERT_EQ(w->entries(), expected);
  // Three entries fill Pfad0 to Pfad2, and Pfad3 to Pfad9 have to read as empty. Among those are
  // Pfad4 and Pfad7, which held the long path and "/zzz" before and would come back at the next
  // loading if they were left.
  for (int place = 0; place < 10; ++place) {
    SCOPED_TRACE(place);
    EXPECT_EQ(h.Setting("Script", "Pfad" + std::to_string(place)),
              place < 3 ? expected[static_cast<std::size_t>(place)] : "");
  }
  EXPECT_TRUE(h.prompt.shown.empty());
}

// A folder name with a line break cannot be stored on one line. Saving stops
// before the first place, instead of after the places before that entry,
// which would leave old places among the new ones.
TEST(ScriptWindowEdit, AnEntryTheFileCannotHoldLeavesTheStoredScriptAsItWas) {
  MainWindowHarness h(SettingsWithScript({"/a", "/b", "/c"}));
  const fs::path odd = h.dir / "two\nlines";
  fs::create_directories(odd);
  ASSERT_TRUE(h.Start());
  // Read after Start, so that anything the start itself writes does not count as a change.
  const std::string before = ReadBytes(h.settings.path());
  ScriptWindow* w = OpenScript(h);
  SelectEntry(w, 0);  // "/a"
  ScriptButton(w, "RemoveButton")->click();
  ChooseInScript(w, odd);
  ScriptButton(w, "AddButton")->click();
  // The odd entry sorts last, so two places that could be stored come before it. This makes the
  // test notice a save that checks an entry just before writing it.
  ASSERT_EQ(w->entries(), (std::vector<std::string>{"/b", "/c", odd.string()}));
  ScriptButton(w, "SaveButton")->click();

  EXPECT_EQ(ReadBytes(h.settings.path()), before);
  ASSERT_EQ(h.prompt.shown.size(), 1u);
  // With position 0, rfind() looks at the start of the text alone, so this checks the beginning
  // and leaves the system's wording after it open.
  EXPECT_EQ(h.prompt.shown[0].text.rfind("Modul SaveButton\nErrornumber 5: ", 0), 0u)
      << h.prompt.shown[0].text;
  EXPECT_EQ(w->entries().size(), 3u);  // the window keeps the edited script
}

TEST(ScriptWindowDrives, ADriveThatIsNotReadyReturnsToTheRememberedDrive) {
  for (const char* language : {"D", "E"}) {
    SCOPED_TRACE(language);
    MainWindowHarness h(SettingsWithScript({}, language));
    const fs::path tree = h.dir / "tree";
    fs::create_directories(tree);
    ASSERT_TRUE(h.Start());
    ScriptWindow* w = OpenScript(h);
    auto* drive1 = w->controls().get<DriveList>("Drive1");
    // An empty CD drive: its root cannot be listed.
    const std::string cd = (h.dir / "cd").string();
    drive1->setVolumes({{"/", "ext4"}, {cd, "iso9660"}});
    // Puts the window on a known directory of the drive "/", the state it has to come back to.
    ChooseInScript(w, tree);
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    // Sent before the drive is changed, in the order in which a user would cause the two.
    // sendEvent() delivers at once and does not take ownership, so the event can live on the
    // stack.
    QCoreApplication::sendEvent(drive1, &focus);
    drive1->setCurrentIndex(drive1->findText(QString::fromStdString(cd)));

    ASSERT_EQ(h.prompt.shown.size(), 1u);
    EXPECT_EQ(h.prompt.shown[0].text,
              language == std::string("D") ? "Laufwerk nicht bereit" : "Device unavailable");
    EXPECT_EQ(h.prompt.shown[0].buttons, Buttons::Ok);
    EXPECT_EQ(drive1->drive(), "/");
    // The failed change leaves both the directory list and the proposed directory where they were,
    // not just the drive.
    EXPECT_EQ(Dir1(w)->path(), tree.string());
    EXPECT_EQ(w->currentDirectory(), tree.string());
  }
}

TEST(ScriptWindowHelp, TheStatusPanelShowsTheHelpOfWhatTheMouseIsOver) {
  MainWindowHarness h(SettingsWithScript({"/a"}, "D"));
  ASSERT_TRUE(h.Start());
  ScriptWindow* w = OpenScript(h);
  const Controls& c = w->controls();
  // The two lists are scroll areas, which receive the mouse on their viewport; for them the event
  // has to go there and not to the list widget itself.
  const std::pair<QWidget*, const char*> cases[] = {
      {c.find("AddButton"), "Verzeichnis zum Skript hinzufügen"},
      {c.find("RemoveButton"), "Verzeichnis aus Skript entfernen"},
      {c.find("SaveButton"), "Aktuelles Script sichern"},
      {c.find("CloseButton"), "Dieses Fenster schließen"},
      {c.find("RunButton"), "Script starten. Alle Verzeichnisse im Skript werden analyisiert !!"},
      {c.get<QListWidget>("ScriptList")->viewport(),
       "Aktuelles Skript. 'Start' analysiert alle diese Einträge"},
      {c.get<DirList>("Dir1")->viewport(), "Durch Doppelklick Verzeichnis auswählen"},
      {c.find("AktDir"), "Ausgewähltes oder gerade aktives Verzeichnis"},
  };
  for (const auto& [widget, text] : cases) {
    SCOPED_TRACE(text);
    // Cleared each time, so that a text left by the previous widget cannot pass for this one's.
    c.get<Panel3D>("ScriptPanel")->setText("");
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3), QPointF(3, 3), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &move);
    EXPECT_EQ(c.get<Panel3D>("ScriptPanel")->text().toStdString(), text);
  }
}

TEST(ScriptWindowOpen, OneWindowAtATimeAndClosingReleasesTheScriptButton) {
  MainWindowHarness h(SettingsWithScript({"/a"}));
  ASSERT_TRUE(h.Start());
  ScriptWindow* w = OpenScript(h);
  // Becomes null when the window is deleted, which a plain pointer could not show.
  const QPointer<ScriptWindow> first(w);
  // A second opening gives back the window that is already there.
  EXPECT_EQ(OpenScript(h), w);
  EXPECT_EQ(h.window->findChildren<ScriptWindow*>().size(), 1);

  ChooseInScript(w, h.dir.path());
  ScriptButton(w, "AddButton")->click();
  // Sets the pressed look by hand, so that the check after closing proves that closing released
  // it.
  h.Button("ScriptButton")->setDown(true);
  ScriptButton(w, "CloseButton")->click();
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(h.Button("ScriptButton")->isDown());
  // Closing just hides the window at first; the object goes away with this call.
  DeleteClosedWindows();
  EXPECT_TRUE(first.isNull());
  // Opened again, it is loaded afresh: what was not saved is gone.
  ScriptWindow* again = OpenScript(h);
  // The directory added above was not saved, so the stored "/a" is all that is loaded.
  EXPECT_EQ(again->entries(), std::vector<std::string>{"/a"});
}

TEST(ScriptWindowOpen, EscapeIsTheCloseButton) {
  MainWindowHarness h(SettingsWithScript({"/a"}));
  ASSERT_TRUE(h.Start());
  ScriptWindow* w = OpenScript(h);
  QAction* escape = nullptr;
  for (QAction* a : w->actions()) {
    if (a->shortcut() == QKeySequence(Qt::Key_Escape)) escape = a;
  }
  // Without the shortcut there is no action to trigger, so the test has to end here.
  ASSERT_NE(escape, nullptr);
  // Only where Close can be pressed.
  ScriptButton(w, "CloseButton")->setEnabled(false);
  // trigger() runs the action directly without a key press, and with Close disabled it must leave
  // the window open.
  escape->trigger();
  EXPECT_TRUE(w->isVisible());
  ScriptButton(w, "CloseButton")->setEnabled(true);
  // Pressed by hand again, so that Escape is shown to release the button just as a click on Close
  // does.
  h.Button("ScriptButton")->setDown(true);
  escape->trigger();
  EXPECT_FALSE(w->isVisible());
  EXPECT_FALSE(h.Button("ScriptButton")->isDown());
}

}  // namespace
}  // namespace dw::testing
