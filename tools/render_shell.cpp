#include "tools/render_shell.h"

#include <QAbstractButton>
#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "dialogs/select_window.h"
#include "shell/changes_window.h"
#include "shell/list_window.h"
#include "view/system_locale.h"

namespace dw::render {

namespace {

namespace fs = std::filesystem;

class SilentPrompt : public Prompt {
 public:
  Answer Message(const std::string& text, const std::string&, Buttons, bool) override {
    std::fprintf(stderr, "message: %s\n", text.c_str());
    return Answer::Ok;
  }
  std::optional<std::string> SaveFile(const SaveDialogRequest&) override { return std::nullopt; }
};

// What a rendered main window works on; a child of the window, so it goes
// with it (nothing reads the settings while the window is destroyed).
struct Environment : QObject {
  fs::path folder;
  std::unique_ptr<ProfileFile> settings;
  SilentPrompt prompt;
  // The error_code overload does not report failures by throwing, which in a destructor would end
  // the program. The folder is still empty when mkdtemp failed; nothing is removed then.
  ~Environment() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
};

// A sparse file: its length counts, no blocks are written.
void Sized(const fs::path& file, std::uintmax_t bytes) {
  fs::create_directories(file.parent_path());
  // Creates the file or empties an existing one; resize_file needs it to exist.
  std::ofstream(file, std::ios::binary).close();
  fs::resize_file(file, bytes);
}

fs::path MakeSampleTree(const fs::path& folder) {
  const fs::path root = folder / "projects";
  Sized(root / "notes.txt", 48'000);
  Sized(root / "photos" / "2023" / "harbour.jpg", 412'000'000);
  Sized(root / "photos" / "2024" / "mountains.jpg", 238'500'000);
  Sized(root / "videos" / "holiday.mkv", 356'250'000);
  Sized(root / "music" / "album" / "track01.flac", 121'300'000);
  Sized(root / "source code" / "main.cpp", 1'840'000);
  Sized(root / "documents" / "letters" / "tax.pdf", 23'700'000);
  Sized(root / "backups" / "disk.img", 96'000'000);
  Sized(root / "downloads" / "installer.iso", 74'200'000);
  Sized(root / "archive" / "old.zip", 9'650'000);
  return root;
}

}  // namespace

std::unique_ptr<MainWindow> MainWindowWithAnalysis(Language language, bool withChanges) {
  auto holder = std::make_unique<Environment>();
  Environment& env = *holder;
  // A short, plain path reads well in the pictures' titles; a folder of that
  // name that exists already is left alone.
  std::error_code ec;
  const fs::path plain = fs::temp_directory_path(ec) / "dirweigh-sample";
  if (!ec && fs::create_directory(plain, ec)) {
    env.folder = plain;
  } else {
    char scratch[] = "/tmp/dirweigh-render-XXXXXX";
    if (::mkdtemp(scratch) == nullptr) {
      std::perror("mkdtemp");
      return nullptr;
    }
    env.folder = scratch;
  }
  env.settings = std::make_unique<ProfileFile>(env.folder / "Dirweigh.ini");
  env.settings->WritePrivateProfileString("Setup", "Sprache", LanguageCode(language));
  // Widths a user would choose for these numbers (the defaults are narrow).
  const int widths[] = {2000, 450, 800, 600};
  for (int c = 0; c < 4; ++c) {
    env.settings->WritePrivateProfileString("Spaltenbreite", ini::ColumnKey(c),
                                            std::to_string(widths[c]));
  }
  const fs::path tree = MakeSampleTree(env.folder);

  auto window = std::make_unique<MainWindow>(*env.settings, env.prompt, SystemNumberFormat());
  window->setHistoryPath(env.folder / "history.sqlite");
  holder.release()->setParent(window.get());
  if (window->Load() != MainWindow::LoadResult::Started) {
    std::fprintf(stderr, "the main window did not start\n");
    return nullptr;
  }
  window->show();
  QApplication::processEvents();
  try {
    window->selectWindow()->setStartDirectory(tree.string());
  } catch (const Failure& f) {
    std::fprintf(stderr, "%s: %s\n", tree.c_str(), f.text().c_str());
    return nullptr;
  }
  window->mdiArea()->setActiveSubWindow(window->subWindowOf(window->listWindow(2)));
  window->controls().get<QAbstractButton>("StartButton")->click();
  QApplication::processEvents();
  if (withChanges) {
    // Three earlier analyses a few days apart, each a little smaller, for
    // the chart and the trend.
    const HistoryDatabase history(env.folder / "history.sqlite");
    for (int daysAgo = 3; daysAgo >= 1; --daysAgo) {
      AnalysisRecord earlier = window->listWindow(2)->analysis();
      earlier.id = 0;
      earlier.time -= daysAgo * 86400;
      earlier.bytes = 0;
      for (HistoryRow& row : earlier.rows) {
        row.bytes -= row.bytes / 40 * daysAgo;
        earlier.bytes += row.bytes;
      }
      for (HistoryRow& folder : earlier.folders) folder.bytes -= folder.bytes / 40 * daysAgo;
      history.Record(earlier);
    }
    Sized(tree / "photos" / "2025" / "city.jpg", 187'400'000);
    Sized(tree / "downloads" / "installer.iso", 8'200'000);
    fs::remove_all(tree / "archive");
    Sized(tree / "games" / "save.dat", 31'000'000);
    window->controls().get<QAbstractButton>("StartButton")->click();
    QApplication::processEvents();
    ChangesWindow* changes = OpenChangesWindow(*window, *window->listWindow(2));
    // The chart of a row that every analysis has.
    changes->table()->setCurrentIndex(changes->indexOf((tree / "photos").string()));
    QApplication::processEvents();
  }
  return window;
}

}  // namespace dw::render
