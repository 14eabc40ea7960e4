#include "dialogs/select_window.h"

#include "base/settings.h"
#include "dialogs/controls.h"

namespace dw {

SelectWindow::SelectWindow(Prompt& prompt, ErrorReporter& reporter,
                           std::function<Language()> language, QWidget* parent)
    : QWidget(parent) {
  controls_ = BuildControls(SelectWindowLayout(), this);
  setFixedSize(size());
  auto* dir1 = controls_.get<DirList>("Dir1");
  chooser_ =
      new DirectoryChooser(controls_.get<DriveList>("Drive1"), dir1, controls_.get<DirList>("Dir2"),
                           prompt, reporter, std::move(language), this);
  connect(dir1, &DirList::mouseMoved, this, &SelectWindow::dirListHovered);
  try {
    setStartDirectory(HomeDirectory());
  } catch (const Failure&) {
    // The main window opens the last start directory right after; a home
    // that cannot be listed only leaves the list empty until then.
  }
}

std::string SelectWindow::startDirectory() const {
  return controls_.get<DirList>("Dir1")->path();
}

void SelectWindow::setStartDirectory(const std::string& path) {
  chooser_->setPath(path);
}

void SelectWindow::checkDriveReady(const std::string& path) const {
  chooser_->checkDriveReady(path);
}

}  // namespace dw
