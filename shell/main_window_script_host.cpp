/*
 * Answers a script run's requests by passing them to the main window and its program state,
 * keeping nothing of its own but the reference. BeginRun has to precede the run's analyses,
 * because it closes the open list windows. AnalyseInNewWindow then makes one new list window per
 * call, and EndRun leaves the closing work to FinishRun.
 */
#include "shell/main_window_script_host.h"

#include "dialogs/select_window.h"
#include "shell/list_window.h"
#include "shell/main_window.h"

namespace dw {

bool MainWindowScriptHost::RunActive() const {
  return main_.state().runActive;
}

void MainWindowScriptHost::BeginRun() {
  ProgramState& state = main_.state();
  // Raised before the windows close, so that the activations this causes do not enable commands
  // again.
  state.runActive = true;
  // Every script run starts with no list window open and numbers its
  // windows from slot 2 again.
  for (ListWindow* list : state.listWindows.Open()) main_.CloseListWindow(list);
  state.listWindows.Reset();
  state.stopRequested = false;
  main_.SetRunState(true);
}

void MainWindowScriptHost::SetStartDirectory(const std::string& path) {
  main_.selectWindow()->setStartDirectory(path);
}

void MainWindowScriptHost::AnalyseInNewWindow() {
  main_.state().currentList = main_.IniNewChild();
  main_.RunInto(main_.state().currentList);
}

bool MainWindowScriptHost::StopRequested() const {
  return main_.state().stopRequested;
}

bool MainWindowScriptHost::CheckFreeResources() {
  return main_.CheckResources();
}

void MainWindowScriptHost::EndRun() {
  main_.FinishRun();
}

void MainWindowScriptHost::RequestStop() {
  main_.StopCommand();
}

}  // namespace dw
