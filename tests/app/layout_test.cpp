// The six window tables built into widgets: places, nesting, tab order,
// design visibility and selection, colours, docking, pictures, fitting captions.
#include "dialogs/layout.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <map>
#include <memory>
#include <set>

#include "dialogs/controls.h"
#include "dialogs/pictures.h"

namespace dw {
namespace {

// The window is the Qt parent of the widgets built into it and so deletes them, while controls is
// the lookup by name and index. The window lives on the heap, so its address, and with it the
// parent links, stays the same when a Built is moved.
struct Built {
  std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
  Controls controls;
};

// Each call builds a fresh window, so a click or resize in one case cannot affect the next.
Built Build(const WindowLayout& design) {
  Built b;
  b.controls = BuildControls(design, b.window.get());
  return b;
}

const WindowLayout* AllWindows[] = {&MainWindowLayout(),   &ListWindowLayout(),
                                    &SelectWindowLayout(), &ScriptWindowLayout(),
                                    &AboutBoxLayout(),     &LanguageDialogLayout()};

// An inch has 1440 twips, so pixels = twips * dpi / 1440, rounded to nearest: 800 at 120 dpi is
// 66.67 and gives 67, 792 at 96 is 52.8 and gives 53. The pair 7 and 8 at 96 dpi (0.47 and 0.53)
// pins the rounding threshold, which truncation would miss.
TEST(Twips, ConvertAtTheGivenDpiRounded) {
  struct Case {
    int twips;
    double dpi;
    int pixels;
  } cases[] = {
      {900, 120, 75}, {800, 120, 67}, {900, 96, 60},    {792, 96, 53},
      {7, 96, 0},     {8, 96, 1},     {1440, 144, 144}, {0, 96, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TwipsAt(c.twips, c.dpi), c.pixels) << c.twips << " twips at " << c.dpi;
  }
}

// Places and parents typed from the window designs, held against the built widgets.
TEST(BuildControls, PlacesAndNestsControlsAsDesigned) {
  // Places are in twips and relative to the parent, not to the window, so moving a control to
  // another frame changes its numbers too. An index of -1 stands for a control without an index; 0
  // and up pick one of several that share a name.
  struct Case {
    const WindowLayout* window;
    const char* name;
    int index;
    const char* parent;  // nullptr: the window
    int left, top, width, height;
  } cases[] = {
      {&MainWindowLayout(), "EndeButton", -1, "ButtonBar", 5400, 0, 900, 800},
      {&ListWindowLayout(), "Grid1", -1, "FrameListe", 120, 300, 4212, 3072},
      {&ListWindowLayout(), "fctlSortField", 2, "Frame1", 2460, 240, 675, 195},
      {&ListWindowLayout(), "fctlSortOrder", 1, "FrameListe", 1560, 4020, 1212, 252},
      {&ListWindowLayout(), "OptionChart", 0, "FrameOptionChart", 60, 540, 1275, 195},
      {&ListWindowLayout(), "Picture1", -1, "FrameChart", 360, 240, 2500, 2500},
      {&ListWindowLayout(), "PictureLegende", 5, "FrameChart", 540, 3540, 252, 200},
      {&ListWindowLayout(), "Legende", 0, "FrameChart", 900, 2640, 2904, 200},
      {&ListWindowLayout(), "Legende", 1, "FrameChart", 900, 2820, 2916, 204},
      {&ListWindowLayout(), "Legende", 9, "FrameChart", 900, 4260, 2900, 200},
      {&SelectWindowLayout(), "Drive1", -1, "Panel3D1", 60, 3600, 1992, 288},
      {&SelectWindowLayout(), "File2", -1, nullptr, 2400, 660, 612, 600},
      {&ScriptWindowLayout(), "Dir1", -1, "FrameSelectScript", 120, 420, 1992, 1968},
      {&ScriptWindowLayout(), "AktDir", -1, "FrameScriptList", 60, 240, 3012, 312},
      {&AboutBoxLayout(), "Autor", -1, "Frame3D1", 180, 1680, 4272, 1092},
      {&LanguageDialogLayout(), "OkButton", -1, "Frame3D1", 1080, 960, 492, 372},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.window->name) + " " + c.name + "(" + std::to_string(c.index) + ")");
    Built b = Build(*c.window);
    QWidget* w = b.controls.find(c.name, c.index);
    QWidget* parent = c.parent ? b.controls.find(c.parent) : b.window.get();
    EXPECT_EQ(w->parentWidget(), parent);
    // Each of the four values is converted and rounded by itself, so the expectation must do the
    // same. At 96 dpi the width 612 is 40.8 and becomes 41.
    EXPECT_EQ(w->geometry(), QRect(Twips(c.left), Twips(c.top), Twips(c.width), Twips(c.height)));
  }
}

