// What an analysis could not read, in every place that shows an analysis:
// the rows and totals as ever, and a line, a mark and a count that say it.
// The session and CI run as root, where permissions cannot make a folder
// unreadable: the test reader fails the listings instead.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QLabel>
#include <set>

#include "engine/directory_source.h"
#include "tests/engine/scan_doubles.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/main_window_harness.h"

namespace dw::testing {
namespace {

// keep (1 file), locked (2 files, cannot be opened), open (1 file, and the
// folder gone, which vanished), and a file of its own whose length cannot
// be read.
struct UnreadTree {
  UnreadTree() {
    tree.File("keep/a", 1000000);
    tree.File("locked/l1", 3);
    tree.File("locked/l2", 3);
    tree.File("open/o1", 2000000);
    tree.File("open/gone/g", 5);
    tree.File("own", 500000);
    reader.openErrors = {{"locked", EACCES}, {"gone", ENOENT}};
    reader.statErrors = {{"own", ENOENT}};
  }
  FixtureTree tree;
  FaultyReader reader;
  LocalDirectorySource source{reader};
};

// The rows as the window shows them, by path: files and megabytes.
std::map<std::string, std::pair<std::string, std::string>> RowsOf(const GridStore& grid) {
  std::map<std::string, std::pair<std::string, std::string>> rows;
  for (int r = 1; r < grid.rowCount() - 1; ++r) {
    rows[grid.text(r, 0)] = {grid.text(r, 1), grid.text(r, 2)};
  }
  return rows;
}

TEST(Unread, TheListWindowSaysItInALineAndMarksTheRowsItLiesIn) {
  UnreadTree u;
  const FixtureTree& t = u.tree;
  MainWindowHarness h;
  ASSERT_TRUE(h.Start());
  h.window->setDirectorySource(&u.source);
  h.Choose(t.root());
  h.Activate(h.window->listWindow(2));
  const QRect gridAsEver = h.window->listWindow(2)->gridView()->geometry();
  h.Click("StartButton");
  ListWindow& list = *h.window->listWindow(2);

  // The rows and totals as they always were: what could not be read counts 0.
  using Row = std::pair<std::string, std::string>;
  EXPECT_EQ(RowsOf(list.grid()), (std::map<std::string, Row>{{t.root(), {"1", "0.00"}},
                                                             {t.Path("keep"), {"1", "1.00"}},
                                                             {t.Path("locked"), {"0", "0.00"}},
                                                             {t.Path("open"), {"1", "2.00"}}}));
  EXPECT_EQ(list.totalsLine(), "Total: 3.00 Megabyte in 3 Files");
  EXPECT_TRUE(h.prompt.shown.empty());

  const auto* note = list.findChild<QLabel*>("UnreadNote");
  ASSERT_NE(note, nullptr);
  EXPECT_TRUE(note->isVisible());
  EXPECT_EQ(note->text().toStdString(), "2 folders could not be read (1 entry)");
  EXPECT_EQ(note->accessibleName(), note->text());
  EXPECT_EQ(note->textFormat(), Qt::PlainText);
  EXPECT_EQ(note->toolTip().toStdString(),
            "2 folders could not be read (1 entry)\n" + t.Path("locked") + ": Permission denied\n" +
                t.Path("open/gone") + ": vanished during the analysis");
  EXPECT_LT(list.gridView()->geometry().bottom(), note->geometry().top());
  EXPECT_EQ(list.findChild<QLabel*>("ScanOptionsNote"), nullptr);

  // A mark in the name cell of each row whose part holds it; the texts stay.
  const std::set<std::string> marked = {t.root(), t.Path("locked"), t.Path("open")};
  const QAbstractItemModel* model = list.gridView()->model();
  for (int r = 0; r + 1 < model->rowCount(); ++r) {
    const QModelIndex cell = model->index(r, 0);
    const std::string path = cell.data(Qt::DisplayRole).toString().toStdString();
    const bool isMarked = marked.count(path) > 0;
    EXPECT_EQ(!cell.data(Qt::DecorationRole).value<QIcon>().isNull(), isMarked) << path;
    EXPECT_EQ(cell.data(Qt::AccessibleDescriptionRole).toString().toStdString(),
              isMarked ? "Holds folders that could not be read" : "")
        << path;
    EXPECT_FALSE(model->index(r, 1).data(Qt::DecorationRole).isValid()) << path;
  }

  // The saved block: the line after the totals, the rows as they are.
  const std::string saved = (h.dir / "saved.txt").string();
  h.prompt.files = {saved};
  h.Click("SpeichernButton");
  const std::string block = ReadBytes(saved);
  EXPECT_NE(block.find("Total: 3.00 Megabyte in 3 Files\r\n"
                       "2 folders could not be read (1 entry)\r\n\r\n"),
            std::string::npos)
      << block;

  // Read whole, the window is as it always was: no line, no mark.
  h.window->setDirectorySource(nullptr);
  h.Activate(&list);
  h.Click("StartButton");
  EXPECT_FALSE(note->isVisible());
  EXPECT_EQ(list.gridView()->geometry(), gridAsEver);
  for (int r = 0; r + 1 < model->rowCount(); ++r) {
    EXPECT_TRUE(model->index(r, 0).data(Qt::DecorationRole).isNull()) << r;
  }
}

}  // namespace
}  // namespace dw::testing
