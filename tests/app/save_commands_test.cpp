// The save commands of the main window: the Save button and the File menu's
// Save and Save as, on the list windows of real analyses.
#include <gtest/gtest.h>

#include <QAction>
#include <QRadioButton>

#include "base/error_reporter.h"
#include "dialogs/controls.h"
#include "tests/support/main_window_harness.h"
#include "tests/support/report_blocks.h"

namespace dw::testing {
namespace {

namespace fs = std::filesystem;

// The path column of a block's table lines, in file order.
std::vector<std::string> BlockPaths(const std::string& block) {
  std::vector<std::string> paths;
  // The rows start right after the rule, whose 80 hyphens and CR LF take 82 bytes. The loop ends
  // at the first empty line, where the next line end is found at `at` itself, so the block needs
  // an empty line after its table.
  const std::size_t hyphens = block.find(std::string(80, '-') + "\r\n");
  std::size_t at = hyphens + 82;
  for (std::size_t end; (end = block.find("\r\n", at)) != at; at = end + 2) {
    // The path column is 50 bytes wide and padded with blanks, which are trimmed here; a longer
    // path comes back cut.
    std::string path = block.substr(at, 50);
    path.erase(path.find_last_not_of(' ') + 1);
    paths.push_back(path);
  }
  return paths;
}

// Gives each test two finished analyses, in list windows 2 and 3. Both trees have the same sizes,
// and their size order (b, a, c) differs from their name order (a, b, c), so the rows of a saved
// block show which sort was in force.
class SaveCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tree : {"one", "two"}) {
      // 10,000 + 300,000 + 200,000 + 100,000 bytes give the 0.61 Megabyte in 4 files that the
      // report must show. The root's own file is the smallest, so the root's row comes last by
      // size.
      MakeFile(h.dir / tree / "own", 10000);
      MakeFile(h.dir / tree / "b" / "f", 300000);
      MakeFile(h.dir / tree / "a" / "f", 200000);
      MakeFile(h.dir / tree / "c" / "f", 100000);
    }
    ASSERT_TRUE(h.Start());
    // Window 2 shows "one", window 3 "two".
    h.Choose(h.dir / "one");
    h.Activate(h.window->listWindow(2));
    h.Click("StartButton");
    h.Choose(h.dir / "two");
    h.ActivateSelectWindow();
    h.Click("StartButton");
    // The tests use window 3 unchecked; a fatal failure in SetUp keeps the test body from running.
    ASSERT_NE(h.window->listWindow(3), nullptr);
  }
  std::string Message(std::size_t i) const {
    return i < h.prompt.shown.size() ? h.prompt.shown[i].text : "<none>";
  }

  MainWindowHarness h;
};

TEST_F(SaveCommands, TwoListWindowsGiveOneFileWithTwoBlocksInTheirShownOrder) {
  const std::string file = (h.dir / "report.txt").string();
  // One name is enough: the second save must go to the file already chosen, without a dialog.
  h.prompt.files = {file};
  h.Activate(h.window->listWindow(2));
  h.Click("SpeichernButton");
  // Window 3 re-sorted by name before it is saved, by the menu item.
  ListWindow* second = h.window->listWindow(3);
  h.Activate(second);
  second->controls().get<QRadioButton>("fctlSortOrder", 0)->click();
  second->controls().get<QRadioButton>("fctlSortField", 0)->click();
  h.window->controls().action("mnuFile", 1)->trigger();

  EXPECT_EQ(h.prompt.dialogs.size(), 1u);
  EXPECT_EQ(Message(0), "Data stored in File  " + file + " ");
  EXPECT_EQ(Message(1), "Data added to File  " + file + " ");
  const std::vector<std::string> blocks = Blocks(ReadBytes(file));
  ASSERT_EQ(blocks.size(), 2u);
  const fs::path one = h.dir / "one";
  const fs::path two = h.dir / "two";
  EXPECT_NE(blocks[0].find("selected direcotry: " + one.string() + "\r\n" +
                           "Total: 0.61 Megabyte in 4 Files\r\n"),
            std::string::npos);
  EXPECT_NE(blocks[1].find("selected direcotry: " + two.string() + "\r\n"), std::string::npos);
  // Largest first as analysed, then by name as re-sorted.
  EXPECT_EQ(BlockPaths(blocks[0]),
            (std::vector<std::string>{(one / "b").string(), (one / "a").string(),
                                      (one / "c").string(), one.string()}));
  // The root's path is the beginning of the others, so it sorts first by name.
  EXPECT_EQ(BlockPaths(blocks[1]),
            (std::vector<std::string>{two.string(), (two / "a").string(), (two / "b").string(),
                                      (two / "c").string()}));
}

