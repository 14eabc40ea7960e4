// The keyboard's way between the main window's button bar and its child
// windows. Qt keeps Tab inside an MDI child and sends Tab from the button
// bar into whichever child comes first in the focus chain, which activates
// that child; here Tab from the last button goes into the active child, and
// Tab from a child's last control comes back to the buttons.
#pragma once

#include <QWidget>
#include <vector>

namespace dw {

// The widgets inside root that Tab stops at, in their tab order: they take
// the focus by Tab, are enabled and shown, and lie in no other child window.
std::vector<QWidget*> TabStops(const QWidget* root);

// True when Tab (forward) or Shift+Tab from focus would leave root: focus is
// its last or first stop, or root has none. False when focus is root itself
// or a stop with another one after it.
bool TabLeaves(const QWidget* root, const QWidget* focus, bool forward);

}  // namespace dw