// The size compared is that of the widget itself, without a title bar or border, and it must be
// right straight after building, before the window is shown.
TEST(BuildControls, WindowsGetTheirClientAreaAndDesignCaption) {
  struct Case {
    const WindowLayout* window;
    int width, height;
    const char* caption;
  } cases[] = {
      {&MainWindowLayout(), 8436, 6624, ""},   {&ListWindowLayout(), 4572, 4680, ""},
      {&SelectWindowLayout(), 2112, 3984, ""}, {&ScriptWindowLayout(), 5532, 4068, "Form4"},
      {&AboutBoxLayout(), 4848, 3696, ""},     {&LanguageDialogLayout(), 2772, 1680, "Setup"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window->name);
    Built b = Build(*c.window);
    EXPECT_EQ(b.window->size(), QSize(Twips(c.width), Twips(c.height)));
    EXPECT_EQ(b.window->windowTitle(), QString::fromUtf8(c.caption));
  }
}

// The keyboard order: the table's controls that take the focus, in the
// order of the focus chain.
std::vector<std::string> FocusSequence(const Built& b, const WindowLayout& design) {
  // Keyed by widget, because the focus chain yields bare pointers that have to be turned back into
  // design names.
  std::map<QWidget*, std::string> names;
  for (const ControlLayout& c : design.controls) {
    std::string n = c.name;
    if (c.index >= 0) n += "(" + std::to_string(c.index) + ")";
    QWidget* w = b.controls.find(c.name, c.index);
    // Labels, frames and other controls that refuse the focus are still links in Qt's chain;
    // leaving them out here keeps them out of the result.
    if (w->focusPolicy() != Qt::NoFocus) names[w] = n;
  }
  std::vector<std::string> order;
  std::set<QWidget*> seen;
  // The focus chain is a ring, so the walk ends when it is back at the window. The seen set is a
  // second stop: should the chain ever loop without passing the window, the first repeated widget
  // ends the walk instead of hanging the test.
  for (QWidget* w = b.window->nextInFocusChain(); w != b.window.get() && seen.insert(w).second;
       w = w->nextInFocusChain()) {
    // The chain also holds inner widgets that composite controls create for themselves; they have
    // no name in the table and are skipped.
    auto it = names.find(w);
    if (it != names.end()) order.push_back(it->second);
  }
  return order;
}

