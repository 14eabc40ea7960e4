// Script runs through the real main window: each entry in a list window of
// its own, entries that are gone, Stop, Close and the program's end during a
// run, the resource guard and an unexpected failure.
#include <gtest/gtest.h>

#include <QAction>
#include <QPointer>

#include "base/error_reporter.h"
#include "dialogs/controls.h"
#include "tests/support/script_harness.h"

namespace dw::testing {
namespace {

namespace fs = std::filesystem;

// Fails the listing of one path with an unexpected error; the rest is the
// real file system.
class FailingOnePath : public FolderSource {
 public:
  explicit FailingOnePath(std::string path) : path_(std::move(path)) {}
  std::vector<std::string> Subdirectories(const std::string& path) override {
    if (path == path_) throw std::bad_alloc();
    return SystemDirectories().Subdirectories(path);
  }

 private:
  std::string path_;
};

// Three small trees "a", "b c" and "d" (awkward names included), each with a
// subdirectory, so that every analysis yields at least once.
struct Trees {
  explicit Trees(const TempDir& dir) : root(dir / "trees") {
    for (const char* name : {"a", "b c", "d"}) {
      MakeFile(root / name / "sub" / "f.bin", 1000);
      MakeFile(root / name / "한국어" / "g", 500);
    }
  }
  std::string operator()(const char* name) const { return (root / name).string(); }
  fs::path root;
};

class ScriptRun : public ::testing::Test {
 protected:
  // Starts the program over a stored script of `entries` (any order).
  void StartWith(const std::vector<std::string>& entries, const char* language = "E") {
    h = std::make_unique<MainWindowHarness>(SettingsWithScript(entries, language));
    ASSERT_TRUE(h->Start());
  }
  ScriptWindow* Open() {
    ScriptWindow* w = OpenScript(*h);
    return w;
  }
  // The start directory of every open list window, by slot.
  std::map<int, std::string> OpenWindows() const {
    std::map<int, std::string> open;
    for (ListWindow* list : h->window->state().listWindows.Open()) {
      open[list->tag()] = list->startDirectory();
    }
    return open;
  }
  void ExpectIdle() const {
    EXPECT_FALSE(h->window->state().runActive);
    EXPECT_TRUE(h->Button("StartButton")->isEnabled());
    EXPECT_FALSE(h->Button("StartButton")->isHidden());
    EXPECT_TRUE(h->Button("StopButton")->isHidden());
    EXPECT_TRUE(h->Button("ScriptButton")->isEnabled());
  }

