#include "shell/tab_chain.h"

#include <algorithm>

namespace dw {

namespace {

bool InOtherChildWindow(const QWidget* root, const QWidget* w) {
  for (const QWidget* p = w; p != nullptr && p != root; p = p->parentWidget()) {
    if (p->windowType() == Qt::SubWindow || p->isWindow()) return true;
  }
  return false;
}

}  // namespace

std::vector<QWidget*> TabStops(const QWidget* root) {
  std::vector<QWidget*> stops;
  for (QWidget* w = root->nextInFocusChain(); w != nullptr && w != root;
       w = w->nextInFocusChain()) {
    if (!root->isAncestorOf(w) || InOtherChildWindow(root, w)) continue;
    if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus || w->focusProxy() != nullptr) continue;
    if (!w->isEnabled() || !w->isVisibleTo(root)) continue;
    if (std::find(stops.begin(), stops.end(), w) != stops.end()) break;
    stops.push_back(w);
  }
  return stops;
}

bool TabLeaves(const QWidget* root, const QWidget* focus, bool forward) {
  const std::vector<QWidget*> stops = TabStops(root);
  if (stops.empty()) return true;
  return focus == (forward ? stops.back() : stops.front());
}

}  // namespace dw
