// The enabled and visible states of the main window's commands: the busy and
// idle looks and what the activation of a child window changes.
#include <QApplication>
#include <QMdiSubWindow>

#include "shell/list_window.h"
#include "shell/main_window.h"

namespace dw {

void MainWindow::SetRunState(bool busy) {
  if (busy) {
    if (!cursorBusy_) QApplication::setOverrideCursor(Qt::WaitCursor);
    cursorBusy_ = true;
    SetCommandVisible("StartButton", false);
    SetCommandEnabled("StartButton", false);
    SetCommandVisible("StopButton", true);
    SetCommandEnabled("StopButton", true);
    // A disabled button hands its focus on down the tab chain, which ends in
    // the selection window and would make it the active child. Stop takes the
    // focus instead, ready for the keyboard.
    if (FocusInButtonBar()) controls_.find("StopButton")->setFocus(Qt::OtherFocusReason);
    for (const char* name : {"ChartButton", "ListeButton", "SpeichernButton", "ScriptButton",
                             "CloseButton", "AboutButton", "EndeButton"}) {
      SetCommandEnabled(name, false);
    }
    SetSaveItemsEnabled(false);
    return;
  }
  SetCommandVisible("StartButton", true);
  SetCommandEnabled("StartButton", true);
  if (focusWidget() == controls_.find("StopButton")) {
    controls_.find("StartButton")->setFocus(Qt::OtherFocusReason);
  }
  SetCommandVisible("StopButton", false);
  SetCommandEnabled("StopButton", false);
  for (const char* name : {"ChartButton", "ListeButton", "SpeichernButton", "ScriptButton",
                           "CloseButton", "AboutButton", "EndeButton"}) {
    SetCommandEnabled(name, true);
  }
  ShowViewButton(true, false);
  SetSaveItemsEnabled(true);
  if (cursorBusy_) QApplication::restoreOverrideCursor();
  cursorBusy_ = false;
}

bool MainWindow::FocusInButtonBar() const {
  // The window's own focus, which it keeps while another window is active.
  const QWidget* focus = focusWidget();
  return focus != nullptr && controls_.find("ButtonBar")->isAncestorOf(focus);
}

void MainWindow::OnSubWindowActivated(QMdiSubWindow* sub) {
  // Qt reports nullptr when the whole program loses the focus; the child
  // stays the current one and nothing changes for the commands.
  if (sub == nullptr || sub == lastActive_) return;
  if (lastActive_ != nullptr && lastActive_ == selectSub_) OnSelectWindowDeactivated();
  lastActive_ = sub;
  if (sub == selectSub_) {
    OnSelectWindowActivated();
  } else if (ListWindow* list = ListWindowOf(sub)) {
    OnListWindowActivated(*list);
  }
}

void MainWindow::OnListWindowActivated(ListWindow& list) {
  SetCommandEnabled("ChartButton", false);
  SetCommandEnabled("ListeButton", false);
  if (state_.runActive) return;
  if (list.listFrameVisible()) ShowViewButton(true, true);
  if (list.chartFrameVisible()) ShowViewButton(false, true);
}

void MainWindow::OnSelectWindowActivated() {
  for (const char* name : {"ListeButton", "ChartButton", "CloseButton", "SpeichernButton"}) {
    SetCommandEnabled(name, false);
  }
  SetSaveItemsEnabled(false);
}

void MainWindow::OnSelectWindowDeactivated() {
  if (state_.runActive) return;
  for (const char* name : {"ListeButton", "ChartButton", "CloseButton", "SpeichernButton"}) {
    SetCommandEnabled(name, true);
  }
  SetSaveItemsEnabled(true);
}

}  // namespace dw