TEST(BuildControls, TabOrderFollowsTheDesign) {
  // The order is the design's own and does not follow the indexes: fctlSortField runs from 3 down
  // to 0, fctlSortOrder from 0 up to 1. Dir2 and File2 are expected although they start hidden,
  // since FocusSequence looks at the focus policy and not at visibility.
  struct Case {
    const WindowLayout* window;
    std::vector<std::string> order;
  } cases[] = {
      {&MainWindowLayout(),
       {"StartButton", "StopButton", "ChartButton", "ListeButton", "SpeichernButton",
        "ScriptButton", "CloseButton", "AboutButton", "EndeButton"}},
      {&ListWindowLayout(),
       {"Grid1", "OptionChart(0)", "OptionChart(1)", "fctlSortField(3)", "fctlSortField(2)",
        "fctlSortField(1)", "fctlSortField(0)", "fctlSortOrder(0)", "fctlSortOrder(1)"}},
      {&SelectWindowLayout(), {"Dir2", "File2", "Dir1", "Drive1"}},
      {&ScriptWindowLayout(),
       {"ScriptList", "Dir1", "Drive1", "CloseButton", "RunButton", "SaveButton", "RemoveButton",
        "AddButton"}},
      {&AboutBoxLayout(), {"OKButton"}},
      {&LanguageDialogLayout(), {"OptionLanguage(0)", "OptionLanguage(1)", "OkButton"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window->name);
    Built b = Build(*c.window);
    EXPECT_EQ(FocusSequence(b, *c.window), c.order);
  }
}

TEST(BuildControls, DesignVisibilityAndSelection) {
  struct Case {
    const WindowLayout* window;
    const char* name;
    int index;
    bool visible;
  } visibility[] = {
      {&ListWindowLayout(), "FrameListe", -1, false},
      {&ListWindowLayout(), "FrameChart", -1, true},
      {&ListWindowLayout(), "Legende", 3, true},
      {&SelectWindowLayout(), "Dir2", -1, false},
      {&SelectWindowLayout(), "File2", -1, false},
      {&SelectWindowLayout(), "Dir1", -1, true},
      {&MainWindowLayout(), "SearchPercent", -1, true},
  };
  for (const Case& c : visibility) {
    SCOPED_TRACE(std::string(c.name) + "(" + std::to_string(c.index) + ")");
    Built b = Build(*c.window);
    // The window is never shown here, so isVisible() would be false for all controls.
    // isVisibleTo() tells whether the control would appear if the window did, which takes hidden
    // parents between the two into account as well: Legende(3) counts as visible only because
    // FrameChart is not hidden either.
    EXPECT_EQ(b.controls.find(c.name, c.index)->isVisibleTo(b.window.get()), c.visible);
  }

  // The count lets the loop below look at each button of the group, so the test fails both when
  // the designed one is off and when a second one is on.
  struct Group {
    const WindowLayout* window;
    const char* name;
    int count;
    int selected;
  } groups[] = {
      {&ListWindowLayout(), "fctlSortField", 4, 3},
      {&ListWindowLayout(), "fctlSortOrder", 2, 1},
      {&ListWindowLayout(), "OptionChart", 2, 0},
      {&LanguageDialogLayout(), "OptionLanguage", 2, 1},
  };
  for (const Group& g : groups) {
    SCOPED_TRACE(g.name);
    Built b = Build(*g.window);
    for (int i = 0; i < g.count; ++i) {
      EXPECT_EQ(b.controls.get<QRadioButton>(g.name, i)->isChecked(), i == g.selected) << i;
    }
  }
}

// Options of one group exclude each other, and only each other.
TEST(BuildControls, OptionGroupsAreSeparate) {
  // The design starts with field 3, order 1 and chart 0 selected. The first click must move only
  // the field from 3 to 0.
  Built b = Build(ListWindowLayout());
  b.controls.get<QRadioButton>("fctlSortField", 0)->click();
  EXPECT_FALSE(b.controls.get<QRadioButton>("fctlSortField", 3)->isChecked());
  EXPECT_TRUE(b.controls.get<QRadioButton>("fctlSortOrder", 1)->isChecked());
  EXPECT_TRUE(b.controls.get<QRadioButton>("OptionChart", 0)->isChecked());
  // The same check the other way round. It builds on the click above: field 0 has to survive a
  // change of the order.
  b.controls.get<QRadioButton>("fctlSortOrder", 0)->click();
  EXPECT_FALSE(b.controls.get<QRadioButton>("fctlSortOrder", 1)->isChecked());
  EXPECT_TRUE(b.controls.get<QRadioButton>("fctlSortField", 0)->isChecked());
}

TEST(BuildControls, Colours) {
  // The value is laid out as 0x00BBGGRR, with red in the lowest byte, the reverse of the usual RGB
  // notation. So 0x00E0FFFF has blue E0, green FF and red FF, and 0x00404000 has red 00 with green
  // and blue 40.
  EXPECT_EQ(ColorFromBgr(0x00E0FFFF), QColor(0xFF, 0xFF, 0xE0));
  EXPECT_EQ(ColorFromBgr(0x00404000), QColor(0x00, 0x40, 0x40));
  EXPECT_EQ(ColorFromBgr(0x00FFFF00), QColor(0x00, 0xFF, 0xFF));
  const QColor grey(0xC0, 0xC0, 0xC0);

  Built select = Build(SelectWindowLayout());
  EXPECT_EQ(select.window->palette().color(QPalette::Window), grey);
  // Qt paints the area behind list entries with the Base role and plain surfaces with Window, so a
  // colour set on the wrong role would not show.
  EXPECT_EQ(select.controls.find("Dir2")->palette().color(QPalette::Base),
            QColor(0xFF, 0xFF, 0xE0));
  EXPECT_EQ(select.controls.find("Dir1")->palette().color(QPalette::Base), grey);

  Built about = Build(AboutBoxLayout());
  for (const char* name : {"AboutText", "Autor"}) {
    auto* label = about.controls.get<QLabel>(name);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(0x00, 0x40, 0x40)) << name;
    // Masked rather than compared for equality, because the alignment may carry a vertical flag
    // too.
    EXPECT_TRUE(label->alignment() & Qt::AlignHCenter) << name;
    // Without its own fill the label lets the surface behind it show through.
    EXPECT_FALSE(label->autoFillBackground()) << name;
  }

  Built main = Build(MainWindowLayout());
  EXPECT_EQ(main.controls.get<Panel3D>("SearchPercent")->floodColor(), QColor(0x00, 0xFF, 0xFF));
  EXPECT_EQ(main.controls.find("ButtonBar")->palette().color(QPalette::Window), grey);
}

