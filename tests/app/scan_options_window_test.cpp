// The Options menu of the main window, the exclusions dialog, a row's
// "Exclude from analysis" and what a list and its saved block then say;
// options named on the command line hold for the run without being stored.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>

#include "dialogs/exclusions_dialog.h"
#include "engine/history.h"
#include "engine/report.h"
#include "shell/headless_report.h"
#include "shell/row_actions.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/main_window_harness.h"

namespace dw::testing {
namespace {

// The texts keep their & marks and come in menu bar order, so one comparison checks wording,
// mnemonics and order together.
QStringList MenuTitles(MainWindow& window) {
  QStringList titles;
  for (QAction* a : window.menuBar()->actions()) titles << a->text();
  return titles;
}

// Separators are left out: moving one does not fail a test, while a renamed, added or reordered
// item does.
QStringList ItemTexts(const QMenu* menu) {
  QStringList texts;
  for (QAction* a : menu->actions()) {
    if (!a->isSeparator()) texts << a->text();
  }
  return texts;
}

// Turns a path into the row number that the row menu expects. Grid row 0 is the header and the
// last row is the empty one, so with 5 grid rows r runs from 1 to 3 and the result from 0 to 2. A
// path that is not listed gives -1, which the tests also use to show that a folder is gone.
int ViewRowOf(ListWindow& list, const std::string& path) {
  for (int r = 1; r < list.grid().rowCount() - 1; ++r) {
    if (list.grid().text(r, 0) == path) return r - 1;
  }
  return -1;
}

// Picks a row's menu item by its visible text, so the list has to be in the matching language. A
// failed ASSERT leaves only this helper; the calling test goes on.
void TriggerRowItem(ListWindow& list, const std::string& path, const QString& text) {
  QMenu* menu = RowActions::Of(list)->ShowMenu(ViewRowOf(list, path), QPoint(0, 0));
  ASSERT_NE(menu, nullptr) << path;
  for (QAction* a : menu->actions()) {
    if (a->text() == text) {
      ASSERT_TRUE(a->isEnabled());
      a->trigger();
      menu->close();
      // Returns straight after closing, so neither the menu nor its actions are touched again.
      return;
    }
  }
  ADD_FAILURE() << "no item " << text.toStdString();
}

TEST(OptionsMenu, StandsBeforeHelpWithMnemonicsInEitherLanguage) {
  for (const char* code : {"D", "E"}) {
    MainWindowHarness h(std::string("[Setup]\nSprache=") + code + "\n");
    ASSERT_TRUE(h.Start());
    // Compared as a std::string, because two const char pointers would compare addresses and not
    // text.
    const bool de = code == std::string("D");
    EXPECT_EQ(MenuTitles(*h.window),
              de ? QStringList({"&Datei", "&Fenster", "&Optionen", "&Hilfe"})
                 : QStringList({"&File", "&Window", "&Options", "&Help"}));
    // Index 2 is the third menu, the one the title check above expects to be Options.
    const QMenu* options = h.window->menuBar()->actions()[2]->menu();
    EXPECT_EQ(ItemTexts(options),
              de ? QStringList({"&Ausnahmen...", "Im &Dateisystem bleiben",
                                "&Harte Links einmal zählen"})
                 : QStringList({"&Exclusions...", "Stay on one &file system",
                                "Count hard &links once"}));
  }
}

TEST(OptionsMenu, TheSwitchesAreKeptInTheSettingsFile) {
  {
    MainWindowHarness h("[Setup]\nSprache=E\n[Settings]\nCountLinksOnce=1\n");
    ASSERT_TRUE(h.Start());
    // Items are numbered from 1 here: 1 opens the exclusions, 2 and 3 are the two switches.
    QAction* oneFileSystem = h.window->controls().action("mnuOption", 2);
    QAction* linksOnce = h.window->controls().action("mnuOption", 3);
    EXPECT_TRUE(oneFileSystem->isCheckable());
    EXPECT_FALSE(oneFileSystem->isChecked());
    EXPECT_TRUE(linksOnce->isChecked());
    EXPECT_TRUE(h.window->state().scanOptions.countLinksOnce);
    // One switch starts off and the other on, so the two triggers cover both directions.
    oneFileSystem->trigger();
    linksOnce->trigger();
    EXPECT_TRUE(h.window->state().scanOptions.oneFileSystem);
    EXPECT_FALSE(h.window->state().scanOptions.countLinksOnce);
    EXPECT_EQ(h.Setting("Settings", "OneFileSystem"), "1");
    // Switching off writes "0" and does not remove the key; a key that was never written reads as
    // "<missing>".
    EXPECT_EQ(h.Setting("Settings", "CountLinksOnce"), "0");
  }
  // With nothing stored, nothing is in force and nothing is written.
  MainWindowHarness h;
  ASSERT_TRUE(h.Start());
  EXPECT_FALSE(h.window->state().scanOptions.any());
  EXPECT_EQ(h.Setting("Settings", "OneFileSystem"), "<missing>");
  EXPECT_EQ(h.Setting("Ausnahmen", "Muster0"), "<missing>");
}

TEST(OptionsMenu, AnExcludedFolderLeavesTheListAndTheSavedBlockSaysSo) {
  const FixtureTree tree;
  tree.File("keep/a", 1000000);
  // Brackets are special in shell patterns: taken as a pattern, [old] would match a single letter
  // o, l or d. The name therefore shows that the stored pattern means exactly this folder.
  tree.File("[old] backup/b", 2000000);
  MainWindowHarness h;
  ASSERT_TRUE(h.Start());
  h.Choose(tree.root());
  // With a list window active, Start analyses into that window; with the selection window active
  // it would open another one in the next slot.
  h.Activate(h.window->listWindow(2));
  h.Click("StartButton");
  ListWindow& list = *h.window->listWindow(2);
  // Taken before there is any note, as the measure for the last check of this test.
  const QRect gridAsEver = list.gridView()->geometry();
  EXPECT_EQ(list.findChild<QLabel*>("ScanOptionsNote"), nullptr);
  // Every analysis goes into the history, with the options it was made with.
  const auto recorded = [&] { return HistoryDatabase(h.history()).Read(tree.root()).analyses; };
  EXPECT_EQ(recorded().size(), 1u);

  const std::string old = tree.Path("[old] backup");
  // Choosing the item stores the pattern at once, but the list is expected to lose the folder only
  // after the next Start.
  TriggerRowItem(list, old, "Exclude from analysis");
  EXPECT_EQ(h.Setting("Ausnahmen", "Muster0"), ExactPathPattern(old));
  h.Activate(&list);
  h.Click("StartButton");
  EXPECT_EQ(ViewRowOf(list, old), -1);
  // Only keep/a is left. Had the 2000000 of the excluded folder still been counted, both the size
  // and the number of files would differ.
  EXPECT_EQ(list.totalsLine(), "Total: 1.00 Megabyte in 1 Files");
  ASSERT_EQ(recorded().size(), 2u);
  EXPECT_EQ(recorded().back().options.exclude, std::vector<std::string>{ExactPathPattern(old)});
  const auto* note = list.findChild<QLabel*>("ScanOptionsNote");
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->toolTip().toStdString(), "Excluded from analysis: " + ExactPathPattern(old));
  // The note takes its place below the grid, which has to give up height for it.
  EXPECT_LT(list.gridView()->geometry().bottom(), note->geometry().top());

