// The program-wide state, one instance owned by the main window.
#pragma once

#include <QPointer>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/language.h"
#include "engine/result_table.h"
#include "shell/base/settings.h"
#include "shell/save_display.h"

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

struct ProgramState {
  int currentList = 0;     // slot the next analysis, chart or save works on
  bool runActive = false;  // an analysis or a script run is in progress
  bool stopRequested = false;
  Language language = Language::English;
  std::string lastPath;                          // start directory of the last analysis
  std::string currentPath;                       // directory proposed to the script window
  ReportState report;                            // the report file chosen by the first save
  int defaultChart = ini::kDefaultChartDefault;  // 1 stacked bar, 2 pie
  ColumnWidths columnWidths{ini::kColumnDefault[0], ini::kColumnDefault[1], ini::kColumnDefault[2],
                            ini::kColumnDefault[3]};
  bool suppressChartOptionClick = false;
  ListWindowTable listWindows;
  ResultTable resultTable = ResultTable(2);  // the shared Result table
};

}  // namespace dw
