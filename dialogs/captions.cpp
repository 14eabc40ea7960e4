/*
 * Puts bilingual texts from constant tables onto the controls of a window. Each public setter
 * passes a table to ApplyCaptions, which picks the language, looks up every entry by name and
 * index, and throws at the first one it cannot serve. The setters run that step inside Guarded,
 * under their own name. Texts that belong to no control are picked separately and returned by
 * value.
 */
#include "dialogs/captions.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <span>

#include "dialogs/controls.h"

namespace dw {
namespace {

// One table row. The name and index together are the lookup key in Controls; index -1 marks a
// control that is not part of a numbered group.
struct Caption {
  const char* name;
  int index;
  const char* german;
  const char* english;
};

// A text pair without a control, for titles and help lines that the setters return or use
// themselves.
struct Text {
  const char* german;
  const char* english;
};

// ---- Main window -------------------------------------------------------------

constexpr Text kMainCaption{"Berechnen Speicherverbrauch im Baum, Version ",
                            "Compute used Diskspace in Directory, Version "};

// In menu texts & marks the access key, which should be unique within its menu: "&Speichern" takes
// S, so "S&peichern unter.." takes P. A literal ampersand would have to be written &&. Names and
// indexes must match those registered in the main window's Controls, since one unknown row ends
// the run and leaves the rows after it without their text.
constexpr Caption kMainCaptions[] = {
    {"mnuLeiste", 1, "&Datei", "&File"},
    {"mnuLeiste", 2, "&Fenster", "&Window"},
    {"mnuLeiste", 3, "&Hilfe", "&Help"},
    {"mnuOptionen", -1, "&Optionen", "&Options"},
    {"mnuOption", 1, "&Ausnahmen...", "&Exclusions..."},
    {"mnuOption", 2, "Im &Dateisystem bleiben", "Stay on one &file system"},
    {"mnuOption", 3, "&Harte Links einmal zählen", "Count hard &links once"},
    {"mnuFile", 1, "&Speichern", "&Save"},
    {"mnuFile", 2, "S&peichern unter..", "S&ave as..."},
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

// Help lines shown in the status panel while the mouse is over a control.
constexpr Caption kMainHelp[] = {
    {"StartButton", -1,
     "Startet im aktiven Fenster (oder in einem neuen Fenster, wenn keines aktiv ist) die "
     "ausgewählte Analyse",
     "Start the Analyse of the selected Directory in the aktiv Window (or opens a new Window, if "
     "no List-Window is aktiv)"},
    {"StopButton", -1, "Stopt die aktuelle Analyse sofort", "Interrupts the current run"},
    {"ChartButton", -1,
     "Zeigt die größten 9 Verzeichnisse in Diagrammform an (wahlweise Torte oder Stackbar)",
     "Shows the 9 biggest directories of the current List as a chart (optional Pie or "
     "Stackbar)"},
    {"ListeButton", -1, "Schaltet von der Diagrammanzeige wieder in die Tabellenanzeige um",
     "Switch from Chart to List"},
    {"SpeichernButton", -1,
     "Speichert die aktuelle Liste in einer Datei. Bei mehrmaligen Speichern wird an die zuerst "
     "ausgewählte Datei angehängt",
     "Save the current List in a File. All next savings are added to the once selected File"},
    {"CloseButton", -1, "Schließt das aktuelle Fenster", "Close the active List-Window"},
    {"ScriptButton", -1,
     "Ruft ein Dialogfenster zum Verwalten und Starten eines automatischen Laufes auf",
     "Edit or start the Script-run"},
    {"EndeButton", -1, "Beendet das Programm", "Exit the Programm"},
    {"AboutButton", -1, "Zeigt Informationen über Autor und Rechte",
     "Show Information about Author and Version"},
};

constexpr Text kListHelp{
    "Fenster mit Analyse. Startverzeichnis steht in der Titelleiste",
    "List-Window with information of the Startdirectories (see Titel of Window) and all "
    "Subdirectories"};
constexpr Text kSelectHelp{
    "Auswählen zu analysierendes Verzeichnis. Nach Auswahl 'Start' drücken",
    "Window to select the Startdirectorie. Press 'Start' to run the Analysis"};
// The same in both languages.
constexpr const char* kButtonBarLine = "DIRWEIGH.EXE, VERSION ";

// ---- List window -------------------------------------------------------------

constexpr Caption kListCaptions[] = {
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

// ---- Script window -----------------------------------------------------------

constexpr Text kScriptCaption{"Verwalten Skript-Lauf", "Edit script-run"};

// Names such as CloseButton also occur in the main window's table. They do not clash, because each
// table is applied to the Controls of its own window.
constexpr Caption kScriptCaptions[] = {
    {"FrameScriptList", -1, "Skript-Verzeichnisse", "Script-directories"},
    {"FrameSelectScript", -1, "Auswählen Verzeichnis", "select directory"},
    {"AddButton", -1, "Hinzufügen", "Add"},
    {"RemoveButton", -1, "Entfernen", "Remove"},
    {"SaveButton", -1, "Speichern", "Save"},
    {"CloseButton", -1, "Schließen", "Close"},
    {"RunButton", -1, "Start", "Run"},
};

constexpr Text kAddHelp{"Verzeichnis zum Skript hinzufügen", "Add Directory to Script"};
constexpr Text kRemoveHelp{"Verzeichnis aus Skript entfernen", "Remove Directory from Script"};
constexpr Text kSaveHelp{"Aktuelles Script sichern", "Save Script"};
constexpr Text kCloseHelp{"Dieses Fenster schließen", "Close this Window"};
constexpr Text kRunHelp{"Script starten. Alle Verzeichnisse im Skript werden analyisiert !!",
                        "Run Script. This could take some time !!"};
constexpr Text kScriptListHelp{
    "Aktuelles Skript. 'Start' analysiert alle diese Einträge",
    "Script. Add or remove Directories. Click 'Run' to analyse all this entries"};
constexpr Text kDir1Help{"Durch Doppelklick Verzeichnis auswählen",
                         "Select Diretory with Doubleclick"};
constexpr Text kAktDirHelp{"Ausgewähltes oder gerade aktives Verzeichnis",
                           "selected or active Directory"};

// ------------------------------------------------------------------------------

std::string Pick(Language l, const Text& t) {
  // Returning a std::string lets callers append the version with +.
  return Tr(l, t.german, t.english);
}

// Thrown when a table names a control or menu item the window does not have.
Failure ObjectRequired(const std::string& name) {
  return Failure(err::kObjectRequired, "Object required: " + name);
}

// Names the row as it would be written in code: mnuOption with index 2 gives "mnuOption(2)",
// StartButton with index -1 just "StartButton".
Failure Missing(const Caption& c) {
  std::string name = c.name;
  if (c.index >= 0) name += "(" + std::to_string(c.index) + ")";
  return ObjectRequired(name);
}

// The one function that puts a caption table onto a window's controls.
void ApplyCaptions(std::span<const Caption> table, Language language, const Controls& controls) {
  for (const Caption& c : table) {
    const QString text = QString::fromUtf8(Tr(language, c.german, c.english));
    // Menu items and widgets share one table, so the actions are tried first. A key registered as
    // both would change only the action.
    if (QAction* action = controls.tryAction(c.name, c.index)) {
      action->setText(text);
      continue;
    }
    // May be null. qobject_cast passes null through, so an unknown name falls down the whole chain
    // to the throw.
    QWidget* w = controls.tryFind(c.name, c.index);
    // The first type that fits takes the text. The casts are needed because QWidget itself has no
    // setText; a new kind of captioned control needs its own branch here.
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
      button->setText(text);
    } else if (auto* panel = qobject_cast<Panel3D*>(w)) {
      panel->setText(text);
    } else if (auto* frame = qobject_cast<Frame3D*>(w)) {
      frame->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(w)) {
      label->setText(text);
    } else {
      // Reached for an unregistered name and also for a widget of none of these types; both give
      // the same message.
      throw Missing(c);
    }
  }
}

// The window that holds a table's controls: the parent of a control that
// lies directly in it.
void SetWindowCaption(const Controls& controls, const char* topControl, const QString& caption) {
  // The title goes to the direct parent, so topControl must not sit inside a frame or panel: the
  // caption would then land on that container instead of the window.
  QWidget* w = controls.tryFind(topControl);
  if (w == nullptr || w->parentWidget() == nullptr) {
    throw ObjectRequired(topControl);
  }
  w->parentWidget()->setWindowTitle(caption);
}

}  // namespace

// Searches the list that SetCaptionsParent filled from kMainHelp and returns a copy of the first
// match. Menu names such as mnuFile have no row there and give "".
std::string MainTexts::HelpFor(std::string_view button) const {
  for (const ButtonHelp& h : buttonHelp) {
    if (h.name == button) return h.text;
  }
  return {};
}

// The returned texts are filled before Guarded starts, so they do not depend on whether every
// control is found.
MainTexts SetCaptionsParent(const Controls& mainWindow, Language language,
                            ErrorReporter& reporter) {
  MainTexts texts;
  texts.windowCaption = Pick(language, kMainCaption) + kVersionText;
  texts.buttonBarLine = std::string(kButtonBarLine) + kVersionText;
  texts.listHelp = Pick(language, kListHelp);
  texts.selectHelp = Pick(language, kSelectHelp);
  // Only the name is kept, not the index, so help rows must be for controls that their name alone
  // identifies.
  for (const Caption& h : kMainHelp) {
    texts.buttonHelp.push_back({h.name, Tr(language, h.german, h.english)});
  }
  Guarded(reporter, "SetCaptionsParent",
          [&](long&) { ApplyCaptions(kMainCaptions, language, mainWindow); });
  return texts;
}

void SetCaptionsChild(const Controls& listWindow, Language language, ErrorReporter& reporter) {
  // The window title comes first: if FrameListe is missing, the throw leaves the lambda before any
  // caption of the list window is set.
  Guarded(reporter, "SetCaptionsChild", [&](long&) {
    // Empty until an analysis names the window after its start directory.
    SetWindowCaption(listWindow, "FrameListe", QString());
    ApplyCaptions(kListCaptions, language, listWindow);
  });
}

ScriptTexts SetCaptionsScript(const Controls& scriptWindow, Language language,
                              ErrorReporter& reporter) {
  // Filled by position, so the order must follow the fields of ScriptTexts: add, remove, save,
  // close, run, scriptList, dir1, aktDir. All are strings, so swapping two would still compile and
  // show the wrong help line.
  ScriptTexts texts{Pick(language, kAddHelp),  Pick(language, kRemoveHelp),
                    Pick(language, kSaveHelp), Pick(language, kCloseHelp),
                    Pick(language, kRunHelp),  Pick(language, kScriptListHelp),
                    Pick(language, kDir1Help), Pick(language, kAktDirHelp)};
  Guarded(reporter, "SetCaptionsScript", [&](long&) {
    // Panel3D1 serves only to reach the window, as its parent.
    SetWindowCaption(scriptWindow, "Panel3D1", QString::fromUtf8(Pick(language, kScriptCaption)));
    ApplyCaptions(kScriptCaptions, language, scriptWindow);
  });
  return texts;
}

}  // namespace dw
