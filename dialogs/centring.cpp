/*
 * Computes a window's position from its outer size and the screen geometry, then moves it there.
 */
#include "dialogs/centring.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>

namespace dw {
namespace {

QRect ScreenOf(const QWidget* w) {
  const QScreen* screen = w->screen() != nullptr ? w->screen() : QGuiApplication::primaryScreen();
  // Without any screen a fixed size keeps the arithmetic defined.
  return screen != nullptr ? screen->geometry() : QRect(0, 0, 1024, 768);
}

// The outer size once the window has a frame, else the client size.
QSize OuterSize(const QWidget* w) {
  return w->isVisible() ? w->frameGeometry().size() : w->size();
}

}  // namespace

void CentreOnScreen(QWidget* window) {
  const QRect screen = ScreenOf(window);
  const QSize size = OuterSize(window);
  // Adding the screen's origin matters with several monitors, where it need not be 0,0.
  window->move(screen.left() + (screen.width() - size.width()) / 2,
               screen.top() + (screen.height() - size.height()) / 2);
}

void CentreOver(QWidget* window, const QWidget* over) {
  const QRect screen = ScreenOf(over);
  const QSize size = OuterSize(window);
  const QRect a = over->frameGeometry();
  int left = a.left() + (a.width() - size.width()) / 2;
  int top = a.top() + (a.height() - size.height()) / 2;
  // QRect's right() is left + width - 1, hence the + 1. On a 1920 wide screen at 0, a 400 wide
  // window wanted at 1700 lands at 1520. The outer max makes the left edge win when the window is
  // wider than the screen.
  left = std::max(screen.left(), std::min(left, screen.right() + 1 - size.width()));
  top = std::max(screen.top(), std::min(top, screen.bottom() + 1 - size.height()));
  window->move(left, top);
}

}  // namespace dw
