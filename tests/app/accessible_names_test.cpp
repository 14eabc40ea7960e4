// What a screen reader hears: a control that shows a text is announced by it,
// also when the text comes later (the legend of a chart, a totals line, the
// status line); a control that shows none by a name a person understands,
// never by its name in the window tables ("Picture2", "Legende").
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QLabel>

#include "dialogs/about_box.h"
#include "dialogs/controls.h"
#include "dialogs/script_window.h"
#include "tests/support/accessible_name.h"
#include "tests/support/script_harness.h"

namespace dw::testing {
namespace {

namespace fs = std::filesystem;

struct Names {
  const char* code;
  const char* pie;
  const char* bar;
  const char* swatchOf;   // before the directory a legend colour stands for
  const char* emptyList;  // FrameListe before an analysis
  const char* totalsStart;
  const char* emptyWindow;  // a list window before its analysis
  const char* selectWindow;
  const char* drive;
  const char* aboutFrame;
};
const Names kNames[] = {
    {"D", "Tortendiagramm", "Balkendiagramm", "Legendenfarbe von ", "Liste", "Gesamt: ",
     "Liste ohne Analyse", "Auswahl des Startverzeichnisses", "Laufwerk", "Über Dirweigh"},
    {"E", "Pie chart", "Stacked bar", "Legend colour of ", "List", "Total: ",
     "List without an analysis", "Start directory selection", "Drive", "About Dirweigh"},
};

// A tree whose biggest branch has a name far too long for the legend.
const std::string kLongName(120, 'l');
void MakeTree(const fs::path& root) {
  MakeFile(root / kLongName / "f", 500000);
  MakeFile(root / "middle" / "f", 300000);
  MakeFile(root / "small" / "f", 100000);
}

TEST(AccessibleNames, TheLegendIsAnnouncedByTheDirectoriesItStandsFor) {
  for (const Names& n : kNames) {
    SCOPED_TRACE(n.code);
    MainWindowHarness h(std::string("[Setup]\nSprache=") + n.code + "\n");
    MakeTree(h.dir / "tree");
    ASSERT_TRUE(h.Start());
    ListWindow* list = h.window->listWindow(2);
    const Controls& c = list->controls();
    EXPECT_EQ(AnnouncedName(c.find("FrameListe")), n.emptyList);
    h.Choose(h.dir / "tree");
    h.Activate(list);
    h.Click("StartButton");
    const QString totals = c.get<Frame3D>("FrameListe")->text();
    ASSERT_TRUE(totals.startsWith(n.totalsStart)) << totals.toStdString();
    EXPECT_EQ(AnnouncedName(c.find("FrameListe")), totals.toStdString());
    h.Click("ChartButton");
    EXPECT_EQ(AnnouncedName(c.find("FrameChart")), totals.toStdString());

    const std::string longPath = (h.dir / "tree" / kLongName).string();
    for (const char* type : {"bar", "pie"}) {
      SCOPED_TRACE(type);
      if (std::string(type) == "pie") c.get<QAbstractButton>("OptionChart", 1)->click();
      auto* first = c.get<QLabel>("Legende", 0);
      // Shown cut, announced whole.
      EXPECT_NE(first->text().toStdString(), longPath);
      EXPECT_EQ(AnnouncedName(first), longPath);
      EXPECT_EQ(AnnouncedName(c.find("Legende", 1)), (h.dir / "tree" / "middle").string());
      EXPECT_EQ(AnnouncedName(c.find("Legende", 2)), (h.dir / "tree" / "small").string());
      EXPECT_EQ(AnnouncedName(c.find("PictureLegende", 0)), n.swatchOf + longPath);
      EXPECT_EQ(AnnouncedName(c.find("PictureLegende", 2)),
                n.swatchOf + (h.dir / "tree" / "small").string());
      EXPECT_EQ(AnnouncedName(c.find("Picture1")), n.pie);
      EXPECT_EQ(AnnouncedName(c.find("Picture2")), n.bar);
      // The slices in words, with the shares they are drawn with (in the
      // harness's English number format).
      const std::string percent = "55.56 %";
      for (const char* surface : {"Picture1", "Picture2"}) {
        EXPECT_EQ(AnnouncedDescription(c.find(surface)).rfind(longPath + ": " + percent + "; ", 0),
                  0u)
            << AnnouncedDescription(c.find(surface));
      }
    }
  }
}

TEST(AccessibleNames, WindowsWithoutATitleTheDriveListAndTheAboutBoxHaveNames) {
  for (const Names& n : kNames) {
    SCOPED_TRACE(n.code);
    MainWindowHarness h(SettingsWithScript({"/"}, n.code));
    MakeTree(h.dir / "tree");
    ASSERT_TRUE(h.Start());
    SelectWindow* select = h.window->selectWindow();
    EXPECT_EQ(AnnouncedName(select), n.selectWindow);
    // The drive list by what it is, the drive shown as its value.
    QWidget* drive = select->controls().find("Drive1");
    EXPECT_EQ(AnnouncedName(drive), n.drive);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(drive)->text(QAccessible::Value).toStdString(),
              "/");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(drive)->role(), QAccessible::ComboBox);