TEST(BuildControls, DockedPanelsFollowTheWindow) {
  struct Case {
    const WindowLayout* window;
    const char* top;
    const char* bottom;
  } cases[] = {
      {&MainWindowLayout(), "ButtonBar", "SearchPercent"},
      {&ScriptWindowLayout(), "Panel3D1", "ScriptPanel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.window->name);
    Built b = Build(*c.window);
    // Qt holds back the resize event of a hidden widget until it is shown, so panels that follow
    // such events would not have moved yet without this call.
    b.window->show();
    // A size unlike either design's, so panels left at their designed width cannot pass by chance.
    b.window->resize(917, 611);
    EXPECT_EQ(b.controls.find(c.top)->geometry(), QRect(0, 0, 917, Twips(792)));
    // The bottom panel keeps its height and moves with the lower edge: at 96 dpi, 372 twips are
    // 24.8, so 25 pixels, and its top lies at 611 - 25 = 586.
    const int h = Twips(372);
    EXPECT_EQ(b.controls.find(c.bottom)->geometry(), QRect(0, 611 - h, 917, h));
  }
}

TEST(BuildControls, ControlKinds) {
  Built list = Build(ListWindowLayout());
  EXPECT_NE(qobject_cast<QTableView*>(list.controls.find("Grid1")), nullptr);
  // dynamic_cast asks for the C++ type itself and so needs no Qt meta-object on the class, unlike
  // the qobject_cast used around it.
  EXPECT_NE(dynamic_cast<DrawingSurface*>(list.controls.find("Picture2")), nullptr);
  EXPECT_NE(qobject_cast<ShapeBox*>(list.controls.find("PictureLegende", 9)), nullptr);
  EXPECT_NE(qobject_cast<Frame3D*>(list.controls.find("Frame1")), nullptr);

  Built script = Build(ScriptWindowLayout());
  EXPECT_NE(qobject_cast<DirList*>(script.controls.find("Dir1")), nullptr);
  EXPECT_NE(qobject_cast<DriveList*>(script.controls.find("Drive1")), nullptr);
  auto* scriptList = script.controls.get<QListWidget>("ScriptList");
  // Added in reverse alphabetical order on purpose; otherwise the first row would be right without
  // any sorting.
  scriptList->addItem("/usr");
  scriptList->addItem("/home");
  EXPECT_EQ(scriptList->item(0)->text(), "/home");  // a sorted list box

  Built main = Build(MainWindowLayout());
  auto* start = main.controls.get<QToolButton>("StartButton");
  EXPECT_EQ(start->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
  EXPECT_EQ(start->iconSize(), QSize(32, 32));
  EXPECT_FALSE(start->icon().isNull());
}

TEST(BuildControls, MenuItemsAreFoundLikeControls) {
  Controls controls;
  // The actions have no parent and live on the stack, so no Qt object tries to delete them.
  QAction file1(nullptr), file2(nullptr), quit(nullptr);
  controls.addAction("mnuFile", 1, &file1);
  controls.addAction("mnuFile", 2, &file2);
  controls.addAction("mnuFileExit", -1, &quit);
  EXPECT_EQ(controls.action("mnuFile", 2), &file2);
  // An action registered with index -1 is found when the index is left out.
  EXPECT_EQ(controls.action("mnuFileExit"), &quit);
  // The try forms answer nullptr for an unknown index. Actions and widgets are looked up apart:
  // mnuFile(1) exists as an action, yet tryFind does not return it.
  EXPECT_EQ(controls.tryAction("mnuFile", 3), nullptr);
  EXPECT_EQ(controls.tryFind("mnuFile", 1), nullptr);
}

// Every design caption shows whole in its place, in the program's font.
TEST(BuildControls, NoDesignCaptionIsClipped) {
  for (const WindowLayout* design : AllWindows) {
    Built b = Build(*design);
    for (const ControlLayout& c : design->controls) {
      // Controls with an empty caption go through the check as well, so CaptionFits has to accept
      // them.
      EXPECT_TRUE(CaptionFits(b.controls.find(c.name, c.index)))
          << design->name << " " << c.name << "(" << c.index << ") \"" << c.caption << "\"";
    }
  }
}

// The counterpart of the test above, which would also pass if CaptionFits returned true for
// everything. Each control here is far too small for its text.
TEST(CaptionFits, NoticesAClippedCaption) {
  QWidget window;
  // The children inherit this font, so the captions are measured in the same font as in the
  // program. Being declared after the window, they are also destroyed before it, and it has no
  // child left to delete.
  window.setFont(DialogFont());
  QRadioButton option("Ein ziemlich langer Text", &window);
  option.setGeometry(0, 0, 40, 13);
  Panel3D panel(&window);
  panel.setText("Eine Zeile, die nicht passt, und auch umgebrochen nicht");
  panel.setGeometry(0, 0, 60, 20);
  Frame3D frame(&window);
  frame.setText("Sortierung nach einem Feld");
  frame.setGeometry(0, 0, 50, 50);
  // The element type is spelled out because three different pointer types would not deduce to one
  // list.
  for (QWidget* w : std::initializer_list<QWidget*>{&option, &panel, &frame}) {
    EXPECT_FALSE(CaptionFits(w)) << w->metaObject()->className();
  }
}

TEST(Pictures, EveryMotifIsDrawnAndDistinct) {
  std::vector<QImage> seen;
  for (Motif m : {Motif::Lightning, Motif::StopSign, Motif::PieChart, Motif::TableWindow,
                  Motif::Floppy, Motif::Notebook, Motif::PersonDoor, Motif::InfoI, Motif::DoorArrow,
                  Motif::ArrowLeft, Motif::ArrowRight}) {
    const QImage image = MotifPixmap(m).toImage();
    // An assertion that ends the test, since the loops below read fixed coordinates from 0 to 31.
    ASSERT_EQ(image.size(), QSize(32, 32));
    int opaque = 0;
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) opaque += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
    }
    // At least 101 of the 1024 pixels must be more than half opaque, which an empty or almost
    // empty picture fails.
    EXPECT_GT(opaque, 100) << static_cast<int>(m);
    // Comparing with all earlier pictures covers each pair once, 55 for the 11 motifs, so a motif
    // that falls back to another's drawing is noticed.
    for (const QImage& other : seen) EXPECT_NE(image, other) << static_cast<int>(m);
    seen.push_back(image);
  }
  EXPECT_FALSE(ProgramIcon().pixmap(48).isNull());
  EXPECT_FALSE(ListWindowIcon().pixmap(16).isNull());
  EXPECT_NE(FolderIcon(true).pixmap(16).toImage(), FolderIcon(false).pixmap(16).toImage());
}

