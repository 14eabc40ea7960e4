// The language dialog and the about box.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <optional>

#include "dialogs/about_box.h"
#include "dialogs/controls.h"
#include "dialogs/language_dialog.h"

namespace dw {
namespace {

// Gives the top-left corner that centres the window's frame on the primary screen. The frame
// counts with its borders and title bar, and the division drops a half pixel: 800 wide with a 301
// wide frame gives x = 249.
QPoint ScreenCentreFor(const QWidget& w) {
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  const QSize size = w.frameGeometry().size();
  return {(screen.width() - size.width()) / 2, (screen.height() - size.height()) / 2};
}

TEST(LanguageDialog, OkGivesTheChosenLanguage) {
  // Option 1 is checked when the dialog opens, so OK without a click (-1) gives English, the same
  // as clicking option 1; option 0 gives German.
  struct Case {
    int click;  // option to click first, -1: none
    Language chosen;
  } cases[] = {{-1, Language::English}, {0, Language::German}, {1, Language::English}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.click);
    // Collecting the calls in a vector makes a second callback for one OK fail the comparison, as
    // a missing one does.
    std::vector<Language> chosen;
    LanguageDialog dialog([&](Language l) { chosen.push_back(l); });
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Setup");
    EXPECT_EQ(dialog.pos(), ScreenCentreFor(dialog));
    EXPECT_TRUE(dialog.controls().get<QRadioButton>("OptionLanguage", 1)->isChecked());
    if (c.click >= 0) dialog.controls().get<QRadioButton>("OptionLanguage", c.click)->click();
    dialog.controls().get<QPushButton>("OkButton")->click();
    EXPECT_EQ(chosen, std::vector<Language>{c.chosen});
    EXPECT_FALSE(dialog.isVisible());
  }
}

// A click on an option is a pending choice until OK: German is selected here before the close, and
// the callback still must not run.
TEST(LanguageDialog, ClosingItOtherwiseChoosesNothing) {
  int calls = 0;
  LanguageDialog dialog([&](Language) { ++calls; });
  dialog.show();
  dialog.controls().get<QRadioButton>("OptionLanguage", 0)->click();
  dialog.close();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(dialog.isVisible());
}

TEST(AboutBox, ShowsItsTextsOnceEachTimeItOpens) {
  struct Case {
    Language language;
    const char* about;
    const char* firstAuthorLine;
  } cases[] = {
      {Language::German, "ANZEIGE SPEICHERVERBRAUCH IM BAUM\nDokumentation in DIRWEIGH.WRI",
       "Die Dirweigh-Entwickler"},
      {Language::English, "COMPUTE USED DISK-SPACE\nFor Documentation see DIRWEIGH.WRI\n",
       "The Dirweigh developers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(LanguageCode(c.language));
    // The second round builds a new box in the same process, so text appended to something that
    // outlives the first box would show up doubled.
    for (int opening = 0; opening < 2; ++opening) {
      AboutBox box(c.language);
      box.show();
      EXPECT_TRUE(box.isModal());
      EXPECT_EQ(box.windowTitle(), "DIRWEIGH.EXE, Version 2.0a");
      // The comparison is exact, including the line break that ends the English text and is absent
      // from the German one.
      EXPECT_EQ(box.controls().get<QLabel>("AboutText")->text(), QString::fromUtf8(c.about));
      const QStringList author = box.controls().get<QLabel>("Autor")->text().split('\n');
      // The lines are indexed below, so a wrong count has to stop the test here. The empty second
      // line counts, and a trailing line break would make a fifth.
      ASSERT_EQ(author.size(), 4);
      EXPECT_EQ(author[0], QString::fromUtf8(c.firstAuthorLine));
      EXPECT_EQ(author[1], "");
      // Either wording passes for either language; the case table fixes just the first line by
      // language.
      EXPECT_TRUE(author[3].contains("Issue-Tracker") || author[3].contains("issue tracker"));
      EXPECT_EQ(box.pos(), ScreenCentreFor(box));
      for (const char* name : {"AboutText", "Autor", "OKButton"}) {
        EXPECT_TRUE(CaptionFits(box.controls().find(name))) << name;
      }
      box.controls().get<QPushButton>("OKButton")->click();
      EXPECT_FALSE(box.isVisible());
      // Hiding alone would not tell OK from a cancelled box; the result does.
      EXPECT_EQ(box.result(), QDialog::Accepted);
    }
  }
}

}  // namespace
}  // namespace dw
