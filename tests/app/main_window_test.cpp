// The main window: the command states, start-up, Start and Stop, the resource
// check, docking the selection window and closing during a run.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <functional>

#include "dialogs/controls.h"
#include "dialogs/dir_list.h"
#include "dialogs/select_window.h"
#include "tests/support/main_window_harness.h"

namespace dw::testing {
namespace {

// "Name:VE" visible and enabled, "Name:VD" visible but disabled, "Name:H"
// hidden, for every command button and the menu items that change.
std::string CommandStates(const MainWindow& w) {
  // Each button gives one of three marks, tested in this order: hidden first, so a hidden button
  // never tells whether it is enabled. isHidden() looks at the button's own hide flag, not at
  // whether its parents are on screen.
  std::string out;
  for (const char* name :
       {"StartButton", "StopButton", "ChartButton", "ListeButton", "SpeichernButton",
        "ScriptButton", "CloseButton", "AboutButton", "EndeButton"}) {
    const QWidget* b = w.controls().find(name);
    out += std::string(name) + (b->isHidden() ? ":H " : b->isEnabled() ? ":VE " : ":VD ");
  }
  // Menu items give only E or D, run together per menu: save:EE means that items 1 and 2 of
  // mnuFile are both enabled.
  auto item = [&](const char* name, int index) {
    return std::string(w.controls().action(name, index)->isEnabled() ? "E" : "D");
  };
  out += "save:" + item("mnuFile", 1) + item("mnuFile", 2) + " exit:" + item("mnuFileExit", -1) +
         " menus:" + item("mnuLeiste", 1) + item("mnuLeiste", 2) + item("mnuLeiste", 3);
  return out;
}

// The whole string is compared, so order and spacing must match CommandStates exactly, including
// the blank after each button.
constexpr const char* kIdle =
    "StartButton:VE StopButton:H ChartButton:VE ListeButton:H SpeichernButton:VE "
    "ScriptButton:VE CloseButton:VE AboutButton:VE EndeButton:VE save:EE exit:E menus:EEE";
// Against kIdle, Start and Stop change places and the other visible buttons turn grey instead of
// vanishing. Exit and the three menus stay enabled during a run.
constexpr const char* kBusy =
    "StartButton:H StopButton:VE ChartButton:VD ListeButton:H SpeichernButton:VD "
    "ScriptButton:VD CloseButton:VD AboutButton:VD EndeButton:VD save:DD exit:E menus:EEE";

// One row of the state table: act brings a freshly started window into the state, and expected is
// its complete CommandStates string.
struct StateCase {
  const char* name;
  std::function<void(MainWindowHarness&)> act;
  const char* expected;
};

// Swaps the two frames directly instead of clicking ChartButton, so the command buttons have not
// followed yet when this returns.
void ShowChartFrame(ListWindow* list) {
  list->controls().find("FrameListe")->hide();
  list->controls().find("FrameChart")->show();
}

TEST(MainWindowStates, FollowTheStateTable) {
  const StateCase cases[] = {
      {"start-up: the first list window is active in list view", [](MainWindowHarness&) {}, kIdle},
      {"busy", [](MainWindowHarness& h) { h.window->SetRunState(true); }, kBusy},
      {"idle after busy",
       [](MainWindowHarness& h) {
         // Busy must leave nothing behind: the result is the same string as at start-up, with
         // Start shown again and the greyed buttons enabled.
         h.window->SetRunState(true);
         h.window->SetRunState(false);
       },
       kIdle},
      {"selection window active", [](MainWindowHarness& h) { h.ActivateSelectWindow(); },
       "StartButton:VE StopButton:H ChartButton:VD ListeButton:H SpeichernButton:VD "
       "ScriptButton:VE CloseButton:VD AboutButton:VE EndeButton:VE save:DD exit:E menus:EEE"},
      {"selection window deactivated by a list window in list view",
       [](MainWindowHarness& h) {
         h.ActivateSelectWindow();
         h.Activate(h.window->listWindow(2));
       },
       kIdle},
      {"list window in chart view becomes active",
       [](MainWindowHarness& h) {
         // listWindow(2) is the first list window. Its frames are swapped while the selection
         // window is active, so activating it afterwards has to find the chart view and offer
         // ListeButton in place of ChartButton.
         ListWindow* first = h.window->listWindow(2);
         h.ActivateSelectWindow();
         ShowChartFrame(first);
         h.Activate(first);
       },
       "StartButton:VE StopButton:H ChartButton:H ListeButton:VE SpeichernButton:VE "
       "ScriptButton:VE CloseButton:VE AboutButton:VE EndeButton:VE save:EE exit:E menus:EEE"},
      {"list window activated during a run",
       [](MainWindowHarness& h) {
         ListWindow* first = h.window->listWindow(2);
         h.ActivateSelectWindow();
         // No analysis runs here, so the run flag is set by hand next to the busy display.
         // Activating a list window must then keep the busy states and not bring back those of an
         // idle list window.
         h.window->state().runActive = true;
         h.window->SetRunState(true);
         h.Activate(first);
       },
       kBusy},
      {"selection window deactivated during a run",
       [](MainWindowHarness& h) {
         h.ActivateSelectWindow();
         h.window->state().runActive = true;
         h.window->SetRunState(true);
         h.Activate(h.window->listWindow(2));
       },
       kBusy},
  };
  // A new harness for each case keeps run flags, frames and the active window of one case out of
  // the next.
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    MainWindowHarness h;
    ASSERT_TRUE(h.Start());
    c.act(h);
    EXPECT_EQ(CommandStates(*h.window), c.expected);
  }
}

TEST(MainWindowStates, BusyShowsTheHourglassUntilIdle) {
  MainWindowHarness h;
  ASSERT_TRUE(h.Start());
  h.window->SetRunState(true);
  // Qt keeps override cursors on a stack, and overrideCursor() is null only when it is empty.
  // Repeated switches to busy must therefore be matched by what the switches to idle take off.
  h.window->SetRunState(true);
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
  // Stop and the end of the run both switch to idle: the pointer comes back.
  h.window->SetRunState(false);
  h.window->SetRunState(false);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A mouse move at `at` in w, by default near its top left corner.
void MoveMouseOver(QWidget* w, QPointF at = {2, 2}) {
  // sendEvent delivers at once and straight to w, so the handlers have run on return and the
  // position of the real pointer plays no part.
  QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(w, &move);
}

// code is the language written to the settings before start-up, hover the mouse action, and text
// the exact help expected in the status panel.
struct HelpCase {
  const char* code;
  std::function<void(MainWindowHarness&)> hover;
  const char* text;
};

TEST(MainWindowHelp, TheStatusPanelShowsTheHelpOfWhatTheMouseIsOver) {
  // The table is built before any window exists, so only the name is captured and the widget is
  // looked up when the case runs.
  auto over = [](const char* name) {
    return [name](MainWindowHarness& h) { MoveMouseOver(h.window->controls().find(name)); };
  };
  // Texts are compared character by character, with their spelling as it stands, such as "aktiv"
  // and "Programm" in the English ones.
  const HelpCase cases[] = {
      {"E", over("StartButton"),
       "Start the Analyse of the selected Directory in the aktiv Window (or opens a new Window, "
       "if no List-Window is aktiv)"},
      {"D", over("StartButton"),
       "Startet im aktiven Fenster (oder in einem neuen Fenster, wenn keines aktiv ist) die "
       "ausgewählte Analyse"},
      {"E", over("EndeButton"), "Exit the Programm"},
      {"D", over("CloseButton"), "Schließt das aktuelle Fenster"},
      {"E",
       [](MainWindowHarness& h) {
         QWidget* bar = h.window->controls().find("ButtonBar");
         MoveMouseOver(bar, QPointF(bar->width() - 5, 5));  // right of the last button
       },
       "DIRWEIGH.EXE, VERSION 2.0a"},
      {"E",
       [](MainWindowHarness& h) {
         MoveMouseOver(h.window->listWindow(2)->controls().find("FrameListe"));
       },
       "List-Window with information of the Startdirectories (see Titel of Window) and all "
       "Subdirectories"},
      {"D",
       [](MainWindowHarness& h) {
         // Emits the list's signal directly, so this case covers the way from the signal to the
         // panel, not the mouse handling inside the list.
         emit h.window->selectWindow()->controls().get<DirList>("Dir1")->mouseMoved();
       },
       "Auswählen zu analysierendes Verzeichnis. Nach Auswahl 'Start' drücken"},
  };
  for (const HelpCase& c : cases) {
    SCOPED_TRACE(c.text);
    // The language is read at start-up, so every case needs its own harness; for code D the
    // settings hold the section Setup with Sprache=D.
    MainWindowHarness h(std::string("[Setup]\nSprache=") + c.code + "\n");
    ASSERT_TRUE(h.Start());
    c.hover(h);
    EXPECT_EQ(h.window->statusPanel()->text().toStdString(), c.text);
  }
}

}  // namespace
}  // namespace dw::testing