    ListWindow* list = h.window->listWindow(2);
    EXPECT_EQ(AnnouncedName(list), n.emptyWindow);
    h.Choose(h.dir / "tree");
    h.Activate(list);
    h.Click("StartButton");
    EXPECT_EQ(AnnouncedName(list), (h.dir / "tree").string());

    h.ActivateSelectWindow();
    ScriptWindow* script = OpenScript(h);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(script)->role(), QAccessible::Window);
    EXPECT_EQ(AnnouncedName(script->controls().find("Drive1")), n.drive);

    // The about box is modal: looked at once it is shown, then closed.
    bool looked = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<AboutBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      looked = true;
      EXPECT_EQ(AnnouncedName(box->controls().find("Frame3D1")), n.aboutFrame);
      box->accept();
    });
    h.Click("AboutButton");
    EXPECT_TRUE(looked);
  }
}

TEST(AccessibleNames, TheStatusLineIsAnnouncedByWhatItShows) {
  MainWindowHarness h;
  ASSERT_TRUE(h.Start());
  Panel3D* status = h.window->statusPanel();
  EXPECT_EQ(AnnouncedName(status), "Status line");
  status->setText("Interrupts the current run");
  EXPECT_EQ(AnnouncedName(status), "Interrupts the current run");
  // During a run it shows the progress instead of its caption.
  status->setProgressMode(true);
  status->setFloodPercent(40);
  EXPECT_EQ(AnnouncedName(status), "40%");
  status->setProgressMode(false);
  EXPECT_EQ(AnnouncedName(status), "Interrupts the current run");
  status->setText("");
  EXPECT_EQ(AnnouncedName(status), "Status line");
}

// Every shown control of a window has a name, no control is announced by its
// table name, and one that shows a caption is announced by that caption.
void ExpectPersonNames(const WindowLayout& design, const Controls& controls,
                       const QWidget* window) {
  for (const ControlLayout& c : design.controls) {
    QWidget* w = controls.find(c.name, c.index);
    if (!w->isVisibleTo(window)) continue;
    SCOPED_TRACE(std::string(design.name) + " " + c.name + "(" + std::to_string(c.index) + ")");
    const std::string name = AnnouncedName(w);
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name, c.name);
    QString caption;
    if (auto* b = qobject_cast<QAbstractButton*>(w)) caption = b->text().remove('&');
    if (auto* p = qobject_cast<Panel3D*>(w)) caption = p->text();
    if (auto* f = qobject_cast<Frame3D*>(w)) caption = f->text();
    if (!caption.isEmpty() && caption != QString::fromLatin1(c.name)) {
      EXPECT_EQ(name, caption.toStdString());
    }
  }
}

TEST(AccessibleNames, EveryWindowNamesItsControlsAsAPersonWould) {
  for (const Names& n : kNames) {
    SCOPED_TRACE(n.code);
    MainWindowHarness h(SettingsWithScript({"/"}, n.code));
    MakeTree(h.dir / "tree");
    ASSERT_TRUE(h.Start());
    ListWindow* list = h.window->listWindow(2);
    ExpectPersonNames(ListWindowLayout(), list->controls(), list);  // empty
    h.Choose(h.dir / "tree");
    h.Activate(list);
    h.Click("StartButton");
    ExpectPersonNames(ListWindowLayout(), list->controls(), list);  // the grid
    h.Click("ChartButton");
    ExpectPersonNames(ListWindowLayout(), list->controls(), list);  // the chart
    ExpectPersonNames(MainWindowLayout(), h.window->controls(), h.window.get());
    ExpectPersonNames(SelectWindowLayout(), h.window->selectWindow()->controls(),
                      h.window->selectWindow());
    h.ActivateSelectWindow();
    ScriptWindow* script = OpenScript(h);  // AktDir empty
    ExpectPersonNames(ScriptWindowLayout(), script->controls(), script);
  }
}

}  // namespace
}  // namespace dw::testing
