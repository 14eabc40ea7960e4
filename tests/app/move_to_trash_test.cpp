// "Move to Trash" of a list row's folder: asked first, into the desktop's
// trash (never deleted), the row emptied and the list following as a new
// analysis would show it; where the folder cannot go, nothing is deleted.
#include "shell/move_to_trash.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QStandardPaths>
#include <QTableView>

#include "engine/run.h"
#include "shell/row_actions.h"
#include "tests/support/grid_rows.h"
#include "tests/support/main_window_harness.h"

namespace dw::testing {
namespace {

namespace fs = std::filesystem;

// Files and bytes below a folder, as find counts them.
std::pair<std::int64_t, std::int64_t> FoundBelow(const fs::path& folder) {
  std::int64_t files = 0, bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.is_directory()) continue;
    ++files;
    bytes += static_cast<std::int64_t>(e.file_size());
  }
  return {files, bytes};
}

class MoveToTrashTest : public ::testing::Test {
 protected:
  void Analyse(const char* language = "E") {
    h = std::make_unique<MainWindowHarness>(std::string("[Setup]\nSprache=") + language + "\n");
    tree = h->dir / "tree";
    MakeFile(tree / "own", 1000);
    MakeFile(tree / "big" / "f", 300000);
    MakeFile(tree / "big" / "inner" / "g", 5000);
    MakeFile(tree / "small" / "f", 20000);
    MakeFile(tree / "bad\xff" / "f", 7000);
    ASSERT_TRUE(h->Start());
    h->Choose(tree);
    list = h->window->listWindow(2);
    h->Activate(list);
    h->Click("StartButton");
    actions = RowActions::Of(*list);
    ASSERT_NE(actions, nullptr);
  }
  int RowOf(const std::string& path) const {
    for (int r = 1; r + 1 < list->grid().rowCount(); ++r) {
      if (list->grid().text(r, 0) == path) return r;
    }
    return -1;
  }
  std::string Path(const std::string& name) const { return (tree / name).string(); }

  std::unique_ptr<MainWindowHarness> h;
  fs::path tree;
  ListWindow* list = nullptr;
  RowActions* actions = nullptr;
};

TEST_F(MoveToTrashTest, TheFolderGoesToTheTrashAndTheListFollowsAsAnAnalysisWould) {
  Analyse();
  const fs::path trash =
      QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString() +
      "/Trash";
  fs::remove_all(trash);
  QMenu* menu = actions->ShowMenu(RowOf(Path("big")) - 1, QPoint());
  ASSERT_NE(menu, nullptr);
  for (QAction* item : menu->actions()) {
    if (item->text() == "Move to Trash\tDel") item->trigger();
  }

  // Asked first, with the folder, its files and its size as the row shows them.
  ASSERT_EQ(h->prompt.shown.size(), 1u);
  EXPECT_EQ(h->prompt.shown[0].text,
            "Move this folder to the trash?\n\n" + Path("big") + "\n\n2 files, 0.31 MB");
  EXPECT_EQ(h->prompt.shown[0].title, "Move to Trash");
  EXPECT_EQ(h->prompt.shown[0].buttons, Buttons::OkCancel);

  // In the desktop's trash, whole, with where it came from.
  EXPECT_FALSE(fs::exists(tree / "big"));
  EXPECT_EQ(FoundBelow(trash / "files"), (std::pair<std::int64_t, std::int64_t>{2, 305000}));
  const std::string info = ReadBytes(trash / "info" / (fs::directory_iterator(trash / "files")
                                                           ->path()
                                                           .filename()
                                                           .string() +
                                                       ".trashinfo"));
  EXPECT_NE(info.find("Path=" + Path("big") + "\n"), std::string::npos) << info;

  // The row stays, empty and marked; the totals are what is left, as find counts it.
  const int row = RowOf(Path("big"));
  ASSERT_GT(row, 0);
  EXPECT_EQ(RowTexts(list->grid(), row),
            (std::vector<std::string>{Path("big"), "0", "0.00", "0.00"}));
  const QModelIndex cell = list->gridView()->model()->index(row - 1, 0);
  EXPECT_EQ(cell.data(Qt::AccessibleDescriptionRole).toString(), "Moved to the trash");
  EXPECT_FALSE(cell.data(Qt::DecorationRole).isNull());
  const auto [files, bytes] = FoundBelow(tree);
  EXPECT_EQ(list->totalsLine(), TotalsLine(bytes, files, Language::English, EnglishNumbers()));
  // Once there, it cannot go again.
  EXPECT_FALSE(list->CanShowMovedToTrash(Path("big")));

  // Every other row, its share and the order are those of an analysis of
  // the tree as it is now.
  Rows shown = AllRows(list->grid());
  shown.erase(shown.begin() + (row - 1));
  h->window->AnalyseAgain(list);
  EXPECT_EQ(AllRows(list->grid()), shown);
  EXPECT_TRUE(list->CanShowMovedToTrash(Path("small")));
}

