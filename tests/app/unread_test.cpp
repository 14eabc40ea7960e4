// What an analysis could not read, in every place that shows an analysis:
// the rows and totals as ever, and a line, a mark and a count that say it.
// The session and CI run as root, where permissions cannot make a folder
// unreadable: the test reader fails the listings instead.
#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QLabel>
#include <set>

#include "engine/directory_source.h"
#include "shell/headless_report.h"
#include "tests/engine/scan_doubles.h"
#include "tests/support/captured_file.h"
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

// A windowless run into captured streams, reading through `source`.
struct Windowless {
  explicit Windowless(DirectorySource& source) {
    io.out = out.get();
    io.err = err.get();
    io.numbers = EnglishNumbers();
    io.now = [] { return std::string("20/12/2026 10:00:00"); };
    io.source = &source;
  }
  // Standard error's lines.
  std::vector<std::string> ErrLines() const {
    std::vector<std::string> lines;
    const std::string all = err.text();
    for (std::size_t at = 0; at < all.size();) {
      const std::size_t end = all.find('\n', at);
      lines.push_back(all.substr(at, end - at));
      at = end == std::string::npos ? all.size() : end + 1;
    }
    return lines;
  }
  Captured out, err;
  HeadlessOutput io;
};

// The date of a block's second line replaced, so that two saves compare.
std::string WithDate(std::string block) {
  const std::string head = "executed at ";
  const std::size_t at = block.find(head) + head.size();
  return block.replace(at, block.find("\r\n", at) - at, "20/12/2026 10:00:00");
}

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
  // --report writes the same block.
  Windowless run(u.source);
  EXPECT_EQ(WriteReports("-", Language::English, {t.root()}, run.io), exit_code::kFailed);
  EXPECT_EQ(WithDate(block), run.out.text());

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

// As du: one line per folder on standard error, then how many there were;
// the rows are written all the same, with exit status 1. --csv gets no new
// column.
TEST(Unread, TheWindowlessModesNameEachFolderOnStandardErrorAndExitWith1) {
  UnreadTree u;
  const FixtureTree& t = u.tree;
  const std::set<std::string> folders = {
      "dirweigh: cannot read '" + t.Path("locked") + "': Permission denied",
      "dirweigh: cannot read '" + t.Path("open/gone") + "': vanished during the analysis"};
  const std::string count = "dirweigh: " + t.root() + ": 2 folders could not be read (1 entry)";
  for (const bool csv : {false, true}) {
    Windowless run(u.source);
    const int code =
        csv ? WriteCsv(t.root(), run.io) : WriteReports("-", Language::English, {t.root()}, run.io);
    EXPECT_EQ(code, exit_code::kFailed) << csv;
    const std::vector<std::string> lines = run.ErrLines();
    ASSERT_EQ(lines.size(), 3u) << run.err.text();
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.begin() + 2), folders);
    EXPECT_EQ(lines[2], count);
    const std::string out = run.out.text();
    if (csv) {
      EXPECT_EQ(out.substr(0, out.find("\r\n")), "path,files,bytes,megabytes,percent");
      EXPECT_NE(out.find("\r\n" + t.Path("locked") + ",0,0,0.00,0.00\r\n"), std::string::npos)
          << out;
      EXPECT_NE(out.find("\r\n" + t.root() + ",1,0,0.00,0.00\r\n"), std::string::npos) << out;
    } else {
      EXPECT_NE(out.find("\r\n2 folders could not be read (1 entry)\r\n"), std::string::npos);
    }
  }

  // Read whole: nothing on standard error, exit status 0, the block as ever.
  Windowless whole(u.source);
  u.reader.openErrors.clear();
  u.reader.statErrors.clear();
  EXPECT_EQ(WriteReports("-", Language::English, {t.root()}, whole.io), exit_code::kOk);
  EXPECT_EQ(whole.err.text(), "");
  EXPECT_NE(whole.out.text().find("Total: 3.50 Megabyte in 6 Files\r\n\r\n"), std::string::npos);

  // A name that would be a command to the terminal is escaped, as ls -b shows it.
  FixtureTree odd;
  odd.File("new\nline\x1b[2J/f", 1);
  FaultyReader reader;
  reader.openErrors = {{"new\nline\x1b[2J", EACCES}};
  LocalDirectorySource source(reader);
  Windowless escaped(source);
  EXPECT_EQ(WriteCsv(odd.root(), escaped.io), exit_code::kFailed);
  EXPECT_EQ(escaped.ErrLines().front(),
            "dirweigh: cannot read '" + odd.root() + "/new\\nline\\033[2J': Permission denied");
}

}  // namespace
}  // namespace dw::testing
