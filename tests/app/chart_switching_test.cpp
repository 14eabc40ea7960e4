// Switching a list window between its list and its chart: the commands, the
// chart-type options, the main window's buttons and the redraw after a run.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QPainter>

#include "dialogs/layout.h"
#include "engine/grid_ops.h"
#include "tests/support/main_window_harness.h"
#include "tests/support/shown_tip.h"
#include "view/drawing_surface.h"

namespace dw::testing {
namespace {

namespace fs = std::filesystem;

// Writes rows (path, percent) into the grid as a finished analysis would.
void FillGrid(ListWindow& list, const std::vector<std::pair<std::string, std::string>>& rows) {
  // The grid keeps an empty last row. Each entry is inserted at rowCount() - 1, just above that
  // row, so the entries end up in the order of the list.
  GridStore& grid = list.grid();
  ClearGrid(grid, Language::English);
  for (const auto& [path, percent] : rows) {
    const int r = grid.rowCount() - 1;
    grid.insertRow(r, path);
    grid.setText(r, 1, "1");
    grid.setText(r, 2, "1.00");
    grid.setText(r, 3, percent);
  }
}

std::vector<std::string> Paths(const ListWindow& list) {
  std::vector<std::string> paths;
  // Row 0 is the header and the last row is empty. With three entries rowCount() is 5 and r runs
  // from 1 to 3.
  for (int r = 1; r < list.grid().rowCount() - 1; ++r) paths.push_back(list.grid().text(r, 0));
  return paths;
}

QAbstractButton* Option(ListWindow& list, const char* name, int index) {
  return list.controls().get<QAbstractButton>(name, index);
}

// Layout positions are written in twips; converting them with the same Twips() keeps the expected
// pixel positions independent of the screen's resolution.
QPoint At(int leftTwips, int topTwips) {
  return {Twips(leftTwips), Twips(topTwips)};
}

class ChartSwitching : public ::testing::Test {
 protected:
  // The entries are neither in percent order nor in path order, so a test that finds them ordered
  // knows that something sorted them.
  void SetUp() override {
    ASSERT_TRUE(h.Start());
    list = h.window->listWindow(2);
    ASSERT_NE(list, nullptr);
    h.Activate(list);
    FillGrid(*list, {{"/t/small", "10.00"}, {"/t/big", "60.00"}, {"/t/middle", "30.00"}});
  }
  // isHidden() looks at the control's own flag, so a control inside a hidden frame is not reported
  // as hidden by it. An index of -1 is for controls that have none.
  bool Shown(const char* name, int index = -1) const {
    return !list->controls().find(name, index)->isHidden();
  }

