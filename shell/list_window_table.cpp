/*
 * Stores and looks up list windows by slot without owning them; a slot past the upper bound needs
 * Grow before Set.
 */
#include "shell/list_window_table.h"

#include "shell/list_window.h"

namespace dw {

void ListWindowTable::Reset() {
  slots_.assign(kFirstSlot, nullptr);
}

void ListWindowTable::Set(int slot, ListWindow* window) {
  // Throws std::out_of_range for a slot not grown yet; a negative one wraps to a huge index and
  // throws too.
  slots_.at(static_cast<std::size_t>(slot)) = window;
}

ListWindow* ListWindowTable::At(int slot) const {
  if (slot < 0 || slot > upperBound()) return nullptr;
  return slots_[static_cast<std::size_t>(slot)].data();
}

std::vector<ListWindow*> ListWindowTable::Open() const {
  std::vector<ListWindow*> open;
  for (const QPointer<ListWindow>& w : slots_) {
    if (!w.isNull()) open.push_back(w.data());
  }
  return open;
}

}  // namespace dw
