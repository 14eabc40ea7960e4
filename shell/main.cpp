// The desktop program.
#include <QApplication>

#include "shell/application.h"
#include "shell/main_window.h"
#include "shell/qt_prompt.h"
#include "shell/settings.h"
#include "view/system_locale.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  dw::NameApplication();

  dw::ProfileFile settings(dw::DefaultSettingsPath());
  dw::QtPrompt prompt;
  dw::MainWindow window(settings, prompt, dw::SystemNumberFormat());
  prompt.setParent(&window);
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
