// The Options menu: the exclusions dialog and the two switches of the scan,
// kept in the settings file. What they hold is in force for the next
// analysis; a run under way keeps the options it started with.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>

#include "dialogs/controls.h"
#include "dialogs/exclusions_dialog.h"
#include "shell/main_window.h"

namespace dw {

namespace {

// The patterns to store: those in force but for the ones that came from the
// command line only (those hold for this program run).
std::vector<std::string> Stored(const std::vector<std::string>& inForce,
                                const std::vector<std::string>& commandLine) {
  std::vector<std::string> stored;
  for (const std::string& p : inForce) {
    if (std::find(commandLine.begin(), commandLine.end(), p) == commandLine.end()) {
      stored.push_back(p);
    }
  }
  return stored;
}

}  // namespace

void MainWindow::BuildOptionsMenu() {
  optionsMenu_ = menuBar()->addMenu(QString());
  controls_.addAction("mnuOptionen", -1, optionsMenu_->menuAction());
  QAction* exclusions = optionsMenu_->addAction(QString());
  controls_.addAction("mnuOption", 1, exclusions);
  connect(exclusions, &QAction::triggered, this, &MainWindow::ExclusionsCommand);
  optionsMenu_->addSeparator();
  QAction* oneFileSystem = optionsMenu_->addAction(QString());
  oneFileSystem->setCheckable(true);
  controls_.addAction("mnuOption", 2, oneFileSystem);
  connect(oneFileSystem, &QAction::triggered, this, &MainWindow::SetOneFileSystem);
  QAction* linksOnce = optionsMenu_->addAction(QString());
  linksOnce->setCheckable(true);
  controls_.addAction("mnuOption", 3, linksOnce);
  connect(linksOnce, &QAction::triggered, this, &MainWindow::SetCountLinksOnce);
}

void MainWindow::LoadScanOptions() {
  ScanOptions& options = state_.scanOptions;
  options = ReadScanOptions(settings_);
  for (const std::string& p : commandLineOptions_.exclude) {
    if (std::find(options.exclude.begin(), options.exclude.end(), p) == options.exclude.end()) {
      options.exclude.push_back(p);
    }
  }
  options.oneFileSystem = options.oneFileSystem || commandLineOptions_.oneFileSystem;
  options.countLinksOnce = options.countLinksOnce || commandLineOptions_.countLinksOnce;
  controls_.action("mnuOption", 2)->setChecked(options.oneFileSystem);
  controls_.action("mnuOption", 3)->setChecked(options.countLinksOnce);
}

QWidget* MainWindow::exclusionsDialog() const {
  // One that was just closed may not have been deleted yet.
  QWidget* dialog = exclusionsDialog_.data();
  return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
}

void MainWindow::ExclusionsCommand() {
  if (QWidget* open = exclusionsDialog()) {
    open->raise();
    open->activateWindow();
    return;
  }
  auto* dialog = new ExclusionsDialog(
      state_.scanOptions.exclude, state_.language,
      [this](const std::vector<std::string>& patterns) { SetExclusions(patterns); }, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  exclusionsDialog_ = dialog;
  dialog->open();
}

void MainWindow::SetExclusions(const std::vector<std::string>& patterns) {
  state_.scanOptions.exclude = patterns;
  Guarded(*reporter_, "mnuOption_Click", [&](long&) {
    WriteExclusions(settings_, Stored(patterns, commandLineOptions_.exclude));
  });
}

void MainWindow::ExcludeFromAnalysis(const std::string& path) {
  std::vector<std::string> patterns = state_.scanOptions.exclude;
  const std::string pattern = ExactPathPattern(path);
  if (std::find(patterns.begin(), patterns.end(), pattern) != patterns.end()) return;
  patterns.push_back(pattern);
  SetExclusions(patterns);
}

void MainWindow::SetOneFileSystem(bool on) {
  state_.scanOptions.oneFileSystem = on;
  controls_.action("mnuOption", 2)->setChecked(on);
  Guarded(*reporter_, "mnuOption_Click",
          [&](long&) { WriteSwitch(settings_, ini::kOneFileSystem, on); });
}

void MainWindow::SetCountLinksOnce(bool on) {
  state_.scanOptions.countLinksOnce = on;
  controls_.action("mnuOption", 3)->setChecked(on);
  Guarded(*reporter_, "mnuOption_Click",
          [&](long&) { WriteSwitch(settings_, ini::kCountLinksOnce, on); });
}

}  // namespace dw
