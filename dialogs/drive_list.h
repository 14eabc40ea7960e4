// The drive list: a combo box of the mounted volumes, each shown by its root
// path. "The drive of a path" is the volume that contains it.
#pragma once

#include <QComboBox>
#include <string>
#include <string_view>
#include <vector>

namespace dw {

struct Volume {
  std::string root;  // mount point, bytes as the file system holds them
  std::string type;  // file system type ("ext4", "tmpfs", ...)
};

// The volumes worth analysing in the text of /proc/self/mountinfo: pseudo file
// systems (proc, sysfs, cgroup, ...) and everything below /proc, /sys, /dev,
// /var/run and /var/lock are left out, and so is /run except removable media
// under /run/media. A mount point that was mounted over keeps its last entry.
// Sorted by root.
std::vector<Volume> ParseMountInfo(std::string_view text);

// The volumes of this machine whose root is a directory (bind-mounted files
// are no drives). Empty when /proc/self/mountinfo cannot be read.
std::vector<Volume> MountedVolumes();

// The root of the volume that contains path (the longest root that is path
// or one of its parents); "/" when no volume matches.
std::string DriveOf(std::string_view path, const std::vector<Volume>& volumes);

class DriveList : public QComboBox {
  Q_OBJECT

 public:
  // Lists MountedVolumes().
  explicit DriveList(QWidget* parent = nullptr);

  // Replaces the volumes; the shown drive stays when it is still there, else
  // the first volume is shown. Emits no driveChanged.
  void setVolumes(std::vector<Volume> volumes);
  const std::vector<Volume>& volumes() const { return volumes_; }
  // Reads the machine's volumes again (done before the list opens, so that a
  // volume mounted meanwhile can be chosen).
  void refresh();

  // Root of the shown volume; "" when there is none.
  std::string drive() const;
  // Shows the volume that contains path; driveChanged follows when the shown
  // volume changes.
  void setDrive(std::string_view path);

 signals:
  // The shown volume changed, by the user or by setDrive().
  void driveChanged();
  // The list received the keyboard focus.
  void gotFocus();

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void showPopup() override;

 private:
  void fill();
  std::vector<Volume> volumes_;
  bool reading_ = false;  // true while the list is refilled
};

}  // namespace dw
