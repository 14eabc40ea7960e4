// What the window records in the history and the changes window over it:
// opened from a row's context menu beside its list, the rows of two real
// analyses compared, an earlier date chosen, both languages, and a picture.
#include "shell/changes_window.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <cmath>
#include <ctime>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QStatusTipEvent>

#include "dialogs/controls.h"
#include "shell/row_actions.h"
#include "engine/volumes.h"
#include "tests/support/history_records.h"
#include "tests/support/main_window_harness.h"
#include "view/size_chart.h"

namespace dw::testing {
namespace {

namespace fs = std::filesystem;

class ChangesWindowTest : public ::testing::Test {
 protected:
  void StartIn(const char* language) {
    h = std::make_unique<MainWindowHarness>(std::string("[Setup]\nSprache=") + language + "\n");
    tree = h->dir / "tree";
    MakeFile(tree / "own", 1000);
    MakeFile(tree / "www" / "index", 2'000'000);
    MakeFile(tree / "old logs" / "a", 700'000);
    ASSERT_TRUE(h->Start());
    // Laid out as a user first sees it: on a loaded machine the window's
    // area was once still unsized when the changes window was placed.
    QCoreApplication::processEvents();
    h->Choose(tree);
    list = h->window->listWindow(2);
  }
  // Start into the first list window again.
  void Analyse() {
    h->Activate(list);
    h->Click("StartButton");
  }
  // The row menu's last item, triggered as a click does; its status text
  // (why it is not offered) into whyNot.
  ChangesWindow* OpenFromMenu(std::string* whyNot = nullptr) {
    QMenu* menu = RowActions::Of(*list)->ShowMenu(0, QPoint(10, 10));
    if (menu == nullptr) return nullptr;
    QAction* item = menu->actions().back();
    EXPECT_EQ(item->text().toStdString(), ChangesMenuText(h->window->state().language));
    if (whyNot != nullptr) *whyNot = item->statusTip().toStdString();
    EXPECT_EQ(item->isEnabled(), item->statusTip().isEmpty());
    if (!item->isEnabled()) {
      menu->close();
      return nullptr;
    }
    item->trigger();
    menu->close();
    QMdiSubWindow* sub = h->window->mdiArea()->activeSubWindow();
    return sub != nullptr ? qobject_cast<ChangesWindow*>(sub->widget()) : nullptr;
  }
  std::string At(const std::string& name) const { return (tree / name).string(); }

  std::unique_ptr<MainWindowHarness> h;
  fs::path tree;
  ListWindow* list = nullptr;
};

TEST_F(ChangesWindowTest, ShowsEachRowsChangeLargestGrowthFirst) {
  StartIn("E");
  Analyse();
  MakeFile(tree / "www" / "more", 1'500'000);
  fs::remove_all(tree / "old logs");
  MakeFile(tree / "new one" / "b", 250'000);
  Analyse();

  ChangesWindow* changes = OpenFromMenu();
  ASSERT_NE(changes, nullptr);
  EXPECT_EQ(changes->windowTitle().toStdString(), "Changes in " + tree.string());
  ASSERT_EQ(changes->earlier().size(), 1u);
  ASSERT_EQ(changes->rowCount(), 4);
  const std::vector<QStringList> rows = {changes->rowTexts(0), changes->rowTexts(1),
                                         changes->rowTexts(2), changes->rowTexts(3)};
  EXPECT_EQ(rows[0], (QStringList{QString::fromStdString(At("www")), "1", "2", "2.00", "3.50",
                                  "+1.50", "+75.00"}));
  EXPECT_EQ(rows[1], (QStringList{QString::fromStdString(At("new one")), "", "1", "", "0.25",
                                  "+0.25", "new"}));
  EXPECT_EQ(rows[2], (QStringList{QString::fromStdString(tree.string()), "1", "1", "0.00", "0.00",
                                  "0.00", "0.00"}));
  EXPECT_EQ(rows[3], (QStringList{QString::fromStdString(At("old logs")), "1", "", "0.70", "",
                                  "-0.70", "gone"}));
  EXPECT_EQ(changes->totals()->text().toStdString(), "Change: +1.05 Megabyte (+38.87 %), +1 Files");
  // Two analyses are too few for a rate of growth.
  EXPECT_FALSE(changes->trend()->isVisibleTo(changes));

  // Beside its list window, and the list's own commands still work on it.
  const QMdiSubWindow* listSub = h->window->subWindowOf(list);
  const QMdiSubWindow* changesSub = h->window->mdiArea()->activeSubWindow();
  EXPECT_FALSE(changesSub->geometry().intersects(listSub->geometry()) &&
               changesSub->x() <= listSub->x());
  EXPECT_EQ(h->window->ActiveTag(), kNoTag);

  // A third analysis: the list of dates offers both earlier ones, latest
  // first, and the first one can be chosen.
  MakeFile(tree / "www" / "third", 500'000);
  Analyse();
  changes = OpenFromMenu();
  ASSERT_NE(changes, nullptr);
  ASSERT_EQ(changes->dates()->count(), 2);
  EXPECT_EQ(changes->rowTexts(0)[5], "+0.50");
  changes->ShowSince(1);
  EXPECT_EQ(changes->dates()->currentIndex(), 1);
  EXPECT_EQ(changes->rowTexts(0)[5], "+2.00");
  EXPECT_EQ(changes->rowCount(), 4);
  changes->dates()->setCurrentIndex(0);
  EXPECT_EQ(changes->rowTexts(0)[5], "+0.50");
  EXPECT_EQ(changes->rowCount(), 3);
}

TEST_F(ChangesWindowTest, RecordsOnlyAnalysesThatWentToTheirEnd) {
  StartIn("E");
  const auto recorded = [&] { return HistoryDatabase(h->history()).Read(tree.string()).analyses.size(); };

  // Stopped: nothing recorded, and nothing to compare.
  h->window->setYieldHook([&] { h->Click("StopButton"); });
  Analyse();
  h->window->setYieldHook({});
  EXPECT_EQ(recorded(), 0u);
  std::string whyNot;
  EXPECT_EQ(OpenFromMenu(&whyNot), nullptr);
  EXPECT_EQ(whyNot, "No complete analysis in this window yet");

  // The first complete one: recorded, and still nothing earlier to compare
  // with; the item says so, and the status panel shows it as a help text.
  Analyse();
  EXPECT_EQ(recorded(), 1u);
  EXPECT_EQ(OpenFromMenu(&whyNot), nullptr);
  EXPECT_EQ(whyNot, "No earlier analysis of " + tree.string() + " is recorded.");
  QStatusTipEvent tip(QString::fromStdString(whyNot));
  QApplication::sendEvent(h->window.get(), &tip);
  EXPECT_EQ(h->window->statusPanel()->text().toStdString(), whyNot);
  // Opened all the same (as a test can), the window says it in full.
  ChangesWindow changes(list->analysis(), h->history(), Language::English, EnglishNumbers());
  EXPECT_EQ(changes.rowCount(), 0);
  EXPECT_FALSE(changes.dates()->isEnabled());
  EXPECT_EQ(changes.totals()->text().toStdString(), whyNot);
  EXPECT_GE(changes.PreferredSize().width(),
            changes.fontMetrics().horizontalAdvance(changes.windowTitle()));

  // The settings key turns the recording off.
  h->settings.WritePrivateProfileString("Settings", "History", "0");
  Analyse();
  EXPECT_EQ(recorded(), 1u);
  h->settings.WritePrivateProfileString("Settings", "History", "1");
  Analyse();
  EXPECT_EQ(recorded(), 2u);
  EXPECT_TRUE(h->prompt.shown.empty());
}

TEST_F(ChangesWindowTest, ComparesInStepWithTheScanOptions) {
  StartIn("E");
  Analyse();
  h->window->SetExclusions({At("old logs")});
  Analyse();
  ChangesWindow* changes = OpenFromMenu();
  ASSERT_NE(changes, nullptr);
  // Left out now: excluded, not gone; the options and how they differ said
  // above the rows.
  EXPECT_EQ(changes->rowTexts(changes->rowCount() - 1),
            (QStringList{QString::fromStdString(At("old logs")), "1", "", "0.70", "", "-0.70",
                         "excluded"}));
  EXPECT_TRUE(changes->notes()->isVisibleTo(changes));
  EXPECT_EQ(changes->notes()->text().toStdString(),
            "Excluded from analysis: " + At("old logs") +
                "\nThe earlier analysis had other scan options: none");
  EXPECT_EQ(changes->dates()->itemText(0).endsWith(" (other scan options)"), true);

  // The whole tree again: compared with the first, the last one made alike.
  h->window->SetExclusions({});
  MakeFile(tree / "www" / "more", 500'000);
  Analyse();
  changes = OpenFromMenu();
  ASSERT_NE(changes, nullptr);
  ASSERT_EQ(changes->dates()->count(), 2);
  EXPECT_EQ(changes->dates()->currentIndex(), 1);
  EXPECT_TRUE(changes->dates()->itemText(0).endsWith(" (other scan options)"));
  EXPECT_FALSE(changes->dates()->itemText(1).endsWith(")"));
  EXPECT_FALSE(changes->notes()->isVisibleTo(changes));
  EXPECT_EQ(changes->rowTexts(0)[5], "+0.50");
}

TEST_F(ChangesWindowTest, ShowsTheRowsAsATreeOpenedToWhereItGrew) {
  StartIn("E");
  MakeFile(tree / "www" / "static" / "img" / "logo", 1'200'000);
  MakeFile(tree / "www" / "static" / "css", 100);
  Analyse();
  MakeFile(tree / "www" / "static" / "img" / "photo", 1'500'000);
  Analyse();
  ChangesWindow* changes = OpenFromMenu();
  ASSERT_NE(changes, nullptr);
  // The rows at the top as before; below www the folders it kept.
  ASSERT_EQ(changes->rowCount(), 3);
  EXPECT_EQ(changes->rowTexts(0)[0].toStdString(), At("www"));
  const QModelIndex img = changes->indexOf(At("www/static/img"));
  ASSERT_TRUE(img.isValid());
  EXPECT_EQ(changes->textsOf(img),
            (QStringList{"img", "1", "2", "1.20", "2.70", "+1.50", "+125.00"}));
  EXPECT_EQ(changes->table()->model()->data(img, Qt::AccessibleTextRole).toString().toStdString(),
            At("www/static/img"));
  // Opened down to it, and it is the one chosen.
  EXPECT_TRUE(changes->table()->isExpanded(img.parent()));
  EXPECT_TRUE(changes->table()->isExpanded(img.parent().parent()));
  EXPECT_EQ(changes->currentPath(), At("www/static/img"));
  EXPECT_FALSE(changes->indexOf(At("www/static/css")).isValid());
}

TEST_F(ChangesWindowTest, ShowsTheChosenSizeOverTimeAndWhenTheFileSystemIsFull) {
  StartIn("E");
  // A gigabyte a day for three days, recorded; the present analysis not.
  const HistoryDatabase history(h->history());
  const std::int64_t now = std::time(nullptr);
  const auto analysis = [&](int daysAgo) {
    const std::int64_t www = 5'000'000'000 - std::int64_t{daysAgo} * 1'000'000'000;
    return Analysis(now - daysAgo * 86400, tree.string(), {{tree.string(), 1, 1000}, {At("www"), 9, www}});
  };
  for (int daysAgo = 3; daysAgo >= 1; --daysAgo) Recorded(history, analysis(daysAgo));
  ChangesWindow changes(analysis(0), h->history(), Language::English, EnglishNumbers());
  // Where it grew is chosen, and its chart has every analysis.
  ASSERT_EQ(changes.currentPath(), At("www"));
  ASSERT_EQ(changes.chart()->points().size(), 4u);
  EXPECT_EQ(changes.chart()->points().back().bytes, 5'000'000'000);
  EXPECT_EQ(changes.chart()->accessibleName().toStdString(), "Size of " + At("www") + " over time");
  EXPECT_TRUE(changes.chart()->accessibleDescription().startsWith("From 2,000.00 MB on "));
  changes.table()->setCurrentIndex(changes.indexOf(tree.string()));
  EXPECT_EQ(changes.chart()->points().front().bytes, 1000);

  // The free space over a gigabyte a day (the disk's free space may move a
  // little meanwhile).
  VolumeSpace space;
  ASSERT_EQ(ReadSpace(tree.string(), space), 0);
  const double days = std::max(1.0, std::round(static_cast<double>(space.free) / 1e9));
  EXPECT_TRUE(changes.trend()->isVisibleTo(&changes));
  const std::string trend = changes.trend()->text().toStdString();
  const std::string said = "At this rate the file system is full in about ";
  ASSERT_EQ(trend.substr(0, said.size()), said);
  EXPECT_NEAR(std::stod(trend.substr(said.size())), days, 1.0) << trend;
}

TEST_F(ChangesWindowTest, EscAndCtrlF4CloseIt) {
  StartIn("E");
  Analyse();
  Analyse();
  for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape),
                                    QKeyCombination(Qt::ControlModifier, Qt::Key_F4)}) {
    QPointer<ChangesWindow> changes = OpenFromMenu();
    ASSERT_FALSE(changes.isNull());
    QPointer<QMdiSubWindow> sub = h->window->mdiArea()->activeSubWindow();
    changes->table()->setFocus();
    // As a key press comes: first offered to the shortcuts, which the window
    // keeps from the main window's Esc (Stop), then delivered.
    QKeyEvent offer(QEvent::ShortcutOverride, key.key(), key.keyboardModifiers());
    QApplication::sendEvent(changes->table(), &offer);
    EXPECT_TRUE(offer.isAccepted());
    QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
    QApplication::sendEvent(changes->table(), &press);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sub.isNull());
    EXPECT_TRUE(changes.isNull());
  }
  // Other keys are the table's as ever.
  ChangesWindow* changes = OpenFromMenu();
  ASSERT_NE(changes, nullptr);
  QKeyEvent offer(QEvent::ShortcutOverride, Qt::Key_F4, Qt::NoModifier);
  QApplication::sendEvent(changes->table(), &offer);
  EXPECT_FALSE(offer.isAccepted());
}

TEST_F(ChangesWindowTest, SpeaksGermanWithGermanNumbersAndFitsItsTexts) {
  StartIn("D");
  Analyse();
  MakeFile(tree / "www" / "more", 0);
  fs::resize_file(tree / "www" / "more", 1'234'567'000);  // sparse
  Analyse();
  QMenu* menu = RowActions::Of(*list)->ShowMenu(0, QPoint(10, 10));
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->actions().back()->text(), QString("Änderungen seit ..."));
  menu->close();
  auto* changes = new ChangesWindow(list->analysis(), h->history(), Language::German,
                                    GermanNumbers());
  const std::unique_ptr<ChangesWindow> owned(changes);
  changes->setAttribute(Qt::WA_DeleteOnClose, false);
  changes->show();
  QApplication::processEvents();
  EXPECT_EQ(changes->windowTitle().toStdString(), "Änderungen in " + tree.string());
  EXPECT_EQ(changes->rowTexts(0)[4], "1.236,57");
  EXPECT_EQ(changes->rowTexts(0)[5], "+1.234,57");
  EXPECT_EQ(changes->totals()->text().toStdString(),
            "Änderung: +1.234,57 Megabyte (+45.707,77 %), +1 Dateien");
  EXPECT_EQ(changes->dates()->accessibleName(), "Verglichen mit:");
  EXPECT_EQ(changes->table()->accessibleName(), "Änderungen");

  // No heading is cut off and every number is shown whole.
  const QHeaderView* header = changes->table()->header();
  for (int c = 0; c < changes->table()->model()->columnCount(); ++c) {
    const QString heading = changes->table()->model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_GE(header->sectionSize(c), header->fontMetrics().size(0, heading).width()) << c;
    for (int r = 0; r < changes->rowCount(); ++r) {
      EXPECT_GE(header->sectionSize(c),
                changes->table()->fontMetrics().horizontalAdvance(changes->rowTexts(r)[c]))
          << r << "," << c;
    }
  }
  const QImage picture = changes->grab().toImage();
  EXPECT_FALSE(picture.isNull());
  if (const char* out = std::getenv("DIRWEIGH_PICTURES")) {
    picture.save(QString::fromLocal8Bit(out) + "/changes-window-D.png");
  }
}

}  // namespace
}  // namespace dw::testing
