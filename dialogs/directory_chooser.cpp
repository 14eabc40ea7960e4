/*
 * Ties the lists together through their signals. A new drive sends the directory lists to the
 * place recorded for it, else to its root, and steps back when the root cannot be listed; a new
 * path moves the drive list and is recorded under its drive. The recorded directories and the
 * remembered drive carry the state between the two handlers. Qt calls them directly, so one can
 * run inside the other.
 */
#include "dialogs/directory_chooser.h"

#include <QSignalBlocker>

#include "dialogs/messages.h"
#include "engine/paths.h"

namespace dw {

bool IsListingFailure(const Failure& f) {
  return f.number() == err::kDeviceUnavailable || f.number() == err::kPathNotFound ||
         f.number() == err::kPathFileAccess;
}

bool VolumeReady(FolderSource& source, const std::string& root) {
  try {
    ListSubdirectories(source, root);
    return true;
  } catch (const Failure& f) {
    if (!IsListingFailure(f)) throw;
    return false;
  }
}

DirectoryChooser::DirectoryChooser(DriveList* drive, DirList* dir, DirList* follower,
                                   Prompt& prompt, ErrorReporter& reporter,
                                   std::function<Language()> language, QObject* parent)
    : QObject(parent),
      drive_(drive),
      dir_(dir),
      follower_(follower),
      prompt_(prompt),
      reporter_(reporter),
      language_(std::move(language)) {
  drive_->setLanguage(language_);
  connect(drive_, &DriveList::gotFocus, this, [this] { rememberedDrive_ = drive_->drive(); });
  connect(drive_, &DriveList::driveChanged, this, &DirectoryChooser::DriveChanged);
  connect(dir_, &DirList::pathChanged, this, &DirectoryChooser::PathChanged);
  connect(dir_, &DirList::openFailed, this, [this](int, const QString& path) {
    prompt_.Message(CannotOpenText(language_(), path.toStdString()), "", Buttons::Ok, true);
  });
}

void DirectoryChooser::setPath(const std::string& path) {
  dir_->setPath(path);
  // Read last: dir's pathChanged has moved the drive list by now, and a setPath that throws leaves
  // the old drive remembered.
  rememberedDrive_ = drive_->drive();
}

void DirectoryChooser::checkDriveReady(const std::string& path) const {
  const std::string target = NormalizePath(dir_->path().empty() ? "/" : dir_->path(), path);
  if (!VolumeReady(dir_->source(), DriveOf(target, drive_->volumes()))) {
    throw Failure(err::kDeviceUnavailable);
  }
}

// dir can climb to "/" and so onto another volume: the drive list follows
// without sending dir anywhere.
void DirectoryChooser::PathChanged() {
  const std::string path = dir_->path();
  {
    // Unblocked, the change would run DriveChanged, which would send dir to the directory recorded
    // for that drive.
    const QSignalBlocker quiet(drive_);
    drive_->setDrive(path);
  }
  currentDirOfDrive_[DriveOf(path, drive_->volumes())] = path;
}

void DirectoryChooser::DriveChanged() {
  const std::string drive = drive_->drive();
  const auto open = [this](const std::string& path) {
    // dir goes first, so follower stays where it is when dir cannot open the place.
    dir_->setPath(path);
    if (follower_ != nullptr) follower_->setPath(path);
  };
  bool notReady = false;
  Guarded(reporter_, "Drive1_Change", [&](long&) {
    // Each list shows the drive's current directory: where dir last was on
    // it, or its root; a place that has gone meanwhile gives the root.
    const auto known = currentDirOfDrive_.find(drive);
    // A recorded place equal to the root is left to the root's own check below.
    if (known != currentDirOfDrive_.end() && known->second != drive) {
      try {
        open(known->second);
        return;
      } catch (const Failure& f) {
        if (!IsListingFailure(f)) throw;
      }
    }
    if (!VolumeReady(dir_->source(), drive)) {
      notReady = true;
      return;
    }
    open(drive);
  });
  if (!notReady) return;
  prompt_.Message(DeviceUnavailableText(language_()), "", Buttons::Ok, false);
  // Back to the remembered drive; that change brings the lists back too.
  const std::string back =
      !rememberedDrive_.empty() ? rememberedDrive_ : DriveOf(dir_->path(), drive_->volumes());
  // This runs DriveChanged again for the old drive. Should that one not be ready either, back
  // equals drive there and the exchange ends.
  if (back != drive) drive_->setDrive(back);
}

}  // namespace dw