  MainWindowHarness h;
  ListWindow* list = nullptr;
};

TEST_F(ChartSwitching, ChartThenListShowsTheGridByPercentLargestFirst) {
  // The user had sorted by path, ascending.
  Option(*list, "fctlSortOrder", 0)->click();
  // Ascending by path gives the same sequence as descending by percent with these entries. After
  // the return to the list it is therefore the checked options, field Percent and order 1, that
  // show which sort is in force.
  Option(*list, "fctlSortField", 0)->click();
  ASSERT_EQ(Paths(*list), (std::vector<std::string>{"/t/big", "/t/middle", "/t/small"}));

  h.Click("ChartButton");
  EXPECT_FALSE(Shown("FrameListe"));
  EXPECT_TRUE(Shown("FrameChart"));
  EXPECT_TRUE(Shown("FrameOptionChart"));
  EXPECT_TRUE(Shown("Picture2"));  // the bar, the default chart type
  EXPECT_FALSE(Shown("Picture1"));
  // Three rows give three legend entries: the 60 and 30 percent rows come first under their own
  // names, and the last one is labelled "others". Entry 3 has nothing to show and stays hidden.
  EXPECT_EQ(list->controls().get<QLabel>("Legende", 0)->text(), "/t/big");
  EXPECT_EQ(list->controls().get<QLabel>("Legende", 2)->text(), "others");
  EXPECT_TRUE(Shown("PictureLegende", 2));
  EXPECT_FALSE(Shown("PictureLegende", 3));
  EXPECT_TRUE(h.Button("ChartButton")->isHidden());
  EXPECT_TRUE(h.Button("ListeButton")->isEnabled());

  h.Click("ListeButton");
  EXPECT_TRUE(Shown("FrameListe"));
  EXPECT_FALSE(Shown("FrameChart"));
  EXPECT_FALSE(Shown("FrameOptionChart"));
  EXPECT_EQ(Paths(*list), (std::vector<std::string>{"/t/big", "/t/middle", "/t/small"}));
  EXPECT_EQ(list->grid().text(1, 3), "60.00");
  EXPECT_EQ(list->grid().text(3, 3), "10.00");
  EXPECT_TRUE(Option(*list, "fctlSortField", static_cast<int>(SortField::Percent))->isChecked());
  EXPECT_TRUE(Option(*list, "fctlSortOrder", 1)->isChecked());
  EXPECT_TRUE(h.Button("ListeButton")->isHidden());
  EXPECT_TRUE(h.Button("ChartButton")->isEnabled());
}

// A legend entry cut at the frame shows its whole name in its tip, as text
// however much it looks like markup.
TEST_F(ChartSwitching, ALegendTipShowsTheNameAsItIs) {
  std::vector<std::pair<std::string, std::string>> rows;
  std::vector<QString> full;
  for (const char* name : kMarkupNames) {
    const std::string path = "/t/" + std::string(120, 'x') + name;
    // The percentages fall by 5 from 30.00 (30.00, 25.00, 20.00), so the chart keeps the order of
    // the rows and legend entry i belongs to full[i]. size() is unsigned, so the subtraction only
    // holds up to seven names.
    rows.push_back({path, std::to_string(30 - 5 * rows.size()) + ".00"});
    full.push_back(QString::fromUtf8(path.c_str()));
  }
  rows.push_back({"/t/rest", "10.00"});  // the last entry is "others"
  FillGrid(*list, rows);
  h.Click("ChartButton");
  for (std::size_t i = 0; i < full.size(); ++i) {
    const auto* label = list->controls().get<QLabel>("Legende", static_cast<int>(i));
    ASSERT_NE(label->text(), full[i]);  // cut
    EXPECT_EQ(ShownTip(label->toolTip()), full[i]);
  }
}

TEST_F(ChartSwitching, TheChartTypeMovesTheLegendWithoutRedrawing) {
  h.Click("ChartButton");
  // A mark inside the largest wedge: drawing the chart again would paint it over.
  auto* pie = list->controls().get<DrawingSurface>("Picture1");
  // The point lies on the vertical middle line, a quarter of the way down. The assertion on red
  // makes sure it really is in the wedge of entry 0; otherwise a surviving mark would prove
  // nothing.
  const QPoint inside(pie->image().width() / 2, pie->image().height() / 4);
  ASSERT_EQ(pie->image().pixelColor(inside), QColor(255, 0, 0));
  const QColor marker(0, 0, 255);
  // A 3 x 3 square centred on the point, in a colour that differs from the red of the wedge around
  // it.
  QPainter(&pie->image()).fillRect(QRect(inside - QPoint(1, 1), QSize(3, 3)), marker);

  struct Case {
    int option;
    const char* shown;
    const char* hidden;
    // In twips. The tops of entries 0 and 1 together show which way the legend runs: 2820 to 3000
    // is 180 downwards under the pie, 4260 to 4080 is 180 upwards beside the bar.
    int swatchLeft, textLeft, top0, top1;
  };
  const Case cases[] = {
      {1, "Picture1", "Picture2", 540, 900, 2820, 3000},    // under the pie, entry 0 highest
      {0, "Picture2", "Picture1", 1620, 1920, 4260, 4080},  // beside the bar, entry 0 lowest
  };
  // The bar is showing at the start, so the pie comes first and the bar second; that way both
  // clicks change the type.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Option(*list, "OptionChart", c.option)->click();
    EXPECT_TRUE(Shown(c.shown));
    EXPECT_FALSE(Shown(c.hidden));
    EXPECT_TRUE(Shown("FrameChart"));
    EXPECT_EQ(list->controls().find("PictureLegende", 0)->pos(), At(c.swatchLeft, c.top0));
    EXPECT_EQ(list->controls().find("Legende", 0)->pos(), At(c.textLeft, c.top0));
    EXPECT_EQ(list->controls().find("PictureLegende", 1)->pos(), At(c.swatchLeft, c.top1));
    // Moving keeps what the drawing made visible.
    EXPECT_TRUE(Shown("Legende", 2));
    EXPECT_FALSE(Shown("Legende", 3));
    EXPECT_EQ(pie->image().pixelColor(inside), marker) << "the chart was drawn again";
  }
}

TEST_F(ChartSwitching, ActivationOffersTheOtherView) {
  h.Click("ChartButton");
  h.ActivateSelectWindow();
  const int second = h.window->IniNewChild();
  ListWindow* inList = h.window->listWindow(second);
  ASSERT_NE(inList, nullptr);

  struct Case {
    const char* name;
    ListWindow* window;
    bool running;
    const char* chart;  // "VE" visible and enabled, "VD" visible disabled, "H" hidden
    const char* liste;
  };
  // Hidden is tested first, so "H" says nothing about whether the button is enabled.
  auto state = [&](const char* button) {
    const QAbstractButton* b = h.Button(button);
    return std::string(b->isHidden() ? "H" : b->isEnabled() ? "VE" : "VD");
  };
  const Case cases[] = {
      {"window in chart view", list, false, "H", "VE"},
      {"window in list view", inList, false, "VE", "H"},
      {"chart view during a run", list, true, "VD", "H"},
      {"list view during a run", inList, true, "VD", "H"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Going through the select window makes the activation of c.window a real change. The run
    // state is set before that activation, so the buttons checked are those the activation leaves
    // behind.
    h.ActivateSelectWindow();
    h.window->state().runActive = c.running;
    if (c.running) h.window->SetRunState(true);
    h.Activate(c.window);
    EXPECT_EQ(state("ChartButton"), c.chart);
    EXPECT_EQ(state("ListeButton"), c.liste);
    // Ends the run again, so that the next case starts from the idle state.
    if (c.running) h.window->SetRunState(false);
    h.window->state().runActive = false;
  }
}

TEST_F(ChartSwitching, ClosingInPieViewMakesTheNextWindowStartWithThePie) {
  h.Click("ChartButton");
  Option(*list, "OptionChart", 1)->click();
  h.Click("CloseButton");
  // The stored number is not the option's index: the pie is option 1 but is saved as 2.
  EXPECT_EQ(h.Setting("Settings", "DefaultChart"), "2");

  h.ActivateSelectWindow();
  // IniNewChild() returns the number under which listWindow() finds the new window.
  ListWindow* next = h.window->listWindow(h.window->IniNewChild());
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(next->selectedChartType(), ChartType::Pie);
  // Chart view of the new window: the pie, legend under it.
  FillGrid(*next, {{"/u/one", "100.00"}});
  h.Activate(next);
  h.Click("ChartButton");
  EXPECT_FALSE(next->controls().find("Picture1")->isHidden());
  EXPECT_TRUE(next->controls().find("Picture2")->isHidden());
  EXPECT_EQ(next->controls().find("PictureLegende", 0)->pos(), At(540, 2820));
}

TEST_F(ChartSwitching, ARunIntoAWindowInChartViewRedrawsItsChart) {
  h.Click("ChartButton");
  Option(*list, "OptionChart", 1)->click();
  // Fixes the legend before the run, so the new names checked later can only come from a redraw.
  ASSERT_EQ(list->controls().get<QLabel>("Legende", 0)->text(), "/t/big");

  const fs::path root = h.dir / "tree";
  // 700000 against 300000 bytes makes "large" the bigger share, and so legend entry 0.
  MakeFile(root / "large" / "x", 700000);
  MakeFile(root / "little" / "y", 300000);
  h.Choose(root);
  h.Click("StartButton");

  // The legend follows the new analysis, the layout stays as it was.
  EXPECT_EQ(list->controls().get<QLabel>("Legende", 0)->text().toStdString(),
            (root / "large").string());
  EXPECT_EQ(list->controls().get<QLabel>("Legende", 1)->text().toStdString(),
            (root / "little").string());
  // The start directory's own files hold nothing, so the chart ends there.
  EXPECT_TRUE(list->controls().find("PictureLegende", 2)->isHidden());
  EXPECT_TRUE(list->chartFrameVisible());
  EXPECT_FALSE(list->controls().find("Picture1")->isHidden());
  EXPECT_TRUE(list->controls().find("Picture2")->isHidden());
  EXPECT_EQ(list->controls().find("PictureLegende", 0)->pos(), At(540, 2820));
  // No message appeared, so the run into the chart window went through without a reported error.
  EXPECT_TRUE(h.prompt.shown.empty());
}

}  // namespace
}  // namespace dw::testing
