// The drawing surface keeps what was drawn on it.
#include <gtest/gtest.h>

#include <QPainter>

#include "view/drawing_surface.h"

namespace {

// Compared for exact equality with pixels read from the image and from the grabbed widget, so it
// holds the full RGB value of the background the surface starts with.
const QColor kGrey(0xC0, 0xC0, 0xC0);

// Paints a red square into the top-left 10 x 10 pixels of the surface.
void DrawRedSquare(dw::DrawingSurface& surface) {
  QPainter painter(&surface.image());
  painter.fillRect(QRect(0, 0, 10, 10), Qt::red);
}

QColor PixelOnScreen(dw::DrawingSurface& surface, QPoint at) {
  // grab() renders the widget through its paint event, so this reads what reaches the screen,
  // while image() reads the stored drawing behind it.
  return surface.grab().toImage().pixelColor(at);
}

TEST(DrawingSurface, StartsLightGrey) {
  dw::DrawingSurface surface;
  surface.resize(40, 30);
  EXPECT_EQ(surface.image().pixelColor(20, 15), kGrey);
  EXPECT_EQ(PixelOnScreen(surface, {39, 29}), kGrey);
}

// Each case changes the surface in a way that must not lose the drawing.
TEST(DrawingSurface, DrawingSurvives) {
  struct Case {
    const char* what;
    void (*change)(dw::DrawingSurface&);
  };
  const Case cases[] = {
      {"hide and show", [](dw::DrawingSurface& s) { s.hide(), s.show(); }},
      {"repaint", [](dw::DrawingSurface& s) { s.repaint(); }},
      {"a second drawing elsewhere",
       [](dw::DrawingSurface& s) {
         // The painter ends with the lambda, before the surface is grabbed; its blue square covers
         // 20 to 24 both ways, clear of the two pixels checked below.
         QPainter painter(&s.image());
         painter.fillRect(QRect(20, 20, 5, 5), Qt::blue);
       }},
      {"grow", [](dw::DrawingSurface& s) { s.resize(80, 60); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dw::DrawingSurface surface;
    surface.resize(40, 30);
    surface.show();
    DrawRedSquare(surface);
    surface.update();
    c.change(surface);
    EXPECT_EQ(PixelOnScreen(surface, {5, 5}), QColor(Qt::red));
    // The red square ends at x = 9, so x = 12 must still be background.
    EXPECT_EQ(PixelOnScreen(surface, {12, 5}), kGrey);
  }
}

TEST(DrawingSurface, GrowingFillsTheNewAreaWithTheBackground) {
  dw::DrawingSurface surface;
  surface.resize(20, 20);
  // The temporary painter is destroyed at the end of this statement, so nothing is painting on the
  // image when resize() follows.
  QPainter(&surface.image()).fillRect(QRect(0, 0, 20, 20), Qt::green);
  surface.resize(40, 40);
  EXPECT_EQ(surface.image().pixelColor(10, 10), QColor(Qt::green));
  EXPECT_EQ(surface.image().pixelColor(30, 30), kGrey);
}

TEST(DrawingSurface, ClearFillsWithTheBackColor) {
  dw::DrawingSurface surface;
  surface.resize(20, 20);
  DrawRedSquare(surface);
  surface.clear();
  EXPECT_EQ(surface.image().pixelColor(5, 5), kGrey);
}

}  // namespace
