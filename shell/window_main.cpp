// The desktop program with its window: what `dirweigh` (shell/main.cpp)
// becomes to open one. Run itself, it does every mode as `dirweigh` does.
#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <optional>
#include <string>

#include "base/settings.h"
#include "shell/application.h"
#include "shell/command_line.h"
#include "shell/command_line_start.h"
#include "shell/headless_report.h"
#include "shell/main_window.h"
#include "shell/qt_prompt.h"
#include "view/system_locale.h"

int main(int argc, char** argv) {
  // Read before any application object: only the window needs a display.
  const dw::CommandLine line = dw::ParseCommandLine(argc, argv);
  if (line.action != dw::CommandLine::Action::Window) {
    QCoreApplication app(argc, argv);
    const dw::ProfileFile settings(dw::DefaultSettingsPath());
    dw::HeadlessOutput io = dw::TerminalOutput();
    const int code = dw::RunWithoutWindow(line, settings, io);
    if (code == dw::exit_code::kInterrupted) dw::EndByInterrupt();
    return code;
  }

  // A start directory that is not one is a wrong command line, said before
  // any window (and without needing a display).
  std::string start;
  if (!line.dirs.empty()) {
    start = dw::ResolveStartDirectory(line.dirs.front());
    if (const std::string error = dw::StartDirectoryError(start); !error.empty()) {
      std::fputs(error.c_str(), stderr);
      return dw::exit_code::kUsage;
    }
  }

  std::optional<dw::NoDisplayExit> noDisplay(std::in_place);
  QApplication app(argc, argv);
  noDisplay.reset();
  dw::NameApplication();

  dw::ProfileFile settings(dw::DefaultSettingsPath());
  dw::QtPrompt prompt;
  dw::MainWindow window(settings, prompt, dw::SystemNumberFormat());
  prompt.setParent(&window);
  window.setCommandLineOptions(line.options);
  if (!start.empty()) dw::StartWhenShown(window, start);
  switch (window.Load()) {
    case dw::MainWindow::LoadResult::Refused:
      return 0;
    case dw::MainWindow::LoadResult::Started:
      window.show();
      break;
    case dw::MainWindow::LoadResult::AskingLanguage:
      break;  // the language dialog shows the window
  }
  return QApplication::exec();
}
