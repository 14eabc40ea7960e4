// A main window on a temporary settings file, with its message boxes and the
// free-resource percentage answered by the test, and small fixture trees.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMdiSubWindow>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "base/settings.h"
#include "dialogs/select_window.h"
#include "shell/list_window.h"
#include "shell/main_window.h"
#include "tests/support/file_fixtures.h"
#include "tests/support/scripted_prompt.h"

namespace dw::testing {

// Writes a file of `bytes` bytes, creating its folders.
inline void MakeFile(const std::filesystem::path& path, std::size_t bytes) {
  std::filesystem::create_directories(path.parent_path());
  WriteBytes(path, std::string(bytes, 'x'));
}

class MainWindowHarness {
 public:
  explicit MainWindowHarness(const std::string& settingsText = "[Setup]\nSprache=E\n")
      : settings(dir / "Dirweigh.ini"), resources(100) {
    if (!settingsText.empty()) WriteBytes(settings.path(), settingsText);
  }

  // Builds the window and runs its start-up; true when it started.
  // `beforeLoad` sees the window before its start-up runs.
  bool Start(const std::function<void(MainWindow&)>& beforeLoad = {}) {
    window = std::make_unique<MainWindow>(settings, prompt, EnglishNumbers());
    window->setFreeResourceSource(&resources);
    window->setHistoryPath(history());
    if (beforeLoad) beforeLoad(*window);
    const bool started = window->Load() == MainWindow::LoadResult::Started;
    if (started) window->show();
    return started;
  }

  // Where this window records its analyses.
  std::filesystem::path history() const { return dir / "state/history.sqlite"; }

  std::string Setting(const char* section, const std::string& key) const {
    return settings.GetPrivateProfileString(section, key, "<missing>");
  }

  QAbstractButton* Button(const char* name) const {
    return window->controls().get<QAbstractButton>(name);
  }
  void Click(const char* name) const { Button(name)->click(); }

  void ActivateSelectWindow() const {
    window->mdiArea()->setActiveSubWindow(window->selectSubWindow());
  }
  void Activate(ListWindow* list) const {
    window->mdiArea()->setActiveSubWindow(window->subWindowOf(list));
  }
  // Chooses the start directory in the selection window.
  void Choose(const std::filesystem::path& path) const {
    window->selectWindow()->setStartDirectory(path.string());
  }

  TempDir dir;
  ProfileFile settings;
  ScriptedPrompt prompt;
  FixedFreeResources resources;
  std::unique_ptr<MainWindow> window;
};

}  // namespace dw::testing
