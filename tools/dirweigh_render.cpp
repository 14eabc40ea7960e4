// Builds each window in both languages on the offscreen platform, saves a
// PNG of it per language into OUTDIR and lists every caption that does not
// fit its place. Exit status 1 when a caption is clipped.
#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "dialogs/controls.h"
#include "dialogs/layout.h"
#include "engine/language.h"

namespace {

struct Shown {
  std::unique_ptr<QWidget> window;
  std::vector<QWidget*> captioned;  // the widgets whose captions are checked
};

struct Entry {
  const char* name;
  std::function<Shown(dw::Language)> build;
};

// A window straight from its table, with its design captions.
Shown Layout(const dw::WindowSpec& spec) {
  Shown s{std::make_unique<QWidget>(), {}};
  dw::Controls controls = dw::BuildControls(spec, s.window.get());
  for (const dw::ControlSpec& c : spec.controls) {
    s.captioned.push_back(controls.find(c.name, c.index));
  }
  return s;
}

std::vector<Entry> Entries() {
  return {
      {"layout-frmMain", [](dw::Language) { return Layout(dw::MainWindowLayout()); }},
      {"layout-Form1", [](dw::Language) { return Layout(dw::ListWindowLayout()); }},
      {"layout-frmSelectPath", [](dw::Language) { return Layout(dw::SelectWindowLayout()); }},
      {"layout-frmScript", [](dw::Language) { return Layout(dw::ScriptWindowLayout()); }},
      {"layout-Form2", [](dw::Language) { return Layout(dw::AboutBoxLayout()); }},
      {"layout-Form3", [](dw::Language) { return Layout(dw::LanguageDialogLayout()); }},
      // The main window and the list window with an analysis go here.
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
