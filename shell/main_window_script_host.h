// What a script run asks of the main window: the main window's side of the
// script window.
#pragma once

#include <string>

#include "dialogs/script_window.h"

namespace dw {

class MainWindow;

class MainWindowScriptHost : public ScriptRunHost {
 public:
  explicit MainWindowScriptHost(MainWindow& main) : main_(main) {}

  bool RunActive() const override;
  void BeginRun() override;
  void SetStartDirectory(const std::string& path) override;
  void AnalyseInNewWindow() override;
  bool StopRequested() const override;
  bool CheckFreeResources() override;
  void EndRun() override;
  void RequestStop() override;

 private:
  MainWindow& main_;
};

}  // namespace dw