TEST_F(MoveToTrashTest, WhereItCannotGoNothingIsDeletedAndAPlainMessageSaysSo) {
  struct Case {
    const char* language;
    std::string folder;
    std::deque<Answer> answers;
    std::optional<TrashOutcome> fake;  // unset: the desktop's trash
    bool removedBefore;
    std::string message;  // the last message; "" when the question is the only one
  };
  const std::string refused =
      "The folder could not be moved to the trash; nothing was deleted.\nIts file system may "
      "have no trash that can be used.\n\n";
  const Case cases[] = {
      {"E", "big", {Answer::Cancel}, std::nullopt, false, ""},
      {"E", "big", {Answer::Ok}, TrashOutcome{false, false, "Invalid cross-device link"}, false,
       refused + "@big\n\nReason: Invalid cross-device link"},
      {"E", "small", {Answer::Ok}, TrashOutcome{false, false, ""}, false, refused + "@small"},
      {"D", "big", {Answer::Ok}, TrashOutcome{false, false, "Read-only file system"}, false,
       "Der Ordner konnte nicht in den Papierkorb verschoben werden; es wurde nichts gelöscht.\n"
       "Sein Dateisystem hat womöglich keinen Papierkorb, der sich nutzen lässt.\n\n@big\n\n"
       "Grund: Read-only file system"},
      // The trash is named by text; a name that is not UTF-8 would be another folder.
      {"E", "bad\xff", {Answer::Ok}, std::nullopt, false,
       "This folder's name is not valid UTF-8 and cannot be handed to the trash; nothing was "
       "deleted.\n\n@bad\xef\xbf\xbd"},
      {"E", "small", {}, std::nullopt, true, "The directory no longer exists:\n@small"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + " " + c.language);
    Analyse(c.language);
    if (c.fake) actions->setTrash([&c](const std::string&) { return *c.fake; });
    const Rows before = AllRows(list->grid());
    const std::string totals = list->totalsLine();
    if (c.removedBefore) fs::remove_all(tree / c.folder);
    h->prompt.answers = c.answers;
    actions->MoveToTrash(Path(c.folder));

    std::string message = c.message;
    if (const std::size_t at = message.find('@'); at != std::string::npos) {
      message.replace(at, 1, tree.string() + "/");
    }
    ASSERT_FALSE(h->prompt.shown.empty());
    EXPECT_EQ(h->prompt.shown.back().text,
              message.empty() ? h->prompt.shown.front().text : message);
    EXPECT_EQ(h->prompt.shown.size(), c.removedBefore || message.empty() ? 1u : 2u);
    EXPECT_EQ(AllRows(list->grid()), before);
    EXPECT_EQ(list->totalsLine(), totals);
    if (!c.removedBefore) {
      EXPECT_TRUE(fs::exists(tree / c.folder / "f"));
    }
  }
}

TEST_F(MoveToTrashTest, DeleteOnARowAsksForItsFolderOnlyOutsideARunAndNotForTheStartRow) {
  Analyse("D");
  std::vector<std::string> trashed;
  actions->setTrash([&trashed](const std::string& path) {
    trashed.push_back(path);
    return TrashOutcome{true, false, ""};
  });
  QTableView* view = list->gridView();
  const auto pressDelete = [view] {
    QKeyEvent key(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &key);
  };
  // The start directory's own files: nothing to move, nothing asked.
  view->setCurrentIndex(view->model()->index(RowOf(tree.string()) - 1, 1));
  pressDelete();
  EXPECT_TRUE(h->prompt.shown.empty());

  // During a run it waits, as every row action does.
  bool pressed = false;
  h->window->setYieldHook([&] {
    if (pressed) return;
    pressed = true;
    view->setCurrentIndex(view->model()->index(RowOf(Path("small")) - 1, 0));
    pressDelete();
  });
  h->window->AnalyseAgain(list);
  EXPECT_TRUE(pressed);
  EXPECT_TRUE(h->prompt.shown.empty());
  h->window->setYieldHook({});

  view->setCurrentIndex(view->model()->index(RowOf(Path("small")) - 1, 2));
  pressDelete();
  ASSERT_EQ(h->prompt.shown.size(), 1u);
  EXPECT_EQ(h->prompt.shown[0].text, "Diesen Ordner in den Papierkorb verschieben?\n\n" +
                                         Path("small") + "\n\n1 Dateien, 0.02 MB");
  EXPECT_EQ(h->prompt.shown[0].title, "In den Papierkorb verschieben");
  EXPECT_EQ(trashed, std::vector<std::string>{Path("small")});
  const QModelIndex cell = view->model()->index(RowOf(Path("small")) - 1, 0);
  EXPECT_EQ(cell.data(Qt::AccessibleDescriptionRole).toString(), "In den Papierkorb verschoben");
}

}  // namespace
}  // namespace dw::testing
