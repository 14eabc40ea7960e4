// Qt's own dialogs (message box buttons, the save dialog) speak the program's
// language, whatever the locale: after the start-up has read the stored
// language and after the language dialog of a first start.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

#include "dialogs/language_dialog.h"
#include "shell/application.h"
#include "tests/support/main_window_harness.h"

namespace dw::testing {
namespace {

struct QtTexts {
  QString retry, cancel, fileName;
};

// The texts Qt gives its own dialogs now.
QtTexts CurrentQtTexts() {
  QMessageBox box;
  QtTexts texts;
  texts.retry = box.addButton(QMessageBox::Retry)->text();
  texts.cancel = box.addButton(QMessageBox::Cancel)->text();
  QFileDialog dialog;
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  if (const auto* label = dialog.findChild<QLabel*>("fileNameLabel"))
    texts.fileName = label->text();
  return texts;
}

class QtLanguage : public ::testing::Test {
 protected:
  void SetUp() override {
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    if (!QFile::exists(dir + "/qtbase_de.qm")) GTEST_SKIP() << "no German translation of Qt";
  }
  void TearDown() override {
    for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>()) {
      QCoreApplication::removeTranslator(t);
      delete t;
    }
  }
};

// A German locale with the program in English, and the reverse.
const QLocale kGermanLocale(QLocale::German, QLocale::Germany);
const QLocale kEnglishLocale(QLocale::English, QLocale::UnitedStates);
const QtTexts kGermanTexts{"Wiederholen", "Abbrechen", "Datei&name:"};
const QtTexts kEnglishTexts{"Retry", "Cancel", "File &name:"};

void ExpectTexts(const QtTexts& expected) {
  const QtTexts now = CurrentQtTexts();
  EXPECT_EQ(now.retry, expected.retry);
  EXPECT_EQ(now.cancel, expected.cancel);
  EXPECT_EQ(now.fileName, expected.fileName);
}

TEST_F(QtLanguage, FollowsTheStoredLanguageNotTheLocale) {
  struct Case {
    const char* code;
    QLocale locale;  // what the system's dialogs would speak
    QtTexts expected;
  };
  const Case cases[] = {{"E", kGermanLocale, kEnglishTexts},
                        {"D", kEnglishLocale, kGermanTexts},
                        {"D", kGermanLocale, kGermanTexts},
                        {"X", kGermanLocale, kEnglishTexts}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    InstallQtTranslations(c.locale);
    MainWindowHarness h(std::string("[Setup]\nSprache=") + c.code + "\n");
    ASSERT_TRUE(h.Start());
    ExpectTexts(c.expected);
  }
}

TEST_F(QtLanguage, FollowsTheChoiceOfTheLanguageDialog) {
  struct Case {
    int option;  // OptionLanguage: 0 German, 1 English
    QLocale locale;
    QtTexts expected;
  };
  const Case cases[] = {{0, kEnglishLocale, kGermanTexts}, {1, kGermanLocale, kEnglishTexts}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    InstallQtTranslations(c.locale);
    MainWindowHarness h("");
    EXPECT_FALSE(h.Start());
    auto* dialog = qobject_cast<LanguageDialog*>(h.window->languageDialog());
    ASSERT_NE(dialog, nullptr);
    dialog->controls().get<QAbstractButton>("OptionLanguage", c.option)->click();
    dialog->controls().get<QAbstractButton>("OkButton")->click();
    ASSERT_TRUE(h.window->isVisible());
    ExpectTexts(c.expected);
  }
}

}  // namespace
}  // namespace dw::testing