TEST_F(SaveCommands, SaveAsStartsANewFileAndTheOldOneKeepsItsBlocks) {
  const std::string first = (h.dir / "first.txt").string();
  const std::string second = (h.dir / "second.txt").string();
  h.prompt.files = {first, second};
  h.Activate(h.window->listWindow(2));
  h.Click("SpeichernButton");
  // This save appends to first.txt without a dialog, which leaves second.txt for the save-as
  // below.
  h.Click("SpeichernButton");
  const std::string kept = ReadBytes(first);
  ASSERT_EQ(Blocks(kept).size(), 2u);

  h.Activate(h.window->listWindow(3));
  h.window->controls().action("mnuFile", 2)->trigger();
  EXPECT_EQ(h.prompt.dialogs.size(), 2u);
  // Message 2 belongs to the third save. It says "stored" again, not "added", because save-as
  // began a new file.
  EXPECT_EQ(Message(2), "Data stored in File  " + second + " ");
  EXPECT_EQ(ReadBytes(first), kept);
  ASSERT_EQ(Blocks(ReadBytes(second)).size(), 1u);
  // Later saves go to the new file.
  h.Click("SpeichernButton");
  EXPECT_EQ(Blocks(ReadBytes(second)).size(), 2u);
  EXPECT_EQ(ReadBytes(first), kept);
  EXPECT_EQ(h.Setting("Speicherpfad", "Pfad"), h.dir.path().string());
}

TEST_F(SaveCommands, ACancelledDialogAsksWhetherNotToSave) {
  struct Case {
    const char* name;
    Answer answer;
    bool written;
  } cases[] = {{"Retry shows the dialog again", Answer::Retry, true},
               {"Cancel writes nothing", Answer::Cancel, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases share one window, so the script and the remembered report file are reset;
    // otherwise the second case would save into the first one's file without asking.
    h.prompt = ScriptedPrompt();
    h.window->state().report.Forget();
    const std::string file = (h.dir / (std::string(c.name) + ".txt")).string();
    // nullopt is a cancelled dialog. Retry goes on to the file name at once; Cancel leaves it for
    // the later click.
    h.prompt.files = {std::nullopt, file};
    h.prompt.answers = {c.answer};
    h.Activate(h.window->listWindow(2));
    h.Click("SpeichernButton");

    EXPECT_EQ(Message(0), "you really don't want to save ? ");
    EXPECT_EQ(h.prompt.shown[0].title, "saving data");
    EXPECT_EQ(h.prompt.shown[0].buttons, Buttons::RetryCancel);
    EXPECT_EQ(h.prompt.dialogs.size(), c.written ? 2u : 1u);
    EXPECT_EQ(fs::exists(file), c.written);
    if (!c.written) {
      // Nothing is chosen yet, so the next save asks again.
      EXPECT_EQ(h.window->state().report.file, "");
      h.Click("SpeichernButton");
      EXPECT_EQ(h.prompt.dialogs.size(), 2u);
      EXPECT_EQ(Blocks(ReadBytes(file)).size(), 1u);
    }
  }
}

TEST_F(SaveCommands, AFileThatCannotBeCreatedIsReportedAndSaveAsGoesOn) {
  // The parent folder does not exist, so creating the file must fail, and the folder must not be
  // made on the way.
  const std::string nowhere = (h.dir / "no such folder" / "r.txt").string();
  const std::string good = (h.dir / "good.txt").string();
  h.prompt.files = {nowhere, good};
  h.Activate(h.window->listWindow(2));
  h.Click("SpeichernButton");
  ASSERT_EQ(h.prompt.shown.size(), 1u);
  EXPECT_EQ(Message(0), FailureMessage(Language::English, "SaveDisplay", err::kPathNotFound, 9090,
                                       "Path not found"));
  EXPECT_FALSE(fs::exists(nowhere));
  EXPECT_TRUE(h.Button("SpeichernButton")->isEnabled());
  h.window->controls().action("mnuFile", 2)->trigger();
  EXPECT_EQ(Message(1), "Data stored in File  " + good + " ");
  EXPECT_EQ(Blocks(ReadBytes(good)).size(), 1u);
}

}  // namespace
}  // namespace dw::testing
