// The six window tables. Rows are in creation order, which is also the
// stacking order: a later row lies above an earlier sibling (the sort order
// options of the list window lie over the sort frame).
//
// Columns: name, index, kind, parent, left, top, width, height (twips),
// design caption, tab, then where needed: visible, dock, motif, selected,
// background, text colour, style, flood colour.
#include "dialogs/layout.h"

namespace dw {
namespace {

using K = ControlKind;
using M = Motif;
constexpr unsigned kGrey = 0x00C0C0C0;
constexpr unsigned kBlack = 0x00000000;
// Blue is the high byte and red the low one: this value has blue 0x40, green 0x40 and red 0.
constexpr unsigned kDarkCyan = 0x00404000;     // about box texts
constexpr unsigned kLightYellow = 0x00E0FFFF;  // the hidden directory list
// Blue and green are full and red is 0. Read in the usual red-green-blue order, the same number
// would be yellow.
constexpr unsigned kCyan = 0x00FFFF00;         // progress fill of the status line

// A 3-D command button of a button bar: 900 x 800 twips, a picture above the caption.
constexpr ControlLayout Cmd(const char* name, const char* parent, int left, const char* caption,
                            int tab, Motif motif) {
  // The buttons of a bar differ only in left edge, caption, tab place and picture. Left edges 900
  // apart put them side by side without a gap. At 96 dpi the height of 800 twips rounds to 53
  // pixels, as do the 792 of the bars.
  return {name, -1, K::Command, parent, left, 0, 900, 800, caption, tab, true, Dock::None, motif};
}

// The bar comes first because its buttons name it as their parent. StartButton and StopButton
// share left 0, ChartButton and ListeButton left 900; while both of a pair are visible, the later
// row covers the earlier. The bottom panel ends at 6252 + 372 = 6624, the client height, so
// docking does not move it at the design size.
constexpr ControlLayout kMain[] = {
    {"ButtonBar", -1, K::Panel, nullptr, 0, 0, 8436, 792, "", 0, true, Dock::Top},
    Cmd("StartButton", "ButtonBar", 0, "Start", 1, M::Lightning),
    Cmd("StopButton", "ButtonBar", 0, "Stop", 2, M::StopSign),
    Cmd("ChartButton", "ButtonBar", 900, "Diagramm", 3, M::PieChart),
    Cmd("ListeButton", "ButtonBar", 900, "Liste", 4, M::TableWindow),
    Cmd("SpeichernButton", "ButtonBar", 1800, "Speichern", 5, M::Floppy),
    Cmd("ScriptButton", "ButtonBar", 2700, "Skript", 6, M::Notebook),
    Cmd("CloseButton", "ButtonBar", 3600, "Schließen", 7, M::PersonDoor),
    Cmd("AboutButton", "ButtonBar", 4500, "Info", 8, M::InfoI),
    Cmd("EndeButton", "ButtonBar", 5400, "Ende", 9, M::DoorArrow),
    // The save dialog CD_Save is no control here: it is shown through the
    // prompt interface, which takes its title from the caption procedure.
    {"SearchPercent", -1, K::Panel, nullptr, 0, 6252, 8436, 372, "", 10, true, Dock::Bottom,
     M::None, false, kGrey, kBlack, kStatusFont | kInset, kCyan},
};

// Legend row i of the list window: swatch at top 2640 + 180 i, text beside it.
constexpr ControlLayout Swatch(int i) {
  // Swatch 3 starts at 2640 + 180 x 3 = 3180. With a height of 200 each swatch reaches 20 twips
  // into the next one's row, where the later swatch lies on top.
  return {"PictureLegende", i, K::Shape, "FrameChart", 540, 2640 + 180 * i, 252, 200, "", -1};
}
// The index must match the swatch's for the two to share a top edge.
constexpr ControlLayout LegendText(int i) {
  // The small differences matter only through rounding: at 96 dpi, texts 0 and 1 are 194 pixels
  // wide and the others 193.
  const int width = i == 0 ? 2904 : i == 1 ? 2916 : 2900;
  const int height = i == 1 ? 204 : 200;
  // Tab places run backwards: text 0 has 0, texts 1 to 9 have 12 down to 4, which leaves 1 to 3
  // for FrameChart and its two surfaces. Plain labels take no focus, so BuildControls drops them
  // from the keyboard order.
  const int tab = i == 0 ? 0 : 13 - i;
  // clang-format off
  return {"Legende", i, K::Label, "FrameChart", 900, 2640 + 180 * i, width, height, "", tab,
          true, Dock::None, M::None, false, kGrey, kBlack, kTransparent};
  // clang-format on
}

// FrameListe and FrameChart share one rectangle, and FrameListe starts hidden, so the chart is
// what shows at first. The sort fields sit in Frame1 but the sort orders directly in FrameListe:
// options are grouped by parent, so a field and an order can be chosen independently. Under one
// parent all six would exclude each other. Frame1 spans 3420 to 4515 and the orders start at 4020,
// so their rows must stay after Frame1's to remain visible.
constexpr ControlLayout kList[] = {
    {"FrameListe", -1, K::Frame, nullptr, 60, 0, 4452, 4632, "", 13, false},
    {"Grid1", -1, K::Grid, "FrameListe", 120, 300, 4212, 3072, "", 14},
    {"Frame1", -1, K::Frame, "FrameListe", 120, 3420, 4215, 1095, "Sortierung nach", 19},
    {"fctlSortField", 0, K::Option, "Frame1", 120, 240, 1212, 192, "Pfadname", 23},
    {"fctlSortField", 1, K::Option, "Frame1", 1440, 240, 975, 195, "Files", 22},
    {"fctlSortField", 2, K::Option, "Frame1", 2460, 240, 675, 195, "MB's", 21},
    {"fctlSortField", 3, K::Option, "Frame1", 3240, 240, 915, 195, "Prozent", 20, true, Dock::None,
     M::None, true},
    {"fctlSortOrder", 0, K::Option, "FrameListe", 240, 4020, 1335, 255, "Aufsteigend", 24},
    {"fctlSortOrder", 1, K::Option, "FrameListe", 1560, 4020, 1212, 252, "Absteigend", 25, true,
     Dock::None, M::None, true},
    {"FrameChart", -1, K::Frame, nullptr, 60, 0, 4452, 4632, "", 1},
    {"Picture2", -1, K::Surface, "FrameChart", 120, 300, 1332, 4212, "", 2},
    {"Picture1", -1, K::Surface, "FrameChart", 360, 240, 2500, 2500, "", 3},
    {"FrameOptionChart", -1, K::Frame, "FrameChart", 3000, 240, 1395, 1035, "", 16},
    {"OptionChart", 1, K::Option, "FrameOptionChart", 60, 240, 1275, 195, "Torte", 18},
    {"OptionChart", 0, K::Option, "FrameOptionChart", 60, 540, 1275, 195, "Balken", 17, true,
     Dock::None, M::None, true},
    Swatch(0),
    Swatch(1),
    Swatch(2),
    Swatch(3),
    Swatch(4),
    Swatch(5),
    Swatch(6),
    Swatch(7),
    Swatch(8),
    Swatch(9),
    LegendText(0),
    LegendText(1),
    LegendText(2),
    LegendText(3),
    LegendText(4),
    LegendText(5),
    LegendText(6),
    LegendText(7),
    LegendText(8),
    LegendText(9),
};

// Dir2 and File2 are hidden and also start at 2400, to the right of the client width of 2112. They
// come first in tab order, with places 0 and 1.
constexpr ControlLayout kSelect[] = {
    {"Panel3D1", -1, K::Panel, nullptr, 0, 0, 2112, 3972, "Panel3D1", 2},
    {"Dir1", -1, K::DirList, "Panel3D1", 60, 60, 1992, 3480, "", 3},
    {"Drive1", -1, K::DriveList, "Panel3D1", 60, 3600, 1992, 288, "", 4},
    {"Dir2", -1, K::DirList, nullptr, 2400, 60, 612, 456, "", 0, false, Dock::None, M::None, false,
     kLightYellow},
    {"File2", -1, K::FileList, nullptr, 2400, 660, 612, 600, "", 1, false},
};

// The buttons' tab places fall from 13 at the left to 9 at the right, so Tab crosses the bar from
// right to left, after ScriptList, Dir1 and Drive1 with 1 to 3. The bottom panel ends at 3696 +
// 372 = 4068, the client height.
constexpr ControlLayout kScript[] = {
    {"Panel3D1", -1, K::Panel, nullptr, 0, 0, 5532, 792, "", 4, true, Dock::Top},
    Cmd("AddButton", "Panel3D1", 0, "", 13, M::ArrowLeft),
    Cmd("RemoveButton", "Panel3D1", 900, "", 12, M::ArrowRight),
    Cmd("SaveButton", "Panel3D1", 1800, "", 11, M::Floppy),
    Cmd("RunButton", "Panel3D1", 2700, "", 10, M::Lightning),
    Cmd("CloseButton", "Panel3D1", 3600, "", 9, M::PersonDoor),
    {"FrameScriptList", -1, K::Frame, nullptr, 0, 840, 3192, 2832, "", 5},
    {"AktDir", -1, K::Panel, "FrameScriptList", 60, 240, 3012, 312, "", 0, true, Dock::None,
     M::None, false, kGrey, kBlack, kStatusFont | kInset},
    {"ScriptList", -1, K::ListBox, "FrameScriptList", 60, 600, 3012, 2136, "", 1},
    {"FrameSelectScript", -1, K::Frame, nullptr, 3240, 840, 2232, 2832, "", 6},
    {"Dir1", -1, K::DirList, "FrameSelectScript", 120, 420, 1992, 1968, "", 2},
    {"Drive1", -1, K::DriveList, "FrameSelectScript", 120, 2460, 1992, 288, "", 3},
    {"ScriptPanel", -1, K::Panel, nullptr, 0, 3696, 5532, 372, "", 7, true, Dock::Bottom, M::None,
     false, kGrey, kBlack, kStatusFont | kInset},
};

// The button is "OKButton" here but "OkButton" in the language table. FindControlLayout compares
// names exactly, so each window needs its own spelling.
constexpr ControlLayout kAbout[] = {
    {"Frame3D1", -1, K::Frame, nullptr, 0, 0, 4872, 3672, "", 0},
    {"OKButton", -1, K::Button, "Frame3D1", 1920, 3180, 732, 372, "OK", 1},
    {"AboutText", -1, K::Label, "Frame3D1", 360, 360, 3912, 1092, "", 2, true, Dock::None, M::None,
     false, kGrey, kDarkCyan, kCentred | kTransparent},
    {"Autor", -1, K::Label, "Frame3D1", 180, 1680, 4272, 1092, "", 3, true, Dock::None, M::None,
     false, kGrey, kDarkCyan, kCentred | kTransparent},
};

// Both options share one frame and therefore one group. LanguageDialog::Confirm asks for index 0
// as German and index 1 as English, so the indices must stay with their captions.
constexpr ControlLayout kLanguage[] = {
    {"Frame3D1", -1, K::Frame, nullptr, 0, 0, 2772, 1692, "Please check the language", 0},
    {"OptionLanguage", 0, K::Option, "Frame3D1", 240, 480, 1092, 252, "German", 1},
    {"OptionLanguage", 1, K::Option, "Frame3D1", 1560, 480, 1092, 252, "English", 2, true,
     Dock::None, M::None, true},
    {"OkButton", -1, K::Button, "Frame3D1", 1080, 960, 492, 372, "Ok", 3},
};

}  // namespace

// The layout is built once, at the first call, and its span points into a table with static
// storage, so the returned reference stays valid for the rest of the run. The other five functions
// work the same way.
const WindowLayout& MainWindowLayout() {
  static const WindowLayout layout{"frmMain", 8436, 6624, "", kMain};
  return layout;
}
const WindowLayout& ListWindowLayout() {
  // The width leaves equal margins beside the two outer frames: 60 + 4452 + 60 = 4572.
  static const WindowLayout layout{"Form1", 4572, 4680, "", kList};
  return layout;
}
const WindowLayout& SelectWindowLayout() {
  static const WindowLayout layout{"frmSelectPath", 2112, 3984, "", kSelect};
  return layout;
}
const WindowLayout& ScriptWindowLayout() {
  // BuildControls makes this caption the window title, which stands until other code sets one.
  static const WindowLayout layout{"frmScript", 5532, 4068, "Form4", kScript};
  return layout;
}
const WindowLayout& AboutBoxLayout() {
  static const WindowLayout layout{"Form2", 4848, 3696, "", kAbout};
  return layout;
}
const WindowLayout& LanguageDialogLayout() {
  static const WindowLayout layout{"Form3", 2772, 1680, "Setup", kLanguage};
  return layout;
}

}  // namespace dw