TEST(Panel3D, ProgressModeFloodsFromTheLeft) {
  Panel3D panel;
  panel.setFloodColor(QColor(0, 255, 255));
  panel.setGeometry(0, 0, 202, 24);
  panel.setText("Hilfe");
  panel.setProgressMode(true);
  // Out-of-range values are limited, not rejected: 150 reads back as 100.
  panel.setFloodPercent(150);
  EXPECT_EQ(panel.floodPercent(), 100);
  panel.setFloodPercent(25);
  // grab() renders the panel into a pixmap without showing it.
  const QImage image = panel.grab().toImage();
  const QRect inner = panel.contentsRect();
  const int y = inner.top() + 2;
  // Both samples lie on one row just inside the border. At 25 percent of a width of about 200 the
  // flood ends near 50, so the point 2 pixels in is flooded and the one at three quarters, near
  // 150, is not.
  EXPECT_EQ(QColor(image.pixel(inner.left() + 2, y)), QColor(0, 255, 255));
  EXPECT_NE(QColor(image.pixel(inner.left() + inner.width() * 3 / 4, y)), QColor(0, 255, 255));
  // The percentage is still set, so the flood colour must vanish because of the mode alone.
  panel.setProgressMode(false);
  const QImage plain = panel.grab().toImage();
  EXPECT_NE(QColor(plain.pixel(inner.left() + 2, y)), QColor(0, 255, 255));
}

}  // namespace
}  // namespace dw