  // The saved block is the one the windowless report writes with the same pattern.
  const std::string saved = (h.dir / "saved.txt").string();
  h.prompt.files = {saved};
  h.Click("SpeichernButton");
  HeadlessOutput io;
  io.numbers = EnglishNumbers();
  const std::string date = "20/12/2026 10:00:00";
  io.now = [&] { return date; };
  const std::string written = (h.dir / "written.txt").string();
  ScanOptions options;
  options.exclude = {ExactPathPattern(old)};
  ASSERT_EQ(WriteReports(written, Language::English, {tree.root()}, io, options), exit_code::kOk);
  std::string block = ReadBytes(saved);
  // The saved block carries the real time of saving, the other one the fixed time from io.now. The
  // 12 is the length of "executed at "; everything from there to the line end is replaced so that
  // the rest can be compared byte for byte.
  const std::size_t at = block.find("executed at ") + 12;
  block.replace(at, block.find("\r\n", at) - at, date);
  EXPECT_EQ(block, ReadBytes(written));
  EXPECT_NE(block.find("Total: 1.00 Megabyte in 1 Files\r\nExcluded from analysis: "),
            std::string::npos);

  // With the list emptied in the dialog the grid has its old height again.
  h.window->SetExclusions({});
  h.Activate(&list);
  h.Click("StartButton");
  // The same label is hidden and not deleted, so the pointer fetched earlier is still good here.
  EXPECT_FALSE(note->isVisible());
  EXPECT_EQ(list.gridView()->geometry(), gridAsEver);
  EXPECT_NE(ViewRowOf(list, old), -1);
  ASSERT_EQ(recorded().size(), 3u);
  EXPECT_FALSE(recorded().back().options.any());
}

// One file system and hard links once are said as the exclusions are, in the
// list, the saved block and the windowless block alike; off, nothing is added.
TEST(OptionsMenu, EveryOptionInForceIsSaidInTheListAndTheBlocks) {
  const FixtureTree tree;
  tree.File("a/f", 1000000);
  // Two names for one file: with links counted once, the totals line checked below has to say 1
  // and not 2.
  tree.HardLink("a/f", "a/g");
  for (const char* code : {"D", "E"}) {
    MainWindowHarness h(std::string("[Setup]\nSprache=") + code + "\n");
    ASSERT_TRUE(h.Start());
    const Language language = LanguageFromCode(code);
    h.window->SetOneFileSystem(true);
    h.window->SetCountLinksOnce(true);
    h.Choose(tree.root());
    h.Activate(h.window->listWindow(2));
    h.Click("StartButton");
    ListWindow& list = *h.window->listWindow(2);
    const std::string line = language == Language::German
                                 ? "Im Dateisystem geblieben; harte Links einmal gezählt"
                                 : "Stayed on one file system; hard links counted once";
    const auto* note = list.findChild<QLabel*>("ScanOptionsNote");
    ASSERT_NE(note, nullptr) << code;
    EXPECT_TRUE(note->isVisible()) << code;
    EXPECT_EQ(note->text().toStdString(), line);
    EXPECT_EQ(note->accessibleName().toStdString(), line);

    const std::string saved = (h.dir / "saved.txt").string();
    h.prompt.files = {saved};
    h.Click("SpeichernButton");
    HeadlessOutput io;
    io.numbers = EnglishNumbers();
    io.now = [] { return std::string("20/12/2026 10:00:00"); };
    const std::string written = (h.dir / "written.txt").string();
    // Takes the window's own options, so both blocks are made under the same ones.
    ASSERT_EQ(WriteReports(written, language, {tree.root()}, io, h.window->state().scanOptions),
              exit_code::kOk);
    std::string block = ReadBytes(saved);
    const std::string dateHead = language == Language::German ? "aufgerufen am: " : "executed at ";
    const std::size_t at = block.find(dateHead) + dateHead.size();
    block.replace(at, block.find("\r\n", at) - at, "20/12/2026 10:00:00");
    EXPECT_EQ(block, ReadBytes(written)) << code;
    // The label holds UTF-8 but the block is Windows-1252, so the German line with its umlaut must
    // be converted before the search. The options line comes right after the totals and is
    // followed by an empty line.
    EXPECT_NE(block.find(" 1 " + std::string(language == Language::German ? "Dateien" : "Files") +
                         "\r\n" + ToWindows1252(line) + "\r\n\r\n"),
              std::string::npos)
        << block;

    h.window->SetOneFileSystem(false);
    h.window->SetCountLinksOnce(false);
    h.Activate(&list);
    h.Click("StartButton");
    EXPECT_FALSE(note->isVisible()) << code;
  }
}

TEST(OptionsMenu, TheDialogRemovesAndAddsAndCancelKeepsTheList) {
  MainWindowHarness h("[Setup]\nSprache=E\n[Ausnahmen]\nMuster0=.snapshot\nMuster1=*.iso\n");
  ASSERT_TRUE(h.Start([](MainWindow& w) {
    ScanOptions fromCommandLine;
    fromCommandLine.exclude = {"tmp"};
    fromCommandLine.oneFileSystem = true;
    w.setCommandLineOptions(fromCommandLine);
  }));
  // The command line's options hold beside the stored ones, unstored.
  EXPECT_EQ(h.window->state().scanOptions.exclude,
            (std::vector<std::string>{".snapshot", "*.iso", "tmp"}));
  // The check mark shows what is in force, even when it comes from the command line and the
  // settings file has no such key.
  EXPECT_TRUE(h.window->controls().action("mnuOption", 2)->isChecked());
  EXPECT_EQ(h.Setting("Settings", "OneFileSystem"), "<missing>");

  h.window->controls().action("mnuOption", 1)->trigger();
  // The trigger has returned with the dialog still open, which lets the test work its widgets
  // directly.
  auto* dialog = qobject_cast<ExclusionsDialog*>(h.window->exclusionsDialog());
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->list()->count(), 3);
  EXPECT_EQ(dialog->list()->accessibleName().toStdString(),
            "Excluded from analysis (names and paths, shell patterns):");
  dialog->list()->setCurrentRow(0);
  dialog->removeButton()->click();
  dialog->patternEdit()->setText("  node_modules ");
  dialog->addButton()->click();
  // The blanks around the typed name are trimmed, and the new pattern goes to the end. So far only
  // the dialog's own list has changed.
  EXPECT_EQ(dialog->patterns(), (std::vector<std::string>{"*.iso", "tmp", "node_modules"}));
  dialog->reject();
  EXPECT_EQ(h.window->state().scanOptions.exclude.size(), 3u);
  EXPECT_EQ(h.Setting("Ausnahmen", "Muster0"), ".snapshot");

  h.window->ExclusionsCommand();
  dialog = qobject_cast<ExclusionsDialog*>(h.window->exclusionsDialog());
  ASSERT_NE(dialog, nullptr);
  // Row 0 is .snapshot again, because the cancelled removal never reached the window's options.
  dialog->list()->setCurrentRow(0);
  dialog->removeButton()->click();
  dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  EXPECT_EQ(h.window->state().scanOptions.exclude, (std::vector<std::string>{"*.iso", "tmp"}));
  // Stored without the command line's pattern, and without a leftover place.
  EXPECT_EQ(h.Setting("Ausnahmen", "Muster0"), "*.iso");
  // Before, Muster1 held *.iso, which has now moved up to Muster0. Without emptying the second
  // place, the pattern would be stored twice.
  EXPECT_EQ(h.Setting("Ausnahmen", "Muster1"), "");
  EXPECT_EQ(ReadScanOptions(h.settings).exclude, (std::vector<std::string>{"*.iso"}));
}

}  // namespace
}  // namespace dw::testing
