// Builds each window in both languages on the offscreen platform, saves a
// PNG of it per language into OUTDIR and lists every caption that does not
// fit its place. Exit status 1 when a caption is clipped.
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/about_box.h"
#include "dialogs/captions.h"
#include "dialogs/controls.h"
#include "dialogs/language_dialog.h"
#include "dialogs/layout.h"
#include "dialogs/script_window.h"
#include "dialogs/select_window.h"
#include "engine/language.h"
#include "shell/prompt.h"

namespace {

struct Shown {
  std::unique_ptr<QWidget> window;
  std::vector<QWidget*> captioned;  // the widgets whose captions are checked
};

struct Entry {
  const char* name;
  std::function<Shown(dw::Language)> build;
};

// Every control of a built window is checked.
std::vector<QWidget*> All(const dw::WindowSpec& spec, const dw::Controls& controls) {
  std::vector<QWidget*> all;
  for (const dw::ControlSpec& c : spec.controls) all.push_back(controls.find(c.name, c.index));
  return all;
}

// Renders without anybody to answer: a message box would only be a fault here.
class NoPrompt : public dw::Prompt {
 public:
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
    std::fprintf(stderr, "%.*s: error %d at %ld: %.*s\n", static_cast<int>(procedure.size()),
                 procedure.data(), number, statement, static_cast<int>(text.size()), text.data());
  }
};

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

Shown Script(dw::Language language) {
  auto window = std::make_unique<dw::ScriptWindow>();
  dw::SetCaptionsScript(window->controls(), language, reporter);
  std::vector<QWidget*> all = All(dw::ScriptWindowLayout(), window->controls());
  return {std::move(window), std::move(all)};
}

Shown About(dw::Language language) {
  auto box = std::make_unique<dw::AboutBox>(language);
  std::vector<QWidget*> all = All(dw::AboutBoxLayout(), box->controls());
  return {std::move(box), std::move(all)};
}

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
  for (int i = 1; i <= 3; ++i) controls.addAction("mnuLeiste", i, new QAction(s.window.get()));
  for (int i = 1; i <= 2; ++i) controls.addAction("mnuFile", i, new QAction(s.window.get()));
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
  s.captioned = All(dw::ListWindowLayout(), controls);
  return s;
}

std::vector<Entry> Entries() {
  return {
      {"frmSelectPath", Select},
      {"frmScript", Script},
      {"Form2", About},
      {"Form3", LanguageChoice},
      // The main window and the list window with an analysis go here, next
      // to the bare tables below.
      {"layout-frmMain", MainLayout},
      {"layout-Form1-chart", [](dw::Language l) { return ListLayout(l, false); }},
      {"layout-Form1-list", [](dw::Language l) { return ListLayout(l, true); }},
  };
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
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
      QApplication::processEvents();
      const QString file =
          out.filePath(QStringLiteral("%1-%2.png").arg(e.name, dw::LanguageCode(language)));
      if (!s.window->grab().save(file)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
        return 2;
      }
      for (QWidget* w : s.captioned) {
        if (!dw::CaptionFits(w)) {
          std::printf("clipped: %s %s %s\n", e.name, dw::LanguageCode(language),
                      qPrintable(w->objectName()));
          ++clipped;
        }
      }
      std::printf("%s\n", qPrintable(file));
    }
  }
  return clipped == 0 ? 0 : 1;
}
