// Times one analysis through the real main window on the offscreen platform:
// a throw-away settings file, DIR chosen in the selection window, Start
// clicked. Prints the rows as the list window holds them (tab-separated path,
// files, megabytes, percent), the totals line and `files=N bytes=N` on
// standard output, the elapsed time on standard error, with the longest
// time the event loop did not answer during the run (`longest-gap`) and
// from the program's start to the end of the run (`launch-gap`): DIR is
// opened by the start-up as `dirweigh DIR` opens it, which lists it and
// checks its drive.
//
//   dirweigh-gui-run [--stop-after SECONDS] DIR
//
// --stop-after clicks Stop that long after Start and also prints how long
// the window took from then until the run had ended.
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/settings.h"
#include "dialogs/select_window.h"
#include "engine/failure.h"
#include "engine/paths.h"
#include "shell/list_window.h"
#include "shell/main_window.h"
#include "view/system_locale.h"

namespace {

// Message boxes go to standard error and are answered with their first button.
class PrintingPrompt : public dw::Prompt {
 public:
  dw::Answer Message(const std::string& text, const std::string& title, dw::Buttons buttons,
                     bool) override {
    std::fprintf(stderr, "[%s] %s\n", title.c_str(), text.c_str());
    return buttons == dw::Buttons::RetryCancel ? dw::Answer::Retry : dw::Answer::Ok;
  }
  std::optional<std::string> SaveFile(const dw::SaveDialogRequest&) override {
    return std::nullopt;
  }
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  double stopAfter = -1;
  if (argc == 4 && std::string(argv[1]) == "--stop-after") {
    stopAfter = std::atof(argv[2]);
    argv[1] = argv[3];
    argc = 2;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: dirweigh-gui-run [--stop-after SECONDS] DIR\n");
    return 2;
  }
  char scratch[] = "/tmp/dirweigh-gui-run-XXXXXX";
  if (::mkdtemp(scratch) == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  struct Scratch {
    std::filesystem::path folder;
    ~Scratch() {
      std::error_code ec;
      std::filesystem::remove_all(folder, ec);
    }
  } const scratchFolder{scratch};
  const std::filesystem::path& folder = scratchFolder.folder;
  int status = 0;
  {
    dw::ProfileFile settings(folder / "Dirweigh.ini");
    settings.WritePrivateProfileString("Setup", "Sprache", "E");
    PrintingPrompt prompt;
    QElapsedTimer clock;
    // The event loop's pulse: a timer due every millisecond; the longest
    // time between two of its rounds is how long the window was dead.
    qint64 lastBeat = 0;
    qint64 longestGap = 0;
    qint64 launchGap = 0;
    bool started = false;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
      const qint64 now = clock.nsecsElapsed();
      if (started) longestGap = std::max(longestGap, now - lastBeat);
      launchGap = std::max(launchGap, now - lastBeat);
      lastBeat = now;
    });
    clock.start();
    beat.start(1);
    dw::MainWindow window(settings, prompt, dw::SystemNumberFormat());
    // Recorded as a user's Start is, but not into the user's history.
    window.setHistoryPath(folder / "history.sqlite");
    const std::string dir = dw::NormalizePath(std::filesystem::current_path().string(), argv[1]);
    window.setStartPath(dir);
    if (window.Load() != dw::MainWindow::LoadResult::Started) {
      std::fprintf(stderr, "the main window did not start\n");
      return 1;
    }
    window.show();
    QApplication::processEvents();
    if (window.selectWindow()->startDirectory() != dir) {
      std::fprintf(stderr, "%s: the start-up did not open it\n", argv[1]);
      return 1;
    }
    window.mdiArea()->setActiveSubWindow(window.selectSubWindow());
    // A person clicks Start on a window that has been drawn.
    QApplication::processEvents();

    qint64 stoppedAt = -1;
    QTimer stopper;
    stopper.setSingleShot(true);
    QObject::connect(&stopper, &QTimer::timeout, [&] {
      stoppedAt = clock.nsecsElapsed();
      window.controls().get<QAbstractButton>("StopButton")->click();
    });
    // The gap from Start on is counted from here.
    QApplication::processEvents();
    lastBeat = clock.nsecsElapsed();
    started = true;
    const qint64 startedAt = lastBeat;
    if (stopAfter >= 0) stopper.start(static_cast<int>(stopAfter * 1000));
    window.controls().get<QAbstractButton>("StartButton")->click();
    const qint64 ended = clock.nsecsElapsed();
    const double seconds = static_cast<double>(ended - startedAt) / 1e9;
    beat.stop();
    longestGap = std::max(longestGap, ended - lastBeat);
    launchGap = std::max(launchGap, ended - lastBeat);
    std::fprintf(stderr, "longest-gap %.1f ms\n", static_cast<double>(longestGap) / 1e6);
    std::fprintf(stderr, "launch-gap %.1f ms\n", static_cast<double>(launchGap) / 1e6);
    if (stoppedAt >= 0) {
      std::fprintf(stderr, "stop-latency %.1f ms\n", static_cast<double>(ended - stoppedAt) / 1e6);
    }

    const dw::ListWindow* list = window.activeListWindow();
    if (stopAfter >= 0) {
      // A stopped run: its partial list is not compared.
    } else if (list == nullptr || window.state().runActive) {
      std::fprintf(stderr, "no finished list window\n");
      status = 1;
    } else {
      const dw::GridStore& grid = list->grid();
      for (int r = 1; r < grid.rowCount() - 1; ++r) {
        std::printf("%s\t%s\t%s\t%s\n", grid.text(r, 0).c_str(), grid.text(r, 1).c_str(),
                    grid.text(r, 2).c_str(), grid.text(r, 3).c_str());
      }
      std::printf("%s\n", list->totalsLine().c_str());
      std::printf("files=%lld bytes=%lld\n",
                  static_cast<long long>(window.lastRunTotals().totalFiles),
                  static_cast<long long>(window.lastRunTotals().totalBytes));
      std::fprintf(stderr, "elapsed %.3f s\n", seconds);
    }
  }
  return status;
}
