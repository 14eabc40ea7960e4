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

namespace {
constexpr char kQtTranslator[] = "dwQtTranslations";
}  // namespace

void InstallQtTranslations(const QLocale& locale) {
  QCoreApplication* app = QCoreApplication::instance();
  // Two installed translations would let the earlier one answer whatever
  // the later one lacks.
  for (QTranslator* old :
       app->findChildren<QTranslator*>(kQtTranslator, Qt::FindDirectChildrenOnly)) {
    QCoreApplication::removeTranslator(old);
    delete old;
  }
  auto qt = std::make_unique<QTranslator>();
  qt->setObjectName(kQtTranslator);
  if (!qt->load(locale, "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath))) return;
  qt->setParent(app);
  QCoreApplication::installTranslator(qt.release());
}

void InstallQtTranslations(Language language) {
  InstallQtTranslations(language == Language::German
                            ? QLocale(QLocale::German, QLocale::Germany)
                            : QLocale(QLocale::English, QLocale::UnitedStates));
}

}  // namespace dw
