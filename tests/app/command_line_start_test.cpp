// `dirweigh DIR`: the window opens at DIR and analyses it into the first
// list window once it is shown; a DIR that is gone is reported and nothing
// starts.
#include "shell/command_line_start.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "dialogs/language_dialog.h"
#include "tests/support/main_window_harness.h"

namespace dw::testing {
namespace {

namespace fs = std::filesystem;

// The program's start-up with a directory from the command line.
bool StartOn(MainWindowHarness& h, const std::string& dir) {
  const bool started = h.Start([&](MainWindow& w) { StartWhenShown(w, dir); });
  QCoreApplication::processEvents();
  return started;
}

TEST(CommandLineStart, AnalysesTheDirectoryIntoTheFirstListWindow) {
  MainWindowHarness h("[Setup]\nSprache=E\n[LetzterPfad]\nPfad=/\n");
  MakeFile(h.dir / "tree" / "own", 1000);
  MakeFile(h.dir / "tree" / "sub" / "f", 2000);
  const std::string tree = (h.dir / "tree").string();
  ASSERT_TRUE(StartOn(h, tree));

  EXPECT_TRUE(h.prompt.shown.empty());
  EXPECT_EQ(h.window->selectWindow()->startDirectory(), tree);
  ListWindow* first = h.window->listWindow(2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->startDirectory(), tree);
  EXPECT_EQ(first->grid().rowCount(), 4);  // header, two rows, the empty one
  EXPECT_EQ(h.window->listWindow(3), nullptr);
  EXPECT_FALSE(h.window->state().runActive);
  EXPECT_TRUE(h.Button("StartButton")->isVisible());
  // As a chosen directory and Start: it is the last start directory now.
  EXPECT_EQ(h.Setting("LetzterPfad", "Pfad"), tree);
}

TEST(CommandLineStart, ADirectoryThatIsGoneIsReportedAndNothingStarts) {
  MainWindowHarness h;
  const std::string gone = (h.dir / "gone").string();
  ASSERT_TRUE(StartOn(h, gone));
  ASSERT_EQ(h.prompt.shown.size(), 1u);
  EXPECT_EQ(h.prompt.shown[0].text.rfind(
                "Modul Form_Load\nErrornumber 76: Path not found\nIn Statement 10020\n", 0),
            0u)
      << h.prompt.shown[0].text;
  EXPECT_EQ(h.window->selectWindow()->startDirectory(), HomeDirectory());
  ListWindow* first = h.window->listWindow(2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->startDirectory(), "");
  EXPECT_EQ(h.Setting("LetzterPfad", "Pfad"), "<missing>");
  EXPECT_TRUE(h.Button("StartButton")->isEnabled());
}

TEST(CommandLineStart, OnAFirstStartTheAnalysisWaitsForTheLanguage) {
  MainWindowHarness h("");
  MakeFile(h.dir / "tree" / "f", 10);
  const std::string tree = (h.dir / "tree").string();
  ASSERT_FALSE(StartOn(h, tree));
  EXPECT_EQ(h.window->listWindow(2), nullptr);
  auto* dialog = qobject_cast<LanguageDialog*>(h.window->languageDialog());
  ASSERT_NE(dialog, nullptr);
  dialog->controls().get<QAbstractButton>("OkButton")->click();
  QCoreApplication::processEvents();
  ASSERT_NE(h.window->listWindow(2), nullptr);
  EXPECT_EQ(h.window->listWindow(2)->startDirectory(), tree);
  EXPECT_EQ(h.window->listWindow(3), nullptr);
}

}  // namespace
}  // namespace dw::testing
