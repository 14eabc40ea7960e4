// What a screen reader hears: a control that shows a text is announced by it,
// also when the text comes later (the legend of a chart, a totals line, the
// status line); a control that shows none by a name a person understands,
// never by its name in the window tables ("Picture2", "Legende").
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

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
  const char* swatch;
  const char* emptyList;  // FrameListe before an analysis
  const char* totalsStart;
};
const Names kNames[] = {
    {"D", "Tortendiagramm", "Balkendiagramm", "Legendenfarbe", "Liste", "Gesamt: "},
    {"E", "Pie chart", "Stacked bar", "Legend colour", "List", "Total: "},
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
      for (int i = 0; i < 3; ++i) EXPECT_EQ(AnnouncedName(c.find("PictureLegende", i)), n.swatch);
      EXPECT_EQ(AnnouncedName(c.find("Picture1")), n.pie);
      EXPECT_EQ(AnnouncedName(c.find("Picture2")), n.bar);
    }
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
