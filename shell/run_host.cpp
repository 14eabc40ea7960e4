#include "shell/run_host.h"

#include <QCoreApplication>

#include "dialogs/controls.h"
#include "dialogs/select_window.h"
#include "shell/list_window.h"
#include "shell/main_window.h"

namespace dw {

void WindowRunHost::Yield() {
  if (main_.yieldHook_) main_.yieldHook_();
  if (throttle_.Due()) QCoreApplication::processEvents();
}

bool WindowRunHost::StopRequested() {
  return main_.state().stopRequested;
}

void WindowRunHost::SetProgress(int percent) {
  main_.statusPanel()->setFloodPercent(percent);
}

void WindowRunHost::ReportError(std::string_view procedure, int number, long statement,
                                std::string_view text) {
  ++failures_;
  main_.reporter_->ReportError(procedure, number, statement, text);
}

std::string WindowRunHost::StartDirectory() {
  return main_.selectWindow()->startDirectory();
}

void WindowRunHost::SetListCaption(const std::string& path) {
  list_.setStartDirectory(path);
  if (QMdiSubWindow* sub = main_.subWindowOf(&list_)) sub->setWindowTitle(list_.windowTitle());
  main_.state().currentPath = path;
}

void WindowRunHost::SetProgressMode(bool on) {
  Panel3D* panel = main_.statusPanel();
  panel->setFloodPercent(0);
  panel->setProgressMode(on);
}

void WindowRunHost::StoreLastPath(const std::string& path) {
  // Remembering the path is a convenience: a full disk, a read-only settings
  // file or a folder name the file cannot hold (a line break) must never stop
  // the analysis, least of all when the disk is full.
  if (!CanStoreValue(path)) return;
  main_.settings_.WritePrivateProfileString(ini::kLastPath.section, ini::kLastPath.key, path);
}

void WindowRunHost::HideGrid() {
  list_.HideGrid();
}

void WindowRunHost::SetTotalsLine(const std::string& totals) {
  list_.setTotalsLine(totals);
}

void WindowRunHost::ShowGridControls() {
  list_.ShowGridControls();
  // Only a run brings new texts; a re-sort keeps the widths the user chose.
  list_.WidenNumberColumns();
}

bool WindowRunHost::ChartVisible() {
  return list_.chartFrameVisible();
}

void WindowRunHost::DrawChart(ResultTable& table) {
  const ProgramState& state = main_.state();
  list_.DrawChart(table, state.language, main_.numbers_, *main_.reporter_);
}

void WindowRunHost::RowWritten(const std::string& path, std::int64_t files, std::int64_t bytes) {
  rows_.push_back({path, files, bytes});
}

}  // namespace dw
