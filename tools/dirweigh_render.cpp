// Builds each window in both languages on the offscreen platform, saves a
// PNG of it per language into OUTDIR and lists every caption that does not
// fit its place. Exit status 1 when a caption is clipped.
#include <QAction>
#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/prompt.h"
#include "base/settings.h"
#include "dialogs/about_box.h"
#include "dialogs/captions.h"
#include "dialogs/controls.h"
#include "dialogs/drive_list.h"
#include "dialogs/exclusions_dialog.h"
#include "dialogs/language_dialog.h"
#include "dialogs/layout.h"
#include "dialogs/script_window.h"
#include "dialogs/select_window.h"
#include "engine/grid_ops.h"
#include "engine/language.h"
#include "engine/run.h"
#include "shell/changes_window.h"
#include "shell/list_window.h"
#include "shell/row_actions.h"
#include "tools/render_shell.h"

namespace {

// A table of named builders drives the program: main calls each builder once per language and gets
// back a Shown with what it needs to picture and check one window. Shown owns the window, and its
// raw pointers refer to widgets that live no longer than that window, so the whole of it is
// dropped before the next is built. Some builders already show their window and open a popup or
// take a picture; main then shows the window, lets Qt deliver pending events, saves and measures.
// The shared prompt and reporter write to standard error, which keeps standard output for results.
struct Shown {
  std::unique_ptr<QWidget> window;
  std::vector<QWidget*> captioned;  // the widgets whose captions are checked
  QWidget* picture = nullptr;       // what is saved; nullptr: the window
  std::optional<QPixmap> taken{};   // a picture taken while the window was busy
};

// The name becomes the first part of the PNG's file name, so two entries with one name would
// overwrite each other's pictures. The builder must make a fresh window on each call, because main
// destroys it after use.
struct Entry {
  const char* name;
  std::function<Shown(dw::Language)> build;
};

// Every control of a built window is checked.
std::vector<QWidget*> All(const dw::WindowLayout& design, const dw::Controls& controls) {
  // The pointers own nothing. Callers collect them before they move the window into a Shown;
  // moving the unique_ptr leaves the widgets where they are, so the pointers stay good.
  std::vector<QWidget*> all;
  for (const dw::ControlLayout& c : design.controls) all.push_back(controls.find(c.name, c.index));
  return all;
}

// Renders without anybody to answer: a message box would only be a fault here.
class NoPrompt : public dw::Prompt {
 public:
  // Answering Ok lets the rendering go on. The message is seen on standard error only and does not
  // change the exit status.
  dw::Answer Message(const std::string& text, const std::string&, dw::Buttons, bool) override {
    std::fprintf(stderr, "unexpected message: %s\n", text.c_str());
    return dw::Answer::Ok;
  }
  std::optional<std::string> SaveFile(const dw::SaveDialogRequest&) override {
    return std::nullopt;
  }
};

class StderrReporter : public dw::ErrorReporter {
 public:
  void ReportError(std::string_view procedure, int number, long statement,
                   std::string_view text) override {
    // A string_view need not end in a zero byte, so each text is printed with its length; the
    // precision of %.*s must be an int, hence the casts.
    std::fprintf(stderr, "%.*s: error %d at %ld: %.*s\n", static_cast<int>(procedure.size()),
                 procedure.data(), number, statement, static_cast<int>(text.size()), text.data());
  }
};

// At namespace scope these two outlive the windows, which are built and destroyed inside main.
NoPrompt prompt;
StderrReporter reporter;

Shown Select(dw::Language language) {
  auto window =
      std::make_unique<dw::SelectWindow>(prompt, reporter, [language] { return language; });
  // A directory every machine has, so that the pictures compare.
  window->setStartDirectory("/usr");
  std::vector<QWidget*> all = All(dw::SelectWindowLayout(), window->controls());
  return {std::move(window), std::move(all)};
}

// The selection window with its drive list open: each volume with its free
// space and size (the machine's own volumes).
Shown SelectDrives(dw::Language language) {
  Shown s = Select(language);
  // Select puts a SelectWindow into the Shown on each call, so the cast needs no check.
  auto* drives = static_cast<dw::SelectWindow*>(s.window.get())->controls().get<dw::DriveList>(
      "Drive1");
  s.window->show();
  drives->showPopup();
  QApplication::processEvents();
  // The open list is a top-level window of its own, and a grab of the selection window would not
  // contain it. The captions checked are still those of the selection window.
  s.picture = drives->view()->window();
  return s;
}

// A script run with nothing behind it: each analysis only calls the hook.
class PictureRunHost : public dw::ScriptRunHost {
 public:
  // May stay empty: the still pictures of the script window use a host without a hook, and
  // AnalyseInNewWindow then does nothing.
  std::function<void()> onAnalysis;
  bool RunActive() const override { return false; }
  void BeginRun() override {}
  void SetStartDirectory(const std::string&) override {}
  void AnalyseInNewWindow() override {
    if (onAnalysis) onAnalysis();
  }
  bool StopRequested() const override { return false; }
  bool CheckFreeResources() override { return false; }
  void EndRun() override {}
  void RequestStop() override {}
};

// The script window over a settings file holding `places`, with /usr as the
// chosen directory; `host` may be nullptr.
std::unique_ptr<dw::ScriptWindow> ScriptWindowWith(dw::Language language,
                                                   const std::vector<std::string>& places,
                                                   std::unique_ptr<PictureRunHost> host) {
  // Static, so that the file outlasts the windows made from it and is shared by all calls; the
  // folder is removed when the program ends. The folder is declared first because the settings
  // path is taken from it.
  static QTemporaryDir folder;
  static dw::ProfileFile settings(folder.filePath("Dirweigh.ini").toStdString());
  // Writes each place, also the empty ones, since the file still holds what the previous call
  // wrote. With five entries, places 0 to 4 get a path and the rest get "". Entries beyond
  // kScriptPlaces would be left out.
  for (int place = 0; place < dw::ini::kScriptPlaces; ++place) {
    const auto i = static_cast<std::size_t>(place);
    settings.WritePrivateProfileString(dw::ini::kScriptSection, dw::ini::ScriptKey(place),
                                       i < places.size() ? places[i] : "");
  }
  if (host == nullptr) host = std::make_unique<PictureRunHost>();
  auto window = std::make_unique<dw::ScriptWindow>(
      dw::ScriptServices{prompt, reporter, settings, [language] { return language; }},
      std::move(host));
  window->Load(nullptr, "/usr", "/usr");
  window->setHelpTexts(dw::SetCaptionsScript(window->controls(), language, reporter));
  return window;
}

Shown Script(dw::Language language) {
  auto window = ScriptWindowWith(language, {}, nullptr);
  std::vector<QWidget*> all = All(dw::ScriptWindowLayout(), window->controls());
  return {std::move(window), std::move(all), nullptr, {}};
}

// Holds five paths; the index of each is the script place it is written to.
const std::vector<std::string> kThreeEntries = {"/var", "/usr/share", "/etc", "/srv/Backup",
                                                "/srv/archiv"};

Shown ScriptWithEntries(dw::Language language) {
  auto window = ScriptWindowWith(language, kThreeEntries, nullptr);
  std::vector<QWidget*> all = All(dw::ScriptWindowLayout(), window->controls());
  return {std::move(window), std::move(all), nullptr, {}};
}

// The window as it looks while the second of the three entries is analysed.
Shown ScriptRunning(dw::Language language) {
  auto host = std::make_unique<PictureRunHost>();
  // Taken before the host is moved away, because the hook can only be set once the window exists.
  PictureRunHost* hook = host.get();
  auto window = ScriptWindowWith(language, kThreeEntries, std::move(host));
  Shown s{nullptr, All(dw::ScriptWindowLayout(), window->controls()), nullptr, {}};
  int analyses = 0;
  dw::ScriptWindow* w = window.get();
  // Captures locals by reference, so it may run only during RunScript below, never after this
  // function has returned. It uses w because s.window is still null at that time.
  hook->onAnalysis = [&] {
    // The first analysis counts to 1 and returns, the second takes the picture, later ones return
    // again. A run with fewer than two analyses leaves taken empty, and main then grabs the window
    // as it is after the run.
    if (++analyses != 2) return;
    w->show();
    QApplication::processEvents();
    // Grabbed here because the running state is gone once RunScript returns; main prefers this
    // picture to a new grab.
    s.taken = w->grab();
  };
  window->RunScript();
  s.window = std::move(window);
  return s;
}

Shown About(dw::Language language) {
  auto box = std::make_unique<dw::AboutBox>(language);
  std::vector<QWidget*> all = All(dw::AboutBoxLayout(), box->controls());
  return {std::move(box), std::move(all)};
}

// Ignores the language: the dialog is built the same way for both, and its choice callback does
// nothing.
Shown LanguageChoice(dw::Language) {
  auto dialog = std::make_unique<dw::LanguageDialog>([](dw::Language) {});
  std::vector<QWidget*> all = All(dw::LanguageDialogLayout(), dialog->controls());
  return {std::move(dialog), std::move(all)};
}

// The bare tables of the main and the list window with their captions (the
// menu items the main window would register are stand-ins here).
Shown MainLayout(dw::Language language) {
  Shown s{std::make_unique<QWidget>(), {}};
  dw::Controls controls = dw::BuildControls(dw::MainWindowLayout(), s.window.get());
  // The actions must be registered before SetCaptionsParent gets the controls. The window is their
  // parent and deletes them.
  for (int i = 1; i <= 3; ++i) controls.addAction("mnuLeiste", i, new QAction(s.window.get()));
  for (int i = 1; i <= 2; ++i) controls.addAction("mnuFile", i, new QAction(s.window.get()));
  controls.addAction("mnuOptionen", -1, new QAction(s.window.get()));
  for (int i = 1; i <= 3; ++i) controls.addAction("mnuOption", i, new QAction(s.window.get()));
  dw::SetCaptionsParent(controls, language, reporter);
  s.captioned = All(dw::MainWindowLayout(), controls);
  return s;
}

// listFrame: the grid side, else the chart side.
Shown ListLayout(dw::Language language, bool listFrame) {
  Shown s{std::make_unique<QWidget>(), {}};
  dw::Controls controls = dw::BuildControls(dw::ListWindowLayout(), s.window.get());
  dw::SetCaptionsChild(controls, language, reporter);
  controls.find("FrameListe")->setVisible(listFrame);
  controls.find("FrameChart")->setVisible(!listFrame);
  // Takes the controls of both frames, so the captions of the hidden side are checked too.
  s.captioned = All(dw::ListWindowLayout(), controls);
  return s;
}

// The main window holding a finished analysis, or its list window alone.
Shown MainWindowShown(dw::Language language, bool listWindowOnly) {
  std::unique_ptr<dw::MainWindow> main = dw::render::MainWindowWithAnalysis(language);
  // Status 2 stands for a failure to render, as in main, and keeps it apart from 1 for clipped
  // captions.
  if (main == nullptr) std::exit(2);
  Shown s;
  dw::ListWindow* list = main->listWindow(2);
  const dw::WindowLayout& design = listWindowOnly ? dw::ListWindowLayout() : dw::MainWindowLayout();
  const dw::Controls& controls = listWindowOnly ? list->controls() : main->controls();
  for (const dw::ControlLayout& c : design.controls) {
    QWidget* w = controls.find(c.name, c.index);
    // Unlike All, leaves hidden controls out. The entries whose names start with "layout-" check
    // the full tables of both windows.
    if (!w->isHidden()) s.captioned.push_back(w);
  }
  if (listWindowOnly) s.picture = main->subWindowOf(list);
  s.window = std::move(main);
  return s;
}

// The main window with the changes since an earlier analysis beside the list.
Shown ChangesShown(dw::Language language) {
  std::unique_ptr<dw::MainWindow> main = dw::render::MainWindowWithAnalysis(language, true);
  if (main == nullptr) std::exit(2);
  Shown s;
  // The changes window is found only while it is the active subwindow. Otherwise nothing is
  // checked, but the picture is still saved.
  if (QMdiSubWindow* sub = main->mdiArea()->activeSubWindow()) {
    if (auto* changes = qobject_cast<dw::ChangesWindow*>(sub->widget())) {
      s.captioned.push_back(changes->totals());
    }
  }
  s.window = std::move(main);
  return s;
}

// A list window in chart view over an analysis of `shares` (percent, largest
// first), drawn and laid out as the Chart command does it.
Shown Chart(dw::Language language, const std::vector<double>& shares, bool pie) {
  const dw::NumberFormat numbers =
      language == dw::Language::German ? dw::GermanNumbers() : dw::EnglishNumbers();
  const char* names[] = {"video",     "music",    "photos",
                         "projects",  "backup",   "mail",
                         "downloads", "games",    "letters and invoices of the last ten years",
                         "recipes",   "old disk", "misc"};
  constexpr double kTotalMb = 48250.75;
  auto list = std::make_unique<dw::ListWindow>(2);
  dw::SetCaptionsChild(list->controls(), language, reporter);
  list->setStartDirectory("/srv/media");
  dw::GridStore& grid = list->grid();
  dw::ClearGrid(grid, language);
  for (std::size_t i = 0; i < shares.size(); ++i) {
    // Inserts before the last row, so the empty row stays at the end and the shares keep their
    // order.
    const int row = grid.rowCount() - 1;
    grid.insertRow(row, std::string("/srv/media/") + names[i % std::size(names)]);
    grid.setText(row, 1, dw::FormatCount(static_cast<std::int64_t>(40 * (i + 1))));
    // The size follows from the share: 27.5 percent of 48250.75 is 13268.95625 before formatting.
    grid.setText(row, 2, dw::FormatFixed2(kTotalMb * shares[i] / 100, numbers));
    grid.setText(row, 3, dw::FormatFixed2(shares[i], numbers));
  }
  list->setTotalsLine(
      dw::TotalsLine(static_cast<std::int64_t>(kTotalMb * 1e6), 3120, language, numbers));
  list->selectChartType(pie ? dw::ChartType::Pie : dw::ChartType::Bar);
  dw::ResultTable table;
  list->ShowChart(table, language, numbers, reporter);
  std::vector<QWidget*> all = All(dw::ListWindowLayout(), list->controls());
  return {std::move(list), std::move(all)};
}

// The exclusions dialog with a few patterns.
Shown Exclusions(dw::Language language) {
  auto dialog = std::make_unique<dw::ExclusionsDialog>(
      std::vector<std::string>{".snapshot", "*.iso", "/srv/media/old backup"}, language, nullptr);
  Shown s{nullptr, {}};
  // Searches nested children too. It has to run before the dialog is moved into s, which leaves
  // the local pointer null.
  for (QWidget* w : dialog->findChildren<QWidget*>()) {
    if (qobject_cast<QLabel*>(w) || qobject_cast<QPushButton*>(w)) s.captioned.push_back(w);
  }
  s.window = std::move(dialog);
  return s;
}

// The Options menu opened over the main window, or the list window of an
// analysis with scan options in force and folders it could not read.
Shown WithOptions(dw::Language language, bool menu) {
  std::unique_ptr<dw::MainWindow> main = dw::render::MainWindowWithAnalysis(language);
  if (main == nullptr) std::exit(2);
  Shown s;
  if (menu) {
    // Picks the menu by its position, the third in the bar, so a change in the menu order must be
    // followed here.
    QMenu* options = main->menuBar()->actions()[2]->menu();
    main->show();
    // popup returns at once, whereas exec would wait for a choice nobody makes. No captions are
    // collected in this function, so its entries yield pictures only.
    options->popup(main->mapToGlobal(QPoint(0, 0)));
    QApplication::processEvents();
    s.picture = options;
  } else {
    dw::ListWindow* list = main->listWindow(2);
    dw::ScanOptions options;
    options.exclude = {".snapshot", "*.iso", "/srv/media/old backup", "/srv/media/cache"};
    options.oneFileSystem = true;
    list->setScanOptions(options, language);
    // Two of its rows hold folders that could not be read.
    const dw::GridStore& grid = list->grid();
    dw::Unread unread;
    // The numbers agree with the lists below: three folders, each with its path and errno value,
    // spread over two grid rows.
    unread.folders = 3;
    unread.entries = 412;
    unread.rows = {grid.text(2, 0), grid.text(4, 0)};
    unread.first = {{grid.text(2, 0) + "/private", EACCES},
                    {grid.text(4, 0) + "/cache", EACCES},
                    {grid.text(4, 0) + "/tmp/build", ENOENT}};
    list->setUnread(unread, language);
    s.picture = main->subWindowOf(list);
  }
  s.window = std::move(main);
  return s;
}

// The list window after a row's folder went to the trash, or its row menu
// open on that row before.
Shown Trashed(dw::Language language, bool menu) {
  std::unique_ptr<dw::MainWindow> main = dw::render::MainWindowWithAnalysis(language);
  if (main == nullptr) std::exit(2);
  Shown s;
  dw::ListWindow* list = main->listWindow(2);
  const std::string videos = list->startDirectory() + "/videos";
  // Starts below the header and ends at the last row if no path matches. Only the menu branch uses
  // the result.
  int row = 1;
  while (row + 1 < list->grid().rowCount() && list->grid().text(row, 0) != videos) ++row;
  if (menu) {
    main->show();
    // The view's model does not count the header, so grid row 1 is model row 0.
    list->gridView()->setCurrentIndex(list->gridView()->model()->index(row - 1, 0));
    s.picture = dw::RowActions::Of(*list)->ShowMenu(row - 1, main->mapToGlobal(QPoint(40, 40)));
    QApplication::processEvents();
  } else {
    list->ShowMovedToTrash(videos, main->state().resultTable, language, main->numbers(),
                           main->reporter());
    s.picture = main->subWindowOf(list);
  }
  s.window = std::move(main);
  return s;
}

// In each of these lists the shares add up to 100 and run from largest to smallest, as Chart
// expects.
const std::vector<double> kOneDirectory = {100};
const std::vector<double> kThreeDirectories = {61.25, 27.5, 11.25};
const std::vector<double> kTwelveDirectories = {31.4, 18.2, 12.05, 9.6, 7.3, 6.1,
                                                4.75, 3.0,  2.6,   2.2, 1.6, 1.2};

// The lambdas fix the extra arguments of builders that serve several entries, so that each fits
// the one-argument signature.
std::vector<Entry> Entries() {
  return {
      {"frmSelectPath", Select},
      {"frmSelectPath-drives", SelectDrives},
      {"frmScript", Script},
      {"frmScript-entries", ScriptWithEntries},
      {"frmScript-running", ScriptRunning},
      {"Form2", About},
      {"Form3", LanguageChoice},
      {"frmMain", [](dw::Language l) { return MainWindowShown(l, false); }},
      {"Form1", [](dw::Language l) { return MainWindowShown(l, true); }},
      {"changes", ChangesShown},
      {"Form1-pie-1", [](dw::Language l) { return Chart(l, kOneDirectory, true); }},
      {"Form1-bar-1", [](dw::Language l) { return Chart(l, kOneDirectory, false); }},
      {"Form1-pie-3", [](dw::Language l) { return Chart(l, kThreeDirectories, true); }},
      {"Form1-bar-3", [](dw::Language l) { return Chart(l, kThreeDirectories, false); }},
      {"Form1-pie-12", [](dw::Language l) { return Chart(l, kTwelveDirectories, true); }},
      {"Form1-bar-12", [](dw::Language l) { return Chart(l, kTwelveDirectories, false); }},
      {"Exclusions", Exclusions},
      {"Options-menu", [](dw::Language l) { return WithOptions(l, true); }},
      {"Form1-notes", [](dw::Language l) { return WithOptions(l, false); }},
      {"Form1-row-menu", [](dw::Language l) { return Trashed(l, true); }},
      {"Form1-trashed", [](dw::Language l) { return Trashed(l, false); }},
      {"layout-frmMain", MainLayout},
      {"layout-Form1-chart", [](dw::Language l) { return ListLayout(l, false); }},
      {"layout-Form1-list", [](dw::Language l) { return ListLayout(l, true); }},
  };
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks the platform in its constructor. It replaces a
  // value from the environment, so no display is needed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Checked after QApplication has removed Qt's own options from argc and argv: "-style fusion
  // out" leaves just the directory.
  if (argc != 2) {
    std::fprintf(stderr, "usage: dirweigh-render OUTDIR\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  if (!QDir().mkpath(out.path())) {
    std::fprintf(stderr, "cannot create %s\n", argv[1]);
    return 2;
  }
  int clipped = 0;
  for (const Entry& e : Entries()) {
    for (dw::Language language : {dw::Language::German, dw::Language::English}) {
      Shown s = e.build(language);
      s.window->show();
      // Delivers the pending layout and show events, so that the grab and the caption check see
      // final sizes.
      QApplication::processEvents();
      const QString file =
          out.filePath(QStringLiteral("%1-%2.png").arg(e.name, dw::LanguageCode(language)));
      QWidget* picture = s.picture != nullptr ? s.picture : s.window.get();
      // Order of choice: the picture taken while busy, then the chosen widget, then the window. A
      // failed save ends the program at once with the remaining entries undone.
      if (!(s.taken ? *s.taken : picture->grab()).save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 2;
      }
      for (QWidget* w : s.captioned) {
        if (!dw::CaptionFits(w)) {
          std::printf("clipped: %s %s %s\n", e.name, dw::LanguageCode(language),
                      qPrintable(w->objectName()));
          // Counts per language, so a caption clipped in both adds 2. The loop goes on, so that
          // one run lists them all.
          ++clipped;
        }
      }
      std::printf("%s\n", qPrintable(file));
    }
  }
  // The count itself is not returned, because an exit status keeps only its low eight bits and 256
  // would read as success.
  return clipped == 0 ? 0 : 1;
}
