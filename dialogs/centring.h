// Placing windows: centred on the screen, or centred over another window.
#pragma once

#include <QWidget>

namespace dw {

// left = (screen width - window width) / 2, top likewise, on the window's
// screen (the primary one while it has none).
void CentreOnScreen(QWidget* window);

// Centres window over over: left = over's left + (over's width - window's
// width) / 2, top likewise; kept on the screen, so it never runs off the right
// or bottom edge, nor off the left or top one.
void CentreOver(QWidget* window, const QWidget* over);

}  // namespace dw
