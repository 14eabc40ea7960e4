// Window layouts are data: one table of controls per window (name, kind,
// parent, twips rectangle, design caption, tab order, ...), built by one
// function. Behaviour lives in each window's own files.
#pragma once

#include <QWidget>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace dw {

enum class ControlKind {
  Panel,      // 3-D panel (Panel3D)
  Frame,      // 3-D frame with a caption (Frame3D)
  Option,     // 3-D option button (QRadioButton)
  Command,    // 3-D command button: 32 x 32 picture above its caption (QToolButton)
  Button,     // plain command button (QPushButton)
  Label,      // QLabel
  Grid,       // QTableView over a list window's grid store
  Surface,    // drawing surface with a persistent image (DrawingSurface)
  Shape,      // rectangle shape (ShapeBox)
  DriveList,  // combo box of mounted volumes (DriveList)
  DirList,    // classic directory list (DirList)
  FileList,   // file list (QListWidget)
  ListBox,    // sorted list box (QListWidget)
};

enum class Dock { None, Top, Bottom };

// Motifs of the 32 x 32 button pictures (our own artwork, drawn as SVG).
enum class Motif {
  None, Lightning, StopSign, PieChart, TableWindow, Floppy, Notebook, PersonDoor, InfoI,
  DoorArrow, ArrowLeft, ArrowRight
};

struct ControlSpec {
  const char* name;
  int index;           // element of a control array, -1 for a single control
  ControlKind kind;
  const char* parent;  // containing control's name; nullptr: the window
  int left, top, width, height;  // twips, relative to the parent's client area
  const char* caption;  // design caption ("" for none)
  int tab;              // position in the tab order, -1 for none
  bool visible = true;
  Dock dock = Dock::None;
  Motif motif = Motif::None;
  bool selected = false;  // option selected in the design
  unsigned backColor = 0x00C0C0C0;  // &H00BBGGRR&
  unsigned foreColor = 0x00000000;
};

struct WindowSpec {
  const char* name;  // "frmMain", "Form1", ...
  int clientWidth, clientHeight;  // twips
  const char* caption;            // design caption
  std::span<const ControlSpec> controls;
};

const WindowSpec& MainWindowLayout();     // frmMain
const WindowSpec& ListWindowLayout();     // Form1
const WindowSpec& SelectWindowLayout();   // frmSelectPath
const WindowSpec& ScriptWindowLayout();   // frmScript
const WindowSpec& AboutBoxLayout();       // Form2
const WindowSpec& LanguageDialogLayout(); // Form3

// Pixels for a length in twips at the logical DPI of the primary screen
// (twips x dpi / 1440, rounded).
int Twips(int twips);

// The controls of one built window, found by their table names.
class Controls {
 public:
  // The control `name` (element `index` of an array); aborts with a clear
  // message when the table has no such control, which is a programming error.
  QWidget* find(std::string_view name, int index = -1) const;
  template <class T>
  T* get(std::string_view name, int index = -1) const {
    return static_cast<T*>(find(name, index));
  }
  void add(std::string name, int index, QWidget* widget);

 private:
  struct Entry {
    std::string name;
    int index;
    QWidget* widget;
  };
  std::vector<Entry> entries_;
};

// Creates every control of spec as a child of window (nesting by the parent
// column), places it, applies design captions, colours, pictures, visibility
// and the tab order, and sizes window's client area. Docked panels follow the
// window's width.
Controls BuildControls(const WindowSpec& spec, QWidget* window);

}  // namespace dw
