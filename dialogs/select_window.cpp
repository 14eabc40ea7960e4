#include "dialogs/select_window.h"

#include <QSignalBlocker>

#include "dialogs/controls.h"
#include "dialogs/messages.h"
#include "shell/settings.h"

namespace dw {

SelectWindow::SelectWindow(Prompt& prompt, ErrorReporter& reporter,
                           std::function<Language()> language, QWidget* parent)
    : QWidget(parent), prompt_(prompt), reporter_(reporter), language_(std::move(language)) {
  controls_ = BuildControls(SelectWindowLayout(), this);
  setFixedSize(size());
  auto* drive1 = controls_.get<DriveList>("Drive1");
  auto* dir1 = controls_.get<DirList>("Dir1");
  connect(drive1, &DriveList::gotFocus, this,
          [this, drive1] { rememberedDrive_ = drive1->drive(); });
  connect(drive1, &DriveList::driveChanged, this, &SelectWindow::DriveChanged);
  connect(dir1, &DirList::pathChanged, this, &SelectWindow::PathChanged);
  connect(dir1, &DirList::mouseMoved, this, &SelectWindow::dirListHovered);
  connect(dir1, &DirList::openFailed, this, &SelectWindow::OpenFailed);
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
  controls_.get<DirList>("Dir1")->setPath(path);
  rememberedDrive_ = controls_.get<DriveList>("Drive1")->drive();
}

// Dir1 can climb to "/" and so onto another volume: the drive list follows
// without sending Dir1 anywhere.
void SelectWindow::PathChanged() {
  auto* drive1 = controls_.get<DriveList>("Drive1");
  const std::string path = controls_.get<DirList>("Dir1")->path();
  {
    const QSignalBlocker quiet(drive1);
    drive1->setDrive(path);
  }
  currentDirOfDrive_[DriveOf(path, drive1->volumes())] = path;
}

void SelectWindow::DriveChanged() {
  auto* drive1 = controls_.get<DriveList>("Drive1");
  const std::string drive = drive1->drive();
  const auto isListingFailure = [](const Failure& f) {
    return f.number() == err::kDeviceUnavailable || f.number() == err::kPathNotFound ||
           f.number() == err::kPathFileAccess;
  };
  bool notReady = false;
  Guarded(reporter_, "Drive1_Change", [&](long&) {
    auto* dir1 = controls_.get<DirList>("Dir1");
    auto* dir2 = controls_.get<DirList>("Dir2");
    // Each list shows the drive's current directory: where Dir1 last was on
    // it, or its root; a place that has gone meanwhile gives the root.
    const auto known = currentDirOfDrive_.find(drive);
    if (known != currentDirOfDrive_.end() && known->second != drive) {
      try {
        dir1->setPath(known->second);
        dir2->setPath(known->second);
        return;
      } catch (const Failure& f) {
        if (!isListingFailure(f)) throw;
      }
    }
    try {
      dir1->setPath(drive);
      dir2->setPath(drive);
    } catch (const Failure& f) {
      // A root that cannot be opened or listed is a drive that is not ready.
      if (!isListingFailure(f)) throw;
      notReady = true;
    }
  });
  if (!notReady) return;
  prompt_.Message(DeviceUnavailableText(language_()), "", Buttons::Ok, false);
  // Back to the remembered drive; that change brings both lists back too.
  const std::string back = !rememberedDrive_.empty()
                               ? rememberedDrive_
                               : DriveOf(controls_.get<DirList>("Dir1")->path(), drive1->volumes());
  if (back != drive) drive1->setDrive(back);
}

void SelectWindow::OpenFailed(int, const QString& path) {
  prompt_.Message(CannotOpenText(language_(), path.toStdString()), "", Buttons::Ok, true);
}

}  // namespace dw
