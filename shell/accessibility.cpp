/*
 * Gives widgets and windows without visible text an accessible name from one constant table of
 * German and English entries. SyncAccessibleNames goes through a window's design, finds the widget
 * behind each control and hands it the name from its entry; the other two functions look up a
 * single entry each. The language is taken anew at every call, so names already set change
 * language only when the functions are called again.
 */
#include "shell/accessibility.h"

#include <QAbstractButton>
#include <QLabel>
#include <cstring>

#include "dialogs/controls.h"

namespace dw {

namespace {

// The names of the controls that show no text of their own, by window and
// control (one name for every element of an array).
struct UntitledName {
  const char* window;
  const char* control;
  const char* german;
  const char* english;
  bool coveredCaption = false;  // its design caption lies under other controls
};

// The key is window and control together, as names such as Panel3D1 and Dir1 occur in several
// windows. An empty control name stands for the window itself.
constexpr UntitledName kUntitledNames[] = {
    {"frmMain", "ButtonBar", "Schaltflächenleiste", "Button bar"},
    {"frmMain", "SearchPercent", "Statuszeile", "Status line"},
    {"Form1", "FrameListe", "Liste", "List"},
    {"Form1", "Grid1", "Verzeichnistabelle", "Directory table"},
    {"Form1", "FrameChart", "Diagramm", "Chart"},
    {"Form1", "Picture1", "Tortendiagramm", "Pie chart"},
    {"Form1", "Picture2", "Balkendiagramm", "Stacked bar"},
    {"Form1", "FrameOptionChart", "Diagrammart", "Chart type"},
    {"Form1", "PictureLegende", "Legendenfarbe", "Legend colour"},
    {"frmSelectPath", "Panel3D1", "Verzeichnisauswahl", "Directory choice", true},
    {"frmSelectPath", "Dir1", "Verzeichnisse", "Directories"},
    {"frmSelectPath", "Drive1", "Laufwerk", "Drive"},
    {"frmScript", "Panel3D1", "Schaltflächenleiste", "Button bar"},
    {"frmScript", "AktDir", "Ausgewähltes Verzeichnis", "Selected directory"},
    {"frmScript", "ScriptList", "Skript", "Script"},
    {"frmScript", "Dir1", "Verzeichnisse", "Directories"},
    {"frmScript", "Drive1", "Laufwerk", "Drive"},
    {"frmScript", "ScriptPanel", "Statuszeile", "Status line"},
    {"Form2", "Frame3D1", "Über Dirweigh", "About Dirweigh"},
    // The windows themselves, where they show no title: the selection window
    // always, a list window before its first analysis.
    {"frmSelectPath", "", "Auswahl des Startverzeichnisses", "Start directory selection"},
    {"Form1", "", "Liste ohne Analyse", "List without an analysis"},
};

QString NameOf(const UntitledName& n, Language language) {
  return QString::fromUtf8(Tr(language, n.german, n.english));
}

// Both names must match exactly, including case. A nullptr means there is no entry, and callers
// then leave the widget or window as it is.
const UntitledName* Find(const char* window, const char* control) {
  for (const UntitledName& n : kUntitledNames) {
    if (std::strcmp(n.window, window) == 0 && std::strcmp(n.control, control) == 0) return &n;
  }
  return nullptr;
}

}  // namespace

void SyncAccessibleNames(const WindowLayout& design, const Controls& controls, Language language) {
  for (const ControlLayout& c : design.controls) {
    QWidget* w = controls.tryFind(c.name, c.index);
    if (w == nullptr) continue;
    // A name set here would stand in for the text from then on.
    if (qobject_cast<QAbstractButton*>(w) != nullptr || qobject_cast<QLabel*>(w) != nullptr) {
      continue;
    }
    const UntitledName* untitled = Find(design.name, c.name);
    if (untitled == nullptr) continue;
    const QString name = NameOf(*untitled, language);
    // With coveredCaption set, as for Panel3D1 of frmSelectPath, a panel passes over this branch,
    // so its name is not handed over as one for a missing caption.
    if (auto* panel = qobject_cast<Panel3D*>(w); panel != nullptr && !untitled->coveredCaption) {
      panel->setUntitledName(name);
    } else if (auto* frame = qobject_cast<Frame3D*>(w)) {
      frame->setUntitledName(name);
    } else {
      w->setAccessibleName(name);
    }
  }
}

void NameUntitledWindow(QWidget& window, const WindowLayout& design, Language language) {
  if (const UntitledName* untitled = Find(design.name, "")) {
    window.setAccessibleName(NameOf(*untitled, language));
  }
}

QString LegendColourName(Language language, const QString& entry) {
  const UntitledName* swatch = Find("Form1", "PictureLegende");
  const QString colour = swatch != nullptr ? NameOf(*swatch, language) : QString();
  // An empty entry must return here, or the name would end in a dangling " of ". In German, the
  // entry "/usr" gives "Legendenfarbe von /usr".
  if (entry.isEmpty()) return colour;
  return colour + QString::fromUtf8(Tr(language, " von ", " of ")) + entry;
}

}  // namespace dw
