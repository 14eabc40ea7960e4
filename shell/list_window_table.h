// The slot table of the open list windows.
#pragma once

#include <QPointer>
#include <vector>

namespace dw {

class ListWindow;

// Slot table of the list windows. Slots 0 and 1 never hold a window, so the
// first window after a reset gets slot 2; a closed window's slot stays taken
// until the next reset. A closed window's entry turns null by itself.
class ListWindowTable {
 public:
  static constexpr int kFirstSlot = 2;
  // Slot numbers are 16-bit.
  static constexpr int kLastSlot = 32767;

  ListWindowTable() { Reset(); }
  void Reset();
  int upperBound() const { return static_cast<int>(slots_.size()) - 1; }
  // Grows the table to upper bound `slot`, keeping the existing entries.
  void Grow(int slot) {
    if (slot > upperBound()) slots_.resize(static_cast<std::size_t>(slot) + 1);
  }
  void Set(int slot, ListWindow* window);
  // The open window of a slot; nullptr for slots 0 and 1, closed windows and
  // slots out of range.
  ListWindow* At(int slot) const;
  // Every open window, in slot order.
  std::vector<ListWindow*> Open() const;

 private:
  std::vector<QPointer<ListWindow>> slots_;
};

}  // namespace dw
