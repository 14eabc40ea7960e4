// Window layouts are data: one table of controls per window (name, kind,
// parent, twips rectangle, design caption, tab order, ...), built by one
// function. Behaviour lives in each window's own files.
#pragma once

#include <QWidget>
#include <span>
#include <string_view>

#include "dialogs/control_registry.h"
#include "dialogs/motif.h"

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

// Appearance switches of a control beyond its colours.
enum ControlStyle : unsigned {
  kPlain = 0,
  kCentred = 1u << 0,      // text centred (labels)
  kTransparent = 1u << 1,  // no background of its own (labels)
  kStatusFont = 1u << 2,   // the status panels' font style
  kInset = 1u << 3,        // panel bevel pressed in rather than raised
};

inline constexpr unsigned kNoColor = 0xFFFFFFFFu;

struct ControlLayout {
  const char* name;
  int index;  // element of a control array, -1 for a single control
  ControlKind kind;
  const char* parent;            // containing control's name; nullptr: the window
  int left, top, width, height;  // twips, relative to the parent's client area
  const char* caption;           // design caption ("" for none)
  int tab;                       // position in the tab order, -1 for none
  bool visible = true;
  Dock dock = Dock::None;
  Motif motif = Motif::None;
  bool selected = false;            // option selected in the design
  unsigned backColor = 0x00C0C0C0;  // &H00BBGGRR&
  unsigned foreColor = 0x00000000;
  unsigned style = kPlain;         // ControlStyle bits
  unsigned floodColor = kNoColor;  // progress fill of a panel, kNoColor: none
};

struct WindowLayout {
  const char* name;               // "frmMain", "Form1", ...
  int clientWidth, clientHeight;  // twips
  const char* caption;            // design caption
  std::span<const ControlLayout> controls;
};

const WindowLayout& MainWindowLayout();      // frmMain
const WindowLayout& ListWindowLayout();      // Form1
const WindowLayout& SelectWindowLayout();    // frmSelectPath
const WindowLayout& ScriptWindowLayout();    // frmScript
const WindowLayout& AboutBoxLayout();        // Form2
const WindowLayout& LanguageDialogLayout();  // Form3

// Pixels for a length in twips at the logical DPI of the primary screen
// (twips x dpi / 1440, rounded).
int Twips(int twips);
// The same at a given DPI.
int TwipsAt(int twips, double dpi);

// The table row for name/index, nullptr when there is none.
const ControlLayout* FindControlLayout(const WindowLayout& layout, std::string_view name,
                                       int index = -1);

// Creates every control of design as a child of window (nesting by the parent
// column), places it, applies design captions, colours, fonts, pictures,
// visibility and the tab order, sets the design caption as window title and
// resizes window to the client area. Docked panels follow the window's width
// (and a bottom panel its height) on every resize. window is the widget whose
// client area the table describes: for a main window its central widget.
Controls BuildControls(const WindowLayout& design, QWidget* window);

}  // namespace dw
