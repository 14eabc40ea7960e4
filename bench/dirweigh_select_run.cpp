// Times the selection window opening one directory on the offscreen platform:
// DIR is opened in its directory list (as a double click, `dirweigh DIR` or a
// drill-down opens it) and the window drawn once. Prints the number of
// entries the list shows on standard output and the elapsed time on standard
// error.
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <string>

#include "dialogs/dir_list.h"
#include "dialogs/select_window.h"
#include "engine/failure.h"

namespace {

// Message boxes and failures go to standard error.
class PrintingPrompt : public dw::Prompt {
 public:
  dw::Answer Message(const std::string& text, const std::string& title, dw::Buttons,
                     bool) override {
    std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
    return dw::Answer::Ok;
  }
  std::optional<std::string> SaveFile(const dw::SaveDialogRequest&) override {
    return std::nullopt;
  }
};

class PrintingReporter : public dw::ErrorReporter {
 public:
  void ReportError(std::string_view procedure, int number, long, std::string_view text) override {
    std::fprintf(stderr, "%.*s: error %d (%.*s)\n", static_cast<int>(procedure.size()),
                 procedure.data(), number, static_cast<int>(text.size()), text.data());
  }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: dirweigh-select-run DIR\n");
    return 2;
  }
  PrintingPrompt prompt;
  PrintingReporter reporter;
  dw::SelectWindow window(prompt, reporter, [] { return dw::Language::English; });
  window.show();
  QApplication::processEvents();

  QElapsedTimer clock;
  clock.start();
  try {
    window.setStartDirectory(argv[1]);
  } catch (const dw::Failure& f) {
    std::fprintf(stderr, "%s: %s\n", argv[1], f.text().c_str());
    return 1;
  }
  // The list is drawn before a person can pick from it.
  QApplication::processEvents();
  const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;

  std::printf("%d\n", window.controls().get<dw::DirList>("Dir1")->count());
  std::fprintf(stderr, "elapsed %.3f s\n", seconds);
  return 0;
}
