// The caption procedures: they put the texts of the chosen language onto the
// main window, a list window and the script window, and hand back the texts
// that belong to no control (titles and the help lines of the status panels).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dialogs/layout.h"
#include "engine/failure.h"
#include "engine/language.h"

namespace dw {

// The main window's texts that are no control captions.
struct MainTexts {
  std::string windowCaption;  // with the version
  std::string buttonBarLine;  // shown over the button bar's free area
  std::string listHelp;       // over a list window's frames
  std::string selectHelp;     // over the selection window's directory list
  // Help line of a main-window button by its control name ("StartButton");
  // "" for a name without one.
  std::string HelpFor(std::string_view button) const;

  struct ButtonHelp {
    std::string name;
    std::string text;
  };
  std::vector<ButtonHelp> buttonHelp;
};

// The script window's help lines, by control.
struct ScriptTexts {
  std::string add, remove, save, close, run;
  std::string scriptList, dir1, aktDir;
};

// Each sets the captions of its window's controls (menu items registered in
// controls included) and reports a failure under its own name; the texts set
// before a failure stay. The list and script windows get their window
// caption too; the main window's comes back in MainTexts.
MainTexts SetCaptionsParent(const Controls& mainWindow, Language language, ErrorReporter& reporter);
void SetCaptionsChild(const Controls& listWindow, Language language, ErrorReporter& reporter);
ScriptTexts SetCaptionsScript(const Controls& scriptWindow, Language language,
                              ErrorReporter& reporter);

}  // namespace dw
