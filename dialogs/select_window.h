// The directory selection window frmSelectPath: a drive list and a directory
// list whose current path is the start directory of the next analysis. The
// main window puts it into a child window and keeps it docked.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "base/prompt.h"
#include "dialogs/directory_chooser.h"
#include "dialogs/layout.h"
#include "engine/failure.h"
#include "engine/language.h"

namespace dw {

class SelectWindow : public QWidget {
  Q_OBJECT

 public:
  // prompt shows the not-ready message, reporter the unexpected failures;
  // language is asked each time a message is shown. All must outlive the
  // window. Opens the home directory.
  SelectWindow(Prompt& prompt, ErrorReporter& reporter, std::function<Language()> language,
               QWidget* parent = nullptr);

  // The current path of Dir1.
  std::string startDirectory() const;
  // Opens path in Dir1 and shows its drive in Drive1 (which becomes the
  // remembered drive). Throws Failure 76, 75 or 68 when path cannot be
  // opened or listed; nothing changes then.
  void setStartDirectory(const std::string& path);
  // Throws Failure 68 when the drive of path is not ready (its root cannot
  // be opened or listed), as Drive1 says "Device unavailable" for it.
  void checkDriveReady(const std::string& path) const;

  const Controls& controls() const { return controls_; }

 signals:
  // The mouse moves over Dir1 (the main window shows the help line).
  void dirListHovered();

 private:
  Controls controls_;
  DirectoryChooser* chooser_ = nullptr;  // Drive1 with Dir1 and Dir2
};

}  // namespace dw
