// The program-wide state, one instance owned by the main window.
#pragma once

#include <string>

#include "base/settings.h"
#include "engine/language.h"
#include "engine/result_table.h"
#include "engine/scan_options.h"
#include "shell/chart_type.h"
#include "shell/list_window_table.h"
#include "shell/save_display.h"

namespace dw {

struct ProgramState {
  int currentList = 0;     // slot the next analysis, chart or save works on
  bool runActive = false;  // an analysis or a script run is in progress
  bool stopRequested = false;
  Language language = Language::English;
  std::string lastPath;     // start directory of the last analysis
  std::string currentPath;  // directory proposed to the script window
  ReportState report;       // the report file chosen by the first save
  ChartType defaultChart = static_cast<ChartType>(ini::kDefaultChartDefault);
  ColumnWidths columnWidths{ini::kColumnDefault[0], ini::kColumnDefault[1], ini::kColumnDefault[2],
                            ini::kColumnDefault[3]};
  ListWindowTable listWindows;
  ResultTable resultTable = ResultTable(2);  // the shared Result table
  ScanOptions scanOptions;  // in force for the next analysis (Options menu)
};

}  // namespace dw
