// The main window and a list window for the window renderer: the real main
// window, started on a throw-away settings file, holding a finished analysis
// of a small sample tree.
#pragma once

#include <memory>

#include "engine/language.h"
#include "shell/main_window.h"

namespace dw::render {

// The main window in `language` after an analysis into its first list
// window, or nullptr (with a message on standard error). withChanges: the
// sample tree then changes, is analysed again into the same window, and the
// changes since the first analysis are open beside it.
std::unique_ptr<MainWindow> MainWindowWithAnalysis(Language language, bool withChanges = false);

}  // namespace dw::render
