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

// The stop that Tab (forward) or Shift+Tab moves to from focus inside root,
// one step along TabStops either way, so that Shift+Tab retraces Tab; from
// root itself the first or last stop. nullptr when the step leaves root:
// focus is its last or first stop, or root has none.
QWidget* NextTabStop(const QWidget* root, const QWidget* focus, bool forward);

}  // namespace dw
