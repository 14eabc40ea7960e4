// The drive list: a combo box of the mounted volumes, each shown by its root
// path. "The drive of a path" is the volume that contains it. The open list
// shows each volume's free space and size beside its root, and the tip and
// the description of the box those of the volume shown.
#pragma once

#include <QComboBox>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/language.h"
#include "engine/number_format.h"
#include "engine/volumes.h"

namespace dw {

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

  // The language and separators of the space texts (by default English and
  // the user's locale); language is asked each time the list is filled.
  void setLanguage(std::function<Language()> language);
  void setNumbers(const NumberFormat& numbers);
  // The space text of item i ("12.34 GB free of 250.00 GB"), "" where the
  // volume's space could not be read.
  QString spaceText(int i) const;

  // Root of the shown volume; "" when there is none.
  std::string drive() const;
  // Shows the volume that contains path; driveChanged follows when the shown
  // volume changes.
  void setDrive(std::string_view path);
  // Reads the volumes again, then opens the list.
  void showPopup() override;

 signals:
  // The shown volume changed, by the user or by setDrive().
  void driveChanged();
  // The list received the keyboard focus.
  void gotFocus();

 protected:
  void focusInEvent(QFocusEvent* event) override;

 private:
  // The space texts of the items, the open list wide enough for them, and
  // the tip of the volume shown.
  void DescribeVolumes();
  void DescribeShownVolume();
  std::vector<Volume> volumes_;
  std::function<Language()> language_;
  NumberFormat numbers_;
  bool reading_ = false;  // true while the list is refilled
};

}  // namespace dw
