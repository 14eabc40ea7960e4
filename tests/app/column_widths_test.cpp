// The widths of a list window's grid columns after a run: numbers become
// readable, nothing the user widened is narrowed, and closing stores what
// the window shows.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QHeaderView>
#include <QStyle>

#include "dialogs/layout.h"
#include "tests/support/main_window_harness.h"

namespace dw::testing {
namespace {

namespace fs = std::filesystem;

// Widths that cut every number, except a megabyte column set very wide.
constexpr const char* kNarrowWidths =
    "[Setup]\nSprache=E\n[Spaltenbreite]\nSpalte0=300\nSpalte1=60\nSpalte2=3000\nSpalte3=60\n";

// The narrowest section in which a cell shows `text` whole, as the style
// lays an item view's text out: a margin either side and the grid line.
int WholeTextWidth(const QTableView* view, const QString& text) {
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  return view->fontMetrics().horizontalAdvance(text) + 2 * margin + 1;
}

// The widest text of a column, measured.
int WidestText(const ListWindow* list, int column) {
  int widest = 0;
  const GridStore& grid = list->grid();
  for (int r = 1; r < grid.rowCount(); ++r) {
    widest = std::max(
        widest, WholeTextWidth(list->gridView(), QString::fromStdString(grid.text(r, column))));
  }
  return widest;
}

class ColumnWidths : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path root = h.dir / "tree";
    for (int i = 0; i < 12; ++i) MakeFile(root / "many" / std::to_string(i), 100000);
    MakeFile(root / "one" / "f", 1234567);
    MakeFile(root / "own", 10);
    ASSERT_TRUE(h.Start());
    h.Choose(root);
    list = h.window->listWindow(2);
    h.Activate(list);
  }
  int Section(int column) const {
    return list->gridView()->horizontalHeader()->sectionSize(column);
  }

  MainWindowHarness h{kNarrowWidths};
  ListWindow* list = nullptr;
};

TEST_F(ColumnWidths, ARunWidensOnlyNumberColumnsTooNarrowForTheirTexts) {
  h.Click("StartButton");
  ASSERT_EQ(list->grid().rowCount(), 5);
  const QHeaderView* header = list->gridView()->horizontalHeader();
  struct Case {
    int column;
    bool widened;
  };
  const Case cases[] = {{0, false}, {1, true}, {2, false}, {3, true}};
  const int stored[] = {300, 60, 3000, 60};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    if (c.widened) {
      EXPECT_GE(Section(c.column), WidestText(list, c.column));
      EXPECT_GE(Section(c.column), header->sectionSizeHint(c.column));  // the heading too
    } else {
      EXPECT_EQ(Section(c.column), Twips(stored[c.column]));
    }
  }
}

TEST_F(ColumnWidths, ResortingKeepsTheUsersWidthsAndClosingStoresThem) {
  h.Click("StartButton");
  QHeaderView* header = list->gridView()->horizontalHeader();
  const int narrowed = 20;
  ASSERT_LT(narrowed, WidestText(list, 3));
  header->resizeSection(3, narrowed);
  list->controls().get<QAbstractButton>("fctlSortField", 0)->click();
  list->controls().get<QAbstractButton>("fctlSortOrder", 0)->click();
  EXPECT_EQ(Section(3), narrowed);

  h.Click("CloseButton");
  EXPECT_EQ(h.Setting("Spaltenbreite", "Spalte0"), "300");
  EXPECT_EQ(h.Setting("Spaltenbreite", "Spalte2"), "3000");
  const int twipsPerPixel = 1440 / Twips(1440);
  EXPECT_NEAR(std::stoi(h.Setting("Spaltenbreite", "Spalte3")), narrowed * twipsPerPixel,
              twipsPerPixel);
}

}  // namespace
}  // namespace dw::testing
