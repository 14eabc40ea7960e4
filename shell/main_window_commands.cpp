// The commands of the main window's buttons and menus, and its closing.
#include <QAbstractButton>
#include <QCloseEvent>
#include <QMdiSubWindow>

#include "dialogs/about_box.h"
#include "dialogs/captions.h"
#include "dialogs/directory_chooser.h"
#include "dialogs/messages.h"
#include "dialogs/path_text.h"
#include "dialogs/script_window.h"
#include "dialogs/select_window.h"
#include "shell/accessibility.h"
#include "shell/list_window.h"
#include "shell/main_window.h"
#include "shell/main_window_script_host.h"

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

void MainWindow::AnalyseAgain(ListWindow* list) {
  const QWidget* start = controls_.find("StartButton");
  if (list == nullptr || list->startDirectory().empty() || list->filling() || state_.runActive ||
      !start->isEnabled() || start->isHidden()) {
    return;
  }
  if (!ChooseStartDirectory(list->startDirectory(), "AnalyseAgain")) return;
  mdi_->setActiveSubWindow(subWindowOf(list));
  StartCommand();
}

bool MainWindow::ChooseStartDirectory(const std::string& path, const char* procedure) {
  try {
    select_->setStartDirectory(path);
    return true;
  } catch (const Failure& f) {
    // Removed, renamed or made unreadable since it was listed: an everyday
    // event, said plainly and not as a fault of the program.
    if (!IsListingFailure(f)) {
      reporter_->ReportError(procedure, f.number(), 0, f.text());
      return false;
    }
    prompt_.Message(f.number() == err::kPathNotFound ? FolderGoneText(state_.language, path)
                                                     : CannotOpenText(state_.language, path),
                    "", Buttons::Ok, false);
    return false;
  }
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

void MainWindow::ChartCommand() {
  // The buttons swap before the checks; the next activation of a list
  // window sets them right should a check stop the command.
  ShowViewButton(false, true);
  state_.currentList = ActiveTag();
  ListWindow* list = listWindow(state_.currentList);
  if (list == nullptr || CheckResources()) return;
  ShowViewButton(false, false);
  list->ShowChart(state_.resultTable, state_.language, numbers_, *reporter_);
}

void MainWindow::ListCommand() {
  ShowViewButton(true, true);
  state_.currentList = ActiveTag();
  if (ListWindow* list = listWindow(state_.currentList)) list->ShowList();
}

void MainWindow::SaveCommand(bool saveAs) {
  state_.currentList = ActiveTag();
  // Save needs a finished list: the selection window has none, and a window
  // that is still being filled has no totals yet.
  ListWindow* list = listWindow(state_.currentList);
  if (list == nullptr || list->filling()) return;
  ListSnapshot snapshot =
      SnapshotOf(list->grid(), list->startDirectory(), list->totalsLine(), numbers_);
  snapshot.options = list->scanOptions();
  snapshot.unread = list->unread();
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

void MainWindow::ScriptCommand() {
  // One script window at a time; pressing Script again brings it forward.
  if (auto* open = qobject_cast<ScriptWindow*>(scriptWindow_.data())) {
    open->raise();
    open->activateWindow();
    return;
  }
  if (ListWindow* list = activeListWindow()) {
    state_.currentPath = list->startDirectory();
  } else if (QMdiSubWindow* sub = mdi_->currentSubWindow()) {
    state_.currentPath = TitleText(sub->windowTitle()).toStdString();
  }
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
  scriptWindow_ = window;
  window->show();
}

void MainWindow::AboutCommand() {
  AboutBox box(state_.language, this);
  SyncAccessibleNames(AboutBoxLayout(), box.controls(), state_.language);
  box.exec();
}

void MainWindow::ExitCommand() {
  if (scriptWindow_) scriptWindow_->close();
  close();
}

void MainWindow::Cascade() {
  mdi_->cascadeSubWindows();
  PlaceSelectWindow();
}

void MainWindow::Arrange() {
  // Lines up the icons of minimised child windows along the bottom edge.
  const QRect area = mdi_->viewport()->rect();
  int left = 0;
  for (QMdiSubWindow* sub : mdi_->subWindowList(QMdiArea::CreationOrder)) {
    if (!sub->isMinimized()) continue;
    sub->move(left, area.bottom() + 1 - sub->height());
    left += sub->width();
  }
}

void MainWindow::Tile() {
  // One above the other over the whole width. The child windows keep their
  // fixed sizes; they are only moved.
  const QList<QMdiSubWindow*> children = mdi_->subWindowList(QMdiArea::StackingOrder);
  if (children.isEmpty()) return;
  const int step = mdi_->viewport()->height() / static_cast<int>(children.size());
  int top = 0;
  for (QMdiSubWindow* sub : children) {
    sub->move(0, top);
    top += step;
  }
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
