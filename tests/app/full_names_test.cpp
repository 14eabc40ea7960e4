// Names the directory and drive lists cut off at their edge can still be read
// whole: every entry carries its full name as its tip, and the directory list
// the full current path.
#include <gtest/gtest.h>

#include <QComboBox>

#include "dialogs/dir_list.h"
#include "dialogs/drive_list.h"
#include "support/fake_directories.h"
#include "support/shown_tip.h"

namespace dw::testing {
namespace {

const std::string kLong = "a_very_long_folder_name_that_no_list_of_this_width_can_show_whole";
const std::string kUmlaut = "Größenvergleich der Verzeichnisse";
const std::string kNotUtf8 = "\xff\xfe bytes";

TEST(FullNames, EveryDirectoryEntryAndTheListCarryTheWholeText) {
  FakeDirectories source;
  const std::string deep = "/" + kUmlaut + "/" + kLong;
  source.folders[deep] = {kNotUtf8, "short"};
  DirList list;
  list.setSource(&source);
  list.resize(120, 200);
  list.setPath(deep);

  EXPECT_EQ(list.toolTip(), QString::fromUtf8(deep.c_str()));
  // The chain, then the subfolders in their sorted order.
  const QString expected[] = {"/", QString::fromUtf8(kUmlaut.c_str()),
                              QString::fromUtf8(kLong.c_str()), "short",
                              QString::fromUtf8(kNotUtf8.c_str())};
  ASSERT_EQ(list.count(), 5);
  for (int r = 0; r < list.count(); ++r) {
    SCOPED_TRACE(r);
    EXPECT_EQ(list.item(r)->toolTip(), expected[r]);
    EXPECT_EQ(list.item(r)->toolTip(), list.item(r)->text());
  }

  // Opening another folder replaces the path's tip.
  source.folders["/"] = {};
  list.setPath("/");
  EXPECT_EQ(list.toolTip(), "/");
}

TEST(FullNames, EveryDriveAndTheShownOneCarryTheirWholeRoot) {
  DriveList drives;
  const std::string media = "/run/media/user/" + kLong;
  drives.setVolumes({{"/", "ext4"}, {media, "vfat"}, {"/home", "ext4"}});
  for (int i = 0; i < drives.count(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(drives.itemData(i, Qt::ToolTipRole).toString(), drives.itemText(i));
  }
  EXPECT_EQ(drives.toolTip(), "/");
  drives.setDrive(media + "/photos");
  EXPECT_EQ(drives.toolTip(), QString::fromUtf8(media.c_str()));
  // A new reading of the volumes keeps the shown drive and its tip.
  drives.setVolumes({{"/", "ext4"}, {media, "vfat"}});
  EXPECT_EQ(drives.toolTip(), QString::fromUtf8(media.c_str()));
}

// A name is text, however much it looks like markup.
TEST(FullNames, TipsShowNamesAsTheyAre) {
  for (const char* name : kMarkupNames) {
    SCOPED_TRACE(name);
    const QString text = QString::fromUtf8(name);
    FakeDirectories source;
    const std::string path = std::string("/") + name;
    source.folders[path] = {name};
    DirList list;
    list.setSource(&source);
    list.setPath(path);
    EXPECT_EQ(ShownTip(list.toolTip()), "/" + text);
    EXPECT_EQ(list.accessibleDescription(), "/" + text);
    ASSERT_EQ(list.count(), 3);
    for (int r = 1; r < list.count(); ++r) EXPECT_EQ(ShownTip(list.item(r)->toolTip()), text);

    DriveList drives;
    drives.setVolumes({{"/", "ext4"}, {path, "vfat"}});
    drives.setDrive(path);
    EXPECT_EQ(ShownTip(drives.itemData(1, Qt::ToolTipRole).toString()), "/" + text);
    EXPECT_EQ(ShownTip(drives.toolTip()), "/" + text);
  }
}

}  // namespace
}  // namespace dw::testing
