#include "shell/application.h"

#include <QGuiApplication>

namespace dw {

void NameApplication() {
  QGuiApplication::setApplicationName(kProgramName);
  // The installed desktop entry, so that docks find its name and icon.
  QGuiApplication::setDesktopFileName("io.github.dirweigh.Dirweigh");
}

}  // namespace dw
