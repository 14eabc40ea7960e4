// The names the program gives itself on the desktop, and the language of Qt's own texts.
#include "shell/application.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace dw::testing {
namespace {

TEST(Application, NamingSetsNoDisplayNameThatWindowTitlesWouldCarry) {
  NameApplication();
  // Without a display name of its own the display name follows the
  // application name; a display name once set is appended to every title.
  const QString name = QGuiApplication::applicationName();
  QGuiApplication::setApplicationName("probe");
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), "probe");
  QGuiApplication::setApplicationName(name);
  EXPECT_EQ(QGuiApplication::applicationDisplayName(), kProgramName);
}

TEST(Application, QtsOwnButtonsSpeakTheLanguageOfTheLocale) {
  const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  if (!QFile::exists(dir + "/qtbase_de.qm")) GTEST_SKIP() << "no German translation of Qt";
  struct Case {
    const char* name;
    QLocale locale;
    const char* cancel;
  };
  const Case cases[] = {{"German", QLocale(QLocale::German, QLocale::Germany), "Abbrechen"},
                        {"C, nothing to translate", QLocale::c(), "Cancel"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InstallQtTranslations(c.locale);
    QMessageBox box;
    EXPECT_EQ(box.addButton(QMessageBox::Cancel)->text(), c.cancel);
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(t);
      delete t;
    }
  }
}

}  // namespace
}  // namespace dw::testing
