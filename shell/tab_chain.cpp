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

QWidget* NextTabStop(const QWidget* root, const QWidget* focus, bool forward) {
  const std::vector<QWidget*> stops = TabStops(root);
  if (stops.empty()) return nullptr;
  if (focus == root || focus == nullptr) return forward ? stops.front() : stops.back();
  // A focus that is no stop (a disabled button keeps it) steps from its
  // place in the focus chain: the next stop after it, or the last before it.
  std::ptrdiff_t before = 0;  // stops that come before focus in the chain
  for (const QWidget* w = root->nextInFocusChain(); w != nullptr && w != root && w != focus;
       w = w->nextInFocusChain()) {
    if (std::find(stops.begin(), stops.end(), w) != stops.end()) ++before;
  }
  const bool isStop = std::find(stops.begin(), stops.end(), focus) != stops.end();
  const std::ptrdiff_t target = forward ? before + (isStop ? 1 : 0) : before - 1;
  if (target < 0 || target >= static_cast<std::ptrdiff_t>(stops.size())) return nullptr;
  return stops[static_cast<std::size_t>(target)];
}

}  // namespace dw
