// The frame shows scroll bars while a child window lies partly outside its
// visible area, so that every list window stays within reach; Tile still
// puts the windows one above the other.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>

#include "tests/support/main_window_harness.h"

namespace dw::testing {
namespace {

TEST(ScrollBars, AppearWhileAChildWindowLiesOutsideTheArea) {
  MainWindowHarness h;
  ASSERT_TRUE(h.Start());
  QMdiArea* area = h.window->mdiArea();
  QApplication::processEvents();
  // Start-up: the selection window and one list window, both inside.
  EXPECT_FALSE(area->verticalScrollBar()->isVisible());
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());

  h.window->IniNewChild();
  h.window->IniNewChild();
  h.window->Tile();
  QApplication::processEvents();
  const QList<QMdiSubWindow*> children = area->subWindowList(QMdiArea::StackingOrder);
  ASSERT_EQ(children.size(), 4);
  // One above the other, from the top, over the whole width.
  for (qsizetype i = 0; i < children.size(); ++i) {
    EXPECT_EQ(children[i]->x(), 0);
    EXPECT_EQ(children[i]->y(), static_cast<int>(i) * (area->viewport()->height() / 4));
  }
  QMdiSubWindow* lowest = children.back();
  ASSERT_GT(lowest->geometry().bottom(), area->viewport()->height());
  QScrollBar* vertical = area->verticalScrollBar();
  EXPECT_TRUE(vertical->isVisible());

  // Scrolled to the end, the lowest window lies whole in the area.
  vertical->setValue(vertical->maximum());
  QApplication::processEvents();
  EXPECT_TRUE(area->viewport()->rect().contains(lowest->geometry())) << lowest->geometry().y();

  // Docked again by a resize, the selection window keeps clear of the bar
  // rather than bringing up a horizontal one.
  h.window->resize(h.window->width() + 40, h.window->height());
  QApplication::processEvents();
  ASSERT_TRUE(vertical->isVisible());
  const QRect select = h.window->selectSubWindow()->geometry();
  EXPECT_EQ(select.top(), 0);
  EXPECT_LE(select.right(), area->viewport()->width() - 1);
  EXPECT_FALSE(area->horizontalScrollBar()->isVisible());

  // Back in the area, the bars go again.
  vertical->setValue(0);
  for (QMdiSubWindow* sub : children) sub->move(0, 0);
  QApplication::processEvents();
  EXPECT_FALSE(vertical->isVisible());
}

}  // namespace
}  // namespace dw::testing