  TempDir trees_dir;
  Trees trees{trees_dir};
  std::unique_ptr<MainWindowHarness> h;
};

// The run takes the entries in the list's order: alphabetical, whatever
// their case, not by character code ("Banana" before "apple").
TEST_F(ScriptRun, EntriesAreAnalysedInTheListsOrder) {
  for (const char* name : {"Banana", "apple", "Cherry"}) MakeFile(trees.root / name / "f", 10);
  StartWith({trees("Banana"), trees("Cherry"), trees("apple")});
  ScriptButton(Open(), "RunButton")->click();
  // Each entry in a new window: the slots tell the order they were run in.
  EXPECT_EQ(OpenWindows(), (std::map<int, std::string>{
                               {2, trees("apple")}, {3, trees("Banana")}, {4, trees("Cherry")}}));
  EXPECT_TRUE(h->prompt.shown.empty());
}

TEST_F(ScriptRun, AnEmptyScriptClosesEveryListWindowAndTheScriptWindow) {
  StartWith({});
  h->Choose(trees("a"));
  h->ActivateSelectWindow();
  h->Click("StartButton");  // a second list window, slot 3
  ASSERT_EQ(OpenWindows().size(), 2u);
  h->window->listWindow(3)->selectChartType(ChartType::Pie);
  h->Activate(h->window->listWindow(3));

  ScriptWindow* w = Open();
  const QPointer<ScriptWindow> alive(w);
  ScriptButton(w, "RunButton")->click();
  EXPECT_TRUE(OpenWindows().empty());
  EXPECT_FALSE(w->isVisible());
  ExpectIdle();
  // Each closed window stored its settings on the way.
  EXPECT_EQ(h->Setting("Settings", "DefaultChart"), "2");
  EXPECT_NE(h->Setting("Spaltenbreite", "Spalte0"), "<missing>");
  // The slots start again at 2.
  h->Click("StartButton");
  EXPECT_EQ(OpenWindows(), (std::map<int, std::string>{{2, trees("a")}}));
  DeleteClosedWindows();
  EXPECT_TRUE(alive.isNull());
  EXPECT_TRUE(h->prompt.shown.empty());
}

TEST_F(ScriptRun, EachEntryIsAnalysedInItsOwnWindowAndAGoneOneIsSaidSo) {
  struct Case {
    const char* language;
    const char* message;  // for the entry "<trees>/a gone"
    const char* title;
  } cases[] = {{"D", "Pfad %s nicht gefunden", "Speicherverbrauch im Baum"},
               {"E", "Path %s not found", "Used Diskspace in Directory"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    const std::string gone = trees("a gone");  // sorts before "b c", after "a"
    StartWith({trees("d"), gone, trees("b c")}, c.language);
    ScriptWindow* w = Open();
    bool busyDuringRun = false;
    h->window->setYieldHook([&] {
      busyDuringRun =
          h->window->state().runActive && h->Button("StartButton")->isHidden() &&
          h->Button("StopButton")->isEnabled() && !ScriptButton(w, "RunButton")->isEnabled() &&
          !ScriptButton(w, "SaveButton")->isEnabled() &&
          !ScriptButton(w, "AddButton")->isEnabled() && ScriptButton(w, "CloseButton")->isEnabled();
    });
    ScriptButton(w, "RunButton")->click();

    ASSERT_EQ(h->prompt.shown.size(), 1u);
    std::string text = c.message;
    text.replace(text.find("%s"), 2, gone);
    EXPECT_EQ(h->prompt.shown[0].text, text);
    EXPECT_EQ(h->prompt.shown[0].title, c.title);
    EXPECT_EQ(h->prompt.shown[0].buttons, Buttons::Ok);
    EXPECT_TRUE(h->prompt.shown[0].stopIcon);
    EXPECT_EQ(OpenWindows(), (std::map<int, std::string>{{2, trees("b c")}, {3, trees("d")}}));
    EXPECT_EQ(h->window->subWindowOf(h->window->listWindow(3))->windowTitle().toStdString(),
              trees("d"));
    EXPECT_EQ(h->window->listWindow(2)->grid().rowCount(), 5);  // header, 3 rows, empty row
    EXPECT_TRUE(busyDuringRun);
    ExpectIdle();
    EXPECT_FALSE(w->isVisible());
    // The selection window stays on the last entry run.
    EXPECT_EQ(h->window->selectWindow()->startDirectory(), trees("d"));
  }
}

TEST_F(ScriptRun, StopDuringAnEntryEndsTheRunAfterIt) {
  StartWith({trees("a"), trees("b c"), trees("d")});
  ScriptWindow* w = Open();
  bool idleAtOnce = false;
  h->window->setYieldHook([&] {
    if (h->window->state().currentList != 3 || h->Button("StopButton")->isHidden()) return;
    h->Click("StopButton");
    idleAtOnce = h->Button("StartButton")->isEnabled() && h->window->state().runActive;
  });
  ScriptButton(w, "RunButton")->click();
  EXPECT_TRUE(idleAtOnce);
  EXPECT_EQ(OpenWindows(), (std::map<int, std::string>{{2, trees("a")}, {3, trees("b c")}}));
  ExpectIdle();
  EXPECT_FALSE(w->isVisible());
}

// Closing the script window, or the whole program, while the script runs:
// the run stops after the entry in progress and the windows close after it.
TEST_F(ScriptRun, ClosingDuringARunStopsItAndClosesWhenItHasUnwound) {
  enum class Closing { ScriptClose, ProgramExit };
  for (Closing closing : {Closing::ScriptClose, Closing::ProgramExit}) {
    SCOPED_TRACE(closing == Closing::ScriptClose ? "Close" : "Exit");
    StartWith({trees("a"), trees("b c"), trees("d")});
    ScriptWindow* w = Open();
    const QPointer<ScriptWindow> alive(w);
    bool stillThere = false;
    int runsStarted = 0;
    h->window->setYieldHook([&] {
      if (runsStarted++ > 0) return;
      if (closing == Closing::ScriptClose) {
        ScriptButton(w, "CloseButton")->click();
      } else {
        h->window->controls().action("mnuFileExit")->trigger();
      }
      DeleteClosedWindows();
      // A second run cannot start inside this one.
      w->RunScript();
      const ScriptWindow* still = alive.data();
      stillThere = still != nullptr && still->isVisible() && still->running();
    });
    ScriptButton(w, "RunButton")->click();
    EXPECT_TRUE(stillThere);
    EXPECT_FALSE(w->isVisible());
    EXPECT_FALSE(h->window->state().runActive);
    if (closing == Closing::ScriptClose) {
      EXPECT_EQ(OpenWindows(), (std::map<int, std::string>{{2, trees("a")}}));
      ExpectIdle();
      EXPECT_TRUE(h->window->isVisible());
    } else {
      EXPECT_FALSE(h->window->isVisible());
      EXPECT_TRUE(OpenWindows().empty());
    }
    DeleteClosedWindows();
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(h->prompt.shown.empty());
  }
}

// The guard is asked after each entry; when it says stop the loop ends as
// after Stop.
TEST_F(ScriptRun, TheResourceGuardCanEndTheRunAfterAnEntry) {
  struct Case {
    const char* name;
    int percent;
    Answer toTheWarning;
    std::size_t windows;
  } cases[] = {{"refused below 9 percent", 5, Answer::Ok, 1},
               {"cancelled after the warning", 15, Answer::Cancel, 1},
               {"continued after the warning", 15, Answer::Ok, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartWith({trees("a"), trees("b c")});
    ScriptWindow* w = Open();
    h->resources.percent = c.percent;
    h->prompt.answers = {c.toTheWarning};
    ScriptButton(w, "RunButton")->click();
    EXPECT_EQ(OpenWindows().size(), c.windows);
    EXPECT_EQ(OpenWindows().at(2), trees("a"));
    ExpectIdle();
    EXPECT_FALSE(w->isVisible());
  }
}

TEST_F(ScriptRun, AnUnexpectedFailureIsReportedAndLeavesTheProgramIdle) {
  StartWith({trees("a"), trees("b c"), trees("d")});
  FailingOnePath failing(trees("b c"));
  h->window->selectWindow()->controls().get<DirList>("Dir1")->setSource(&failing);
  ScriptWindow* w = Open();
  ScriptButton(w, "RunButton")->click();

  ASSERT_EQ(h->prompt.shown.size(), 1u);
  EXPECT_EQ(h->prompt.shown[0].text,
            FailureMessage(Language::English, "RunButton", err::kOutOfMemory, 0, "Out of memory"));
  EXPECT_EQ(OpenWindows(), (std::map<int, std::string>{{2, trees("a")}}));
  ExpectIdle();
  // The window stays open with its buttons usable again.
  EXPECT_TRUE(w->isVisible());
  EXPECT_FALSE(w->running());
  EXPECT_TRUE(ScriptButton(w, "RunButton")->isEnabled());
  EXPECT_TRUE(ScriptButton(w, "SaveButton")->isEnabled());
  h->window->selectWindow()->controls().get<DirList>("Dir1")->setSource(nullptr);
}

}  // namespace
}  // namespace dw::testing
