// A drive list and the directory list it drives, kept in step: the selection
// window and the script window both pick a directory this way.
#pragma once

#include <QObject>
#include <functional>
#include <map>
#include <string>

#include "base/prompt.h"
#include "dialogs/dir_list.h"
#include "dialogs/drive_list.h"
#include "engine/failure.h"
#include "engine/language.h"

namespace dw {

// Choosing a drive opens its current directory (where dir last was on it, or
// its root) in dir and in follower (optional: a second list that always shows
// the same place). A drive whose root cannot be opened or listed is not
// ready: "Laufwerk nicht bereit" / "Device unavailable", then the drive list
// returns to the drive it showed when it last got the focus. Any other
// failure is reported as "Drive1_Change" and the new drive stays. When dir
// climbs onto another volume the drive list follows quietly. A folder that
// cannot be opened by double click is said so and the list stays.
class DirectoryChooser : public QObject {
  Q_OBJECT

 public:
  // The widgets, prompt and reporter must outlive the chooser; language is
  // asked each time a message is shown.
  DirectoryChooser(DriveList* drive, DirList* dir, DirList* follower, Prompt& prompt,
                   ErrorReporter& reporter, std::function<Language()> language,
                   QObject* parent = nullptr);

  // Opens path in dir and shows its drive, which becomes the remembered
  // drive. Throws Failure 76, 75 or 68 when path cannot be opened or listed;
  // nothing changes then. The follower is left where it is.
  void setPath(const std::string& path);
  // Throws Failure 68 when the drive of path is not ready, as choosing that
  // drive in the list would say.
  void checkDriveReady(const std::string& path) const;

 private:
  void DriveChanged();
  void PathChanged();

  DriveList* drive_;
  DirList* dir_;
  DirList* follower_;
  Prompt& prompt_;
  ErrorReporter& reporter_;
  std::function<Language()> language_;
  std::string rememberedDrive_;  // the drive list's drive when it last got the focus
  // The directory dir last showed on each drive, where a drive change returns.
  std::map<std::string, std::string> currentDirOfDrive_;
};

// The failures of opening or listing a directory (76 not found, 75 access,
// 68 device unavailable): expected, and handled where they occur.
bool IsListingFailure(const Failure& f);

// A volume is ready when its root can be opened and listed; false when the
// root fails as a listing does. Any other failure is thrown.
bool VolumeReady(FolderSource& source, const std::string& root);

}  // namespace dw
