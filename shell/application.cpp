#include "shell/application.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace dw {

void NameApplication() {
  QGuiApplication::setApplicationName(kProgramName);
  // The installed desktop entry, so that docks find its name and icon.
  QGuiApplication::setDesktopFileName("io.github.dirweigh.Dirweigh");
}

void InstallQtTranslations(const QLocale& locale) {
  auto qt = std::make_unique<QTranslator>();
  if (!qt->load(locale, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return;
  qt->setParent(QCoreApplication::instance());
  QCoreApplication::installTranslator(qt.release());
}

}  // namespace dw
