// The script window opened through the main window's Script button, over a
// settings file that holds a given script.
#pragma once

#include <QAbstractButton>
#include <QCoreApplication>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogs/script_window.h"
#include "tests/support/main_window_harness.h"

namespace dw::testing {

// A settings file with the language and the script places 0, 1, ... filled
// from places ("" leaves a place empty).
inline std::string SettingsWithScript(const std::vector<std::string>& places,
                                      const char* language = "E") {
  std::string text = std::string("[Setup]\nSprache=") + language + "\n[Script]\n";
  for (std::size_t i = 0; i < places.size(); ++i) {
    text += "Pfad" + std::to_string(i) + "=" + places[i] + "\n";
  }
  return text;
}

// Presses Script and returns the script window it opened; throws (the test
// fails) when none opened.
inline ScriptWindow* OpenScript(const MainWindowHarness& h) {
  h.Click("ScriptButton");
  auto* window = h.window->findChild<ScriptWindow*>();
  if (window == nullptr) throw std::runtime_error("the Script button opened no window");
  return window;
}

inline QAbstractButton* ScriptButton(const ScriptWindow* window, const char* name) {
  return window->controls().get<QAbstractButton>(name);
}

// Lets a closed window's deferred deletion happen.
inline void DeleteClosedWindows() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace dw::testing
