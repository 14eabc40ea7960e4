// The caption procedures in both languages, held against the program's text
// tables as the users read them.
#include "dialogs/captions.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <memory>

#include "dialogs/controls.h"
#include "dialogs/layout.h"
#include "support/recording_reporter.h"

namespace dw {
namespace {

// One row of a text table: the name and index that find a control, and its text in each language.
// Names looked up without a number carry -1. The literals are UTF-8, so they go through
// QString::fromUtf8 before they are compared with a QString.
struct Expected {
  const char* name;
  int index;
  const char* german;
  const char* english;
};

// The text a control or menu item shows now.
QString Shown(const Controls& controls, const char* name, int index) {
  // Menu items are QActions and not widgets, so they are looked up first; a null result means the
  // name belongs to a control.
  if (QAction* a = controls.tryAction(name, index)) return a->text();
  QWidget* w = controls.find(name, index);
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* p = qobject_cast<Panel3D*>(w)) return p->text();
  if (auto* f = qobject_cast<Frame3D*>(w)) return f->text();
  // Reached by a widget of none of the three kinds. The failure is recorded without ending the
  // test, and it counts even where the row expects an empty text.
  ADD_FAILURE() << name << " shows no text";
  return {};
}

// The main window as its owner builds it: the table's controls plus the
// menu items, which start with their design captions.
struct MainWindow {
  // Declared first because the controls are built onto it, and so destroyed last, after the
  // actions and the lookup table.
  QWidget window;
  Controls controls;
  // Owns the menu items. Controls is handed raw pointers, which stay valid while the vector grows
  // because each action has its own allocation.
  std::vector<std::unique_ptr<QAction>> actions;
  MainWindow() {
    controls = BuildControls(MainWindowLayout(), &window);
    // Items created with an empty caption show a text later only if SetCaptionsParent gives them
    // one. Those created with a caption, such as "E&xit" or "Cascade", are expected to read the
    // same in both languages afterwards.
    Add("mnuLeiste", 1, "");
    Add("mnuLeiste", 2, "");
    Add("mnuLeiste", 3, "");
    for (int i = 1; i <= 4; ++i) Add("mnuFile", i, "");
    Add("mnuFileExit", -1, "E&xit");
    Add("mnuWindow", 1, "Cascade");
    Add("mnuWindow", 2, "Arrange");
    Add("mnuWindow", 3, "Tile");
    Add("mnuHelp", 1, "&About...");
    Add("mnuOptionen", -1, "");
    for (int i = 1; i <= 3; ++i) Add("mnuOption", i, "");
  }
  // Stores the action before registering it, so that the pointer Controls receives already has an
  // owner.
  void Add(const char* name, int index, const char* caption) {
    actions.push_back(std::make_unique<QAction>(QString::fromUtf8(caption)));
    controls.addAction(name, index, actions.back().get());
  }
};

// Two tables drive this test: texts holds what controls and menu items show, help holds what
// HelpFor returns for a button's name. Both are run through once for each language.
TEST(SetCaptionsParent, PutsTheTextsOfEitherLanguageOnTheMainWindow) {
  // mnuFile 3 and 4 are expected to stay empty in both languages, and the mnuWindow and mnuHelp
  // items to keep their English design captions even in German.
  const Expected texts[] = {
      {"mnuLeiste", 1, "&Datei", "&File"},
      {"mnuLeiste", 2, "&Fenster", "&Window"},
      {"mnuLeiste", 3, "&Hilfe", "&Help"},
      {"mnuFile", 1, "&Speichern", "&Save"},
      {"mnuFile", 2, "S&peichern unter..", "S&ave as..."},
      {"mnuFile", 3, "", ""},
      {"mnuFile", 4, "", ""},
      {"mnuFileExit", -1, "E&xit", "E&xit"},
      {"mnuWindow", 1, "Cascade", "Cascade"},
      {"mnuWindow", 2, "Arrange", "Arrange"},
      {"mnuWindow", 3, "Tile", "Tile"},
      {"mnuHelp", 1, "&About...", "&About..."},
      {"mnuOptionen", -1, "&Optionen", "&Options"},
      {"mnuOption", 1, "&Ausnahmen...", "&Exclusions..."},
      {"mnuOption", 2, "Im &Dateisystem bleiben", "Stay on one &file system"},
      {"mnuOption", 3, "&Harte Links einmal zählen", "Count hard &links once"},
      {"StartButton", -1, "Start", "Run"},
      {"StopButton", -1, "Stop", "Stop"},
      {"ChartButton", -1, "Diagramm", "Chart"},
      {"ListeButton", -1, "Liste", "Grid"},
      {"SpeichernButton", -1, "Speichern", "Save"},
      {"CloseButton", -1, "Schließen", "Close"},
      {"ScriptButton", -1, "Skript", "Script"},
      {"EndeButton", -1, "Ende", "Exit"},
      {"AboutButton", -1, "Info", "About"},
  };
  const Expected help[] = {
      {"StartButton", -1,
       "Startet im aktiven Fenster (oder in einem neuen Fenster, wenn keines aktiv ist) die "
       "ausgewählte Analyse",
       "Start the Analyse of the selected Directory in the aktiv Window (or opens a new Window, "
       "if no List-Window is aktiv)"},
      {"StopButton", -1, "Stopt die aktuelle Analyse sofort", "Interrupts the current run"},
      {"ChartButton", -1,
       "Zeigt die größten 9 Verzeichnisse in Diagrammform an (wahlweise Torte oder Stackbar)",
       "Shows the 9 biggest directories of the current List as a chart (optional Pie or "
       "Stackbar)"},
      {"ListeButton", -1, "Schaltet von der Diagrammanzeige wieder in die Tabellenanzeige um",
       "Switch from Chart to List"},
      {"SpeichernButton", -1,
       "Speichert die aktuelle Liste in einer Datei. Bei mehrmaligen Speichern wird an die "
       "zuerst ausgewählte Datei angehängt",
       "Save the current List in a File. All next savings are added to the once selected File"},
      {"CloseButton", -1, "Schließt das aktuelle Fenster", "Close the active List-Window"},
      {"ScriptButton", -1,
       "Ruft ein Dialogfenster zum Verwalten und Starten eines automatischen Laufes auf",
       "Edit or start the Script-run"},
      {"EndeButton", -1, "Beendet das Programm", "Exit the Programm"},
      {"AboutButton", -1, "Zeigt Informationen über Autor und Rechte",
       "Show Information about Author and Version"},
  };
  for (Language language : {Language::German, Language::English}) {
    SCOPED_TRACE(LanguageCode(language));
    const bool de = language == Language::German;
    // A new window and reporter for each language, so that no German text or report left from the
    // first round can influence the English one.
    MainWindow main;
    testing::RecordingReporter reporter;
    const MainTexts t = SetCaptionsParent(main.controls, language, reporter);
    // A failure inside SetCaptionsParent comes out as a report and not as an exception, so a run
    // without trouble has to be checked here.
    EXPECT_TRUE(reporter.reports.empty());
    for (const Expected& e : texts) {
      EXPECT_EQ(Shown(main.controls, e.name, e.index), QString::fromUtf8(de ? e.german : e.english))
          << e.name << "(" << e.index << ")";
    }
    for (const Expected& e : help) EXPECT_EQ(t.HelpFor(e.name), de ? e.german : e.english);
    // A name without a help text gives an empty string.
    EXPECT_EQ(t.HelpFor("SearchPercent"), "");
    EXPECT_EQ(t.windowCaption, de ? "Berechnen Speicherverbrauch im Baum, Version 2.0a"
                                  : "Compute used Diskspace in Directory, Version 2.0a");
    // The one returned line that is the same in both languages.
    EXPECT_EQ(t.buttonBarLine, "DIRWEIGH.EXE, VERSION 2.0a");
    EXPECT_EQ(t.listHelp, de ? "Fenster mit Analyse. Startverzeichnis steht in der Titelleiste"
                             : "List-Window with information of the Startdirectories (see Titel "
                               "of Window) and all Subdirectories");
    EXPECT_EQ(t.selectHelp,
              de ? "Auswählen zu analysierendes Verzeichnis. Nach Auswahl 'Start' drücken"
                 : "Window to select the Startdirectorie. Press 'Start' to run the Analysis");
    // Goes through the whole layout and not the texts table, so controls without a row there are
    // checked as well. Menu items are left out, as they are not part of the layout. It has to
    // follow SetCaptionsParent, since the length of a caption depends on the language: "Speichern"
    // needs more room than "Save".
    for (const ControlLayout& c : MainWindowLayout().controls) {
      EXPECT_TRUE(CaptionFits(main.controls.find(c.name, c.index))) << c.name;
    }
  }
}

// The list window's captions are tested by language code instead of by Language, so that the
// mapping of unknown codes is covered too.
TEST(SetCaptionsChild, PutsTheTextsOfEitherLanguageOnAListWindow) {
  const Expected texts[] = {
      {"Frame1", -1, "Sortierung nach", "Order by"},
      {"fctlSortField", 0, "Pfadname", "Dir-Name"},
      {"fctlSortField", 1, "#Dateien", "#Files"},
      {"fctlSortField", 2, "MB", "MB"},
      {"fctlSortField", 3, "Prozent", "Percent"},
      {"fctlSortOrder", 0, "aufsteigend", "ascending"},
      {"fctlSortOrder", 1, "absteigend", "descending"},
      {"OptionChart", 1, "Torte", "Pie"},
      {"OptionChart", 0, "Balken", "Stackbar"},
  };
  // Any code but "D" is English.
  for (const char* code : {"D", "E", "X"}) {
    SCOPED_TRACE(code);
    // "X" ends up as Language::English here, and its round is compared with the English column
    // below.
    const Language language = LanguageFromCode(code);
    QWidget window;
    // A new QWidget has an empty title anyway; only with a text put there first does the check
    // below show that SetCaptionsChild clears it.
    window.setWindowTitle("left over");
    const Controls controls = BuildControls(ListWindowLayout(), &window);
    testing::RecordingReporter reporter;
    SetCaptionsChild(controls, language, reporter);
    EXPECT_TRUE(reporter.reports.empty());
    EXPECT_EQ(window.windowTitle(), "");
    for (const Expected& e : texts) {
      // The column follows the mapped language and not the code, so "E" and "X" share one
      // expectation.
      EXPECT_EQ(Shown(controls, e.name, e.index),
                QString::fromUtf8(language == Language::German ? e.german : e.english))
          << e.name << "(" << e.index << ")";
      EXPECT_TRUE(CaptionFits(controls.find(e.name, e.index))) << e.name << "(" << e.index << ")";
    }
  }
}

// Covers both halves of SetCaptionsScript: the captions it puts on the controls and the window
// title, and the help texts it returns in ScriptTexts.
TEST(SetCaptionsScript, PutsTheTextsOfEitherLanguageOnTheScriptWindow) {
  const Expected texts[] = {
      {"FrameScriptList", -1, "Skript-Verzeichnisse", "Script-directories"},
      {"FrameSelectScript", -1, "Auswählen Verzeichnis", "select directory"},
      {"AddButton", -1, "Hinzufügen", "Add"},
      {"RemoveButton", -1, "Entfernen", "Remove"},
      {"SaveButton", -1, "Speichern", "Save"},
      {"CloseButton", -1, "Schließen", "Close"},
      {"RunButton", -1, "Start", "Run"},
  };
  for (Language language : {Language::German, Language::English}) {
    SCOPED_TRACE(LanguageCode(language));
    const bool de = language == Language::German;
    QWidget window;
    const Controls controls = BuildControls(ScriptWindowLayout(), &window);
    testing::RecordingReporter reporter;
    const ScriptTexts t = SetCaptionsScript(controls, language, reporter);
    EXPECT_TRUE(reporter.reports.empty());
    // Unlike the list window, whose title is cleared, the script window gets a title of its own.
    EXPECT_EQ(window.windowTitle(), de ? "Verwalten Skript-Lauf" : "Edit script-run");
    for (const Expected& e : texts) {
      EXPECT_EQ(Shown(controls, e.name, e.index), QString::fromUtf8(de ? e.german : e.english))
          << e.name;
      EXPECT_TRUE(CaptionFits(controls.find(e.name, e.index))) << e.name;
    }
    // Pairs each returned help text with its two translations. Expected is reused for its language
    // columns alone, so the empty name and the 0 are fillers that nothing reads. The pointers lead
    // into t, which lives until the end of the same round.
    const std::pair<const std::string*, Expected> help[] = {
        {&t.add, {"", 0, "Verzeichnis zum Skript hinzufügen", "Add Directory to Script"}},
        {&t.remove, {"", 0, "Verzeichnis aus Skript entfernen", "Remove Directory from Script"}},
        {&t.save, {"", 0, "Aktuelles Script sichern", "Save Script"}},
        {&t.close, {"", 0, "Dieses Fenster schließen", "Close this Window"}},
        {&t.run,
         {"", 0, "Script starten. Alle Verzeichnisse im Skript werden analyisiert !!",
          "Run Script. This could take some time !!"}},
        {&t.scriptList,
         {"", 0, "Aktuelles Skript. 'Start' analysiert alle diese Einträge",
          "Script. Add or remove Directories. Click 'Run' to analyse all this entries"}},
        {&t.dir1,
         {"", 0, "Durch Doppelklick Verzeichnis auswählen", "Select Diretory with Doubleclick"}},
        {&t.aktDir,
         {"", 0, "Ausgewähltes oder gerade aktives Verzeichnis", "selected or active Directory"}},
    };
    for (const auto& [text, e] : help) EXPECT_EQ(*text, de ? e.german : e.english);
  }
}

// A window without a control the table names: the failure is reported under
// the procedure's name, and what was set before it stays.
TEST(SetCaptions, AMissingControlIsReportedAndEarlierTextsStay) {
  // The layout's controls are all built, but only the first two menu titles are registered. The
  // lookup of mnuLeiste(3) is thus the one that fails, after two texts have been set.
  QWidget window;
  Controls partial = BuildControls(MainWindowLayout(), &window);
  // Without a parent these actions belong to the test itself; partial only points at them.
  QAction file(nullptr), windowMenu(nullptr);
  partial.addAction("mnuLeiste", 1, &file);
  partial.addAction("mnuLeiste", 2, &windowMenu);  // no mnuLeiste(3)
  testing::RecordingReporter reporter;
  // The call still returns its MainTexts after the failure, which is what allows the check of
  // windowCaption below.
  const MainTexts t = SetCaptionsParent(partial, Language::German, reporter);
  // Fatal, because reports[0] is read next and would be out of range in an empty list.
  ASSERT_EQ(reporter.reports.size(), 1u);
  EXPECT_EQ(reporter.reports[0].procedure, "SetCaptionsParent");
  // Together with the next check this shows that the titles are set in the order 1, 2, 3 and are
  // not taken back on failure.
  EXPECT_EQ(file.text(), "&Datei");
  EXPECT_EQ(windowMenu.text(), "&Fenster");
  EXPECT_EQ(partial.get<QAbstractButton>("StartButton")->text(), "Start");  // design caption kept
  EXPECT_EQ(t.windowCaption, "Berechnen Speicherverbrauch im Baum, Version 2.0a");

  // Drops the report of the first call, so that the count below covers just the two calls that
  // follow.
  reporter.reports.clear();
  // A default-constructed Controls holds nothing, so the first lookup already fails.
  SetCaptionsChild(Controls(), Language::English, reporter);
  SetCaptionsScript(Controls(), Language::English, reporter);
  // Two calls, two reports: each procedure stops at its first missing control instead of reporting
  // every one, and the order of the reports is that of the calls.
  ASSERT_EQ(reporter.reports.size(), 2u);
  EXPECT_EQ(reporter.reports[0].procedure, "SetCaptionsChild");
  EXPECT_EQ(reporter.reports[1].procedure, "SetCaptionsScript");
}

}  // namespace
}  // namespace dw
