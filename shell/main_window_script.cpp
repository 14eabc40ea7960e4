// The Script command: the script window, and what its run asks of the main
// window.
#include <QAbstractButton>
#include <QMdiSubWindow>

#include "dialogs/captions.h"
#include "dialogs/script_window.h"
#include "dialogs/select_window.h"
#include "shell/accessibility.h"
#include "shell/list_window.h"
#include "shell/main_window.h"

namespace dw {
namespace {

// Forwards a script run's requests to the main window and its state. It keeps only a reference, so
// the main window must outlive it; ScriptCommand makes the main window the parent of the script
// window that takes the host.
class MainWindowScriptHost : public ScriptRunHost {
 public:
  explicit MainWindowScriptHost(MainWindow& main) : main_(main) {}

  bool RunActive() const override { return main_.state().runActive; }

  void BeginRun() override {
    ProgramState& state = main_.state();
    // Set before the windows close: closing one can activate another, and while this flag is up
    // the activation handlers enable no commands again.
    state.runActive = true;
    // Every script run starts with no list window open and numbers its
    // windows from slot 2 again.
    for (ListWindow* list : state.listWindows.Open()) main_.CloseListWindow(list);
    state.listWindows.Reset();
    // A stop left over from an earlier run would otherwise still be reported by StopRequested.
    state.stopRequested = false;
    main_.SetRunState(true);
  }

  void SetStartDirectory(const std::string& path) override {
    main_.selectWindow()->setStartDirectory(path);
  }

  void AnalyseInNewWindow() override {
    // The new slot becomes the current list first, as chart and save work on that slot too.
    main_.state().currentList = main_.IniNewChild();
    main_.RunInto(main_.state().currentList);
  }

  bool StopRequested() const override { return main_.state().stopRequested; }
  // True is the bad answer: Load refuses to start when the same check returns true.
  bool CheckFreeResources() override { return main_.CheckResources(); }
  void EndRun() override { main_.FinishRun(); }
  void RequestStop() override { main_.StopCommand(); }

 private:
  MainWindow& main_;
};

}  // namespace

void MainWindow::ScriptCommand() {
  // One script window at a time; pressing Script again brings it forward.
  if (auto* open = qobject_cast<ScriptWindow*>(scriptWindow_.data())) {
    open->raise();
    open->activateWindow();
    return;
  }
  // An active list window proposes its start directory, any other current child its title. With no
  // child at all, the previous currentPath stays.
  if (ListWindow* list = activeListWindow()) {
    state_.currentPath = list->startDirectory();
  } else if (QMdiSubWindow* sub = mdi_->currentSubWindow()) {
    state_.currentPath = sub->windowTitle().toStdString();
  }
  // The language goes in as a function, so the script window reads the current value at each call.
  auto* window = new ScriptWindow(
      ScriptServices{prompt_, *reporter_, settings_, [this] { return state_.language; }},
      std::make_unique<MainWindowScriptHost>(*this), this);
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->Load(this, state_.currentPath, select_ != nullptr ? select_->startDirectory() : "");
  window->setHelpTexts(SetCaptionsScript(window->controls(), state_.language, *reporter_));
  SyncAccessibleNames(ScriptWindowLayout(), window->controls(), state_.language);
  connect(window, &ScriptWindow::closed, this, [this] {
    controls_.get<QAbstractButton>("ScriptButton")->setDown(false);
    activateWindow();
  });
  setScriptWindow(window);
  window->show();
}

}  // namespace dw
