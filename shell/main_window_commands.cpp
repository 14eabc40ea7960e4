// The commands of the main window's buttons and menus, and its closing.
#include <QCloseEvent>
#include <QMdiSubWindow>

#include "dialogs/about_box.h"
#include "dialogs/controls.h"
#include "shell/list_window.h"
#include "shell/main_window.h"

namespace dw {

void MainWindow::StartCommand() {
  // Stop returns the buttons to idle at once, but the stopped run may still
  // be unwinding inside a yield: no second run starts on top of it.
  if (state_.runActive) return;
  const bool completed = Guarded(*reporter_, "StartButton_CLick", [&](long&) {
    state_.runActive = true;
    SetCommandEnabled("StartButton", false);
    state_.currentList = ActiveTag();
    if (state_.currentList < 0) state_.currentList = IniNewChild();
    if (CheckResources()) {
      SetCommandEnabled("StartButton", true);
      state_.runActive = false;
      return;
    }
    state_.stopRequested = false;
    SetRunState(true);
    RunInto(state_.currentList);
    FinishRun();
  });
  // A failure must not leave the program busy with no way to start again.
  if (!completed && state_.runActive) FinishRun();
}

void MainWindow::StopCommand() {
  state_.stopRequested = true;
  SetRunState(false);
}

void MainWindow::FinishRun() {
  SetRunState(false);
  state_.runActive = false;
  if (closePending_) {
    closePending_ = false;
    close();
  }
}

void MainWindow::SaveCommand(bool saveAs) {
  state_.currentList = ActiveTag();
  // Save needs a finished list: the selection window has none, and a window
  // that is still being filled has no totals yet.
  ListWindow* list = listWindow(state_.currentList);
  if (list == nullptr || list->filling()) return;
  const ListSnapshot snapshot =
      SnapshotOf(list->grid(), list->startDirectory(),
                 list->controls().get<Frame3D>("FrameListe")->text().toStdString(), numbers_);
  const SaveServices services{prompt_, settings_, *reporter_, state_.language, {}};
  if (saveAs) {
    SaveDisplayAs(state_.report, snapshot, services);
  } else {
    SaveDisplay(state_.report, snapshot, services);
  }
}

void MainWindow::CloseCommand() {
  // The selection window cannot be closed; a list window closes unless it
  // is being filled.
  if (ListWindow* list = activeListWindow()) CloseListWindow(list);
}

void MainWindow::AboutCommand() {
  AboutBox box(state_.language, this);
  box.exec();
}

void MainWindow::ExitCommand() {
  if (scriptWindow_) scriptWindow_->close();
  close();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (state_.runActive) {
    // Let the run notice Stop and unwind; the close follows at its end.
    state_.stopRequested = true;
    closePending_ = true;
    event->ignore();
    return;
  }
  UnloadMainWindow();
  event->accept();
}

void MainWindow::UnloadMainWindow() {
  if (unloaded_) return;
  unloaded_ = true;
  if (scriptWindow_) scriptWindow_->close();
  if (languageDialog_) languageDialog_->close();
  for (ListWindow* list : state_.listWindows.Open()) CloseListWindow(list);
  Guarded(*reporter_, "Form_Unload", [&](long& statement) {
    statement = 12020;
    state_.report.Forget();  // closing all open files ends the report file
  });
}

}  // namespace dw
