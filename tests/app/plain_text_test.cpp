// Names that look like markup or hold control characters, in every window
// that shows a name, a path or a pattern: every label is plain text, and
// every label, tip and title shows the name as it is.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QMenu>
#include <algorithm>

#include "dialogs/controls.h"
#include "dialogs/exclusions_dialog.h"
#include "dialogs/path_text.h"
#include "engine/scan_options.h"
#include "engine/unread.h"
#include "shell/changes_window.h"
#include "tests/support/main_window_harness.h"
#include "tests/support/script_harness.h"
#include "tests/support/shown_tip.h"

namespace dw::testing {
namespace {

namespace fs = std::filesystem;

// Texts compared as UTF-8, so that a failure shows them.
std::string S(const QString& text) {
  return text.toStdString();
}
std::string S(const std::string& bytes) {
  return DisplayText(bytes).toStdString();
}

// A tip shows its text as it is when it either looks like no markup or is
// that text escaped: "<b>x" as a tip would show a bold x.
void ExpectPlainTip(const QString& tip, const QString& where) {
  if (tip.isEmpty()) return;
  EXPECT_EQ(S(PlainTip(ShownTip(tip))), S(tip)) << where.toStdString();
}

// Every label under `root` is plain text on one line; every tip of a widget,
// of a list's item or of a combo box's entry shows its text as it is.
void ExpectPlainEverywhere(QWidget& root) {
  QList<QWidget*> widgets = root.findChildren<QWidget*>();
  widgets.prepend(&root);
  for (QWidget* w : widgets) {
    const QString where = w->metaObject()->className() + (" " + w->objectName());
    if (auto* label = qobject_cast<QLabel*>(w)) {
      // One line, as high as the label is: no control character breaks it.
      const QString text = label->text();
      EXPECT_TRUE(std::none_of(text.begin(), text.end(),
                               [](QChar c) { return c.category() == QChar::Other_Control; }))
          << where.toStdString() << ": " << text.toStdString();
      EXPECT_EQ(label->textFormat(), Qt::PlainText)
          << where.toStdString() << ": " << label->text().toStdString();
    }
    ExpectPlainTip(w->toolTip(), where);
    const QAbstractItemModel* model = nullptr;
    if (auto* view = qobject_cast<QAbstractItemView*>(w)) model = view->model();
    if (auto* combo = qobject_cast<QComboBox*>(w)) model = combo->model();
    if (model == nullptr) continue;
    for (int r = 0; r < model->rowCount(); ++r) {
      for (int c = 0; c < model->columnCount(); ++c) {
        ExpectPlainTip(model->index(r, c).data(Qt::ToolTipRole).toString(), where);
      }
    }
  }
}

// What a label shows: its text, and its tip where the text is cut.
QString Whole(const QLabel& label) {
  return label.toolTip().isEmpty() ? label.text() : ShownTip(label.toolTip());
}

QStringList MenuTexts(QMenu* menu) {
  emit menu->aboutToShow();
  QStringList texts;
  for (const QAction* a : menu->actions()) {
    QString text = a->text();
    // The mnemonic marks: "&&" is a shown "&", a lone "&" marks the next key.
    text.replace(QLatin1String("&&"), QString(QChar(0xE000)));
    text.remove('&');
    texts << text.replace(QChar(0xE000), '&');
  }
  return texts;
}

struct Fixture {
  const char* name;
  std::string root;                // the start directory's own name
  std::vector<std::string> names;  // its folders
  std::vector<std::string> patterns;
};

const Fixture kFixtures[] = {
    {"markup",
     "<b>root [*]",
     {"<b>bold", "<img src=x width=20000 height=20000>", "a &amp; <i>b", "[*] star", "&File",
      "<u>under"},
     {"<i>skip*", "[*]", "a &amp; <b>"}},
    {"control characters",
     "ctl\x1b[31m root",
     {"tab\there", "new\nline", "esc\x1b]0;title\a", "c1 \xc2\x9b", "del\x7f",
      "rlo\xe2\x80\xaetxt.exe"},
     {"tab\tpattern", "esc\x1b[0m*"}},
};

TEST(PlainText, EveryWindowShowsNamesPathsAndPatternsAsTheyAre) {
  for (const Fixture& f : kFixtures) {
    SCOPED_TRACE(f.name);
    std::string settings = "[Setup]\nSprache=E\n[Ausnahmen]\n";
    for (std::size_t k = 0; k < f.patterns.size(); ++k) {
      settings += "Muster" + std::to_string(k) + "=" + f.patterns[k] + "\n";
    }
    MainWindowHarness h(settings);
    const fs::path root = h.dir / f.root;
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < f.names.size(); ++i) {
      MakeFile(root / f.names[i] / "f", 1000 * (i + 1));
      paths.push_back((root / f.names[i]).string());
    }
    // A script of the folders that a settings file can hold.
    settings += "[Script]\n";
    int place = 0;
    for (const std::string& path : paths) {
      if (path.find('\n') == std::string::npos) {
        settings += "Pfad" + std::to_string(place++) + "=" + path + "\n";
      }
    }
    WriteBytes(h.settings.path(), settings);
    ASSERT_TRUE(h.Start());

    // The selection window on the start directory, the list window analysed.
    h.Choose(root / f.names[0]);
    h.Choose(root);
    ListWindow* list = h.window->listWindow(2);
    h.Activate(list);
    h.Click("StartButton");
    ASSERT_EQ(list->grid().rowCount(), static_cast<int>(paths.size()) + 3);
    Unread unread;
    unread.folders = 2;
    unread.rows = {paths[0]};
    unread.first = {{paths[0] + "/" + f.names[1], EACCES}, {paths[1] + "/" + f.names[2], ENOENT}};
    list->setUnread(unread, Language::English);
    h.Click("ChartButton");
    ExpectPlainEverywhere(*h.window);

    const std::string start = S(root.string());
    // As a line of a label or a menu shows it: control characters as pictures.
    const std::string startLine = S(OneLineText(DisplayText(root.string())));
    QMdiSubWindow* listSub = h.window->subWindowOf(list);
    EXPECT_EQ(S(ShownTitle(listSub->windowTitle())), start);
    EXPECT_EQ(S(ShownTitle(list->windowTitle())), start);
    EXPECT_EQ(S(list->accessibleName()), start);
    // Each folder whole in the legend, the patterns in the options' line,
    // the folders that could not be read in its tip.
    std::vector<std::string> legend;
    for (int i = 0; i < 10; ++i) {
      auto* label = qobject_cast<QLabel*>(list->controls().tryFind("Legende", i));
      if (label != nullptr && label->isVisible()) legend.push_back(S(Whole(*label)));
    }
    for (const std::string& path : paths) {
      EXPECT_NE(std::find(legend.begin(), legend.end(), S(path)), legend.end()) << path;
    }
    auto* options = list->findChild<QLabel*>("ScanOptionsNote");
    ASSERT_NE(options, nullptr);
    ScanOptions inForce;
    inForce.exclude = f.patterns;
    EXPECT_EQ(S(Whole(*options)), S(ScanOptionsLine(Language::English, inForce)));
    auto* unreadNote = list->findChild<QLabel*>("UnreadNote");
    ASSERT_NE(unreadNote, nullptr);
    EXPECT_EQ(S(ShownTip(unreadNote->toolTip())), S(UnreadDetails(Language::English, unread)));
    EXPECT_NE(S(ShownTip(unreadNote->toolTip())).find(S(f.names[1])), std::string::npos);
    // The selection window's list and the Window menu name the folders too.
    EXPECT_EQ(S(ShownTip(h.window->selectWindow()->findChild<DirList*>("Dir1")->toolTip())), start);
    EXPECT_TRUE(
        MenuTexts(h.window->windowMenu()).contains(QString::fromStdString("2 " + startLine)));

    // The changes window of the list: its title and its line below the table.
    ChangesWindow* changes = OpenChangesWindow(*h.window, *list);
    ASSERT_NE(changes, nullptr);
    ExpectPlainEverywhere(*changes);
    EXPECT_EQ(S(ShownTitle(changes->windowTitle())), "Changes in " + start);
    EXPECT_EQ(S(ShownTitle(h.window->mdiArea()->activeSubWindow()->windowTitle())),
              "Changes in " + start);
    EXPECT_EQ(S(changes->totals()->text()),
              "No earlier analysis of " + startLine + " is recorded.");
    EXPECT_TRUE(MenuTexts(h.window->windowMenu())
                    .contains(QString::fromStdString("3 Changes in " + startLine)));

    // The script window over the list window: the proposed directory and
    // the stored script.
    h.Activate(list);
    ScriptWindow* script = OpenScript(h);
    ExpectPlainEverywhere(*script);
    EXPECT_EQ(S(script->controls().get<Panel3D>("AktDir")->text()), start);
    const auto* entries = script->controls().get<QListWidget>("ScriptList");
    for (int r = 0; r < entries->count(); ++r) {
      EXPECT_EQ(S(entries->item(r)->text()), S(script->entries()[static_cast<std::size_t>(r)]));
    }
    EXPECT_EQ(entries->count(), place);
    script->close();

    // The exclusions dialog with the patterns in force.
    ExclusionsDialog dialog(f.patterns, Language::English, {}, h.window.get());
    ExpectPlainEverywhere(dialog);
    ASSERT_EQ(dialog.list()->count(), static_cast<int>(f.patterns.size()));
    for (int r = 0; r < dialog.list()->count(); ++r) {
      EXPECT_EQ(S(dialog.list()->item(r)->text()), S(f.patterns[static_cast<std::size_t>(r)]));
    }
  }
}

}  // namespace
}  // namespace dw::testing
